/*
 * Keeps a flat list of (handler, event code) pairs and calls every handler whose code matches, in
 * the order they were added. The same pair can be added more than once and is then called once per
 * copy; removeEventListener drops all copies. Handlers are not owned.
 */
#include "KesEventDispatcher.h"

#include "KesEvent.h"

#include <algorithm>

namespace Kestrune {

EventDispatcher::EventDispatcher() {}

EventDispatcher::~EventDispatcher() {}

void EventDispatcher::dispatchEvent(Event *event, int eventCode) {
	// This takes ownership and deletes the event after the handlers run, so handlers must not keep
	// it; dispatchEventNoDelete leaves the event with the caller.
	__dispatchEvent(event, eventCode);
	delete event;
}

void EventDispatcher::dispatchEventNoDelete(Event *event, int eventCode) {
	__dispatchEvent(event, eventCode);
}

void EventDispatcher::__dispatchEvent(Event *event, int eventCode) {
	if (!event) {
		return;
	}
	// Stamping here overwrites any dispatcher or code the sender set beforehand.
	event->setDispatcher(this);
	event->setEventCode(eventCode);
	// Handlers may grow, shrink or empty the table: keep a position, never an iterator or a
	// reference, and read the length again before every step.
	for (size_t i = 0; i < handlerEntries.size(); i++) {
		if (handlerEntries[i].eventCode == eventCode) {
			EventHandler *handler = handlerEntries[i].handler;
			handler->handleEvent(event);
		}
	}
}

void EventDispatcher::addEventListener(EventHandler *handler, int eventCode) {
	handlerEntries.push_back(EventEntry{handler, eventCode});
}

void EventDispatcher::removeEventListener(EventHandler *handler, int eventCode) {
	handlerEntries.erase(std::remove_if(handlerEntries.begin(), handlerEntries.end(),
		[handler, eventCode](const EventEntry &entry) {
			return entry.handler == handler && entry.eventCode == eventCode;
		}), handlerEntries.end());
}

bool EventDispatcher::hasEventListener(int eventCode) const {
	for (const EventEntry &entry : handlerEntries) {
		if (entry.eventCode == eventCode)
			return true;
	}
	return false;
}

void EventDispatcher::removeAllHandlersForListener(EventHandler *handler) {
	handlerEntries.erase(std::remove_if(handlerEntries.begin(), handlerEntries.end(),
		[handler](const EventEntry &entry) { return entry.handler == handler; }),
		handlerEntries.end());
}

void EventDispatcher::removeAllHandlers() {
	handlerEntries.clear();
}

} // namespace Kestrune
