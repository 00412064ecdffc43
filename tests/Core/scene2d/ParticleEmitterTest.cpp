#include "ScreenDrawFixture.h"
#include "TestCore.h"

#include "KesCoreServices.h"
#include "KesParticle.h"
#include "KesParticleEmitter.h"
#include "KesRenderer.h"
#include "KesScreenParticleEmitter.h"
#include "KesScreenShape.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

constexpr double kTol = 1e-9;

/// Replaces the curve by a straight line from (0, y0) to (1, y1) whose handles sit at the
/// thirds, so the height at a is y0 + (y1 − y0)·a.
void makeLinearCurve(BezierCurve &curve, double y0, double y1) {
	const double dy = (y1 - y0) / 3.0;
	curve.clearControlPoints();
	curve.addControlPoint2dWithHandles(-1.0 / 3.0, y0 - dy, 0, y0, 1.0 / 3.0, y0 + dy);
	curve.addControlPoint2dWithHandles(2.0 / 3.0, y1 - dy, 1, y1, 4.0 / 3.0, y1 + dy);
}

/// Emitters on a test core whose clock the test moves; no renderer, so each frame the test
/// runs the core (timers) and then the emitters' Update, as a screen would.
class ParticleEmitterTest : public ::testing::Test {
protected:
	void SetUp() override {
		std::srand(1234);
		core = std::make_unique<TestCore>();
		core->setTicks(1000);
	}

	void TearDown() override {
		// Emitters hold timers registered with the core's services: release them first.
		emitters.clear();
		core.reset();
	}

	/// A new emitter (owned by the fixture) whose timer has been started by one core frame.
	/// A missing picture only logs: the particles are drawn untextured.
	ScreenParticleEmitter *makeEmitter(const ParticleEmitterOptions &s, double x = 0, double y = 0) {
		::testing::internal::CaptureStderr();
		auto *emitter = new ScreenParticleEmitter("particle-missing.png", s);
		::testing::internal::GetCapturedStderr();
		emitter->setPosition(x, y);
		emitters.emplace_back(emitter);
		core->Update();
		return emitter;
	}

	/// One frame of ms milliseconds: the core moves its timers, then every emitter updates.
	void step(unsigned int ms) {
		core->advanceTicks(ms);
		core->Update();
		for (auto &emitter : emitters) {
			emitter->Update();
		}
	}

	static Vector3 bodyPosition(ParticleEmitter *emitter, unsigned int i) {
		return emitter->getParticleAtIndex(i)->particleBody->getPosition();
	}

	/// Active particles whose life has not run out.
	static unsigned int liveCount(ParticleEmitter *emitter) {
		unsigned int live = 0;
		for (unsigned int i = 0; i < emitter->getNumParticles(); i++) {
			Particle *p = emitter->getParticleAtIndex(i);
			if (p->particleBody->visible && p->life <= p->lifespan) {
				live++;
			}
		}
		return live;
	}

	std::unique_ptr<TestCore> core;
	std::vector<std::unique_ptr<ScreenParticleEmitter>> emitters;
};

TEST_F(ParticleEmitterTest, ContinuousEmitterKeepsEveryParticleLiveInsideItsEnvelope) {
	ParticleEmitterOptions s;
	s.count = 20;
	s.lifespan = 1.0;
	s.direction = Vector3(0, -40, 0);
	s.emitterRadius = Vector3(10, 10, 0);
	ScreenParticleEmitter *emitter = makeEmitter(s, 100, 200);
	ASSERT_EQ(emitter->getNumParticles(), 20u);
	ASSERT_EQ(emitter->getNumChildren(), 20u);

	unsigned int reemissions = 0;
	for (int frame = 0; frame < 30; frame++) {
		std::vector<double> before;
		for (unsigned int i = 0; i < 20; i++) {
			before.push_back(bodyPosition(emitter, i).y);
		}
		step(100);
		EXPECT_EQ(liveCount(emitter), 20u) << "frame " << frame;
		for (unsigned int i = 0; i < 20; i++) {
			const Vector3 p = bodyPosition(emitter, i);
			// Emitted within ±5 of (100, 200), then rising at 40 units/s for at most one lifespan.
			EXPECT_GE(p.x, 95.0 - kTol);
			EXPECT_LE(p.x, 105.0 + kTol);
			EXPECT_GE(p.y, 195.0 - 40.0 * 1.0 - kTol);
			EXPECT_LE(p.y, 205.0 + kTol);
			EXPECT_DOUBLE_EQ(p.z, 0.0);
			if (p.y > before[i]) {
				reemissions++;
			}
		}
	}
	// 20 particles of 1 s over 3 s: each is re-emitted about three times.
	EXPECT_GE(reemissions, 40u);
	EXPECT_LE(reemissions, 80u);
}

TEST_F(ParticleEmitterTest, SameSeedGivesTheSameParticles) {
	ParticleEmitterOptions s;
	s.count = 8;
	s.direction = Vector3(5, -20, 0);
	s.gravity = Vector3(0, 10, 0);
	s.deviation = Vector3(20, 20, 0);
	s.emitterRadius = Vector3(30, 10, 0);
	auto run = [&]() {
		std::srand(99);
		ScreenParticleEmitter *emitter = makeEmitter(s, 50, 50);
		emitter->enablePerlin(true);
		emitter->setPerlinModSize(5);
		for (int i = 0; i < 12; i++) {
			step(50);
		}
		std::vector<double> out;
		for (unsigned int i = 0; i < 8; i++) {
			const Vector3 p = bodyPosition(emitter, i);
			out.push_back(p.x);
			out.push_back(p.y);
		}
		emitters.clear();
		return out;
	};
	const std::vector<double> first = run();
	const std::vector<double> second = run();
	EXPECT_EQ(first, second);
}

TEST_F(ParticleEmitterTest, EmissionStartsInsideTheBoxWithTheExactDirection) {
	ParticleEmitterOptions s;
	s.emitterType = ParticleEmitter::TRIGGERED_EMITTER;
	s.count = 50;
	s.direction = Vector3(3, -7, 0);
	s.emitterRadius = Vector3(10, 10, 0);
	ScreenParticleEmitter *emitter = makeEmitter(s, 40, 60);
	emitter->Trigger();
	for (unsigned int i = 0; i < 50; i++) {
		Particle *p = emitter->getParticleAtIndex(i);
		const Vector3 pos = bodyPosition(emitter, i);
		EXPECT_NEAR(pos.x, 40, 5.0 + kTol);
		EXPECT_NEAR(pos.y, 60, 5.0 + kTol);
		EXPECT_EQ(p->velVector, Vector3(3, -7, 0));
		EXPECT_EQ(p->life, 0.0);
		// No brightness deviation and no colour curves: plain white at full size.
		EXPECT_EQ(p->particleBody->color.r, 1.0);
		EXPECT_EQ(p->particleBody->color.a, 1.0);
		EXPECT_EQ(p->particleBody->getScale(), Vector3(10, 10, 10));
	}
	EXPECT_EQ(emitter->getParticleAtIndex(50), nullptr);
}

struct ExpiryCase {
	const char *name;
	int type;
	bool enabled;
	bool reemitted;
};

class ParticleExpiryTest : public ParticleEmitterTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(ParticleExpiryTest, ExpiredParticlesAreReemittedOnlyByAnEnabledContinuousEmitter) {
	const ExpiryCase &c = GetParam();
	ParticleEmitterOptions s;
	s.emitterType = c.type;
	s.count = 6;
	s.lifespan = 0.5;
	s.emitterRadius = Vector3(4, 4, 0);
	ScreenParticleEmitter *emitter = makeEmitter(s, 10, 10);
	emitter->enableEmitter(c.enabled);
	step(16);
	std::vector<Vector3> before;
	for (unsigned int i = 0; i < 6; i++) {
		before.push_back(bodyPosition(emitter, i));
	}
	// Far away, so a re-emission shows as a jump.
	emitter->setPosition(300, 300);
	for (int i = 0; i < 4; i++) {
		step(250);
	}
	for (unsigned int i = 0; i < 6; i++) {
		const Vector3 p = bodyPosition(emitter, i);
		if (c.reemitted) {
			EXPECT_NEAR(p.x, 300, 2.0 + kTol) << i;
			EXPECT_NEAR(p.y, 300, 2.0 + kTol) << i;
		} else {
			// No velocity: an expired particle stays exactly where it was.
			EXPECT_EQ(p, before[i]) << i;
			EXPECT_GT(emitter->getParticleAtIndex(i)->life, 0.5) << i;
		}
	}
	EXPECT_EQ(liveCount(emitter), c.reemitted ? 6u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ParticleExpiryTest,
	::testing::Values(ExpiryCase{"ContinuousEnabled", ParticleEmitter::CONTINUOUS_EMITTER, true, true},
		ExpiryCase{"ContinuousDisabled", ParticleEmitter::CONTINUOUS_EMITTER, false, false},
		ExpiryCase{"Triggered", ParticleEmitter::TRIGGERED_EMITTER, true, false}),
	[](const ::testing::TestParamInfo<ExpiryCase> &info) { return std::string(info.param.name); });

// A triggered emitter's particles are hidden until it is triggered or bursts, and again when
// their life is over; a burst takes hidden particles first, then the oldest.
TEST_F(ParticleEmitterTest, BurstEmitsAtThePointTakingHiddenParticlesFirst) {
	ParticleEmitterOptions s;
	s.emitterType = ParticleEmitter::TRIGGERED_EMITTER;
	s.count = 6;
	s.lifespan = 1.0;
	s.emitterRadius = Vector3(4, 4, 0);
	ScreenParticleEmitter *emitter = makeEmitter(s, 10, 10);
	auto shown = [&] {
		std::vector<unsigned int> indices;
		for (unsigned int i = 0; i < 6; i++)
			if (emitter->getParticleAtIndex(i)->particleBody->enabled)
				indices.push_back(i);
		return indices;
	};
	step(16);
	EXPECT_TRUE(shown().empty());

	emitter->burst(2, Vector3(100, 50, 0));
	ASSERT_EQ(shown(), (std::vector<unsigned int>{0, 1}));
	for (unsigned int i : shown()) {
		EXPECT_NEAR(bodyPosition(emitter, i).x, 100, 2.0 + kTol);
		EXPECT_NEAR(bodyPosition(emitter, i).y, 50, 2.0 + kTol);
		EXPECT_EQ(emitter->getParticleAtIndex(i)->life, 0.0);
	}
	step(600);
	emitter->burst(3, Vector3(0, 0, 0));
	EXPECT_EQ(shown(), (std::vector<unsigned int>{0, 1, 2, 3, 4}));
	step(100);
	// One hidden particle is left: the two oldest (the first burst's) make up the rest.
	emitter->burst(3, Vector3(200, 200, 0));
	EXPECT_EQ(shown().size(), 6u);
	for (unsigned int i : {0u, 1u, 5u})
		EXPECT_NEAR(bodyPosition(emitter, i).x, 200, 2.0 + kTol) << i;
	for (unsigned int i : {2u, 3u, 4u})
		EXPECT_NEAR(bodyPosition(emitter, i).x, 0, 2.0 + kTol) << i;

	// Spent, they are hidden; a disabled emitter does not burst; no more than the pool.
	step(1100);
	EXPECT_TRUE(shown().empty());
	emitter->enableEmitter(false);
	emitter->burst(3, Vector3(0, 0, 0));
	EXPECT_TRUE(shown().empty());
	emitter->enableEmitter(true);
	emitter->burst(50, Vector3(0, 0, 0));
	EXPECT_EQ(shown().size(), 6u);
}

// Start and end colours and scales replace the curves' defaults with straight lines over the life.
TEST_F(ParticleEmitterTest, StartAndEndColourAndScaleRunEvenlyOverTheLife) {
	ParticleEmitterOptions s;
	s.emitterType = ParticleEmitter::TRIGGERED_EMITTER;
	s.count = 1;
	s.lifespan = 2.0;
	ScreenParticleEmitter *emitter = makeEmitter(s);
	emitter->setStartColor(Color(1.0, 0.0, 0.2, 1.0));
	emitter->setEndColor(Color(0.0, 1.0, 0.2, 0.0));
	emitter->setStartScale(3.0);
	emitter->setEndScale(1.0);
	EXPECT_TRUE(emitter->useColorCurves);
	EXPECT_TRUE(emitter->useScaleCurves);
	emitter->Trigger();
	Entity *body = emitter->getParticleAtIndex(0)->particleBody;
	EXPECT_NEAR(body->color.r, 1.0, 1e-3);
	EXPECT_NEAR(body->getScale().x, 30.0, 1e-2);
	// Updates sample the life before their own time: n = 0, 0.25, 0.5.
	const double ns[] = {0.0, 0.25, 0.5};
	for (double n : ns) {
		step(500);
		EXPECT_NEAR(body->color.r, 1.0 - n, 1e-3) << n;
		EXPECT_NEAR(body->color.g, n, 1e-3) << n;
		EXPECT_NEAR(body->color.b, 0.2, 1e-3) << n;
		EXPECT_NEAR(body->color.a, 1.0 - n, 1e-3) << n;
		EXPECT_NEAR(body->getScale().x, (3.0 - 2.0 * n) * 10, 1e-2) << n;
	}
	// Setting one end keeps the other.
	emitter->setEndColor(Color(0.0, 0.0, 0.0, 1.0));
	EXPECT_NEAR(emitter->colorCurveR.getHeightAt(0.0), 1.0, 1e-3);
	EXPECT_NEAR(emitter->colorCurveA.getHeightAt(0.5), 1.0, 1e-3);
	EXPECT_EQ(emitter->getStartScale(), 3.0);
}

TEST_F(ParticleEmitterTest, TriggerRestartsEveryActiveParticleAtTheEmitter) {
	ParticleEmitterOptions s;
	s.emitterType = ParticleEmitter::TRIGGERED_EMITTER;
	s.count = 6;
	s.lifespan = 0.5;
	s.direction = Vector3(0, 20, 0);
	s.emitterRadius = Vector3(4, 4, 0);
	ScreenParticleEmitter *emitter = makeEmitter(s, 10, 10);
	for (int i = 0; i < 4; i++) {
		step(250);
	}
	EXPECT_EQ(liveCount(emitter), 0u);

	// A disabled emitter ignores the trigger.
	emitter->setPosition(200, 100);
	emitter->enableEmitter(false);
	emitter->Trigger();
	EXPECT_EQ(liveCount(emitter), 0u);

	emitter->enableEmitter(true);
	emitter->Trigger();
	EXPECT_EQ(liveCount(emitter), 6u);
	for (unsigned int i = 0; i < 6; i++) {
		EXPECT_EQ(emitter->getParticleAtIndex(i)->life, 0.0);
		EXPECT_NEAR(bodyPosition(emitter, i).x, 200, 2.0 + kTol);
		EXPECT_NEAR(bodyPosition(emitter, i).y, 100, 2.0 + kTol);
	}
	// Half a lifespan later the burst is still alive and has moved 20 units/s down.
	step(250);
	EXPECT_EQ(liveCount(emitter), 6u);
	step(300);
	EXPECT_EQ(liveCount(emitter), 0u);
}

struct GravityCase {
	const char *name;
	Vector3 gravity;
	double speedMod;
};

class ParticleGravityTest : public ParticleEmitterTest, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(ParticleGravityTest, GravityIsSubtractedFromTheVelocity) {
	const GravityCase &c = GetParam();
	ParticleEmitterOptions s;
	s.count = 3;
	s.lifespan = 100;
	s.gravity = c.gravity;
	ScreenParticleEmitter *emitter = makeEmitter(s, 50, 50);
	emitter->particleSpeedMod = c.speedMod;
	emitter->setAllAtOnce(true);
	// A frame of no time: the particles move to the emitter's place.
	emitter->Update();
	std::vector<Vector3> start;
	for (unsigned int i = 0; i < 3; i++) {
		start.push_back(bodyPosition(emitter, i));
	}
	const double t = 0.1;
	const int frames = 10;
	for (int k = 0; k < frames; k++) {
		step(100);
	}
	// v_k = −g·k·t·s and each frame moves v_k·t·s: the sum over k = 1..10.
	const double factor = -(frames * (frames + 1) / 2.0) * t * t * c.speedMod * c.speedMod;
	for (unsigned int i = 0; i < 3; i++) {
		const Vector3 moved = bodyPosition(emitter, i) - start[i];
		EXPECT_NEAR(moved.x, c.gravity.x * factor, 1e-9) << i;
		EXPECT_NEAR(moved.y, c.gravity.y * factor, 1e-9) << i;
		EXPECT_EQ(moved.z, 0.0) << "screen particles stay in the plane";
		EXPECT_NEAR(emitter->getParticleAtIndex(i)->velVector.y, -c.gravity.y * frames * t * c.speedMod, 1e-9);
	}
}

INSTANTIATE_TEST_SUITE_P(Directions, ParticleGravityTest,
	::testing::Values(GravityCase{"PositiveYPullsUp", Vector3(0, 50, 0), 1.0},
		GravityCase{"NegativeYPullsDown", Vector3(0, -50, 0), 1.0},
		GravityCase{"SidewaysWithZ", Vector3(30, 0, 80), 1.0},
		GravityCase{"SpeedModScalesBoth", Vector3(0, -50, 0), 2.0}),
	[](const ::testing::TestParamInfo<GravityCase> &info) { return std::string(info.param.name); });

TEST_F(ParticleEmitterTest, CurvesAreSampledOverTheNormalisedLife) {
	for (int type : {ParticleEmitter::CONTINUOUS_EMITTER, ParticleEmitter::TRIGGERED_EMITTER}) {
		SCOPED_TRACE(type == ParticleEmitter::CONTINUOUS_EMITTER ? "continuous" : "triggered");
		ParticleEmitterOptions s;
		s.emitterType = type;
		s.count = 1;
		s.lifespan = 2.0;
		ScreenParticleEmitter *emitter = makeEmitter(s, 0, 0);
		emitter->setScale(2, 3);
		// Red rises 0 → 1 over the life; the scale falls 2 → 0; green stays the flat 0.5.
		makeLinearCurve(emitter->colorCurveR, 0, 1);
		makeLinearCurve(emitter->scaleCurve, 2, 0);
		emitter->useColorCurves = true;
		emitter->useScaleCurves = true;
		emitter->setAllAtOnce(true);
		Particle *p = emitter->getParticleAtIndex(0);
		ASSERT_EQ(p->life, 0.0);
		ASSERT_EQ(p->brightness, 1.0);

		// Five updates of 0.5 s sample n = 0, 0.25, 0.5, 0.75 and 1 (the last table entry, 0.99).
		const double ns[] = {0.0, 0.25, 0.5, 0.75, 0.99};
		for (int k = 0; k < 5; k++) {
			step(500);
			Entity *body = p->particleBody;
			const bool reemitted = type == ParticleEmitter::CONTINUOUS_EMITTER && k == 4;
			const double n = reemitted ? 0.0 : ns[k];
			EXPECT_NEAR(body->color.r, n, 1e-3) << "update " << k + 1;
			EXPECT_NEAR(body->color.g, 0.5, 1e-3) << "update " << k + 1;
			EXPECT_NEAR(body->getScale().x, (2 - 2 * n) * 10 * 2, 1e-2) << "update " << k + 1;
			EXPECT_NEAR(body->getScale().y, (2 - 2 * n) * 10 * 3, 1e-2) << "update " << k + 1;
			// At exactly 2 s the particle is not yet expired; at 2.5 s a continuous one restarts
			// with the overshoot.
			EXPECT_DOUBLE_EQ(p->life, reemitted ? 0.5 : 0.5 * (k + 1)) << "update " << k + 1;
		}
		emitters.clear();
	}
}

TEST_F(ParticleEmitterTest, BrightnessScalesTheColourWithoutCurves) {
	ParticleEmitterOptions s;
	s.emitterType = ParticleEmitter::TRIGGERED_EMITTER;
	s.count = 40;
	ScreenParticleEmitter *emitter = makeEmitter(s);
	emitter->brightnessDeviation = 0.25;
	emitter->Trigger();
	step(16);
	bool varied = false;
	for (unsigned int i = 0; i < 40; i++) {
		Particle *p = emitter->getParticleAtIndex(i);
		EXPECT_GE(p->brightness, 0.75 - kTol);
		EXPECT_LE(p->brightness, 1.25 + kTol);
		EXPECT_EQ(p->particleBody->color.r, p->brightness);
		EXPECT_EQ(p->particleBody->color.b, p->brightness);
		EXPECT_EQ(p->particleBody->color.a, 1.0);
		varied = varied || std::fabs(p->brightness - 1.0) > 0.05;
	}
	EXPECT_TRUE(varied);
}

struct LifespanCase {
	const char *name;
	double lifespan;
};

class ParticleLifespanTest : public ParticleEmitterTest, public ::testing::WithParamInterface<LifespanCase> {};

// A lifespan of 0 made the normalised life 0 / 0: a NaN fed to the curves and, with Perlin
// drift, cast to an integer by the noise (undefined behaviour the sanitizer build aborts on).
TEST_P(ParticleLifespanTest, UnusableLifespanReadsAsTheSmallestOne) {
	ParticleEmitterOptions s;
	s.count = 12;
	s.lifespan = GetParam().lifespan;
	s.direction = Vector3(0, -30, 0);
	s.emitterRadius = Vector3(6, 6, 0);
	ScreenParticleEmitter *emitter = makeEmitter(s, 20, 20);
	emitter->useColorCurves = true;
	emitter->useScaleCurves = true;
	emitter->enablePerlin(true);
	emitter->rotationFollowsPath = true;
	for (int i = 0; i < 8; i++) {
		step(16);
	}
	emitter->Trigger();
	step(16);
	for (unsigned int i = 0; i < 12; i++) {
		Particle *p = emitter->getParticleAtIndex(i);
		Entity *body = p->particleBody;
		EXPECT_EQ(p->lifespan, ParticleEmitter::MIN_LIFESPAN);
		EXPECT_TRUE(std::isfinite(p->life));
		EXPECT_TRUE(std::isfinite(body->position.x) && std::isfinite(body->position.y)) << i;
		EXPECT_TRUE(std::isfinite(body->roll)) << i;
		// Re-emitted every frame: each particle sits in the emission box with the curves' start.
		EXPECT_NEAR(body->position.x, 20, 3.0 + kTol) << i;
		EXPECT_NEAR(body->position.y, 20, 3.0 + kTol) << i;
		EXPECT_NEAR(body->color.r, 0.5, 1e-9) << i;
		EXPECT_NEAR(body->getScale().x, 5.0, 1e-9) << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Values, ParticleLifespanTest,
	::testing::Values(LifespanCase{"Zero", 0.0}, LifespanCase{"Negative", -2.0},
		LifespanCase{"NaN", std::numeric_limits<double>::quiet_NaN()}),
	[](const ::testing::TestParamInfo<LifespanCase> &info) { return std::string(info.param.name); });

TEST_F(ParticleEmitterTest, NaNAgeReadsAsTheStartOfLife) {
	ParticleEmitterOptions s;
	s.emitterType = ParticleEmitter::TRIGGERED_EMITTER;
	s.count = 1;
	s.lifespan = 1.0;
	ScreenParticleEmitter *emitter = makeEmitter(s);
	emitter->useColorCurves = true;
	makeLinearCurve(emitter->colorCurveR, 0.2, 0.9);
	emitter->enablePerlin(true);
	emitter->getParticleAtIndex(0)->life = std::numeric_limits<double>::quiet_NaN();
	step(16);
	EXPECT_NEAR(emitter->getParticleAtIndex(0)->particleBody->color.r, 0.2, 1e-3);
	EXPECT_TRUE(std::isfinite(emitter->getParticleAtIndex(0)->particleBody->position.x));
}

TEST_F(ParticleEmitterTest, ParticleCountGrowsHidesAndIsClamped) {
	ParticleEmitterOptions s;
	s.count = 10;
	s.lifespan = 1000.0;
	ScreenParticleEmitter *emitter = makeEmitter(s, 30, 30);

	emitter->setParticleCount(5);
	EXPECT_EQ(emitter->getNumParticles(), 5u);
	EXPECT_EQ(emitter->getNumChildren(), 10u) << "the pool never shrinks";
	for (unsigned int i = 0; i < 10; i++) {
		EXPECT_EQ(emitter->getParticleAtIndex(i)->particleBody->visible, i < 5) << i;
	}
	// Hidden particles are not updated.
	const double hiddenLife = emitter->getParticleAtIndex(7)->life;
	step(100);
	EXPECT_EQ(emitter->getParticleAtIndex(7)->life, hiddenLife);

	// Grown after the emitter moved: the new particles are emitted where it is now, the live
	// ones stay where they are.
	emitter->setPosition(70, 80);
	emitter->setParticleCount(12);
	EXPECT_EQ(emitter->getNumParticles(), 12u);
	EXPECT_EQ(emitter->getNumChildren(), 12u);
	step(100);
	for (unsigned int i = 0; i < 12; i++) {
		EXPECT_EQ(bodyPosition(emitter, i), i < 10 ? Vector3(30, 30, 0) : Vector3(70, 80, 0)) << i;
	}
	for (unsigned int i = 0; i < 12; i++) {
		Entity *body = emitter->getParticleAtIndex(i)->particleBody;
		EXPECT_TRUE(body->visible) << i;
		EXPECT_TRUE(body->editorOnly) << i;
		EXPECT_TRUE(body->ignoreParentMatrix) << i;
	}

	::testing::internal::CaptureStderr();
	emitter->setParticleCount(-5);
	const std::string negativeLog = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(emitter->getNumParticles(), 0u);
	EXPECT_NE(negativeLog.find("Particle count -5 out of range, using 0"), std::string::npos) << negativeLog;
	step(100);

	// An absurd count from an entity file is clamped before anything is allocated.
	::testing::internal::CaptureStderr();
	auto *huge = new ScreenParticleEmitter("particle-missing.png", 0, 0, 1.0, 4000000000u, Vector3(), Vector3(),
		Vector3(), Vector3(), nullptr, nullptr);
	const std::string hugeLog = ::testing::internal::GetCapturedStderr();
	emitters.emplace_back(huge);
	EXPECT_EQ(huge->getNumParticles(), ParticleEmitter::MAX_PARTICLES);
	EXPECT_EQ(huge->getNumChildren(), ParticleEmitter::MAX_PARTICLES);
	EXPECT_NE(hugeLog.find("Particle count 4e+09 out of range, using 100000"), std::string::npos) << hugeLog;
}

TEST_F(ParticleEmitterTest, CloneCopiesTheParametersButNotTheParticles) {
	ParticleEmitterOptions s;
	s.count = 7;
	s.lifespan = 3.0;
	s.direction = Vector3(1, -2, 0);
	s.gravity = Vector3(0, 4, 0);
	s.deviation = Vector3(5, 6, 0);
	s.emitterRadius = Vector3(20, 8, 0);
	ScreenParticleEmitter *emitter = makeEmitter(s, 33, 44);
	emitter->brightnessDeviation = 0.1;
	emitter->particleSize = 4;
	emitter->rotationSpeed = 12;
	emitter->useColorCurves = true;
	makeLinearCurve(emitter->colorCurveB, 1, 0);
	emitter->setParticleBlendingMode(Renderer::BLEND_ADD);
	emitter->width = 20;
	emitter->height = 8;

	// Cloned as part of a tree, the way entity files are cloned.
	ScreenEntity parent;
	parent.addChild(emitter);
	for (bool ignoreEditorOnly : {true, false}) {
		std::unique_ptr<Entity> treeClone(parent.Clone(true, ignoreEditorOnly));
		treeClone->ownsChildren = true;
		ASSERT_EQ(treeClone->getNumChildren(), 1u);
		auto *clone = dynamic_cast<ScreenParticleEmitter *>(treeClone->getChildAtIndex(0));
		ASSERT_NE(clone, nullptr);
		EXPECT_EQ(clone->getNumParticles(), 7u);
		EXPECT_EQ(clone->getNumChildren(), 7u) << "the source's particles are never copied";
		EXPECT_EQ(clone->dirVector, s.direction);
		EXPECT_EQ(clone->gravVector, s.gravity);
		EXPECT_EQ(clone->deviation, s.deviation);
		EXPECT_EQ(clone->emitterRadius, s.emitterRadius);
		EXPECT_EQ(clone->lifespan, 3.0);
		EXPECT_EQ(clone->brightnessDeviation, 0.1);
		EXPECT_EQ(clone->particleSize, 4.0);
		EXPECT_EQ(clone->rotationSpeed, 12.0);
		EXPECT_TRUE(clone->useColorCurves);
		EXPECT_NEAR(clone->colorCurveB.getHeightAt(0.25), emitter->colorCurveB.getHeightAt(0.25), 1e-12);
		EXPECT_NEAR(clone->colorCurveB.getHeightAt(0.25), 0.75, 1e-3);
		EXPECT_EQ(clone->getPosition(), Vector3(33, 44, 0));
		EXPECT_EQ(clone->getWidth(), 20.0);
		for (unsigned int i = 0; i < 7; i++) {
			EXPECT_EQ(clone->getParticleAtIndex(i)->particleBody->blendingMode, Renderer::BLEND_ADD);
		}
		// Placed by the caller after cloning: its first frame carries the particles along. In
		// top-left mode the emission box is centred on the 20 × 8 emitter box.
		clone->setPosition(133, 144);
		clone->Update();
		for (unsigned int i = 0; i < 7; i++) {
			const Vector3 p = clone->getParticleAtIndex(i)->particleBody->getPosition();
			EXPECT_NEAR(p.x, 133 + 10, 10.0 + kTol) << i;
			EXPECT_NEAR(p.y, 144 + 4, 4.0 + kTol) << i;
		}
	}
	parent.removeChild(emitter);
	emitter->setParentEntity(nullptr);
}

// The real frame: particles drawn through a Screen on a GL context, blended as set.
struct BlendCase {
	const char *name;
	int mode;
	int centreG;  ///< Two overlapping particles of green 0.4 over a red 0.5 background.
	int centreR;
};

class ParticleDrawTest : public KesTest::ScreenDrawTest, public ::testing::WithParamInterface<BlendCase> {
protected:
	/// One frame of ms milliseconds through the core: timers, then every screen with its
	/// entities' Updates.
	void frame(unsigned int ms) {
		core->advanceTicks(ms);
		renderer->BeginRender();
		core->Update();
	}
};

TEST_P(ParticleDrawTest, ParticlesAreDrawnWhereEmittedWithTheirBlending) {
	const BlendCase &c = GetParam();
	startCore();
	core->setTicks(1000);
	std::srand(7);
	const std::string picture = writePicture("white.png", 4, 4, [](int, int) { return Color(1.0, 1.0, 1.0, 1.0); });

	ScreenShape *background = add(new ScreenShape(ScreenShape::SHAPE_RECT, kWidth, kHeight, 0, 0));
	background->setPosition(kWidth / 2.0, kHeight / 2.0);
	background->setColor(0.5, 0, 0, 1);

	// Two 10 × 10 particles at the same spot that neither move nor spin.
	auto *emitter = add(new ScreenParticleEmitter(picture.c_str(), 0, ParticleEmitter::CONTINUOUS_EMITTER, 100.0, 2,
		Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), nullptr, nullptr));
	ASSERT_NE(emitter->getParticleTexture(), nullptr);
	emitter->rotationSpeed = 0;
	emitter->setColor(0, 0.4, 0, 1);
	emitter->setParticleBlendingMode(c.mode);
	emitter->setPosition(64, 48);
	emitter->Trigger();

	frame(16);
	frame(16);
	EXPECT_TRUE(pixelNear(readPixel(64, 48), c.centreR, c.centreG, 0, 3));
	EXPECT_TRUE(pixelNear(readPixel(61, 45), c.centreR, c.centreG, 0, 3));
	EXPECT_TRUE(pixelNear(readPixel(76, 48), 128, 0, 0, 3)) << "outside the particles";
	EXPECT_TRUE(pixelNear(readPixel(64, 36), 128, 0, 0, 3)) << "outside the particles";

	// Moving the emitter leaves its particles where they were emitted.
	emitter->setPosition(20, 20);
	frame(16);
	EXPECT_TRUE(pixelNear(readPixel(64, 48), c.centreR, c.centreG, 0, 3));
	EXPECT_TRUE(pixelNear(readPixel(20, 20), 128, 0, 0, 3));

	// A trigger re-emits them at the emitter's new place.
	emitter->Trigger();
	frame(16);
	EXPECT_TRUE(pixelNear(readPixel(20, 20), c.centreR, c.centreG, 0, 3));
	EXPECT_TRUE(pixelNear(readPixel(64, 48), 128, 0, 0, 3));
}

INSTANTIATE_TEST_SUITE_P(Blending, ParticleDrawTest,
	::testing::Values(BlendCase{"Alpha", Renderer::BLEND_ALPHA, 102, 0},
		// Additive: the background's red stays and the two particles' green adds up.
		BlendCase{"Additive", Renderer::BLEND_ADD, 204, 128}),
	[](const ::testing::TestParamInfo<BlendCase> &info) { return std::string(info.param.name); });

// A triggered emitter in a real frame: nothing before it is triggered (its pool is made at
// random ages, as a continuous one's is), its burst while it lives, and nothing once the
// particles are spent, wherever they ended.
class ParticleFrameTest : public KesTest::ScreenDrawTest {
protected:
	void frame(unsigned int ms) {
		core->advanceTicks(ms);
		renderer->BeginRender();
		core->Update();
	}
	/// Pixels that are not the black clear colour in the box [x0, x1) × [y0, y1) of window
	/// pixels from the top left (the whole window by default).
	int litPixels(int x0 = 0, int y0 = 0, int x1 = kWidth, int y1 = kHeight) {
		renderer->flushDrawing();
		std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		int lit = 0;
		for (int y = y0; y < y1; y++) {
			for (int x = x0; x < x1; x++) {
				const unsigned char *p = &rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
				lit += p[0] > 8 || p[1] > 8 || p[2] > 8;
			}
		}
		return lit;
	}
	/// A white 4 × 4 picture for the particles.
	std::string whitePicture() {
		return writePicture("white.png", 4, 4, [](int, int) { return Color(1.0, 1.0, 1.0, 1.0); });
	}
};

TEST_F(ParticleFrameTest, ATriggeredEmitterShowsNothingUntilTriggeredNorOnceSpent) {
	startCore();
	core->setTicks(1000);
	std::srand(11);
	auto *emitter = add(new ScreenParticleEmitter(whitePicture().c_str(), ParticleEmitter::PARTICLE_BILLBOARD,
		ParticleEmitter::TRIGGERED_EMITTER, 0.45, 20, Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(60, 60, 0),
		Vector3(4, 4, 0), nullptr, nullptr));
	emitter->setPosition(64, 48);
	for (int i = 0; i < 5; i++)
		frame(16);
	EXPECT_EQ(litPixels(), 0) << "drawn before the first trigger";

	emitter->Trigger();
	frame(16);
	EXPECT_GT(litPixels(44, 28, 84, 68), 80) << "the burst around the emitter";
	EXPECT_EQ(litPixels(), litPixels(44, 28, 84, 68));
	// A frame a little after the lifespan, then frames up to 2.5 s: none is drawn any more.
	frame(450);
	frame(16);
	EXPECT_EQ(litPixels(), 0) << "spent particles drawn";
	for (int i = 0; i < 8; i++)
		frame(250);
	EXPECT_EQ(litPixels(), 0);

	// Triggered again, they show again.
	emitter->Trigger();
	frame(16);
	EXPECT_GT(litPixels(44, 28, 84, 68), 80);
}


// A burst in a real frame: one particle where it was asked for, in its start colour and at its
// start size, nowhere else, and gone once spent.
TEST_F(ParticleFrameTest, ABurstShowsItsParticlesAtThePointInTheirStartColourAndSize) {
	startCore();
	core->setTicks(1000);
	ParticleEmitterOptions options;
	options.emitterType = ParticleEmitter::TRIGGERED_EMITTER;
	options.lifespan = 0.45;
	options.count = 4;
	auto *emitter = add(new ScreenParticleEmitter(whitePicture().c_str(), options));
	emitter->setPosition(100, 70);
	emitter->rotationSpeed = 0;
	emitter->setStartColor(Color(1.0, 0.0, 0.0, 1.0));
	emitter->setEndColor(Color(1.0, 0.0, 0.0, 0.0));
	emitter->setStartScale(2.0);
	emitter->setEndScale(0.5);
	frame(16);
	EXPECT_EQ(litPixels(), 0);

	emitter->burst(1, Vector3(30, 30, 0));
	frame(16);
	EXPECT_TRUE(pixelNear(readPixel(30, 30), 255, 0, 0, 12)) << readPixel(30, 30);
	// Twice the 10-unit particle size (an update scales by the life before its own time).
	EXPECT_NEAR(litPixels(), 20 * 20, 40);
	EXPECT_EQ(litPixels(19, 19, 42, 42), litPixels());
	frame(200);
	frame(100);
	// At 0.216 s of 0.45 s: 2 − 1.5 × 0.48 = 1.28 times the particle size.
	EXPECT_NEAR(litPixels(), 13 * 13, 40) << "shrinking towards half the particle size";
	frame(200);
	EXPECT_EQ(litPixels(), 0);
}

} // namespace
