#pragma once

#include "KesBase.h"
#include "KesQuaternion.h"

#include <vector>

namespace Kestrune {

class BezierCurve;

/// One control point of a QuaternionCurve: the key rotation and its two spline handles.
struct QuatTriple {
	Quaternion q1; ///< Incoming handle.
	Quaternion q2; ///< Key rotation.
	Quaternion q3; ///< Outgoing handle.
};

/// A rotation spline built from four Bézier curves, one per quaternion component, and
/// evaluated with Squad between consecutive keys.
class QuaternionCurve : public KesBase {
public:
	/// Reads, for every control point, the y of its handle in, point and handle out in each
	/// curve as the w, x, y and z of the three quaternions. The curves are only read here, not
	/// kept. The four curves should have the same number of points; when they do not (or a curve
	/// is null) only as many keys as the shortest curve has are built, and a line is logged.
	QuaternionCurve(BezierCurve *wCurve, BezierCurve *xCurve, BezierCurve *yCurve,
		BezierCurve *zCurve);
	virtual ~QuaternionCurve();

	/// The rotation at t in [0, 1] over the whole spline. The identity with no keys.
	Quaternion interpolate(double t, bool shortestPath);
	/// The rotation at t in [0, 1] between key fromIndex and the next one. From the last key
	/// (or past it) the last key is returned. The identity with no keys.
	Quaternion interpolate(unsigned int fromIndex, double t, bool shortestPath);

	unsigned int getNumTriples() const { return static_cast<unsigned int>(tPoints.size()); }

protected:
	std::vector<QuatTriple> tPoints;
};

} // namespace Kestrune
