#pragma once

#include "KesBase.h"
#include "KesString.h"

namespace Kestrune {

class EventDispatcher;

/// One announcement handed to EventDispatcher::dispatchEvent; heap-allocated by the announcer.
/// Subclasses append their payload fields and set the event type in their constructors.
class Event : public KesBase {
public:
	/// Delete flag set, empty type; the code is filled in by dispatch.
	Event();
	explicit Event(int eventCode);
	virtual ~Event();

	int getEventCode() const;
	void setEventCode(int eventCode);

	/// The dispatcher that most recently dispatched this event. Not owned.
	EventDispatcher *getDispatcher() const;
	void setDispatcher(EventDispatcher *dispatcher);

	/// The name of the event class ("InputEvent", ...); empty for plain events.
	const String &getEventType() const;

	/// Read only by the core's drain of worker-thread event queues, which deletes a drained
	/// event when it is set. Ordinary dispatch ignores it. True on every new event.
	bool deleteOnDispatch;

protected:
	String eventType;
	EventDispatcher *dispatcher; ///< Not owned.
	int eventCode;
};

} // namespace Kestrune
