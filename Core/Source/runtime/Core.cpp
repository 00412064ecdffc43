#include "KesCore.h"
#include "KesLogger.h"

#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesThreaded.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace Kestrune {

namespace {
/// The override of setScreenInfoSource, then the platform core's query.
Core::ScreenInfoSource screenInfoOverride = nullptr;
Core::ScreenInfoSource platformScreenInfo = nullptr;
} // namespace

void Core::setScreenInfoSource(ScreenInfoSource source) {
	screenInfoOverride = source;
}

void Core::setPlatformScreenInfo(ScreenInfoSource source) {
	platformScreenInfo = source;
}

void Core::getScreenInfo(int *width, int *height, int *refreshRate) {
	ScreenInfoSource source = screenInfoOverride ? screenInfoOverride : platformScreenInfo;
	if (!source) {
		Logger::warning("No display query installed: the display's size is unknown");
		return;
	}
	source(width, height, refreshRate);
}

namespace {

/// Drops `thread` from the list if it is there. The caller holds threadedEventMutex.
void unlistThread(std::vector<Threaded *> &threads, Threaded *thread) {
	auto it = std::find(threads.begin(), threads.end(), thread);
	if (it != threads.end()) {
		threads.erase(it);
	}
}

} // namespace

CoreMutex::~CoreMutex() {}

TimeInfo::TimeInfo() {
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	seconds = local.tm_sec;
	minutes = local.tm_min;
	hours = local.tm_hour;
	month = local.tm_mon;
	monthDay = local.tm_mday;
	weekDay = local.tm_wday;
	year = local.tm_year;
	yearDay = local.tm_yday;
}

Core::Core(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel, int anisotropyLevel,
	int frameRate, int monitorIndex)
	: EventDispatcher() {
	(void)vSync;
	(void)aaLevel;
	(void)anisotropyLevel;

	services = CoreServices::getInstance();
	input = new CoreInput();
	services->setCore(this);

	fps = 0;
	running = true;
	frames = 0;
	lastFrameTicks = 0;
	lastFPSTicks = 0;
	elapsed = 0;

	this->xRes = xRes;
	this->yRes = yRes;
	if (fullScreen && xRes == 0 && yRes == 0) {
		getScreenInfo(&this->xRes, &this->yRes, nullptr);
	}

	mouseEnabled = true;
	lastSleepFrameTicks = 0;
	this->monitorIndex = monitorIndex;
	if (frameRate == 0) {
		frameRate = 60;
	}
	refreshInterval = 1000 / frameRate;
	threadedEventMutex = nullptr;
}

Core::~Core() {
	Logger::info("Shutting down core");
	delete services;
	services = nullptr;
	delete input;
	input = nullptr;
	for (Threaded *thread : threads) {
		thread->core = nullptr; // still listed: it must not call back into this core
		thread->eventMutex = nullptr;
	}
	delete threadedEventMutex;
	threadedEventMutex = nullptr;
}

void Core::enableMouse(bool newval) {
	mouseEnabled = newval;
}

void Core::warpCursor(int x, int y) {
	(void)x;
	(void)y;
}

void Core::makeApplicationMain() {}

bool Core::checkSpecialKeyEvents(KesKEY key) {
	(void)key;
	return false;
}

void Core::sleepMicroseconds(unsigned int microseconds) {
	usleep(microseconds);
}

void Core::createThread(Threaded *target) {
	if (!target) {
		return;
	}
	if (!threadedEventMutex) {
		threadedEventMutex = createMutex();
	}
	target->core = this;
	target->eventMutex = threadedEventMutex;
	lockMutex(threadedEventMutex);
	threads.push_back(target);
	unlockMutex(threadedEventMutex);
}

void Core::removeThread(Threaded *thread) {
	if (!threadedEventMutex) {
		return;
	}
	lockMutex(threadedEventMutex);
	unlistThread(threads, thread);
	unlockMutex(threadedEventMutex);
}

unsigned int Core::getNumThreads() {
	if (!threadedEventMutex) {
		return 0;
	}
	lockMutex(threadedEventMutex);
	unsigned int count = (unsigned int)threads.size();
	unlockMutex(threadedEventMutex);
	return count;
}

void Core::updateCore() {
	frames++;
	frameTicks = getTicks();
	// Unsigned: a clock that ran backwards wraps to a huge difference and is clamped too.
	elapsed = frameTicks - lastFrameTicks;
	if (elapsed > 1000) {
		elapsed = 1000;
	}

	services->Update((int)elapsed);

	if (frameTicks - lastFPSTicks >= 1000) {
		fps = frames;
		frames = 0;
		lastFPSTicks = frameTicks;
	}
	lastFrameTicks = frameTicks;

	if (!threadedEventMutex) {
		return;
	}

	// Collect under the lock, dispatch without it: listeners may create or remove threads
	// (which take the lock) and may delete threaded objects (whose destructor takes the lock
	// and withdraws their pending events), so dispatching never touches the thread list, a
	// queue or a deleted object.
	lockMutex(threadedEventMutex);
	for (size_t i = 0; i < threads.size();) {
		Threaded *thread = threads[i];
		for (Event *event : thread->eventQueue) {
			drainedEvents.push_back({thread, event});
		}
		thread->eventQueue.clear();
		if (thread->threadFinished) {
			threads.erase(threads.begin() + i);
		} else {
			i++;
		}
	}
	unlockMutex(threadedEventMutex);

	for (size_t next = 0;; next++) {
		lockMutex(threadedEventMutex);
		if (next >= drainedEvents.size()) {
			drainedEvents.clear();
			unlockMutex(threadedEventMutex);
			break;
		}
		DrainedEvent entry = drainedEvents[next];
		// Taken out of the list before dispatch: a listener that deletes this sender (or one
		// whose events went earlier) must not withdraw, and so delete, an event the drain
		// dispatches or has already dispatched and deleted.
		drainedEvents[next] = {nullptr, nullptr};
		unlockMutex(threadedEventMutex);
		if (!entry.source) {
			continue; // withdrawn: its threaded object was deleted by an earlier listener
		}
		entry.source->__dispatchEvent(entry.event, entry.event->getEventCode());
		if (entry.event->deleteOnDispatch) {
			delete entry.event;
		}
	}
}

void Core::threadDestroyed(Threaded *thread) {
	if (!threadedEventMutex) {
		return;
	}
	lockMutex(threadedEventMutex);
	unlistThread(threads, thread);
	for (DrainedEvent &entry : drainedEvents) {
		if (entry.source == thread) {
			if (entry.event->deleteOnDispatch) {
				delete entry.event;
			}
			entry.source = nullptr;
			entry.event = nullptr;
		}
	}
	unlockMutex(threadedEventMutex);
}

void Core::doSleep() {
	unsigned int now = getTicks();
	unsigned int delta = now - lastSleepFrameTicks;
	if ((int64_t)delta <= refreshInterval) {
		sleepMicroseconds((unsigned int)((refreshInterval - (int64_t)delta) * 1000));
	}
	lastSleepFrameTicks = now;
}

void Core::Shutdown() {
	running = false;
}

double Core::getElapsed() const {
	if (stepSeconds >= 0.0)
		return stepSeconds;
	return ((double)elapsed) / 1000.0;
}

void Core::beginStep(double seconds) {
	stepSeconds = seconds > 0.0 && std::isfinite(seconds) ? seconds : 0.0;
}

void Core::endStep() {
	stepSeconds = -1.0;
}

double Core::getTicksFloat() {
	return ((double)getTicks()) / 1000.0;
}

double Core::getFPS() const {
	return fps;
}

double Core::getXRes() const {
	return xRes;
}

double Core::getYRes() const {
	return yRes;
}

void Core::setVideoModeIndex(int index, bool fullScreen, bool vSync, int aaLevel,
	int anisotropyLevel) {
	std::vector<Rectangle> modes = getVideoModes();
	if (index >= 0 && index < (int)modes.size()) {
		setVideoMode((int)modes[index].w, (int)modes[index].h, fullScreen, vSync, aaLevel,
			anisotropyLevel);
	}
}

void Core::loseFocus() {
	input->clearInput();
	dispatchEvent(new Event(), EVENT_LOST_FOCUS);
}

void Core::gainFocus() {
	input->clearInput();
	dispatchEvent(new Event(), EVENT_GAINED_FOCUS);
}

} // namespace Kestrune
