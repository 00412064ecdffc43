#pragma once

#include "KesEventHandler.h"

#include <vector>

namespace Kestrune {

class Event;

/// One registration in a dispatcher's listener table.
struct EventEntry {
	EventHandler *handler; ///< Not owned; the owner unregisters it before destroying it.
	int eventCode;
};

/// Synchronous announcer: calls the handlers registered for an event code in registration
/// order, on the caller's thread. Not thread-safe.
///
/// Handlers may add and remove registrations (their own or others') while being called: the
/// walk keeps a table position and re-reads the table length before every step, so entries
/// appended during a walk are reached by it, and when an entry at or before the current
/// position is removed the entry that moves into its place is skipped for this event.
/// @warning A handler must not destroy the dispatcher that is calling it.
class EventDispatcher : public EventHandler {
public:
	EventDispatcher();
	/// Frees the table; registered handlers are not told.
	virtual ~EventDispatcher();

	/// Dispatches, then deletes the event (through its virtual destructor). The event belongs to
	/// the dispatcher from the call on. A null event dispatches nothing.
	virtual void dispatchEvent(Event *event, int eventCode);
	/// Dispatches; the event stays the caller's and may be dispatched again.
	virtual void dispatchEventNoDelete(Event *event, int eventCode);
	/// The same walk as dispatchEventNoDelete, not virtual; used by the core's drain of
	/// worker-thread event queues.
	void __dispatchEvent(Event *event, int eventCode);

	/// Appends (handler, eventCode) at the end of the table. Duplicates are not checked: a pair
	/// registered twice is called twice per dispatch. The handler is not owned.
	void addEventListener(EventHandler *handler, int eventCode);
	/// Removes every entry matching both handler and code; the others keep their order.
	void removeEventListener(EventHandler *handler, int eventCode);
	/// Removes every entry of the handler, whatever its code; the others keep their order.
	void removeAllHandlersForListener(EventHandler *handler);
	/// Empties the table; a walk in progress ends after the current handler.
	void removeAllHandlers();
	/// Whether any handler is registered for the code: a dispatcher may skip building an event
	/// nobody would receive.
	bool hasEventListener(int eventCode) const;

protected:
	/// Registration order; scanned linearly on every dispatch.
	std::vector<EventEntry> handlerEntries;
};

} // namespace Kestrune
