/*
 * Keeps an ordered list of owned cubic Bezier control points, each with an incoming handle, a
 * point and an outgoing handle. It evaluates positions along the whole chain by a parameter from 0
 * to 1, spread over the segments in proportion to each one's approximate length. Every add or
 * remove rebuilds distances, the normalized cumulative lengths with one entry per point, and marks
 * the 100-entry height table stale. getHeightAt rebuilds that table lazily from getPointAt. When
 * insertPoint names a stored point, new points go in just before it.
 */
#include "KesBezierCurve.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace Kestrune {

BezierPoint::BezierPoint(double inX, double inY, double inZ, double pX, double pY, double pZ,
	double outX, double outY, double outZ)
	: handleIn(inX, inY, inZ), point(pX, pY, pZ), handleOut(outX, outY, outZ) {}

BezierCurve::BezierCurve() : insertPoint(nullptr), buffersDirty(false) {
	for (double &sample : heightBuffer)
		sample = 0.0;
}

BezierCurve::~BezierCurve() {
	for (BezierPoint *point : controlPoints)
		delete point;
}

void BezierCurve::addControlPoint(double inX, double inY, double inZ, double pX, double pY,
	double pZ, double outX, double outY, double outZ) {
	BezierPoint *newPoint = new BezierPoint(inX, inY, inZ, pX, pY, pZ, outX, outY, outZ);
	// Appends when insertPoint is null or not among the stored points.
	std::vector<BezierPoint *>::iterator at = controlPoints.end();
	if (insertPoint) {
		for (std::vector<BezierPoint *>::iterator it = controlPoints.begin();
			 it != controlPoints.end(); ++it) {
			if (*it == insertPoint) {
				at = it;
				break;
			}
		}
	}
	controlPoints.insert(at, newPoint);
	// Only the size matters: with two or more points recalculateDistances rewrites every entry.
	distances.push_back(0.0);
	recalculateDistances();
	buffersDirty = true;
}

void BezierCurve::addControlPoint3dWithHandles(double inX, double inY, double inZ, double pX,
	double pY, double pZ, double outX, double outY, double outZ) {
	addControlPoint(inX, inY, inZ, pX, pY, pZ, outX, outY, outZ);
}

void BezierCurve::addControlPoint3d(double x, double y, double z) {
	// All three positions are equal, so a segment touching this point has its handle at the point
	// itself.
	addControlPoint(x, y, z, x, y, z, x, y, z);
}

void BezierCurve::addControlPoint2dWithHandles(double inX, double inY, double pX, double pY,
	double outX, double outY) {
	addControlPoint(inX, inY, 0.0, pX, pY, 0.0, outX, outY, 0.0);
}

void BezierCurve::addControlPoint2d(double x, double y) {
	addControlPoint(x, y, 0.0, x, y, 0.0, x, y, 0.0);
}

BezierPoint *BezierCurve::getControlPoint(unsigned int index) {
	assert(index < controlPoints.size());
	return controlPoints[index];
}

unsigned int BezierCurve::getNumControlPoints() const {
	return static_cast<unsigned int>(controlPoints.size());
}

void BezierCurve::removePoint(BezierPoint *point) {
	for (std::vector<BezierPoint *>::iterator it = controlPoints.begin();
		 it != controlPoints.end(); ++it) {
		if (*it != point)
			continue;
		controlPoints.erase(it);
		// Forget the insertion point rather than keep a dangling pointer that a later
		// allocation could alias.
		if (insertPoint == point)
			insertPoint = nullptr;
		delete point;
		// Keeps distances the same size as controlPoints; with two or more points left the entries
		// are rewritten below.
		distances.pop_back();
		recalculateDistances();
		buffersDirty = true;
		return;
	}
}

void BezierCurve::clearControlPoints() {
	for (BezierPoint *point : controlPoints)
		delete point;
	controlPoints.clear();
	distances.clear();
	for (double &sample : heightBuffer)
		sample = 0.0;
	insertPoint = nullptr;
	buffersDirty = true;
}

// Cubic Bernstein form over a's point and outgoing handle and b's incoming handle and point. s = 0
// gives a->point and s = 1 gives b->point; at s = 0.5 the weights are 0.125, 0.375, 0.375 and
// 0.125.
Vector3 BezierCurve::segmentPoint(const BezierPoint *a, const BezierPoint *b, double s) {
	double u = 1.0 - s;
	double k0 = u * u * u;
	double k1 = 3.0 * u * u * s;
	double k2 = 3.0 * u * s * s;
	double k3 = s * s * s;
	return Vector3(a->point.x * k0 + a->handleOut.x * k1 + b->handleIn.x * k2 + b->point.x * k3,
		a->point.y * k0 + a->handleOut.y * k1 + b->handleIn.y * k2 + b->point.y * k3,
		a->point.z * k0 + a->handleOut.z * k1 + b->handleIn.z * k2 + b->point.z * k3);
}

Vector3 BezierCurve::getPointBetween(double a, BezierPoint *first, BezierPoint *second) {
	// The parameter is reversed: a = 0 gives second->point and a = 1 gives first->point.
	return segmentPoint(first, second, 1.0 - a);
}

void BezierCurve::recalculateDistances() {
	if (controlPoints.size() < 2)
		return;
	distances[0] = 0.0;
	double total = 0.0;
	for (size_t i = 0; i + 1 < controlPoints.size(); i++) {
		const BezierPoint *a = controlPoints[i];
		const BezierPoint *b = controlPoints[i + 1];
		// 100 samples s = 0, 0.01, ..., ~0.99 accumulated by addition; the stretch up to s = 1
		// is not measured.
		double length = 0.0;
		Vector3 last = a->point;
		for (double s = 0.0; s < 1.0; s += 0.01) {
			Vector3 p = segmentPoint(a, b, s);
			length += (p - last).length();
			last = p;
		}
		total += length;
		// Cumulative: segments measuring 3 and 1 give 0, 3, 4, normalized below to 0, 0.75, 1.
		distances[i + 1] = total;
	}
	for (size_t i = 0; i < controlPoints.size(); i++) {
		// A curve whose points all coincide has no length: its positions are not numbers, so
		// getPointAt matches no segment.
		distances[i] = total > 0.0 ? distances[i] / total : std::numeric_limits<double>::quiet_NaN();
	}
}

Vector3 BezierCurve::getPointAt(double a) {
	Vector3 result;
	if (controlPoints.size() < 2)
		return result;
	if (a < 0.0)
		a = 0.0;
	if (a > 1.0)
		a = 1.0;
	// No early exit: at a control point shared by two segments the later segment wins.
	for (size_t i = 0; i + 1 < controlPoints.size(); i++) {
		// With distances 0, 0.75, 1 and a = 0.875, only the second segment matches, and s = (0.875
		// - 0.75) / 0.25 = 0.5.
		if (distances[i] <= a && a <= distances[i + 1]) {
			double span = distances[i + 1] - distances[i];
			double s = span > 0.0 ? (a - distances[i]) / span : 0.0;
			result = segmentPoint(controlPoints[i], controlPoints[i + 1], s);
		}
	}
	return result;
}

void BezierCurve::rebuildBuffers() {
	for (int i = 0; i < 100; i++)
		heightBuffer[i] = getPointAt(i / 100.0).y;
	buffersDirty = false;
}

double BezierCurve::getHeightAt(double a) {
	if (buffersDirty)
		rebuildBuffers();
	// NaN passes both clamps below and would index far outside the table.
	if (std::isnan(a) || a < 0.0)
		a = 0.0;
	// a = 0.257 gives index 25. Exactly 1 gives 100 and anything above 1 is sent to 100 too, and
	// both are clamped to 99, the last sample, taken at a = 0.99.
	unsigned int index = a > 1.0 ? 100u : static_cast<unsigned int>(a * 100.0);
	if (index > 99u)
		index = 99u;
	return heightBuffer[index];
}

} // namespace Kestrune
