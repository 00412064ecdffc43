/*
 * Checks Timer against a TestCore clock: each frame sets the core's tick count and runs Update,
 * and the timer manager reads that reading once. A TriggerLog listener records the tick reading
 * and event code of each trigger. The tests hold that a trigger needs strictly more than the
 * interval since the start or the last trigger and fires at most once per update. They also cover
 * pausing, polling with hasElapsed, Reset, a clock reading of zero, and registration with the
 * shared manager.
 */
#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesEventHandler.h"
#include "KesTimer.h"
#include "KesTimerManager.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kestrune;

namespace {

class TriggerLog : public EventHandler {
public:
	void handleEvent(Event *event) override {
		// The cast holds because this listener is only attached to Timer objects in these tests;
		// it records the reading the timer saw when it fired.
		ticks.push_back(static_cast<Timer *>(event->getDispatcher())->getTicks());
		codes.push_back(event->getEventCode());
	}
	std::vector<unsigned int> ticks;
	std::vector<int> codes;
};

class TimerFixture : public testing::Test {
protected:
	/// Sets the core clock and runs one frame (the timer manager reads the clock once).
	void frameAt(unsigned int ms) {
		core.setTicks(ms);
		core.Update();
	}
	// The manager comes from the CoreServices singleton, so its count can include other timers;
	// TimersRegisterAndUnregister compares against a count taken first.
	TimerManager *timers() { return CoreServices::getInstance()->getTimerManager(); }

	TestCore core;
	TriggerLog log;
};

} // namespace

TEST_F(TimerFixture, FirstTriggerStrictlyAfterTheInterval) {
	// The first argument picks trigger mode, which sends events; PollingModeAndReset passes false
	// and gets none.
	Timer timer(true, 100);
	timer.addEventListener(&log, Timer::EVENT_TRIGGER);
	frameAt(500); // starts the timer
	frameAt(550);
	frameAt(600); // exactly the interval: not yet
	EXPECT_TRUE(log.ticks.empty());
	EXPECT_DOUBLE_EQ(0.1, timer.getElapsedf());
	frameAt(601);
	ASSERT_EQ(1u, log.ticks.size());
	EXPECT_EQ(601u, log.ticks[0]);
	EXPECT_EQ(Timer::EVENT_TRIGGER, log.codes[0]);
	frameAt(701); // measured from the trigger at 601
	EXPECT_EQ(1u, log.ticks.size());
	frameAt(702);
	EXPECT_EQ(2u, log.ticks.size());
	// From 702 to 5000 is 4298 ms, about 42 intervals, yet only one event fires.
	frameAt(5000); // a long gap still triggers once
	ASSERT_EQ(3u, log.ticks.size());
	EXPECT_EQ(5000u, log.ticks[2]);
}

// With interval 1 a trigger needs 2 ms: 13 is 1 ms after the trigger at 12, so nothing; 15 is 3 ms
// after it, so one; the jump to 1000 still gives just one.
TEST_F(TimerFixture, IntervalOneTriggersAtMostOncePerUpdate) {
	Timer timer(true, 1);
	timer.addEventListener(&log, Timer::EVENT_TRIGGER);
	const struct {
		unsigned int at;
		bool triggers;
	} steps[] = {
		{10, false}, // start
		{11, false}, // 1 ms: not more than the interval
		{12, true},  // 2 ms after the start
		{13, false}, {15, true}, {1000, true}, {1001, false}, {1002, true},
	};
	size_t expected = 0;
	for (const auto &step : steps) {
		frameAt(step.at);
		if (step.triggers)
			expected++;
		EXPECT_EQ(expected, log.ticks.size()) << "at " << step.at;
	}
}

TEST_F(TimerFixture, PauseKeepsElapsedButStopsTriggers) {
	Timer timer(true, 100);
	timer.addEventListener(&log, Timer::EVENT_TRIGGER);
	frameAt(100);
	frameAt(150);
	timer.Pause(true);
	EXPECT_TRUE(timer.isPaused());
	// Pausing sets elapsed to 0 and measures from the reading at the pause, 150, so by 700 it is
	// 0.55 s.
	EXPECT_EQ(0.0, timer.getElapsedf());
	frameAt(400);
	frameAt(700);
	EXPECT_TRUE(log.ticks.empty());
	EXPECT_DOUBLE_EQ(0.55, timer.getElapsedf()); // measured from the pause at 150
	timer.Pause(false);
	frameAt(800); // 100 since the resume: not yet
	EXPECT_TRUE(log.ticks.empty());
	frameAt(801);
	EXPECT_EQ(1u, log.ticks.size());
}

TEST_F(TimerFixture, PollingModeAndReset) {
	Timer timer(false, 50);
	timer.addEventListener(&log, Timer::EVENT_TRIGGER);
	frameAt(100);
	frameAt(150);
	EXPECT_FALSE(timer.hasElapsed());
	frameAt(151);
	// 151 is 51 ms after the start at 100, past the 50 ms interval; the call itself restarts the
	// timer, so the next call is false.
	EXPECT_TRUE(timer.hasElapsed());
	EXPECT_FALSE(timer.hasElapsed()); // restarted at 151
	frameAt(300);
	EXPECT_TRUE(log.ticks.empty()); // no events outside trigger mode
	EXPECT_EQ(300u, timer.getTicks());

	timer.Reset();
	EXPECT_EQ(0u, timer.getTicks());
	EXPECT_EQ(0.0, timer.getElapsedf());
	frameAt(310); // starts again
	// The starting frame leaves the tick reading at 0; only later frames record it.
	EXPECT_EQ(0u, timer.getTicks());
	frameAt(320);
	EXPECT_DOUBLE_EQ(0.01, timer.getElapsedf());

	// Cutting the interval to 5 ms, below the 10 ms already elapsed, makes hasElapsed true without
	// another frame.
	timer.setTimerInterval(5);
	EXPECT_TRUE(timer.hasElapsed());
}

TEST_F(TimerFixture, ClockAtZeroDoesNotStartATimer) {
	Timer timer(true, 10);
	timer.addEventListener(&log, Timer::EVENT_TRIGGER);
	frameAt(0);
	frameAt(0);
	EXPECT_EQ(0u, timer.getTicks());
	frameAt(20); // the first non-zero reading starts it
	frameAt(30);
	EXPECT_TRUE(log.ticks.empty());
	frameAt(31);
	EXPECT_EQ(1u, log.ticks.size());
}

TEST_F(TimerFixture, TimersRegisterAndUnregister) {
	unsigned int before = timers()->getNumTimers();
	// Each new Timer registers itself with the manager and deleting it unregisters it; the deleted
	// timer a never reaches log.
	Timer *a = new Timer(true, 10);
	Timer *b = new Timer(true, 10);
	EXPECT_EQ(before + 2, timers()->getNumTimers());
	TriggerLog logB;
	a->addEventListener(&log, Timer::EVENT_TRIGGER);
	b->addEventListener(&logB, Timer::EVENT_TRIGGER);
	delete a;
	EXPECT_EQ(before + 1, timers()->getNumTimers());
	// 100 starts b and 200 is 100 ms later, past its 10 ms interval, so b fires once.
	frameAt(100);
	frameAt(200);
	EXPECT_TRUE(log.ticks.empty());
	EXPECT_EQ(1u, logB.ticks.size());
	delete b;
	EXPECT_EQ(before, timers()->getNumTimers());
}
