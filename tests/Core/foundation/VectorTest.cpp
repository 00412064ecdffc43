/*
 * Tests the Vector3, Vector2 and Rotation value types: zero defaults, componentwise arithmetic,
 * dot and cross products, and normalisation. Vector3 computes its length in float precision,
 * Normalize leaves vectors of tiny length untouched, and division multiplies by the reciprocal and
 * checks for a zero divisor in debug builds.
 */
#include "Kestrune.h"

#include <gtest/gtest.h>

#include <cmath>

using Kestrune::Rotation;
using Kestrune::Vector2;
using Kestrune::Vector3;

TEST(Vector3, DefaultsAndConstructors) {
	Vector3 zero;
	EXPECT_EQ(Vector3(0, 0, 0), zero);
	Vector3 all(2.5);
	EXPECT_EQ(Vector3(2.5, 2.5, 2.5), all);
	all.set(1, 2, 3);
	EXPECT_EQ(Vector3(1, 2, 3), all);
	Rotation rot;
	EXPECT_EQ(0.0, rot.pitch);
	EXPECT_EQ(0.0, rot.yaw);
	EXPECT_EQ(0.0, rot.roll);
}

TEST(Vector3, LengthIsSinglePrecision) {
	// 1 + 1e-9 is not representable in float, so the squared length rounds to exactly 3.
	Vector3 v(1.0, 1.0, std::sqrt(1.0 + 1e-9));
	// Equality with sqrt(3.0f) widened to double shows that the length is computed in float.
	EXPECT_EQ(static_cast<double>(std::sqrt(3.0f)), v.length());
	EXPECT_NE(std::sqrt(3.0), v.length());
}

TEST(Vector3, NormalizeScalesToUnitLength) {
	Vector3 v(3, 0, 4);
	v.Normalize();
	EXPECT_NEAR(0.6, v.x, 1e-7);
	EXPECT_EQ(0.0, v.y);
	EXPECT_NEAR(0.8, v.z, 1e-7);
	EXPECT_NEAR(1.0, v.length(), 1e-7);
}

TEST(Vector3, NormalizeLeavesTinyVectorsUnchanged) {
	// Zero and lengths around 1e-9 come back bit for bit, so Normalize never divides by a
	// near-zero length.
	const Vector3 cases[] = {Vector3(0, 0, 0), Vector3(1e-9, 0, 0), Vector3(0, -5e-9, 5e-9)};
	for (const Vector3 &c : cases) {
		Vector3 v = c;
		v.Normalize();
		EXPECT_EQ(c, v);
	}
}

TEST(Vector3, CrossProduct) {
	struct Case {
		Vector3 a, b, expected;
	};
	const Case cases[] = {
		{Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)},
		{Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)},
		{Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0)},
		{Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, -1)},
		{Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(-3, 6, -3)},
		{Vector3(2, 2, 2), Vector3(2, 2, 2), Vector3(0, 0, 0)},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, c.a.crossProduct(c.b));
}

TEST(Vector3, Arithmetic) {
	Vector3 a(1, 2, 3);
	Vector3 b(4, -5, 6);
	EXPECT_EQ(Vector3(5, -3, 9), a + b);
	EXPECT_EQ(Vector3(-3, 7, -3), a - b);
	EXPECT_EQ(Vector3(-1, -2, -3), -a);
	EXPECT_EQ(Vector3(2, 4, 6), a * 2.0);
	EXPECT_EQ(Vector3(2, 4, 6), 2.0 * a);
	EXPECT_DOUBLE_EQ(4 - 10 + 18, a.dot(b));
	Vector3 q = Vector3(3, 6, 9) / 3.0;
	EXPECT_DOUBLE_EQ(1.0, q.x);
	EXPECT_DOUBLE_EQ(2.0, q.y);
	EXPECT_DOUBLE_EQ(3.0, q.z);
	// Division is a multiplication by the reciprocal.
	const double third = 1.0 / 3.0;
	// Exact equality holds only if each component is multiplied by 1/3; true division could differ
	// in the last bit.
	EXPECT_EQ(Vector3(0.1 * third, 0.7 * third, 1e10 * third), Vector3(0.1, 0.7, 1e10) / 3.0);
	Vector3 c = a;
	c += b;
	c -= a;
	c *= 0.5;
	EXPECT_EQ(Vector3(2, -2.5, 3), c);
}

TEST(Vector3DeathTest, DivisionByZeroIsAContractViolation) {
#ifndef NDEBUG
	// In debug builds the assertion text "val != 0.0" must appear as the process dies; with NDEBUG
	// the vector comes back unchanged.
	EXPECT_DEATH(Vector3(1, 2, 3) / 0.0, "val != 0.0");
#else
	EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3) / 0.0);
#endif
}

TEST(Vector2, Basics) {
	Vector2 v;
	EXPECT_EQ(Vector2(0, 0), v);
	v.set(3, 4);
	EXPECT_DOUBLE_EQ(5.0, v.length());
	EXPECT_EQ(Vector2(4, 6), v + Vector2(1, 2));
	EXPECT_EQ(Vector2(2, 2), v - Vector2(1, 2));
	EXPECT_EQ(Vector2(6, 8), v * 2.0);
	// Vector2 division is checked on (3, 4) / 2 = (1.5, 2); normalising (3, 4) by its length 5
	// gives (0.6, 0.8).
	EXPECT_EQ(Vector2(1.5, 2), v / 2.0);
	v.Normalize();
	EXPECT_DOUBLE_EQ(0.6, v.x);
	EXPECT_DOUBLE_EQ(0.8, v.y);
	Vector2 zero;
	zero.Normalize();
	EXPECT_EQ(Vector2(0, 0), zero);
}
