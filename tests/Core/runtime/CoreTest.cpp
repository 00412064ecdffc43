#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesEvent.h"
#include "KesThreaded.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace Kestrune;

namespace {

// Records the code, dispatcher and thread of every event it hears; optionally runs a hook.
class Recorder : public EventHandler {
public:
	void handleEvent(Event *event) override {
		codes.push_back(event->getEventCode());
		dispatchers.push_back(event->getDispatcher());
		threadIds.push_back(std::this_thread::get_id());
		if (hook) {
			hook(event);
		}
	}
	std::vector<int> codes;
	std::vector<EventDispatcher *> dispatchers;
	std::vector<std::thread::id> threadIds;
	std::function<void(Event *)> hook;
};

// An event carrying a sequence number, to check the order of drained events.
class NumberEvent : public Event {
public:
	explicit NumberEvent(int number) : number(number) {}
	int number;
};

// A worker that queues `count` numbered events with code 100 + number, optionally waiting on a
// gate before it returns.
class CountingWorker : public Threaded {
public:
	explicit CountingWorker(int count) : count(count) {}
	void runThread() override {
		workerThread = std::this_thread::get_id();
		for (int i = 0; i < count; i++) {
			queueEvent(new NumberEvent(i), 100 + i);
		}
		if (gated) {
			std::unique_lock<std::mutex> lock(gateMutex);
			queuedAll = true;
			gateChanged.notify_all();
			gateChanged.wait(lock, [this] { return gateOpen; });
		}
	}
	void waitUntilQueued() {
		std::unique_lock<std::mutex> lock(gateMutex);
		gateChanged.wait(lock, [this] { return queuedAll; });
	}
	void openGate() {
		std::lock_guard<std::mutex> lock(gateMutex);
		gateOpen = true;
		gateChanged.notify_all();
	}

	int count;
	bool gated = false;
	std::thread::id workerThread;

private:
	std::mutex gateMutex;
	std::condition_variable gateChanged;
	bool queuedAll = false;
	bool gateOpen = false;
};

TEST(CoreTiming, RefreshIntervalFromFrameRate) {
	struct Case {
		int frameRate;
		int64_t interval;
	} cases[] = {{0, 16}, {60, 16}, {30, 33}, {1000, 1}, {25, 40}};
	for (const Case &c : cases) {
		TestCore core(c.frameRate);
		EXPECT_EQ(core.getRefreshInterval(), c.interval) << "frame rate " << c.frameRate;
	}
}

TEST(CoreTiming, ResolutionFromArgumentsOrDisplay) {
	struct Case {
		int xRes, yRes;
		bool fullScreen;
		double expectX, expectY;
	} cases[] = {
		{0, 0, true, 1920, 1080},  // full screen 0 x 0 takes the display's size
		{0, 0, false, 0, 0},       // windowed 0 x 0 stays
		{800, 600, true, 800, 600},
		{0, 600, true, 0, 600},    // only both 0 asks the display
	};
	for (const Case &c : cases) {
		TestCore core(60, c.xRes, c.yRes, c.fullScreen);
		EXPECT_EQ(core.getXRes(), c.expectX);
		EXPECT_EQ(core.getYRes(), c.expectY);
	}
}

TEST(CoreTiming, ElapsedIsClampedInUnsignedArithmetic) {
	// Clock readings of successive frames and the milliseconds charged to each.
	struct Step {
		unsigned int ticks;
		unsigned int elapsed;
	} steps[] = {
		{16, 16},
		{33, 17},
		{2533, 1000},        // a 2500 ms stall charges 1000
		{2533, 0},
		{2000, 1000},        // a clock running backwards charges 1000
		{3000, 1000},        // exactly 1000
		{4001, 1000},        // 1001
		{0xFFFFFFF0u, 1000}, // large forward jump
		{5, 21},             // wrap-around of the 32-bit clock
	};
	TestCore core;
	for (const Step &s : steps) {
		core.setTicks(s.ticks);
		core.updateCore();
		EXPECT_EQ(core.getElapsedMs(), s.elapsed) << "at " << s.ticks;
		EXPECT_NEAR(core.getElapsed(), s.elapsed / 1000.0, 1e-12);
	}
}

TEST(CoreTiming, FpsCountsWindowsOfAtLeastOneSecond) {
	TestCore core;
	// 16 ms frames: frame k reads 16 k. The first reading >= 1000 is frame 63 (1008 ms).
	for (int k = 1; k <= 62; k++) {
		core.setTicks(16 * k);
		core.updateCore();
		ASSERT_EQ(core.getFPS(), 0.0) << "frame " << k;
	}
	core.setTicks(16 * 63);
	core.updateCore();
	EXPECT_EQ(core.getFPS(), 63.0); // includes the frame that closes the window
	// The next window starts at 1008: closed by the first reading >= 2008, frame 126 (2016).
	for (int k = 64; k <= 125; k++) {
		core.setTicks(16 * k);
		core.updateCore();
	}
	EXPECT_EQ(core.getFPS(), 63.0);
	core.setTicks(16 * 126);
	core.updateCore();
	EXPECT_EQ(core.getFPS(), 63.0);
	// A stall: one frame 5 s later closes a window of one frame.
	core.setTicks(16 * 126 + 5000);
	core.updateCore();
	EXPECT_EQ(core.getFPS(), 1.0);
}

TEST(CoreTiming, SleepHoldsTheFrameRate) {
	struct Case {
		int frameRate;
		unsigned int previous, now;
		bool sleeps;
		unsigned int microseconds;
	} cases[] = {
		{60, 1000, 1005, true, 11000}, // 5 ms since the last sleep, 16 ms interval
		{60, 1000, 1016, true, 0},     // exactly the interval: a sleep of 0
		{60, 1000, 1020, false, 0},    // late: no sleep
		{60, 1000, 999, false, 0},     // clock ran backwards: no sleep
		{30, 1000, 1003, true, 30000},
		{0, 1000, 1000, true, 16000},
	};
	for (const Case &c : cases) {
		TestCore core(c.frameRate);
		core.setTicks(c.previous);
		core.doSleep(); // 1000 ms after construction: too late to sleep
		ASSERT_TRUE(core.sleeps.empty());
		core.setTicks(c.now);
		core.doSleep();
		if (c.sleeps) {
			ASSERT_EQ(core.sleeps.size(), 1u) << c.previous << " -> " << c.now;
			EXPECT_EQ(core.sleeps[0], c.microseconds);
		} else {
			EXPECT_TRUE(core.sleeps.empty()) << c.previous << " -> " << c.now;
		}
	}
}

TEST(CoreTiming, SleepMeasuresFromTheReadingBeforeTheSleep) {
	TestCore core;
	core.setTicks(2000);
	core.doSleep();
	core.setTicks(2004);
	core.doSleep(); // sleeps 12 ms; the clock is not moved by the recorded sleep
	core.setTicks(2010);
	core.doSleep(); // 6 ms since the previous reading 2004: 10 ms
	ASSERT_EQ(core.sleeps.size(), 2u);
	EXPECT_EQ(core.sleeps[0], 12000u);
	EXPECT_EQ(core.sleeps[1], 10000u);
}

TEST(CoreFrame, BackwardsClockChargesOneSecondAndDoesNotSleep) {
	TestCore core;
	core.setTicks(5000);
	EXPECT_TRUE(core.Update());
	core.setTicks(5010);
	EXPECT_TRUE(core.Update());
	EXPECT_EQ(core.getElapsedMs(), 10u);
	ASSERT_EQ(core.sleeps.size(), 1u);
	EXPECT_EQ(core.sleeps[0], 6000u);

	core.setTicks(4000);
	EXPECT_TRUE(core.Update());
	EXPECT_EQ(core.getElapsedMs(), 1000u);
	EXPECT_EQ(core.sleeps.size(), 1u);
}

TEST(CoreFrame, ShutdownStopsTheNextFrameBeforeAnyWork) {
	TestCore core;
	core.setTicks(100);
	ASSERT_TRUE(core.Update());
	EXPECT_TRUE(core.isRunning());
	size_t sleepsBefore = core.sleeps.size();
	core.Shutdown();
	EXPECT_FALSE(core.isRunning());
	core.setTicks(150);
	EXPECT_FALSE(core.Update());
	EXPECT_EQ(core.getElapsedMs(), 100u); // still the last frame's
	EXPECT_EQ(core.sleeps.size(), sleepsBefore);
}

TEST(CoreEvents, FocusChangesClearInputAndAnnounce) {
	TestCore core;
	Recorder recorder;
	core.addEventListener(&recorder, Core::EVENT_LOST_FOCUS);
	core.addEventListener(&recorder, Core::EVENT_GAINED_FOCUS);

	core.getInput()->setKeyState(KEY_w, L'w', true, 0);
	core.getInput()->setMouseButtonState(0, true, 0);
	core.loseFocus();
	EXPECT_FALSE(core.getInput()->getKeyState(KEY_w));
	EXPECT_FALSE(core.getInput()->getMouseButtonState(0));

	core.getInput()->setKeyState(KEY_a, L'a', true, 0);
	core.gainFocus();
	EXPECT_FALSE(core.getInput()->getKeyState(KEY_a));

	EXPECT_EQ(recorder.codes, (std::vector<int>{1, 2}));
	EXPECT_EQ(recorder.dispatchers[0], &core);
	EXPECT_EQ(recorder.dispatchers[1], &core);
}

TEST(CoreEvents, VideoModeIndexPicksAModeOrNothing) {
	TestCore core;
	core.videoModes = {Rectangle(0, 0, 1024.9, 768.2), Rectangle(0, 0, 1280, 720)};
	Recorder recorder;
	core.addEventListener(&recorder, Core::EVENT_CORE_RESIZE);

	for (int bad : {-1, 2, 100}) {
		core.setVideoModeIndex(bad, true, false, 0, 0);
	}
	EXPECT_EQ(core.videoModeCalls, 0);
	EXPECT_TRUE(recorder.codes.empty());

	core.setVideoModeIndex(0, true, false, 2, 0);
	EXPECT_EQ(core.videoModeCalls, 1);
	EXPECT_EQ(core.getXRes(), 1024.0); // truncated
	EXPECT_EQ(core.getYRes(), 768.0);
	EXPECT_TRUE(core.isFullScreen());
	EXPECT_EQ(recorder.codes, (std::vector<int>{Core::EVENT_CORE_RESIZE}));

	core.resizeTo(300, 200);
	EXPECT_EQ(core.getXRes(), 300.0);
	EXPECT_EQ(recorder.codes.size(), 2u);
}

TEST(CoreThreads, WorkerEventsAreDrainedInOrderOnTheFrameThread) {
	TestCore core;
	CountingWorker first(3), second(2);
	Recorder recorder;
	std::vector<int> numbers;
	recorder.hook = [&](Event *event) { numbers.push_back(static_cast<NumberEvent *>(event)->number); };
	for (int code = 100; code < 103; code++) {
		first.addEventListener(&recorder, code);
		second.addEventListener(&recorder, code);
	}

	core.createThread(&first);
	core.createThread(&second);
	EXPECT_EQ(core.getNumThreads(), 2u);
	core.waitForThreads();
	EXPECT_TRUE(first.isFinished());
	EXPECT_NE(first.workerThread, std::this_thread::get_id()); // the body ran on its own thread
	EXPECT_TRUE(recorder.codes.empty());                      // nothing before the frame

	core.setTicks(16);
	core.Update();
	EXPECT_EQ(recorder.codes, (std::vector<int>{100, 101, 102, 100, 101}));
	EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 0, 1}));
	std::vector<EventDispatcher *> expectedDispatchers = {&first, &first, &first, &second, &second};
	EXPECT_EQ(recorder.dispatchers, expectedDispatchers);
	for (std::thread::id id : recorder.threadIds) {
		EXPECT_EQ(id, std::this_thread::get_id());
	}
	// Finished threads leave the list; their queues are empty (events deleted after dispatch,
	// which the leak checker confirms).
	EXPECT_EQ(core.getNumThreads(), 0u);
	EXPECT_TRUE(first.eventQueue.empty());

	core.setTicks(32);
	core.Update();
	EXPECT_EQ(recorder.codes.size(), 5u); // nothing twice
}

TEST(CoreThreads, RunningWorkerStaysListedAndKeepsEventsFlowing) {
	TestCore core;
	CountingWorker worker(2);
	worker.gated = true;
	Recorder recorder;
	worker.addEventListener(&recorder, 100);
	worker.addEventListener(&recorder, 101);

	core.createThread(&worker);
	worker.waitUntilQueued();
	core.setTicks(16);
	core.Update();
	EXPECT_EQ(recorder.codes, (std::vector<int>{100, 101}));
	EXPECT_EQ(core.getNumThreads(), 1u); // not finished yet

	worker.openGate();
	core.waitForThreads();
	core.setTicks(32);
	core.Update();
	EXPECT_EQ(core.getNumThreads(), 0u);
	EXPECT_EQ(recorder.codes.size(), 2u);
}

TEST(CoreThreads, EventsNotMarkedForDeletionStayTheWorkers) {
	TestCore core;
	class KeepingWorker : public Threaded {
	public:
		void runThread() override {
			kept = new NumberEvent(7);
			kept->deleteOnDispatch = false;
			queueEvent(kept, 5);
		}
		NumberEvent *kept = nullptr;
	} worker;
	Recorder recorder;
	worker.addEventListener(&recorder, 5);
	core.createThread(&worker);
	core.waitForThreads();
	core.updateCore();
	ASSERT_EQ(recorder.codes, (std::vector<int>{5}));
	EXPECT_EQ(worker.kept->number, 7); // still alive after the drain
	EXPECT_EQ(worker.kept->getDispatcher(), &worker);
	delete worker.kept;
}

// Listeners of drained events run with the thread list unlocked: they may start and remove
// threads, and delete another threaded object, whose undispatched events are then withdrawn.
TEST(CoreThreads, DrainListenersMayCreateRemoveAndDeleteThreads) {
	TestCore core;
	CountingWorker idle(0);
	idle.gated = true; // keeps running until its gate opens
	CountingWorker sender(2);
	CountingWorker *victim = new CountingWorker(1);
	CountingWorker late(1);
	Recorder recorder, victimRecorder, lateRecorder;
	sender.addEventListener(&recorder, 100);
	sender.addEventListener(&recorder, 101);
	victim->addEventListener(&victimRecorder, 100);
	late.addEventListener(&lateRecorder, 100);
	recorder.hook = [&](Event *event) {
		if (event->getEventCode() == 100) {
			core.createThread(&late);  // takes the thread-list mutex
			core.removeThread(&idle);  // so does this
		} else {
			delete victim; // finished; its event comes later in this drain
			victim = nullptr;
		}
	};

	core.createThread(&idle);
	idle.waitUntilQueued();
	core.createThread(&sender);
	core.createThread(victim);
	core.waitForThread(&sender);
	core.waitForThread(victim);

	core.setTicks(16);
	core.Update();
	EXPECT_EQ(recorder.codes, (std::vector<int>{100, 101}));
	EXPECT_TRUE(victimRecorder.codes.empty()); // withdrawn, and freed (leak checker)
	EXPECT_EQ(victim, nullptr);
	ASSERT_TRUE(core.tryLockMutex(core.getThreadListMutex())); // released after the drain
	core.unlockMutex(core.getThreadListMutex());
	EXPECT_EQ(core.getNumThreads(), 1u); // sender and victim gone, idle removed, late added

	idle.openGate();
	core.waitForThreads();
	core.setTicks(32);
	core.Update();
	EXPECT_EQ(lateRecorder.codes, (std::vector<int>{100}));
	EXPECT_EQ(core.getNumThreads(), 0u);
}

// A listener deletes a threaded object whose events this drain has already dispatched (and
// deleted): nothing of it is withdrawn or deleted a second time (AddressSanitizer).
TEST(CoreThreads, DeletingAWorkerWhoseEventsWereAlreadyDispatchedFreesNothingTwice) {
	TestCore core;
	CountingWorker *early = new CountingWorker(2);
	CountingWorker sender(1);
	Recorder earlyRecorder, recorder;
	early->addEventListener(&earlyRecorder, 100);
	early->addEventListener(&earlyRecorder, 101);
	sender.addEventListener(&recorder, 100);
	recorder.hook = [&](Event *) {
		delete early;
		early = nullptr;
	};

	core.createThread(early); // drained first
	core.createThread(&sender);
	core.waitForThreads();
	core.setTicks(16);
	core.Update();
	EXPECT_EQ(earlyRecorder.codes, (std::vector<int>{100, 101}));
	EXPECT_EQ(recorder.codes, (std::vector<int>{100}));
	EXPECT_EQ(early, nullptr);
	EXPECT_EQ(core.getNumThreads(), 0u);
}

TEST(CoreThreads, DeletingAQueuedWorkerTakesItOutOfTheCore) {
	TestCore core;
	CountingWorker *worker = new CountingWorker(3);
	Recorder recorder;
	worker->addEventListener(&recorder, 100);
	core.createThread(worker);
	core.waitForThreads();
	EXPECT_EQ(core.getNumThreads(), 1u);
	delete worker; // finished, events still queued: they go with it
	EXPECT_EQ(core.getNumThreads(), 0u);
	core.setTicks(16);
	core.Update();
	EXPECT_TRUE(recorder.codes.empty());
}

TEST(CoreThreads, RemoveThreadOfUnknownObjectsChangesNothing) {
	TestCore core;
	CountingWorker stranger(0), listed(0);
	core.removeThread(&stranger); // before any createThread: no mutex yet
	EXPECT_EQ(core.getThreadListMutex(), nullptr);
	EXPECT_EQ(core.getNumThreads(), 0u);

	listed.gated = true;
	core.createThread(&listed);
	core.removeThread(&stranger);
	EXPECT_EQ(core.getNumThreads(), 1u);
	ASSERT_TRUE(core.tryLockMutex(core.getThreadListMutex()));
	core.unlockMutex(core.getThreadListMutex());

	core.removeThread(&listed);
	EXPECT_EQ(core.getNumThreads(), 0u);
	listed.waitUntilQueued();
	listed.openGate();
	core.waitForThreads();
}

} // namespace
