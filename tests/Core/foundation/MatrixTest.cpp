/*
 * Exercises Matrix4 as a row-major 4×4 of doubles, reachable both as m[row][col] and as the flat
 * array ml, with the translation kept in ml[12..14]. The tests check construction, products,
 * transpose, determinants, inverses and Euler angles against hand-computed values, and use
 * Quaternion to build rotations. Because the translation sits in the last row, points act as row
 * vectors, so a product A * B applies A first.
 */
#include "Kestrune.h"

#include <gtest/gtest.h>

#include <cmath>

using Kestrune::Matrix4;
using Kestrune::Quaternion;
using Kestrune::Vector3;

namespace {

// Compares all 16 flat elements with a tolerance, because inverses and rotations are not exact,
// and tags each failure with its index.
void expectMatrixNear(const Matrix4 &expected, const Matrix4 &actual, double tolerance) {
	for (int i = 0; i < 16; i++)
		EXPECT_NEAR(expected.ml[i], actual.ml[i], tolerance) << "element " << i;
}

void expectVectorNear(const Vector3 &expected, const Vector3 &actual, double tolerance) {
	EXPECT_NEAR(expected.x, actual.x, tolerance);
	EXPECT_NEAR(expected.y, actual.y, tolerance);
	EXPECT_NEAR(expected.z, actual.z, tolerance);
}

Matrix4 translation(double x, double y, double z) {
	Matrix4 m;
	m.setPosition(x, y, z);
	return m;
}

Matrix4 scaling(double x, double y, double z) {
	Matrix4 m;
	m.m[0][0] = x;
	m.m[1][1] = y;
	m.m[2][2] = z;
	return m;
}

// Its rows step by a constant, so kA is singular with determinant 0, while kB has determinant 35.
const Matrix4 kA(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
const Matrix4 kB(1, 0, 2, 0, 0, 1, 0, 2, 3, 0, 1, 0, 0, 4, 0, 1);

} // namespace

TEST(Matrix4, DefaultIsIdentityAndValuesAreRowMajor) {
	Matrix4 id;
	for (int r = 0; r < 4; r++)
		for (int c = 0; c < 4; c++)
			EXPECT_EQ(r == c ? 1.0 : 0.0, id[r][c]);

	double values[16];
	for (int i = 0; i < 16; i++)
		values[i] = i + 1;
	// Sixteen values fill the matrix row by row, so element (1,2) is the seventh value, 7, at flat
	// index 6.
	Matrix4 m(values);
	EXPECT_EQ(kA, m);
	EXPECT_EQ(7.0, m.m[1][2]);
	EXPECT_EQ(7.0, m.ml[6]);
	m.setPosition(-1, -2, -3);
	EXPECT_EQ(-1.0, m.ml[12]);
	EXPECT_EQ(-2.0, m.ml[13]);
	EXPECT_EQ(-3.0, m.ml[14]);
	EXPECT_EQ(Vector3(-1, -2, -3), m.getPosition());
}

TEST(Matrix4, ProductIsOrdinaryMatrixProduct) {
	// Entry (0,0) is row 0 of kA times column 0 of kB: 1·1 + 2·0 + 3·3 + 4·0 = 10.
	const Matrix4 expectedAB(10, 18, 5, 8, 26, 38, 17, 20, 42, 58, 29, 32, 58, 78, 41, 44);
	EXPECT_EQ(expectedAB, kA * kB);
	EXPECT_EQ(kA, kA * Matrix4());
	EXPECT_EQ(kA, Matrix4() * kA);
	Matrix4 c = kA;
	c *= kB;
	EXPECT_EQ(expectedAB, c);
	EXPECT_EQ(kA, kA.transpose().transpose());
	EXPECT_EQ(9.0, kA.transpose()[0][2]);
}

TEST(Matrix4, ProductAppliesLeftOperandFirst) {
	// Traced for (1,0,0): s * t first scales it to (2,0,0) and then adds 10, giving 12, while t *
	// s first moves it to (11,0,0) and then doubles it to 22.
	Matrix4 s = scaling(2, 2, 2);
	Matrix4 t = translation(10, 0, 0);
	// Scale then translate.
	EXPECT_EQ(Vector3(12, 0, 0), (s * t).transformPoint(Vector3(1, 0, 0)));
	// Translate then scale.
	EXPECT_EQ(Vector3(22, 0, 0), (t * s).transformPoint(Vector3(1, 0, 0)));
	// A direction ignores the translation row.
	EXPECT_EQ(Vector3(2, 0, 0), (s * t).rotateVector(Vector3(1, 0, 0)));

	// Scale · rotation (90° about z) · translation, the entity transform order.
	Quaternion q;
	q.createFromAxisAngle(0, 0, 1, 90);
	// (1,0,0) scales to (2,0,0), turns to (0,2,0) and moves to (5,8,7), while (0,1,0) goes to
	// (0,3,0), then (−3,0,0), then (2,6,7).
	Matrix4 srt = scaling(2, 3, 1) * q.createMatrix() * translation(5, 6, 7);
	expectVectorNear(Vector3(5, 8, 7), srt.transformPoint(Vector3(1, 0, 0)), 1e-7);
	expectVectorNear(Vector3(2, 6, 7), srt * Vector3(0, 1, 0), 1e-7);
}

TEST(Matrix4, Determinant) {
	EXPECT_DOUBLE_EQ(0.0, kA.determinant());
	EXPECT_DOUBLE_EQ(35.0, kB.determinant());
	EXPECT_DOUBLE_EQ(1.0, Matrix4().determinant());
	EXPECT_DOUBLE_EQ(2 * 4 * 8, scaling(2, 4, 8).determinant());

	const double row0[] = {2, 1, 3};
	const double row1[] = {0, -1, 4};
	const double row2[] = {5, 2, 1};
	const double *rows[] = {row0, row1, row2};
	// generalDeterminant takes row pointers and a size: sizes below 1 give 0, size 1 gives the
	// corner 2, and size 2 gives 2·(−1) − 1·0 = −2.
	struct Case {
		int size;
		double expected;
	};
	// 3 × 3: 2(−1 − 8) − 1(0 − 20) + 3(0 + 5) = 17.
	const Case cases[] = {{-1, 0.0}, {0, 0.0}, {1, 2.0}, {2, -2.0}, {3, 17.0}};
	for (const Case &c : cases)
		EXPECT_DOUBLE_EQ(c.expected, Matrix4::generalDeterminant(rows, c.size)) << c.size;
}

TEST(Matrix4, InverseMatchesHandComputedValues) {
	const Matrix4 c(2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 1, 5, 0, 0, 2);
	EXPECT_DOUBLE_EQ(65.0, c.determinant());
	const Matrix4 cInv(24 / 65.0, 2 / 65.0, -6 / 65.0, 3 / 65.0, -8 / 65.0, 21 / 65.0, 2 / 65.0,
		-1 / 65.0, 17 / 65.0, -4 / 65.0, 12 / 65.0, -6 / 65.0, -12 / 13.0, -1 / 13.0, 3 / 13.0,
		5 / 13.0);
	expectMatrixNear(cInv, c.inverse(), 1e-12);
	expectMatrixNear(Matrix4(), c * c.inverse(), 1e-12);

	const Matrix4 bInv(-0.2, 0, 0.4, 0, 0, -1 / 7.0, 0, 2 / 7.0, 0.6, 0, -0.2, 0, 0, 4 / 7.0, 0,
		-1 / 7.0);
	expectMatrixNear(bInv, kB.inverse(), 1e-12);

	// Scale then translate: the inverse undoes the translation, then the scale.
	const Matrix4 st = scaling(2, 4, 8) * translation(1, 2, 3);
	// Undoing p·S + t gives (q − t)/S, so the last row holds −t/S: −1/2, −2/4 and −3/8.
	const Matrix4 stInv(0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -0.5, -0.5, -0.375, 1);
	expectMatrixNear(stInv, st.inverse(), 1e-12);
	expectVectorNear(Vector3(1, 1, 1), st.inverse().transformPoint(st.transformPoint(Vector3(1, 1, 1))),
		1e-12);
}

TEST(Matrix4, InverseOfSingularMatrixIsNotFinite) {
	// Only some element has to be non-finite, so the others are not pinned down.
	Matrix4 inv = kA.inverse();
	bool anyNonFinite = false;
	for (double v : inv.ml)
		anyNonFinite = anyNonFinite || !std::isfinite(v);
	EXPECT_TRUE(anyNonFinite);
}

TEST(Matrix4, EulerAngles) {
	struct Case {
		const char *name;
		Matrix4 matrix;
		double ax, ay, az;
	};
	Quaternion rz30, rx30, ry30, ry90;
	rz30.createFromAxisAngle(0, 0, 1, 30);
	rx30.createFromAxisAngle(1, 0, 0, 30);
	ry30.createFromAxisAngle(0, 1, 0, 30);
	ry90.createFromAxisAngle(0, 1, 0, 90);
	const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
	// x must never be positive and y, z must lie in [0, 360), so a 30° turn reads as 330 (−330 for
	// x). When locked, row 1 = (sin 30, cos 30, 0) gives z = 30, and a negated sine gives 330.
	const Case cases[] = {
		{"identity", Matrix4(), -0.0, 0, 0},
		{"z 30", rz30.createMatrix(), -0.0, 0, 330},
		{"x 30", rx30.createMatrix(), -330, 0, 0},
		{"y 30", ry30.createMatrix(), -0.0, 330, 0},
		// Gimbal lock: m[0][2] = ±1, so x is 0 and z comes from row 1.
		{"y 90", ry90.createMatrix(), -0.0, 270, 0},
		{"locked with z", Matrix4(0, 0, 1, 0, s30, c30, 0, 0, -c30, s30, 0, 0, 0, 0, 0, 1), -0.0, 90,
			30},
		{"locked with negative z", Matrix4(0, 0, 1, 0, -s30, c30, 0, 0, -c30, -s30, 0, 0, 0, 0, 0, 1),
			-0.0, 90, 330},
	};
	for (const Case &c : cases) {
		// Starting the outputs at 1 makes the check fail unless all three are written.
		double ax = 1, ay = 1, az = 1;
		c.matrix.getEulerAngles(&ax, &ay, &az);
		EXPECT_NEAR(c.ax, ax, 1e-4) << c.name;
		EXPECT_NEAR(c.ay, ay, 1e-4) << c.name;
		EXPECT_NEAR(c.az, az, 1e-4) << c.name;
		EXPECT_LE(ax, 0.0) << c.name;
		EXPECT_GE(ay, 0.0) << c.name;
		EXPECT_LT(ay, 360.0) << c.name;
		EXPECT_GE(az, 0.0) << c.name;
		EXPECT_LT(az, 360.0) << c.name;
	}
}
