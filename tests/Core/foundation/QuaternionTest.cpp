#include "Kestrune.h"

#include <gtest/gtest.h>

#include <cmath>

using Kestrune::Matrix4;
using Kestrune::Quaternion;
using Kestrune::Vector3;

namespace {

const double kPi = 3.14159265358979323846;

Quaternion axisAngle(double ax, double ay, double az, double degrees) {
	Quaternion q;
	q.createFromAxisAngle(ax, ay, az, degrees);
	return q;
}

void expectQuatNear(const Quaternion &expected, const Quaternion &actual, double tolerance) {
	EXPECT_NEAR(expected.w, actual.w, tolerance);
	EXPECT_NEAR(expected.x, actual.x, tolerance);
	EXPECT_NEAR(expected.y, actual.y, tolerance);
	EXPECT_NEAR(expected.z, actual.z, tolerance);
}

} // namespace

TEST(Quaternion, DefaultIsIdentityRotation) {
	Quaternion q;
	EXPECT_EQ(Quaternion(1, 0, 0, 0), q);
	EXPECT_EQ(1.0, q.w);
	EXPECT_EQ(Matrix4(), q.createMatrix());
}

TEST(Quaternion, AxisAngleAndMatrix) {
	Quaternion q = axisAngle(0, 0, 1, 90);
	EXPECT_NEAR(std::cos(kPi / 4), q.w, 1e-8);
	EXPECT_NEAR(std::sin(kPi / 4), q.z, 1e-8);
	EXPECT_EQ(0.0, q.x);
	EXPECT_EQ(0.0, q.y);

	Matrix4 m = q.createMatrix();
	EXPECT_NEAR(0.0, m[0][0], 1e-8);
	EXPECT_NEAR(1.0, m[0][1], 1e-8);
	EXPECT_NEAR(0.0, m[0][2], 1e-8);
	EXPECT_EQ(0.0, m[0][3]);
	EXPECT_EQ(Vector3(0, 0, 0), m.getPosition());
	EXPECT_EQ(1.0, m[3][3]);
	Vector3 p = m.transformPoint(Vector3(1, 0, 0));
	EXPECT_NEAR(0.0, p.x, 1e-8);
	EXPECT_NEAR(1.0, p.y, 1e-8);
	EXPECT_NEAR(0.0, p.z, 1e-8);

	// The axis is not normalised: its length scales the vector part.
	Quaternion scaled = axisAngle(0, 0, 2, 90);
	EXPECT_NEAR(2 * std::sin(kPi / 4), scaled.z, 1e-8);
}

TEST(Quaternion, CreateFromMatrixRoundTripsInBothBranches) {
	const double inv3 = 1 / std::sqrt(3.0);
	struct Case {
		const char *name;
		double ax, ay, az, degrees;
	};
	const Case cases[] = {
		{"identity", 0, 0, 1, 0},         // trace 3
		{"z 90", 0, 0, 1, 90},            // trace 1
		{"tilted 60", inv3, inv3, inv3, 60},
		{"x 180", 1, 0, 0, 180},          // trace −1, x largest
		{"y 180", 0, 1, 0, 180},          // y largest
		{"z 180", 0, 0, 1, 180},          // z largest
		{"tilted 120", inv3, inv3, inv3, 120}, // trace 0
		{"tilted 170", 0.6, 0, 0.8, 170},
	};
	for (const Case &c : cases) {
		Quaternion q = axisAngle(c.ax, c.ay, c.az, c.degrees);
		Quaternion back;
		back.createFromMatrix(q.createMatrix());
		// q and −q are the same rotation.
		Quaternion expected = q.Dot(back) < 0 ? -q : q;
		SCOPED_TRACE(c.name);
		expectQuatNear(expected, back, 1e-6);
	}
}

TEST(Quaternion, CreateFromMatrixReadsLookAtRows) {
	// Rows (r, u, f) of a rotation that turns x into y: 90° about z.
	const Matrix4 m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
	Quaternion q;
	q.createFromMatrix(m);
	expectQuatNear(axisAngle(0, 0, 1, 90), q, 1e-6);
}

TEST(Quaternion, HamiltonProduct) {
	const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
	EXPECT_EQ(k, i * j);
	EXPECT_EQ(-k, j * i);
	EXPECT_EQ(i, j * k);
	EXPECT_EQ(Quaternion(-1, 0, 0, 0), i * i);
	const Quaternion a(1, 2, 3, 4), b(5, 6, 7, 8);
	// Hand expansion of (1 + 2i + 3j + 4k)(5 + 6i + 7j + 8k).
	EXPECT_EQ(Quaternion(-60, 12, 30, 24), a * b);
	Quaternion mutableA = a;
	EXPECT_EQ(a * b, mutableA * b);
	EXPECT_EQ(Quaternion(2, 4, 6, 8), a * 2.0);
	EXPECT_EQ(Quaternion(2, 4, 6, 8), 2.0 * a);
	EXPECT_EQ(Quaternion(6, 8, 10, 12), a + b);
	EXPECT_DOUBLE_EQ(70.0, a.Dot(b));
	EXPECT_DOUBLE_EQ(30.0, a.Norm());
}

TEST(Quaternion, InverseAndNormalize) {
	struct Case {
		Quaternion q, inverse;
	};
	const Case cases[] = {
		{Quaternion(0, 0, 0, 0), Quaternion(0, 0, 0, 0)},
		{Quaternion(2, 0, 0, 0), Quaternion(0.5, 0, 0, 0)},
		{Quaternion(1, 1, 1, 1), Quaternion(0.25, -0.25, -0.25, -0.25)},
	};
	for (const Case &c : cases)
		expectQuatNear(c.inverse, c.q.Inverse(), 1e-15);

	const Quaternion a(1, 2, 3, 4);
	expectQuatNear(Quaternion(), a * a.Inverse(), 1e-12);

	Quaternion n(4, 3, 0, 0);
	n.normalize();
	expectQuatNear(Quaternion(0.8, 0.6, 0, 0), n, 1e-7);
	EXPECT_NEAR(1.0, n.Norm(), 1e-6);
}

TEST(Quaternion, ExpAndLog) {
	// Log of a unit rotation by θ about a unit axis is (0, axis · θ/2); Exp undoes it.
	Quaternion q = axisAngle(0, 0.6, 0.8, 100);
	Quaternion log = q.Log();
	const double half = 50 * kPi / 180;
	expectQuatNear(Quaternion(0, 0, 0.6 * half, 0.8 * half), log, 1e-6);
	expectQuatNear(q, log.Exp(), 1e-6);

	// At and near the identity both leave the vector part as it is.
	expectQuatNear(Quaternion(0, 0, 0, 0), Quaternion().Log(), 0);
	expectQuatNear(Quaternion(1, 0, 0, 0), Quaternion(0, 0, 0, 0).Exp(), 0);
	Quaternion tiny(0, 1e-5, 0, 0);
	Quaternion e = tiny.Exp();
	EXPECT_EQ(1e-5, e.x);
	EXPECT_NEAR(1.0, e.w, 1e-9);
	// |w| ≥ 1: the vector part is kept, w becomes 0.
	EXPECT_EQ(Quaternion(0, 0.5, 0, 0), Quaternion(-2, 0.5, 0, 0).Log());
}

TEST(Quaternion, SlerpEndpointsAndMidpoint) {
	const Quaternion p;
	const Quaternion q = axisAngle(0, 0, 1, 90);
	Quaternion r;
	r.Slerp(0, p, q, true);
	expectQuatNear(p, r, 1e-6);
	r.Slerp(1, p, q, true);
	expectQuatNear(q, r, 1e-6);
	r.Slerp(0.5, p, q, true);
	expectQuatNear(axisAngle(0, 0, 1, 45), r, 1e-6);
	// The result may alias an input.
	r = p;
	r.Slerp(0.5, r, q, false);
	expectQuatNear(axisAngle(0, 0, 1, 45), r, 1e-6);
}

TEST(Quaternion, SlerpShortestPath) {
	const Quaternion p;
	const Quaternion negQ = -axisAngle(0, 0, 1, 90); // the same rotation, the far hemisphere
	Quaternion shortWay, longWay;
	shortWay.Slerp(0.5, p, negQ, true);
	longWay.Slerp(0.5, p, negQ, false);
	expectQuatNear(axisAngle(0, 0, 1, 45), shortWay, 1e-6);
	// Without the flip the path goes the long way round: −135° about z.
	expectQuatNear(axisAngle(0, 0, 1, -135), longWay, 1e-6);
}

TEST(Quaternion, SlerpOfNearlyParallelInputsIsNormalisedBlend) {
	const Quaternion p = axisAngle(1, 0, 0, 10);
	Quaternion r;
	r.Slerp(0.3, p, p, true);
	expectQuatNear(p, r, 1e-6);
	// Non-unit inputs in this branch come out at unit length.
	r.Slerp(0.5, Quaternion(2, 0, 0, 0), Quaternion(2, 0, 0, 0), false);
	expectQuatNear(Quaternion(1, 0, 0, 0), r, 1e-6);
}

TEST(Quaternion, Squad) {
	const Quaternion p = axisAngle(0, 0, 1, 0);
	const Quaternion q = axisAngle(0, 0, 1, 120);
	Quaternion s, ref;
	// With inner points equal to the ends, the spline is the plain slerp.
	for (double t : {0.0, 0.25, 0.5, 0.9, 1.0}) {
		s.Squad(t, p, p, q, q, true);
		ref.Slerp(t, p, q, true);
		expectQuatNear(ref, s, 1e-6);
	}
	// Any inner points: the ends are still p and q.
	const Quaternion a = axisAngle(1, 0, 0, 40), b = axisAngle(0, 1, 0, -30);
	s.Squad(0, p, a, b, q, true);
	expectQuatNear(p, s, 1e-6);
	s.Squad(1, p, a, b, q, true);
	expectQuatNear(q, s, 1e-6);
	// Midway: slerp(0.5) between the two half-way slerps.
	Quaternion k1, k2;
	k1.Slerp(0.5, p, q, true);
	k2.Slerp(0.5, a, b, true);
	ref.Slerp(0.5, k1, k2, true);
	s.Squad(0.5, p, a, b, q, true);
	expectQuatNear(ref, s, 1e-12);
	EXPECT_NE(k1, s);
}
