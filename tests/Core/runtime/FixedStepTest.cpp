#include "KesCore.h"
#include "KesFixedStep.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

/// Feeds frame times in milliseconds (as a millisecond clock gives them) and collects the steps
/// of each frame.
std::vector<int> stepsFor(FixedStep &clock, const std::vector<double> &frameMs) {
	std::vector<int> steps;
	for (double ms : frameMs)
		steps.push_back(clock.advance(ms / 1000.0));
	return steps;
}

/// Frame times of a clock reading floor or ceil of n × 1000 / fps milliseconds at frame n.
std::vector<double> msClock(int fps, int frames, bool roundUp) {
	std::vector<double> times;
	long long previous = 0;
	for (int n = 1; n <= frames; n++) {
		const long long exact = (long long)n * 1000;
		const long long now = roundUp ? (exact + fps - 1) / fps : exact / fps;
		times.push_back((double)(now - previous));
		previous = now;
	}
	return times;
}

int total(const std::vector<int> &steps) {
	int sum = 0;
	for (int s : steps)
		sum += s;
	return sum;
}

} // namespace

TEST(FixedStep, FramesOfAnyRateTakeTheStepsTheirTimeIsWorth) {
	struct Case {
		const char *what;
		std::vector<double> frameMs;
		std::vector<int> steps;
	} cases[] = {
		{"60 Hz on a millisecond clock: one step a frame", {16, 17, 17, 16, 17, 17}, {1, 1, 1, 1, 1, 1}},
		{"30 Hz: two steps a frame", {33, 34, 33, 33, 34, 33}, {2, 2, 2, 2, 2, 2}},
		{"120 Hz: a step every other frame", {8, 9, 8, 8, 9, 8}, {0, 1, 0, 1, 0, 1}},
		{"15 Hz: four steps a frame", {67, 66, 67}, {4, 4, 4}},
		{"a 40 ms frame carries its remainder", {40, 40, 40}, {2, 2, 3}},
		{"a stall takes the cap and drops the rest", {1010, 16}, {5, 1}},
		{"a frame of no time, or of negative time, takes nothing", {0, -5, 16}, {0, 0, 1}},
	};
	for (const Case &c : cases) {
		FixedStep clock;
		EXPECT_EQ(stepsFor(clock, c.frameMs), c.steps) << c.what;
	}
}

TEST(FixedStep, OverManyFramesTheStepsFollowTheClockAtEveryRate) {
	// Three simulated seconds on a millisecond clock, rounded down or up, at common rates: the
	// same 180 steps of 1/60 s, however the frames cut the time.
	for (int fps : {15, 24, 30, 50, 60, 75, 120, 144, 240}) {
		for (bool roundUp : {false, true}) {
			FixedStep clock;
			const std::vector<int> steps = stepsFor(clock, msClock(fps, fps * 3, roundUp));
			EXPECT_EQ(total(steps), 180) << fps << " fps, rounded " << (roundUp ? "up" : "down");
			EXPECT_EQ(clock.getStepCount(), 180u);
			EXPECT_LT(std::abs(clock.getAlpha()), 0.07) << fps << " fps";
		}
	}
	// A 62.5 Hz display (16 ms frames): now and then a frame takes no step, and the steps do
	// not run ahead of the clock.
	FixedStep clock;
	const std::vector<int> steps = stepsFor(clock, std::vector<double>(125, 16.0));
	EXPECT_EQ(total(steps), 120);
}

TEST(FixedStep, TheCapSlowsTheSimulationDownInsteadOfFallingBehind) {
	// 10 fps with a cap of 5 steps: each frame is due 6 steps and takes 5; the sixth is dropped,
	// not owed to later frames.
	FixedStep clock(1.0 / 60.0, 5);
	const std::vector<int> steps = stepsFor(clock, std::vector<double>(10, 100.0));
	EXPECT_EQ(steps, std::vector<int>(10, 5));
	EXPECT_NEAR(clock.getDroppedSeconds(), 10.0 / 60.0, 1e-9);
	// Once the frames are quick again, one step a frame.
	EXPECT_EQ(stepsFor(clock, {17, 16, 17}), std::vector<int>({1, 1, 1}));

	FixedStep one(0.01, 0); // a cap below 1 is 1
	EXPECT_EQ(one.getMaxStepsPerFrame(), 1);
	EXPECT_EQ(one.advance(std::numeric_limits<double>::infinity()), 1);
	EXPECT_EQ(one.advance(std::nan("")), 0);
	EXPECT_EQ(one.advance(0.01), 1) << "nothing odd was carried over";
}

TEST(FixedStep, TimeScalePauseAndReset) {
	FixedStep clock(0.01, 100);
	clock.setTimeScale(2);
	EXPECT_EQ(clock.advance(0.1), 20);
	clock.setTimeScale(0.5);
	EXPECT_EQ(clock.advance(0.1), 5);
	clock.setTimeScale(-1);
	EXPECT_EQ(clock.getTimeScale(), 0);
	EXPECT_EQ(clock.advance(0.1), 0);

	clock.setTimeScale(1);
	clock.setPaused(true);
	EXPECT_EQ(clock.advance(0.1), 0);
	clock.setPaused(false);
	EXPECT_EQ(clock.advance(0.1), 10) << "a pause does not bank the time it lasted";

	EXPECT_EQ(clock.advance(0.005), 0);
	EXPECT_NEAR(clock.getAlpha(), 0.5, 1e-9);
	clock.reset();
	EXPECT_EQ(clock.getAlpha(), 0);
	EXPECT_EQ(clock.advance(0.005), 0) << "the half step was forgotten";
	EXPECT_EQ(clock.getStepCount(), 35u);

	FixedStep odd(-1, 5); // a step of no length is 1/60 s
	EXPECT_DOUBLE_EQ(odd.getStepSeconds(), 1.0 / 60.0);
}

TEST(FixedStep, TheCoreReportsTheStepAsTheElapsedTimeWithinAStep) {
	TestCore core;
	core.setTicks(40);
	core.updateCore();
	EXPECT_DOUBLE_EQ(core.getElapsed(), 0.04);
	EXPECT_FALSE(core.isInStep());
	core.beginStep(1.0 / 60.0);
	EXPECT_TRUE(core.isInStep());
	EXPECT_DOUBLE_EQ(core.getElapsed(), 1.0 / 60.0);
	core.endStep();
	EXPECT_DOUBLE_EQ(core.getElapsed(), 0.04);
	core.beginStep(-3);
	EXPECT_EQ(core.getElapsed(), 0.0);
	core.endStep();
}
