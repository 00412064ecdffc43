/*
 * Replaces the platform parts of Core with POSIX threads and mutexes: createMutex hands out
 * PosixMutex objects that the lock calls cast back, createThread starts a pthread per target and
 * keeps it until waitForThreads or waitForThread joins it, and the destructor joins any left.
 * Update runs one core update under the render mutex and then sleeps. Screen queries answer from
 * static fields, and setVideoMode and resizeTo store the new size and dispatch EVENT_CORE_RESIZE.
 */
#include "TestCore.h"

#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesThreaded.h"

namespace Kestrune {

namespace {

// The lock calls below cast every CoreMutex to this type, so they hold only for mutexes made by
// createMutex.
class PosixMutex : public CoreMutex {
public:
	PosixMutex() { pthread_mutex_init(&mutex, nullptr); }
	~PosixMutex() override { pthread_mutex_destroy(&mutex); }
	pthread_mutex_t mutex;
};

// Adapts the pthread entry signature to the target's run.
void *threadEntry(void *data) {
	static_cast<Threaded *>(data)->runThreadAndFinish();
	return nullptr;
}

} // namespace

// Plain statics a test may set before the core queries the screen.
int TestCore::screenWidth = 1920;
int TestCore::screenHeight = 1080;
int TestCore::screenRefreshRate = 60;

namespace {

// The platform core's display query is replaced for every test core (the library's
// Core::getScreenInfo would ask the real display).
void testScreenInfo(int *width, int *height, int *refreshRate) {
	if (width) {
		*width = TestCore::screenWidth;
	}
	if (height) {
		*height = TestCore::screenHeight;
	}
	if (refreshRate) {
		*refreshRate = TestCore::screenRefreshRate;
	}
}

// The comma expression installs testScreenInfo during this file's static initialisation; the bool
// itself is never read.
const bool testScreenInfoInstalled = (Core::setScreenInfoSource(testScreenInfo), true);

} // namespace

TestCore::TestCore(int frameRate, int xRes, int yRes, bool fullScreen, int monitorIndex)
	: Core(xRes, yRes, fullScreen, false, 0, 0, frameRate, monitorIndex), ticks(0) {
	this->fullScreen = fullScreen;
}

TestCore::~TestCore() {
	waitForThreads();
}

// Once running is cleared, returns false without updating. Holding the render mutex around
// updateCore makes other threads that lock it wait for the whole update.
bool TestCore::Update() {
	if (!running) {
		return false;
	}
	CoreMutex *renderMutex = CoreServices::getRenderMutex();
	lockMutex(renderMutex);
	updateCore();
	unlockMutex(renderMutex);
	doSleep();
	return running;
}

void TestCore::createThread(Threaded *target) {
	if (!target) {
		return;
	}
	// The base runs first; the thread is recorded only if pthread_create succeeds, so a failed
	// start is never joined.
	Core::createThread(target);
	pthread_t thread;
	if (pthread_create(&thread, nullptr, threadEntry, target) == 0) {
		startedThreads.push_back({target, thread});
	}
}

void TestCore::waitForThreads() {
	for (const StartedThread &started : startedThreads) {
		pthread_join(started.thread, nullptr);
	}
	startedThreads.clear();
}

// Joins only the first entry for target; an unknown target returns at once.
void TestCore::waitForThread(Threaded *target) {
	for (size_t i = 0; i < startedThreads.size(); i++) {
		if (startedThreads[i].target == target) {
			pthread_join(startedThreads[i].thread, nullptr);
			startedThreads.erase(startedThreads.begin() + i);
			return;
		}
	}
}

void TestCore::lockMutex(CoreMutex *mutex) {
	pthread_mutex_lock(&static_cast<PosixMutex *>(mutex)->mutex);
}

void TestCore::unlockMutex(CoreMutex *mutex) {
	pthread_mutex_unlock(&static_cast<PosixMutex *>(mutex)->mutex);
}

bool TestCore::tryLockMutex(CoreMutex *mutex) {
	return pthread_mutex_trylock(&static_cast<PosixMutex *>(mutex)->mutex) == 0;
}

CoreMutex *TestCore::createMutex() {
	return new PosixMutex();
}

// vSync and anisotropy are ignored; videoModeCalls lets a test count the mode changes.
void TestCore::setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
	int anisotropyLevel) {
	(void)vSync;
	(void)anisotropyLevel;
	this->xRes = xRes;
	this->yRes = yRes;
	this->fullScreen = fullScreen;
	this->aaLevel = aaLevel;
	videoModeCalls++;
	dispatchEvent(new Event(), EVENT_CORE_RESIZE);
}

void TestCore::resizeTo(int xRes, int yRes) {
	this->xRes = xRes;
	this->yRes = yRes;
	dispatchEvent(new Event(), EVENT_CORE_RESIZE);
}

} // namespace Kestrune
