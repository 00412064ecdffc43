#pragma once

#include "KesBase.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

/// One control point of a BezierCurve: the point the curve passes through and its two handles.
class BezierPoint {
public:
	BezierPoint(double inX, double inY, double inZ, double pX, double pY, double pZ, double outX,
		double outY, double outZ);

	Vector3 handleIn;  ///< Handle on the side of the previous point.
	Vector3 point;     ///< The point the curve passes through.
	Vector3 handleOut; ///< Handle towards the next point.
};

/// A chain of cubic Bézier segments through control points, sampled by normalised arc length.
/// Particle emitters also use it as a lookup function y = f(x) over [0, 1] (`getHeightAt`).
class BezierCurve : public KesBase {
public:
	/// An empty curve: samples zero, no insertion point.
	BezierCurve();
	/// Destroys the control points.
	virtual ~BezierCurve();

	/// Adds a point (handle in, point, handle out) before `insertPoint`, or at the end when
	/// `insertPoint` is not on the curve. Recomputes the arc-length distances (100 samples per
	/// segment), so building a curve of n points costs O(n²): build curves at load time.
	void addControlPoint(double inX, double inY, double inZ, double pX, double pY, double pZ,
		double outX, double outY, double outZ);
	/// The same as addControlPoint.
	void addControlPoint3dWithHandles(double inX, double inY, double inZ, double pX, double pY,
		double pZ, double outX, double outY, double outZ);
	/// A point whose handles sit on the point itself.
	void addControlPoint3d(double x, double y, double z);
	/// A point with handles, all three at z = 0.
	void addControlPoint2dWithHandles(double inX, double inY, double pX, double pY, double outX,
		double outY);
	/// A point at z = 0 whose handles sit on the point itself.
	void addControlPoint2d(double x, double y);

	/// @warning index must be below getNumControlPoints() (asserted in debug builds).
	BezierPoint *getControlPoint(unsigned int index);
	unsigned int getNumControlPoints() const;

	/// Removes and destroys the first occurrence of the point; a point not on the curve changes
	/// nothing.
	void removePoint(BezierPoint *point);
	/// Destroys every point, zeroes the samples and resets the insertion point.
	void clearControlPoints();

	/// The point at normalised arc position a (clamped to [0, 1]); (0, 0, 0) with fewer than
	/// two points, or when all points coincide.
	Vector3 getPointAt(double a);
	/// The segment from `first` to `second` at parameter 1 − a: a = 0 gives second's point,
	/// a = 1 gives first's point. Neither point is owned.
	Vector3 getPointBetween(double a, BezierPoint *first, BezierPoint *second);

	/// The y of the curve sampled at the largest multiple of 0.01 not above a, from a table of
	/// 100 samples (0 … 0.99) rebuilt only after the curve changed. a is clamped to [0, 1]; a NaN
	/// reads as 0. No interpolation between samples.
	double getHeightAt(double a);

	/// Recomputes the 100 height samples now.
	void rebuildBuffers();
	/// Recomputes each control point's normalised arc-length position (first 0, last 1).
	void recalculateDistances();

	/// When it names a point of the curve, new points are inserted before it. Not owned.
	BezierPoint *insertPoint;

protected:
	/// The segment from a to b at parameter s in [0, 1].
	static Vector3 segmentPoint(const BezierPoint *a, const BezierPoint *b, double s);

	double heightBuffer[100];
	std::vector<BezierPoint *> controlPoints; ///< Owned; in curve order.
	std::vector<double> distances;            ///< One per control point, normalised to [0, 1].
	bool buffersDirty;
};

} // namespace Kestrune
