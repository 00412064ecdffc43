#include "KesBezierCurve.h"
#include "KesQuaternionCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Kestrune;

namespace {

/// y of the straight curve (0, 0) → (10, 10) without handles at segment parameter s.
double straightY(double s) {
	double u = 1.0 - s;
	return 10.0 * (3.0 * u * s * s + s * s * s);
}

/// A curve from (0, 0) to (10, 10) whose handles sit on the points.
void makeStraight(BezierCurve &curve) {
	curve.addControlPoint2d(0, 0);
	curve.addControlPoint2d(10, 10);
}

} // namespace

TEST(BezierCurveTest, OnePointGivesOriginAndZeroHeights) {
	BezierCurve curve;
	curve.addControlPoint2d(3, 4);
	for (double a : {0.0, 0.3, 1.0}) {
		Vector3 p = curve.getPointAt(a);
		EXPECT_EQ(0.0, p.x);
		EXPECT_EQ(0.0, p.y);
		EXPECT_EQ(0.0, p.z);
		EXPECT_EQ(0.0, curve.getHeightAt(a));
	}
}

TEST(BezierCurveTest, StraightCurveKnownPoints) {
	BezierCurve curve;
	makeStraight(curve);
	Vector3 mid = curve.getPointAt(0.5);
	EXPECT_NEAR(5.0, mid.x, 1e-12);
	EXPECT_NEAR(5.0, mid.y, 1e-12);
	EXPECT_EQ(0.0, mid.z);

	Vector3 start = curve.getPointAt(-3.0); // clamped to 0
	EXPECT_EQ(0.0, start.x);
	Vector3 end = curve.getPointAt(7.0); // clamped to 1
	EXPECT_NEAR(10.0, end.x, 1e-12);
	EXPECT_NEAR(10.0, end.y, 1e-12);
}

TEST(BezierCurveTest, HeightLookupTable) {
	BezierCurve curve;
	makeStraight(curve);
	struct Case {
		double a;
		double sampleParameter; // the sample the lookup must return
	};
	const Case cases[] = {
		{0.5, 0.50},
		{0.257, 0.25},  // no interpolation between samples
		{2.0, 0.99},    // beyond 1 reads the last sample
		{1.0, 0.99},
		{-1.0, 0.0},
		{0.0, 0.0},
		{std::numeric_limits<double>::infinity(), 0.99},
		{-std::numeric_limits<double>::infinity(), 0.0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.a);
		// The distances of this curve are exactly [0, 1], so sample i is the segment at s = i/100.
		EXPECT_NEAR(straightY(c.sampleParameter), curve.getHeightAt(c.a), 1e-9);
	}
	EXPECT_NEAR(5.0, curve.getHeightAt(0.5), 1e-12);
}

TEST(BezierCurveTest, NaNHeightLookupReadsFirstSample) {
	BezierCurve curve;
	// A curve whose first sample is distinctive: y = 7 at the start.
	curve.addControlPoint2d(0, 7);
	curve.addControlPoint2d(10, 2);
	const double nan = std::numeric_limits<double>::quiet_NaN();
	EXPECT_EQ(curve.getHeightAt(0.0), curve.getHeightAt(nan));
	EXPECT_NEAR(7.0, curve.getHeightAt(nan), 1e-12);
	EXPECT_NEAR(7.0, curve.getHeightAt(-nan), 1e-12);
}

TEST(BezierCurveTest, ChangesResampleAndQueriesDoNot) {
	BezierCurve curve;
	curve.addControlPoint2d(0, 0);
	curve.addControlPoint2d(10, 0);
	EXPECT_EQ(0.0, curve.getHeightAt(0.8));

	// Adding a point after a lookup makes the next lookup resample.
	curve.addControlPoint2d(20, 40);
	double h = curve.getHeightAt(0.8);
	EXPECT_GT(h, 1.0);
	EXPECT_NEAR(curve.getPointAt(0.8).y, h, 1e-12);

	curve.removePoint(curve.getControlPoint(2));
	EXPECT_EQ(2u, curve.getNumControlPoints());
	EXPECT_EQ(0.0, curve.getHeightAt(0.8));

	// A point that is not on the curve changes nothing.
	BezierPoint stranger(0, 0, 0, 1, 1, 1, 0, 0, 0);
	curve.removePoint(&stranger);
	EXPECT_EQ(2u, curve.getNumControlPoints());

	curve.clearControlPoints();
	EXPECT_EQ(0u, curve.getNumControlPoints());
	EXPECT_EQ(0.0, curve.getHeightAt(0.5));
	curve.addControlPoint2d(0, 3);
	curve.addControlPoint2d(1, 3);
	EXPECT_NEAR(3.0, curve.getHeightAt(0.5), 1e-12);
}

TEST(BezierCurveTest, DistancesFollowArcLength) {
	// Three collinear points with the first segment 1 long and the second 3 long: the middle
	// point sits at about a quarter of the arc (the last 1% of each segment is not measured).
	BezierCurve curve;
	curve.addControlPoint2d(0, 0);
	curve.addControlPoint2d(1, 0);
	curve.addControlPoint2d(4, 0);
	Vector3 p = curve.getPointAt(0.25);
	EXPECT_NEAR(1.0, p.x, 0.01);
	EXPECT_NEAR(0.0, curve.getPointAt(0.0).x, 1e-12);
	EXPECT_NEAR(4.0, curve.getPointAt(1.0).x, 1e-12);
	// Positions increase monotonically along the curve.
	double last = -1.0;
	for (int i = 0; i <= 20; i++) {
		double x = curve.getPointAt(i / 20.0).x;
		EXPECT_GE(x, last);
		last = x;
	}
}

TEST(BezierCurveTest, CoincidentPointsStayFinite) {
	// Points at one place have (up to rounding) no length: a lookup gives the origin when the
	// measured length is exactly 0, the point itself otherwise, never a NaN.
	BezierCurve curve;
	curve.addControlPoint2d(5, 5);
	curve.addControlPoint2d(5, 5);
	for (double a : {0.0, 0.5, 1.0}) {
		Vector3 p = curve.getPointAt(a);
		EXPECT_TRUE(p.x == 0.0 || std::fabs(p.x - 5.0) < 1e-9) << p.x;
		EXPECT_TRUE(p.y == 0.0 || std::fabs(p.y - 5.0) < 1e-9) << p.y;
		double h = curve.getHeightAt(a);
		EXPECT_TRUE(h == 0.0 || std::fabs(h - 5.0) < 1e-9) << h;
	}
	BezierCurve origin;
	origin.addControlPoint2d(0, 0);
	origin.addControlPoint2d(0, 0);
	EXPECT_EQ(0.0, origin.getHeightAt(0.5));
	EXPECT_FALSE(std::isnan(origin.getPointAt(0.5).x));
}

TEST(BezierCurveTest, InsertionPointAndSegmentEvaluation) {
	BezierCurve curve;
	curve.addControlPoint2d(0, 0);
	curve.addControlPoint2d(10, 0);
	curve.insertPoint = curve.getControlPoint(1);
	curve.addControlPoint2d(5, 5);
	ASSERT_EQ(3u, curve.getNumControlPoints());
	EXPECT_EQ(5.0, curve.getControlPoint(1)->point.x);
	EXPECT_EQ(10.0, curve.getControlPoint(2)->point.x);

	// Removing the insertion point forgets it: the next point goes to the end.
	curve.removePoint(curve.getControlPoint(2));
	EXPECT_EQ(nullptr, curve.insertPoint);
	curve.addControlPoint2d(20, 0);
	EXPECT_EQ(20.0, curve.getControlPoint(2)->point.x);

	// getPointBetween runs backwards: a = 0 is the second point, a = 1 the first.
	BezierPoint a(0, 0, 0, 0, 0, 0, 2, 4, 0);
	BezierPoint b(6, 4, 0, 8, 0, 0, 8, 0, 0);
	Vector3 atZero = curve.getPointBetween(0.0, &a, &b);
	Vector3 atOne = curve.getPointBetween(1.0, &a, &b);
	Vector3 mid = curve.getPointBetween(0.5, &a, &b);
	EXPECT_NEAR(8.0, atZero.x, 1e-12);
	EXPECT_NEAR(0.0, atOne.x, 1e-12);
	// s = 0.5: (0 + 3·2 + 3·6 + 8) / 8 = 4, y: (0 + 3·4 + 3·4 + 0) / 8 = 3.
	EXPECT_NEAR(4.0, mid.x, 1e-12);
	EXPECT_NEAR(3.0, mid.y, 1e-12);
}

TEST(QuaternionCurveTest, KeysFromFourCurves) {
	// Two keys: the identity and a 90° turn about z.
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
	QuaternionCurve curve(&w, &x, &y, &z);
	ASSERT_EQ(2u, curve.getNumTriples());

	Quaternion q0 = curve.interpolate(0.0, true);
	EXPECT_EQ(1.0, q0.w);
	Quaternion q1 = curve.interpolate(1.0, true);
	EXPECT_NEAR(c, q1.w, 1e-12);
	EXPECT_NEAR(s, q1.z, 1e-12);
	EXPECT_EQ(0.0, q1.x);

	// Handles equal to the keys make the middle the plain slerp halfway: 45° about z.
	Quaternion mid = curve.interpolate(0.5, true);
	EXPECT_NEAR(std::cos(M_PI / 8), mid.w, 1e-5);
	EXPECT_NEAR(std::sin(M_PI / 8), mid.z, 1e-5);
}

TEST(QuaternionCurveTest, MismatchedOrMissingCurvesStayInBounds) {
	BezierCurve w, x, y;
	w.addControlPoint2d(0, 1);
	w.addControlPoint2d(1, 1);
	x.addControlPoint2d(0, 0);
	y.addControlPoint2d(0, 0);
	y.addControlPoint2d(1, 0);
	QuaternionCurve missing(&w, &x, &y, nullptr);
	EXPECT_EQ(0u, missing.getNumTriples());
	Quaternion q = missing.interpolate(0.5, true);
	EXPECT_EQ(1.0, q.w);
	EXPECT_EQ(0.0, q.x);

	BezierCurve z;
	z.addControlPoint2d(0, 0);
	z.addControlPoint2d(1, 0);
	QuaternionCurve shorter(&w, &x, &y, &z);
	EXPECT_EQ(1u, shorter.getNumTriples());
	EXPECT_EQ(1.0, shorter.interpolate(0.7, true).w);
	EXPECT_EQ(1.0, shorter.interpolate(5u, 0.5, true).w);
}
