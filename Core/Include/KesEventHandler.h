#pragma once

#include "KesBase.h"

namespace Kestrune {

class Event;

/// Anything that listens to an EventDispatcher. Registrations are not removed when a handler
/// is destroyed: its owner removes them first (EventDispatcher::removeAllHandlersForListener).
class EventHandler : public KesBase {
public:
	EventHandler();
	virtual ~EventHandler();

	/// Called synchronously once for each matching registration while a dispatcher walks its
	/// table. The event belongs to the dispatcher: copy what is needed, never keep the pointer.
	/// The base version does nothing.
	virtual void handleEvent(Event *event);
};

} // namespace Kestrune
