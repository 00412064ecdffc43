#pragma once

#include "KesVector3.h"

namespace Kestrune {

/// A 4 × 4 transform of doubles for row vectors: p' = p · M, translation in elements 12-14
/// (row 3), and A · B applies A first. The 16 numbers in index order are what the graphics
/// library receives as a column-major matrix, so no transposition happens anywhere.
class Matrix4 {
public:
	/// The identity.
	Matrix4() { identity(); }
	/// Copies 16 numbers in index order (element (r, c) at 4r + c). Not owned.
	explicit Matrix4(const double *values) {
		for (int i = 0; i < 16; i++)
			ml[i] = values[i];
	}
	Matrix4(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
		double m13, double m20, double m21, double m22, double m23, double m30, double m31,
		double m32, double m33) {
		m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
		m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
		m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
		m[3][0] = m30; m[3][1] = m31; m[3][2] = m32; m[3][3] = m33;
	}

	void identity() {
		for (int i = 0; i < 16; i++)
			ml[i] = 0.0;
		m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0;
	}

	/// Row r (elements 4r to 4r + 3).
	double *operator[](int row) { return m[row]; }
	const double *operator[](int row) const { return m[row]; }

	/// The translation (elements 12, 13, 14).
	Vector3 getPosition() const { return Vector3(m[3][0], m[3][1], m[3][2]); }
	void setPosition(double x, double y, double z) {
		m[3][0] = x;
		m[3][1] = y;
		m[3][2] = z;
	}
	void setPosition(const Vector3 &p) { setPosition(p.x, p.y, p.z); }

	/// The point p (w = 1) times this matrix.
	Vector3 transformPoint(const Vector3 &p) const {
		return Vector3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
			p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
			p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
	}
	/// The direction d (w = 0) times this matrix: no translation.
	Vector3 rotateVector(const Vector3 &d) const {
		return Vector3(d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
			d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
			d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]);
	}
	/// Same as `transformPoint(p)`.
	Vector3 operator*(const Vector3 &p) const { return transformPoint(p); }

	/// The product this · b: a point transformed by the result goes through this first.
	Matrix4 operator*(const Matrix4 &b) const;
	Matrix4 &operator*=(const Matrix4 &b) { return *this = *this * b; }

	Matrix4 transpose() const;
	/// The inverse by cofactors. A singular matrix yields non-finite numbers; nothing is
	/// reported.
	Matrix4 inverse() const;
	/// Laplace expansion along row 0.
	double determinant() const;
	/// Determinant of the n × n matrix whose rows are rows[0..n-1] (Laplace expansion along
	/// row 0, recursively); n ≤ 0 gives 0. Rows not owned.
	static double generalDeterminant(const double *const *rows, int n);

	/// Euler angles in degrees: *ax in (−360, 0], *ay and *az in [0, 360). Pointers not owned,
	/// must not be null.
	void getEulerAngles(double *ax, double *ay, double *az) const;

	bool operator==(const Matrix4 &b) const {
		for (int i = 0; i < 16; i++)
			if (ml[i] != b.ml[i])
				return false;
		return true;
	}
	bool operator!=(const Matrix4 &b) const { return !(*this == b); }

	union {
		double m[4][4]; ///< m[row][column].
		double ml[16];  ///< The same numbers in index order.
	};
};

} // namespace Kestrune
