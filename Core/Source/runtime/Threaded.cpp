#include "KesThreaded.h"

#include "KesCore.h"
#include "KesEvent.h"

namespace Kestrune {

Threaded::Threaded() : threadRunning(true) {}

Threaded::~Threaded() {
	if (core) {
		core->threadDestroyed(this);
	}
	for (Event *event : eventQueue) {
		delete event;
	}
}

void Threaded::runThread() {}

void Threaded::runThreadAndFinish() {
	runThread();
	threadRunning.store(false);
	// Copies first: once the flag is set and the mutex released, the frame thread may delete
	// this object.
	Core *owner = core;
	CoreMutex *mutex = eventMutex;
	if (owner && mutex) {
		owner->lockMutex(mutex);
		threadFinished = true;
		owner->unlockMutex(mutex);
	} else {
		threadFinished = true;
	}
}

void Threaded::queueEvent(Event *event, int eventCode) {
	if (!event) {
		return;
	}
	event->setEventCode(eventCode);
	if (core && eventMutex) {
		core->lockMutex(eventMutex);
		eventQueue.push_back(event);
		core->unlockMutex(eventMutex);
	} else {
		eventQueue.push_back(event);
	}
}

void Threaded::killThread() {
	threadRunning.store(false);
}

} // namespace Kestrune
