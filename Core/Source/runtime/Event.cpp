/*
 * An event record: the dispatcher stamps its own pointer and the event code on each dispatch, and
 * deleteOnDispatch starts true, which tells the threaded event drain to delete the event after
 * dispatching it.
 */
#include "KesEvent.h"

namespace Kestrune {

Event::Event() : deleteOnDispatch(true), eventType(), dispatcher(nullptr), eventCode(0) {}

Event::Event(int eventCode)
	: deleteOnDispatch(true), eventType(), dispatcher(nullptr), eventCode(eventCode) {}

Event::~Event() {}

int Event::getEventCode() const {
	return eventCode;
}

void Event::setEventCode(int eventCode) {
	this->eventCode = eventCode;
}

EventDispatcher *Event::getDispatcher() const {
	return dispatcher;
}

void Event::setDispatcher(EventDispatcher *dispatcher) {
	this->dispatcher = dispatcher;
}

const String &Event::getEventType() const {
	return eventType;
}

} // namespace Kestrune
