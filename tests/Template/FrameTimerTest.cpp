// The host's main loop on a simulated monotonic clock: frames fire on a steady 1/60 s grid with
// the core's own frame-rate sleep inside every frame, a late frame skips the ticks it missed
// instead of bursting, and the grid does not drift.

#include "KestruneAppDelegate.h"
#include "KestruneView.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Kestrune;

namespace {

/// The one clock of the simulation, in seconds: the loop's waits, the app's work and the core's
/// sleeps all move it on.
double simNow = 0;

/// A test core whose clock is the simulated one and whose frame-rate sleep really passes time.
class SimulatedCore : public TestCore {
public:
	unsigned int getTicks() override { return (unsigned int)std::floor(simNow * 1000.0 + 1e-9); }
	void sleepMicroseconds(unsigned int microseconds) override {
		TestCore::sleepMicroseconds(microseconds);
		simNow += microseconds / 1e6;
	}
};

/// A main loop with the simulated clock and no window system.
class SimulatedDelegate : public KestruneAppDelegate {
public:
	explicit SimulatedDelegate(KestruneView *view) : KestruneAppDelegate(view) {}
	bool pumpEvents() override { return true; }
	double clockSeconds() override { return simNow; }
	void sleepSeconds(double seconds) override { simNow += seconds; }
};

/// Runs one engine frame per Update, preceded by `workMs` of simulated work (per frame from the
/// table, the last entry repeating), and records when each frame was fired. Stops after
/// `frameLimit` frames.
struct TimedApp {
	static std::vector<double> workMs;
	static std::vector<double> fireTimes;
	static size_t frameLimit;

	explicit TimedApp(KestruneView *) { core = new SimulatedCore(); }
	~TimedApp() { delete core; }

	bool Update() {
		size_t frame = fireTimes.size();
		fireTimes.push_back(simNow);
		simNow += workMs[frame < workMs.size() ? frame : workMs.size() - 1] / 1000.0;
		bool running = core->Update();
		return running && fireTimes.size() < frameLimit;
	}
	SimulatedCore *core;
};
std::vector<double> TimedApp::workMs;
std::vector<double> TimedApp::fireTimes;
size_t TimedApp::frameLimit = 0;

/// Grid index of a fire time; fails the test when the time is off the grid.
long gridIndex(double t, double start, double interval) {
	double k = (t - start) / interval;
	EXPECT_NEAR(k, std::round(k), 1e-6) << "fired off the grid at " << t;
	return std::lround(k);
}

void runLoop(const std::vector<double> &workMs, size_t frames) {
	simNow = 1000.0;
	TimedApp::workMs = workMs;
	TimedApp::fireTimes.clear();
	TimedApp::frameLimit = frames;
	KestruneView view;
	SimulatedDelegate delegate(&view);
	EXPECT_EQ(delegate.run<TimedApp>(), 0);
}

TEST(HostFrameTimer, HoldsSixtyFramesPerSecondOverLightFramesWithoutDrift) {
	// Frames of 1 to 6 ms: the core's own sleep alone let such frames through at about 110 fps.
	struct Case {
		const char *name;
		std::vector<double> workMs;
	} cases[] = {
		{"steady 3 ms", {3}},
		{"alternating 1 and 6 ms", {1, 6, 1, 6, 1, 6, 1, 6}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		runLoop(c.workMs, 601);
		const std::vector<double> &t = TimedApp::fireTimes;
		ASSERT_EQ(t.size(), 601u);
		double interval = FrameTimer::DEFAULT_INTERVAL;
		for (size_t i = 0; i < t.size(); i++) {
			EXPECT_EQ(gridIndex(t[i], t[0], interval), (long)i) << "frame " << i;
		}
		// 600 intervals are ten seconds to within the single-precision interval's rounding.
		EXPECT_NEAR(t[600] - t[0], 10.0, 1e-5);
	}
}

TEST(HostFrameTimer, LateFrameSkipsMissedTicksInsteadOfBursting) {
	// Frame 5 takes 45 ms (2.7 intervals): the next frame fires at the first tick after it ends.
	std::vector<double> work(12, 2.0);
	work[5] = 45.0;
	work.push_back(2.0);
	runLoop(work, 12);
	const std::vector<double> &t = TimedApp::fireTimes;
	ASSERT_EQ(t.size(), 12u);
	double interval = FrameTimer::DEFAULT_INTERVAL;
	std::vector<long> ticks;
	for (double fire : t) {
		ticks.push_back(gridIndex(fire, t[0], interval));
	}
	EXPECT_EQ(ticks, (std::vector<long>{0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13}));
}

} // namespace
