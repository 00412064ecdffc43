#pragma once

#include "KesCore.h"

#include <pthread.h>

#include <atomic>
#include <vector>

namespace Kestrune {

/// A platform core for tests: a clock the test sets, recorded sleeps, real POSIX mutexes and
/// threads, no window.
///
/// Usage:
///   TestCore core;              // 60 frames per second, 640 x 480, windowed
///   core.setTicks(100);         // the clock now reads 100 ms
///   core.Update();              // one frame: updateCore (timers, tweens...), then doSleep
///   core.sleeps.back();         // microseconds the frame-rate cap asked to sleep (not slept)
///   core.advanceTicks(16);      // the clock moves on by 16 ms
///
/// Constructing it creates the core services singleton (with their managers) when there is none,
/// as a real core does; destroying it deletes them. Create one per test: timers and tweens reach
/// the clock through CoreServices::getInstance()->getCore().
///
/// Threads: createThread starts a joinable POSIX thread that runs the object's body and then
/// marks it finished. waitForThreads() joins every thread started so far (so their events are
/// all queued and their finished flags set); the destructor does the same, so every thread body
/// must return before the core is destroyed (use Threaded::killThread or your own signal).
class TestCore : public Core {
public:
	/// Main display size reported by Core::getScreenInfo (full screen with 0 by 0).
	static int screenWidth;
	static int screenHeight;
	static int screenRefreshRate;

	explicit TestCore(int frameRate = 60, int xRes = 640, int yRes = 480, bool fullScreen = false,
		int monitorIndex = -1);
	virtual ~TestCore();

	/// One frame as a platform core runs it: false at once when shut down; otherwise, under the
	/// render mutex, updateCore; then doSleep; returns the running flag.
	bool Update() override;

	unsigned int getTicks() override { return ticks.load(); }
	void setTicks(unsigned int ms) { ticks.store(ms); }
	void advanceTicks(unsigned int ms) { ticks.fetch_add(ms); }

	/// Records the request instead of sleeping.
	void sleepMicroseconds(unsigned int microseconds) override { sleeps.push_back(microseconds); }
	std::vector<unsigned int> sleeps; ///< Every sleep asked for, in microseconds, in order.

	void setCursor(int cursorType) override { cursor = cursorType; }
	int cursor = 0;

	void createThread(Threaded *target) override;
	/// Joins every thread started so far.
	void waitForThreads();
	/// Joins the thread started for this object (nothing when there is none).
	void waitForThread(Threaded *target);

	void lockMutex(CoreMutex *mutex) override;
	void unlockMutex(CoreMutex *mutex) override;
	CoreMutex *createMutex() override;
	/// Locks the mutex only when it is free; true when it did (unlock it again).
	bool tryLockMutex(CoreMutex *mutex);

	/// An in-memory clipboard.
	void copyStringToClipboard(const String &str) override { clipboard = str; }
	String getClipboardString() override { return clipboard; }
	String clipboard;

	/// Returns videoModes.
	std::vector<Rectangle> getVideoModes() override { return videoModes; }
	std::vector<Rectangle> videoModes;

	/// Stores the mode, counts the call and dispatches core event 0 (resolution changed).
	void setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
		int anisotropyLevel) override;
	/// Stores the resolution and dispatches core event 0.
	void resizeTo(int xRes, int yRes) override;
	int videoModeCalls = 0;

	// Not provided by the test core: file-system, picker, URL and shell services do nothing
	// and return empty values.
	void createFolder(const String &) override {}
	void copyDiskItem(const String &, const String &) override {}
	void moveDiskItem(const String &, const String &) override {}
	void removeDiskItem(const String &) override {}
	String openFolderPicker() override { return String(); }
	std::vector<String> openFilePicker(std::vector<CoreFileExtension>, bool) override {
		return std::vector<String>();
	}
	void openURL(String) override {}
	String executeExternalCommand(String, String, String) override { return String(); }

	/// Read access to protected state for tests.
	unsigned int getElapsedMs() const { return elapsed; }
	bool isFullScreen() const { return fullScreen; }
	CoreMutex *getThreadListMutex() const { return threadedEventMutex; }

private:
	std::atomic<unsigned int> ticks;
	struct StartedThread {
		Threaded *target; ///< Only compared; may already be deleted.
		pthread_t thread;
	};
	std::vector<StartedThread> startedThreads;
};

} // namespace Kestrune
