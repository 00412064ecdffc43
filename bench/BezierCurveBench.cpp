// BezierCurve as the particle emitters use it: a lookup function y = f(x) over [0, 1].
//
// Target: getHeightAt is called several times per particle per frame (colour and scale curves),
// so it must stay a table lookup: the 100 samples are rebuilt only when the curve has changed,
// never on a plain query. BM_BezierGetHeightAt must stay in the nanosecond range whatever the
// point count; BM_BezierResampleAfterChange shows what one change costs the next query.
// Arc-length distances are recomputed on every added point, so building a curve of n points is
// quadratic (BM_BezierBuild): curves are built once at load time.

#include "KesBezierCurve.h"

#include <benchmark/benchmark.h>

using namespace Kestrune;

namespace {

/// A curve of n points rising from (0, 0) to (1, 1) with handles, like an emitter's colour ramp.
void buildCurve(BezierCurve &curve, int n) {
	for (int i = 0; i < n; i++) {
		const double x = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
		const double y = x * x;
		curve.addControlPoint2dWithHandles(x - 0.1, y, x, y, x + 0.1, y);
	}
}

/// One query per particle across a pool's spread of normalised lives, on a sampled curve.
void BM_BezierGetHeightAt(benchmark::State &state) {
	BezierCurve curve;
	buildCurve(curve, static_cast<int>(state.range(0)));
	curve.getHeightAt(0.0); // samples taken once, before timing
	double a = 0.0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(curve.getHeightAt(a));
		a += 0.0137;
		if (a > 1.0)
			a -= 1.0;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BezierGetHeightAt)->Arg(2)->Arg(8)->Arg(32);

/// The 100-sample rebuild alone (what the first query after a change pays).
void BM_BezierRebuildBuffers(benchmark::State &state) {
	BezierCurve curve;
	buildCurve(curve, static_cast<int>(state.range(0)));
	for (auto _ : state) {
		curve.rebuildBuffers();
		benchmark::DoNotOptimize(curve.getHeightAt(0.5));
	}
}
BENCHMARK(BM_BezierRebuildBuffers)->Arg(2)->Arg(8)->Arg(32);

/// A change (one point added, then removed: two arc-length passes) followed by a query, which
/// resamples once.
void BM_BezierResampleAfterChange(benchmark::State &state) {
	BezierCurve curve;
	buildCurve(curve, static_cast<int>(state.range(0)));
	for (auto _ : state) {
		curve.addControlPoint2d(1.5, 1.0);
		benchmark::DoNotOptimize(curve.getHeightAt(0.5));
		curve.removePoint(curve.getControlPoint(curve.getNumControlPoints() - 1));
		benchmark::DoNotOptimize(curve.getHeightAt(0.5));
	}
}
BENCHMARK(BM_BezierResampleAfterChange)->Arg(2)->Arg(8)->Arg(32);

/// Building a curve point by point: quadratic in the point count.
void BM_BezierBuild(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	for (auto _ : state) {
		BezierCurve curve;
		buildCurve(curve, n);
		benchmark::DoNotOptimize(curve.getHeightAt(0.5));
	}
	state.SetComplexityN(n);
}
BENCHMARK(BM_BezierBuild)->RangeMultiplier(2)->Range(2, 64)->Complexity(benchmark::oNSquared);

} // namespace
