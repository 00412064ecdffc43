#include "KesBezierCurve.h"
#include "KesBezierPathTween.h"
#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesEventHandler.h"
#include "KesQuaternion.h"
#include "KesQuaternionCurve.h"
#include "KesQuaternionTween.h"
#include "KesTimerManager.h"
#include "KesTween.h"
#include "KesTweenManager.h"
#include "KesTweenable.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Kestrune;

// ---------------------------------------------------------------------------------------------
// Ease curves at known points.

namespace {

struct EaseCase {
	int code;
	double x;        // t / d
	double expected; // value for b = 0, c = 1
};

const double kSqrt075 = 0.8660254037844386;
const double kCos45 = 0.7071067811865476;

const EaseCase kEaseCases[] = {
	{0, 0.25, 0.25}, {0, 1.0, 1.0}, {-3, 0.4, 0.4}, {25, 0.4, 0.4}, {99, 0.7, 0.7},
	{1, 0.25, 0.0625}, {1, 0.5, 0.25},
	{2, 0.25, 0.4375}, {2, 0.5, 0.75},
	{3, 0.25, 0.125}, {3, 0.5, 0.5}, {3, 0.75, 0.875},
	{4, 0.5, 0.125},
	{5, 0.5, 0.875},
	{6, 0.25, 0.0625}, {6, 0.75, 0.9375},
	{7, 0.5, 0.0625},
	{8, 0.5, 0.9375},
	{9, 0.25, 0.03125}, {9, 0.75, 0.96875},
	{10, 0.5, 0.03125},
	{11, 0.5, 0.96875},
	{12, 0.25, 0.015625}, {12, 0.75, 0.984375},
	{13, 0.0, 0.0}, {13, 0.5, 1.0 - kCos45}, {13, 1.0, 1.0},
	{14, 0.5, kCos45}, {14, 1.0, 1.0},
	{15, 0.25, (1.0 - kCos45) / 2.0}, {15, 0.5, 0.5}, {15, 1.0, 1.0},
	// Exponential curves do not snap to the ends.
	{16, 0.0, 0.0009765625}, {16, 0.5, 0.03125}, {16, 1.0, 1.0},
	{17, 0.0, 0.0}, {17, 0.5, 0.96875}, {17, 1.0, 0.9990234375},
	{18, 0.0, 0.00048828125}, {18, 0.25, 0.015625}, {18, 0.75, 0.984375},
	{19, 0.5, 1.0 - kSqrt075}, {19, 1.0, 1.0},
	{20, 0.5, kSqrt075}, {20, 0.0, 0.0},
	{21, 0.25, (1.0 - kSqrt075) / 2.0}, {21, 0.75, (kSqrt075 + 1.0) / 2.0},
	{22, 0.25, 0.47265625}, {22, 0.5, 0.765625}, {22, 0.85, 0.94515625}, {22, 1.0, 1.0},
	{23, 0.25, 0.47265625}, {23, 0.85, 0.94515625},
	{24, 0.5, 0.765625}, {24, 0.1, 0.075625},
};

} // namespace

TEST(TweenEaseTest, KnownPoints) {
	for (const EaseCase &c : kEaseCases) {
		SCOPED_TRACE(testing::Message() << "code " << c.code << " at " << c.x);
		// Unit curve.
		EXPECT_NEAR(c.expected, Tween::easeValue(c.code, c.x, 0.0, 1.0, 1.0), 1e-7);
		// Scaled: from 2 by −4 over 2 s.
		EXPECT_NEAR(2.0 - 4.0 * c.expected, Tween::easeValue(c.code, 2.0 * c.x, 2.0, -4.0, 2.0),
			4e-7);
	}
}

TEST(TweenEaseTest, BounceCodesShareOneCurve) {
	for (int i = 0; i <= 100; i++) {
		double t = i / 100.0;
		double v22 = Tween::easeValue(22, t, 1.0, 3.0, 1.0);
		EXPECT_EQ(v22, Tween::easeValue(23, t, 1.0, 3.0, 1.0));
		EXPECT_EQ(v22, Tween::easeValue(24, t, 1.0, 3.0, 1.0));
		EXPECT_EQ(Tween::easeValue(0, t, 1.0, 3.0, 1.0), Tween::easeValue(99, t, 1.0, 3.0, 1.0));
	}
}

// ---------------------------------------------------------------------------------------------
// Tweens driven by the core clock.

namespace {

class CompletionListener : public EventHandler {
public:
	void handleEvent(Event *event) override {
		dispatchers.push_back(event->getDispatcher());
		codes.push_back(event->getEventCode());
		frames.push_back(currentFrame);
	}
	std::vector<EventDispatcher *> dispatchers;
	std::vector<int> codes;
	std::vector<int> frames;
	int currentFrame = 0;
};

/// A tween that reports its destruction.
class ProbeTween : public Tween {
public:
	ProbeTween(double *target, double duration, bool deleteOnComplete, bool *destroyed)
		: Tween(target, 0, 0.0, 10.0, duration, false, deleteOnComplete, 0.0),
		  destroyed(destroyed) {}
	~ProbeTween() override { *destroyed = true; }
	bool *destroyed;
};

class TweenFixture : public testing::Test {
protected:
	/// The clock reads 100 ms; the first frame starts every timer.
	void SetUp() override {
		core.setTicks(100);
		core.Update();
	}
	/// Advances the clock by ms and runs one frame.
	void frame(unsigned int ms = 250) {
		listener.currentFrame++;
		core.advanceTicks(ms);
		core.Update();
	}
	TweenManager *tweens() { return CoreServices::getInstance()->getTweenManager(); }

	TestCore core;
	CompletionListener listener;
};

} // namespace

TEST_F(TweenFixture, LinearTweenReachesEndAndCompletesInThatFrame) {
	double v = -1.0;
	Tween *tween = new Tween(&v, 0, 0.0, 10.0, 1.0, false, false, 0.0);
	tween->addEventListener(&listener, Tween::EVENT_TWEEN_END);
	EXPECT_EQ(0.0, v); // start value at once
	EXPECT_EQ(1u, tweens()->getNumTweens());

	frame(); // first trigger: timer starts
	frame(); // total was 0: nothing written yet; total 0.25
	EXPECT_EQ(0.0, v);
	frame();
	EXPECT_DOUBLE_EQ(2.5, v); // written from the total before this step
	frame();
	EXPECT_DOUBLE_EQ(5.0, v);
	frame();
	EXPECT_DOUBLE_EQ(7.5, v);
	EXPECT_FALSE(tween->isComplete());
	EXPECT_TRUE(listener.codes.empty());
	frame(); // total 1.0 ≥ duration
	EXPECT_EQ(10.0, v);
	EXPECT_TRUE(tween->isComplete());
	ASSERT_EQ(1u, listener.codes.size());
	EXPECT_EQ(Tween::EVENT_TWEEN_END, listener.codes[0]);
	EXPECT_EQ(tween, listener.dispatchers[0]);
	EXPECT_EQ(0u, tweens()->getNumTweens());

	frame();
	EXPECT_EQ(1u, listener.codes.size()); // announced once
	delete tween;
}

// Named options give the same tween as the long constructor; without them a tween is linear,
// starts at once, completes and is kept.
TEST_F(TweenFixture, OptionsGiveTheSameTweenAsTheLongConstructor) {
	double byName = -1.0, byPosition = -1.0;
	TweenOptions options;
	options.easeType = Tween::EASE_INQUAD;
	options.waitSeconds = 0.25;
	options.repeat = true;
	Tween named(&byName, 2.0, 10.0, 1.0, options);
	Tween positional(&byPosition, Tween::EASE_INQUAD, 2.0, 10.0, 1.0, true, false, 0.25);
	EXPECT_TRUE(named.repeat);
	EXPECT_FALSE(named.deleteOnComplete);
	for (int i = 0; i < 12; i++) {
		frame();
		EXPECT_EQ(byName, byPosition) << "frame " << i + 1;
	}
	EXPECT_GT(byName, 2.0);

	double v = -1.0;
	Tween plain(&v, 0.0, 10.0, 0.5);
	EXPECT_EQ(0.0, v);
	plain.addEventListener(&listener, Tween::EVENT_TWEEN_END);
	for (int i = 0; i < 4; i++)
		frame();
	EXPECT_EQ(10.0, v);
	EXPECT_TRUE(plain.isComplete());
	ASSERT_EQ(1u, listener.codes.size());
	EXPECT_FALSE(plain.deleteOnComplete);
}

TEST_F(TweenFixture, WaitLeavesTargetAlone) {
	double v = -1.0;
	Tween tween(&v, 0, 0.0, 10.0, 1.0, false, false, 0.5);
	EXPECT_EQ(-1.0, v);
	frame(); // timer starts
	frame(); // total 0 → 0.25
	frame(); // 0.25 → 0.5
	frame(); // 0.5 is not past the wait
	EXPECT_EQ(-1.0, v);
	frame(); // 0.75: a quarter second after the wait
	EXPECT_DOUBLE_EQ(2.5, v);
}

TEST_F(TweenFixture, TweensFinishingTogetherAnnounceOnSuccessiveFrames) {
	double a = 0.0, b = 0.0;
	Tween first(&a, 0, 0.0, 1.0, 0.25, false, false, 0.0);
	Tween second(&b, 0, 0.0, 1.0, 0.25, false, false, 0.0);
	first.addEventListener(&listener, Tween::EVENT_TWEEN_END);
	second.addEventListener(&listener, Tween::EVENT_TWEEN_END);
	for (int i = 0; i < 5; i++)
		frame();
	ASSERT_EQ(2u, listener.frames.size());
	EXPECT_EQ(&first, listener.dispatchers[0]);
	EXPECT_EQ(&second, listener.dispatchers[1]);
	EXPECT_EQ(listener.frames[0] + 1, listener.frames[1]);
	EXPECT_EQ(1.0, a);
	EXPECT_EQ(1.0, b);
}

TEST_F(TweenFixture, SpeedAndZeroDuration) {
	double fast = 0.0, stopped = 0.0, zero = 0.0;
	Tween fastTween(&fast, 0, 0.0, 10.0, 1.0, false, false, 0.0);
	fastTween.setSpeed(2.0);
	EXPECT_DOUBLE_EQ(0.5, fastTween.getDuration());
	Tween stoppedTween(&stopped, 0, 0.0, 10.0, 1.0, false, false, 0.0);
	stoppedTween.setSpeed(0.0);
	EXPECT_EQ(0.0, stoppedTween.getDuration());
	// Duration 0 with a circular ease: the formula would divide by zero; it is never evaluated.
	Tween zeroTween(&zero, 19, 0.0, 10.0, 0.0, false, false, 0.0);

	frame(); // timers start
	frame(); // duration 0: complete on the first trigger
	EXPECT_TRUE(stoppedTween.isComplete());
	EXPECT_TRUE(zeroTween.isComplete());
	EXPECT_EQ(10.0, stopped);
	EXPECT_EQ(10.0, zero);
	EXPECT_FALSE(fastTween.isComplete());
	frame();
	EXPECT_DOUBLE_EQ(5.0, fast); // half way after 0.25 s of a 0.5 s tween
	frame();
	EXPECT_TRUE(fastTween.isComplete());
	EXPECT_EQ(10.0, fast);
}

TEST_F(TweenFixture, DeleteOnCompleteDestroysAfterAnnouncing) {
	double v = 0.0;
	bool destroyed = false;
	ProbeTween *tween = new ProbeTween(&v, 0.25, true, &destroyed);
	tween->addEventListener(&listener, Tween::EVENT_TWEEN_END);
	unsigned int timersWithTween = CoreServices::getInstance()->getTimerManager()->getNumTimers();
	frame();
	frame();
	EXPECT_FALSE(destroyed);
	frame();
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(1u, listener.codes.size());
	EXPECT_EQ(10.0, v);
	EXPECT_EQ(0u, tweens()->getNumTweens());
	// Its timer went with it.
	EXPECT_EQ(timersWithTween - 1, CoreServices::getInstance()->getTimerManager()->getNumTimers());

	// removeTween destroys a flagged tween too.
	bool removed = false;
	ProbeTween *other = new ProbeTween(&v, 5.0, true, &removed);
	tweens()->removeTween(other);
	EXPECT_TRUE(removed);
	EXPECT_EQ(0u, tweens()->getNumTweens());
}

TEST_F(TweenFixture, RepeatingTweenRestartsAndNeverCompletes) {
	double v = 0.0;
	Tween tween(&v, 0, 0.0, 10.0, 0.5, true, false, 0.0);
	tween.addEventListener(&listener, Tween::EVENT_TWEEN_END);
	std::vector<double> values;
	frame();
	for (int i = 0; i < 9; i++) {
		frame(125);
		values.push_back(v);
	}
	// Steps of 0.125 s: nothing written at total 0, then 2.5, 5, 7.5; at total 0.5 the tween
	// restarts without touching the target, and the next step again writes nothing.
	const double expected[] = {0.0, 2.5, 5.0, 7.5, 7.5, 7.5, 2.5, 5.0, 7.5};
	for (int i = 0; i < 9; i++)
		EXPECT_DOUBLE_EQ(expected[i], values[i]) << i;
	EXPECT_TRUE(listener.codes.empty());
	EXPECT_EQ(1u, tweens()->getNumTweens());
}

TEST_F(TweenFixture, PauseFreezesTheTween) {
	double v = 0.0;
	Tween tween(&v, 0, 0.0, 10.0, 1.0, false, false, 0.0);
	frame();
	frame();
	frame();
	EXPECT_DOUBLE_EQ(2.5, v);
	tween.Pause(true);
	frame(1000);
	frame(1000);
	EXPECT_DOUBLE_EQ(2.5, v);
	EXPECT_DOUBLE_EQ(0.5, tween.getTotalTime());
	tween.Pause(false);
	frame(); // time counts again from the resume
	EXPECT_DOUBLE_EQ(5.0, v);
	EXPECT_DOUBLE_EQ(0.75, tween.getTotalTime());

	tween.Reset();
	EXPECT_EQ(0.0, tween.getTotalTime());
	EXPECT_FALSE(tween.isComplete());
}

TEST_F(TweenFixture, BezierPathTweenFollowsTheCurve) {
	BezierCurve curve;
	curve.addControlPoint2d(0, 0);
	curve.addControlPoint2d(10, 20);
	Vector3 target(-5, -5, -5);
	BezierPathTween tween(&target, &curve, 0, 1.0, false);
	EXPECT_EQ(-5.0, target.x); // moved only by steps
	frame();
	frame();
	Vector3 start = curve.getPointAt(0.0);
	EXPECT_EQ(start.x, target.x);
	EXPECT_EQ(start.y, target.y);
	frame();
	frame();
	Vector3 half = curve.getPointAt(0.5);
	EXPECT_NEAR(half.x, target.x, 1e-12);
	EXPECT_NEAR(half.y, target.y, 1e-12);
	EXPECT_NEAR(5.0, target.x, 1e-9);
	for (int i = 0; i < 4; i++)
		frame();
	EXPECT_TRUE(tween.isComplete());
	// The completing step does not move the target: it stays at the last step's position.
	Vector3 last = curve.getPointAt(0.75);
	EXPECT_NEAR(last.x, target.x, 1e-12);
}

TEST_F(TweenFixture, QuaternionTweenFollowsTheSpline) {
	// From the identity to 90° about z; handles on the keys.
	const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
	BezierCurve w, x, y, z;
	w.addControlPoint2d(0, 1);
	w.addControlPoint2d(1, c);
	x.addControlPoint2d(0, 0);
	x.addControlPoint2d(1, 0);
	y.addControlPoint2d(0, 0);
	y.addControlPoint2d(1, 0);
	z.addControlPoint2d(0, 0);
	z.addControlPoint2d(1, s);
	QuaternionCurve reference(&w, &x, &y, &z);

	Quaternion target(0, 0, 0, 0);
	QuaternionTween tween(&target, &w, &x, &y, &z, 0, 1.0, false);
	EXPECT_EQ(0.0, target.w);
	frame();
	frame();
	EXPECT_EQ(1.0, target.w);
	frame();
	frame();
	Quaternion half = reference.interpolate(0.5, true);
	EXPECT_NEAR(half.w, target.w, 1e-12);
	EXPECT_NEAR(half.z, target.z, 1e-12);
	EXPECT_NEAR(std::sin(M_PI / 8), target.z, 1e-5);
}

namespace {

class Flasher : public Tweenable {
public:
	double value = 0.0;
};

} // namespace

TEST_F(TweenFixture, TweenableClearsItsTweens) {
	double v = 0.0;
	{
		Flasher flasher;
		flasher.tweens.push_back(new Tween(&flasher.value, 0, 0.0, 1.0, 0.25, false, false, 0.0));
		flasher.tweens.push_back(new Tween(&v, 0, 0.0, 1.0, 5.0, false, false, 0.0));
		// A stray flag must not destroy a kept tween twice.
		flasher.tweens.back()->deleteOnComplete = true;
		EXPECT_EQ(2u, tweens()->getNumTweens());
		frame();
		frame();
		frame();
		EXPECT_EQ(1.0, flasher.value);
		EXPECT_EQ(1u, tweens()->getNumTweens()); // the finished one left the manager
		flasher.clearTweens();
		EXPECT_TRUE(flasher.tweens.empty());
		EXPECT_EQ(0u, tweens()->getNumTweens());
		flasher.tweens.push_back(new Tween(&flasher.value, 0, 0.0, 1.0, 1.0, false, false, 0.0));
	} // the destructor clears the rest
	EXPECT_EQ(0u, tweens()->getNumTweens());
	double before = v;
	EXPECT_GT(before, 0.0);
	frame();
	EXPECT_EQ(before, v); // destroyed tweens write nothing
}

TEST(TweenSteps, APausedTweenAdvancedByHandFollowsTheStepsNotTheClock) {
	TestCore core;
	double value = -1;
	Tween tween(&value, Tween::EASE_NONE, 0, 10, 0.5, false, false, 0);
	tween.Pause(true);
	EXPECT_EQ(value, 0);
	// The clock runs a second; the paused timer moves nothing.
	for (unsigned int t = 16; t <= 1000; t += 16) {
		core.setTicks(t);
		core.updateCore();
	}
	EXPECT_EQ(value, 0);
	EXPECT_FALSE(tween.isComplete());
	// Steps of 1/8 s: the value written lags one step behind the tween's own time, as with the
	// timer, and the tween completes on the step after its duration.
	std::vector<double> seen;
	for (int i = 0; i < 5; i++) {
		tween.advance(0.125);
		seen.push_back(value);
	}
	EXPECT_EQ(seen, std::vector<double>({0, 2.5, 5, 7.5, 10}));
	EXPECT_TRUE(tween.isComplete());
}
