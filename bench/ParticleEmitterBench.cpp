// One frame of a 1,000-particle screen emitter.
//
// Target: an emitter ages, moves, spins, colours and scales its whole pool once per frame, from
// its Update in the screen's entity traversal, and the matrices of the particles are rebuilt in
// the matrix pass that follows. The colour and scale curves are sampled several times per
// particle per frame, which is why BezierCurve::getHeightAt must stay a table lookup. A pool of
// 1,000 particles with curves and drift must remain a small part of a 1/60 s frame (16.7 ms).

#include "TestCore.h"

#include "KesBezierCurve.h"
#include "KesParticleEmitter.h"
#include "KesScreenParticleEmitter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Kestrune;

namespace {

constexpr unsigned int kParticles = 1000;
constexpr unsigned int kFrameMs = 16;

void rampCurve(BezierCurve &curve, double y0, double y1) {
	const double dy = (y1 - y0) / 3.0;
	curve.clearControlPoints();
	curve.addControlPoint2dWithHandles(-1.0 / 3.0, y0 - dy, 0, y0, 1.0 / 3.0, y0 + dy);
	curve.addControlPoint2dWithHandles(2.0 / 3.0, y1 - dy, 1, y1, 4.0 / 3.0, y1 + dy);
}

/// Sends standard output and error to /dev/null while it lives. The set-up and tear-down of a
/// core print their progress (services, audio device, the missing particle picture), and
/// Google Benchmark builds the rig several times per benchmark; the results table stays readable.
class QuietOutput {
public:
	QuietOutput() {
		std::fflush(stdout);
		std::fflush(stderr);
		savedOut = dup(STDOUT_FILENO);
		savedErr = dup(STDERR_FILENO);
		const int devNull = open("/dev/null", O_WRONLY);
		if (devNull >= 0) {
			dup2(devNull, STDOUT_FILENO);
			dup2(devNull, STDERR_FILENO);
			close(devNull);
		}
	}
	~QuietOutput() {
		std::fflush(stdout);
		std::fflush(stderr);
		if (savedOut >= 0) {
			dup2(savedOut, STDOUT_FILENO);
			close(savedOut);
		}
		if (savedErr >= 0) {
			dup2(savedErr, STDERR_FILENO);
			close(savedErr);
		}
	}
	QuietOutput(const QuietOutput &) = delete;
	QuietOutput &operator=(const QuietOutput &) = delete;

private:
	int savedOut;
	int savedErr;
};

/// A test core (the emitter's timer reads its clock) and one continuous emitter of 1,000
/// particles rising from a 20 × 20 box. The core is destroyed after the emitter, whose timer is
/// registered with the core's services.
struct EmitterRig {
	explicit EmitterRig(bool curvesAndDrift) {
		// No sound card is needed: keep the audio device the core services open silent.
		setenv("ALSOFT_DRIVERS", "null", 0);
		QuietOutput quiet;
		std::srand(1234);
		core = std::make_unique<TestCore>();
		core->setTicks(1000);
		// The picture is missing on purpose: the particles get the fallback texture.
		emitter = std::make_unique<ScreenParticleEmitter>("bench-particle.png", ParticleEmitter::PARTICLE_BILLBOARD,
			ParticleEmitter::CONTINUOUS_EMITTER, 2.0, kParticles, Vector3(0, -60, 0), Vector3(0, -20, 0),
			Vector3(30, 30, 0), Vector3(20, 20, 0), nullptr, nullptr);
		emitter->setPosition(320, 400);
		if (curvesAndDrift) {
			emitter->useColorCurves = true;
			emitter->useScaleCurves = true;
			rampCurve(emitter->colorCurveR, 1.0, 0.8);
			rampCurve(emitter->colorCurveG, 0.9, 0.3);
			rampCurve(emitter->colorCurveB, 0.2, 0.0);
			rampCurve(emitter->colorCurveA, 1.0, 0.0);
			rampCurve(emitter->scaleCurve, 0.5, 1.5);
			emitter->enablePerlin(true);
			emitter->setPerlinModSize(5.0);
		}
		frame();
		emitter->Update();
		emitter->updateEntityMatrix();
	}
	~EmitterRig() {
		QuietOutput quiet;
		emitter.reset();
		core.reset();
	}
	/// Moves the clock one frame on and runs the core's frame (timers), as a screen's frame does.
	void frame() {
		core->advanceTicks(kFrameMs);
		core->Update();
		core->sleeps.clear();
	}

	std::unique_ptr<TestCore> core;
	std::unique_ptr<ScreenParticleEmitter> emitter;
};

void runEmitterFrames(benchmark::State &state, bool curvesAndDrift, bool withMatrices) {
	EmitterRig rig(curvesAndDrift);
	if (rig.emitter->getNumParticles() != kParticles) {
		state.SkipWithError("the emitter did not build its pool");
		return;
	}
	for (auto _ : state) {
		state.PauseTiming();
		rig.frame();
		state.ResumeTiming();
		rig.emitter->Update();
		if (withMatrices)
			rig.emitter->updateEntityMatrix();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
	state.counters["particles"] = kParticles;
}

void BM_ParticleEmitterUpdate(benchmark::State &state) { runEmitterFrames(state, false, false); }
BENCHMARK(BM_ParticleEmitterUpdate)->Unit(benchmark::kMicrosecond);

void BM_ParticleEmitterUpdateCurvesPerlin(benchmark::State &state) { runEmitterFrames(state, true, false); }
BENCHMARK(BM_ParticleEmitterUpdateCurvesPerlin)->Unit(benchmark::kMicrosecond);

/// The emitter's whole share of a frame: its Update, then the matrix pass over its particles.
void BM_ParticleEmitterFrameWithMatrices(benchmark::State &state) { runEmitterFrames(state, true, true); }
BENCHMARK(BM_ParticleEmitterFrameWithMatrices)->Unit(benchmark::kMicrosecond);

} // namespace
