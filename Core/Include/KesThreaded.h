#pragma once

#include "KesEventDispatcher.h"

#include <atomic>
#include <vector>

namespace Kestrune {

class Core;
class CoreMutex;
class Event;

/// A worker-thread object. Derive from it, put the work in runThread() and hand the object to
/// Core::createThread, which starts a thread that runs it. The worker reports back by queueing
/// events (queueEvent); the core dispatches them from this object on the frame thread, inside
/// Core::updateCore, to the listeners registered here.
///
/// Lifetime: not owned by the core, and deleted before the core. Delete the object only once its
/// thread body has returned (isFinished(), or after the platform has joined the thread); its
/// destructor takes it out of the core's thread list and withdraws its undispatched events, so
/// a listener of another object's drained event may delete it.
/// @warning Like any dispatcher it must not be deleted by a listener of its own event while
/// that event is being dispatched.
class Threaded : public EventDispatcher {
public:
	Threaded();
	/// Leaves the core (Core::threadDestroyed), then deletes any events still queued.
	virtual ~Threaded();

	/// The thread body, run on the worker thread. Return when isThreadRunning() turns false.
	virtual void runThread();

	/// Called by the platform's thread entry: runs runThread(), then sets the finished flag under
	/// the event mutex. Touches nothing of this object after that, so the frame thread may
	/// delete it as soon as it sees the flag.
	void runThreadAndFinish();

	/// Worker side: sets the event's code and appends it to the queue under the event mutex.
	/// The event is owned by the queue from then on; the drain deletes it after dispatch when
	/// its deleteOnDispatch flag is set, otherwise it stays the worker's.
	void queueEvent(Event *event, int eventCode);

	/// Asks the thread body to return; it checks isThreadRunning().
	void killThread();
	bool isThreadRunning() const { return threadRunning.load(); }

	/// True once runThread() has returned. Read under the event mutex (or from a drained event).
	bool isFinished() const { return threadFinished; }

	Core *core = nullptr;             ///< Not owned; set by Core::createThread.
	CoreMutex *eventMutex = nullptr;  ///< The core's thread-list mutex; not owned.
	bool threadFinished = false;      ///< Guarded by eventMutex.
	/// Events waiting for the frame thread; guarded by eventMutex. Owned until drained.
	std::vector<Event *> eventQueue;

protected:
	std::atomic<bool> threadRunning;
};

} // namespace Kestrune
