/*
 * Builds a rotation curve from four Bézier curves, one each for w, x, y and z. From each control
 * point and its two handles it takes the y value, giving three quaternions per key. interpolate(t)
 * spreads t in [0, 1] over the keys and passes a key index and a local fraction to
 * interpolate(index, t). That overload uses Squad across a key, its out handle, the next key's in
 * handle and the next key.
 */
#include "KesQuaternionCurve.h"

#include "KesBezierCurve.h"
#include "KesLogger.h"

#include <algorithm>
#include <cmath>

namespace Kestrune {

QuaternionCurve::QuaternionCurve(BezierCurve *wCurve, BezierCurve *xCurve, BezierCurve *yCurve,
	BezierCurve *zCurve) {
	BezierCurve *curves[4] = {wCurve, xCurve, yCurve, zCurve};
	// The key count is the shortest curve's length. A null curve counts as 0, so no keys are built
	// and no null curve is read.
	unsigned int count = 0;
	bool first = true;
	bool mismatch = false;
	for (BezierCurve *curve : curves) {
		unsigned int n = curve ? curve->getNumControlPoints() : 0;
		if (!first && n != count)
			mismatch = true;
		count = first ? n : std::min(count, n);
		first = false;
	}
	if (mismatch)
		Logger::warning("Rotation curve components differ in length; using %u keys", count);

	for (unsigned int i = 0; i < count; i++) {
		BezierPoint *w = wCurve->getControlPoint(i);
		BezierPoint *x = xCurve->getControlPoint(i);
		BezierPoint *y = yCurve->getControlPoint(i);
		BezierPoint *z = zCurve->getControlPoint(i);
		QuatTriple triple;
		triple.q1 = Quaternion(w->handleIn.y, x->handleIn.y, y->handleIn.y, z->handleIn.y);
		triple.q2 = Quaternion(w->point.y, x->point.y, y->point.y, z->point.y);
		triple.q3 = Quaternion(w->handleOut.y, x->handleOut.y, y->handleOut.y, z->handleOut.y);
		tPoints.push_back(triple);
	}
}

QuaternionCurve::~QuaternionCurve() {}

Quaternion QuaternionCurve::interpolate(double t, bool shortestPath) {
	if (tPoints.empty())
		return Quaternion();
	// Example: with 5 keys, t = 0.6 gives f = 2.4, so key 2 with fraction 0.4. t = 1 gives f = 4,
	// index 4, which returns the last key.
	double f = static_cast<double>(tPoints.size() - 1) * t;
	double whole = std::floor(f);
	// t below 0 (or NaN) is outside the domain; it reads as the first key.
	if (!(whole >= 0.0))
		return interpolate(0u, 0.0, shortestPath);
	// t above 1 is clamped to the last key, which the overload below holds.
	unsigned int index = whole >= static_cast<double>(tPoints.size())
		? static_cast<unsigned int>(tPoints.size() - 1)
		: static_cast<unsigned int>(whole);
	return interpolate(index, f - whole, shortestPath);
}

Quaternion QuaternionCurve::interpolate(unsigned int fromIndex, double t, bool shortestPath) {
	if (tPoints.empty())
		return Quaternion();
	// From the last key there is no next key to blend toward, so the last key is returned.
	if (fromIndex + 1 >= tPoints.size()) {
		const Quaternion &last = tPoints.back().q2;
		const Quaternion &firstKey = tPoints[0].q2;
		if (last.w != firstKey.w && last.x != firstKey.x && last.y != firstKey.y &&
			last.z != firstKey.z)
			Logger::info("Rotation curve read past its last key: holding the last key");
		return last;
	}
	// Exact ends return stored keys without going through Squad.
	if (t == 0.0)
		return tPoints[fromIndex].q2;
	if (t == 1.0)
		return tPoints[fromIndex + 1].q2;
	Quaternion result;
	result.Squad(t, tPoints[fromIndex].q2, tPoints[fromIndex].q3, tPoints[fromIndex + 1].q1,
		tPoints[fromIndex + 1].q2, shortestPath);
	return result;
}

} // namespace Kestrune
