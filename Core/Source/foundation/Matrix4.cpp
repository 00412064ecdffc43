/*
 * Provides 4 × 4 matrices of doubles: product, transpose, determinant, inverse, and Euler angles
 * in degrees. determinant and minor3 both pass row pointers to generalDeterminant, which expands
 * recursively along the first row. inverse builds every 3 × 3 cofactor through minor3 and divides
 * the transposed cofactors by the determinant.
 */
#include "KesMatrix4.h"

#include "MathPrivate.h"

#include <cmath>

namespace Kestrune {

namespace {

/// The 3 × 3 minor of a 4 × 4 matrix without row `row` and column `col`.
double minor3(const double (&a)[4][4], int row, int col) {
	const double *rows[3];
	double cells[3][3];
	int r = 0;
	for (int i = 0; i < 4; i++) {
		if (i == row)
			continue;
		int c = 0;
		for (int j = 0; j < 4; j++) {
			if (j == col)
				continue;
			cells[r][c++] = a[i][j];
		}
		rows[r] = cells[r];
		r++;
	}
	return Matrix4::generalDeterminant(rows, 3);
}
} // namespace

// r[i][j] is row i of this matrix times column j of b, so the left operand's rows meet the right
// operand's columns.
Matrix4 Matrix4::operator*(const Matrix4 &b) const {
	Matrix4 r;
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++)
			r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] +
				m[i][3] * b.m[3][j];
	return r;
}

Matrix4 Matrix4::transpose() const {
	Matrix4 r;
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++)
			r.m[i][j] = m[j][i];
	return r;
}

// Expands along row 0, with signs + − + − and one (n−1)-sized minor per column, so the cost grows
// as n!. An n of zero or below gives 0.
double Matrix4::generalDeterminant(const double *const *rows, int n) {
	if (n <= 0)
		return 0.0;
	if (n == 1)
		return rows[0][0];
	if (n == 2)
		return rows[0][0] * rows[1][1] - rows[0][1] * rows[1][0];

	// Minor rows point into a scratch block of (n-1)² numbers, one block per recursion level.
	double *scratch = new double[(n - 1) * (n - 1)];
	// Each level allocates its own block and frees it before returning, so the blocks of the
	// deeper calls never overlap.
	const double **minorRows = new const double *[n - 1];
	double det = 0.0;
	for (int i = 0; i < n; i++) {
		for (int r = 1; r < n; r++) {
			double *dst = scratch + (r - 1) * (n - 1);
			int c = 0;
			for (int j = 0; j < n; j++)
				if (j != i)
					dst[c++] = rows[r][j];
			minorRows[r - 1] = dst;
		}
		double sign = (i % 2 == 0) ? 1.0 : -1.0;
		det += sign * rows[0][i] * generalDeterminant(minorRows, n - 1);
	}
	delete[] minorRows;
	delete[] scratch;
	return det;
}

double Matrix4::determinant() const {
	const double *rows[4] = {m[0], m[1], m[2], m[3]};
	return generalDeterminant(rows, 4);
}

Matrix4 Matrix4::inverse() const {
	// Cofactors of row 0 give the determinant as well.
	double cof[4][4];
	// Each cofactor is the signed minor of its cell; example: cell (0, 1) takes a minus sign.
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++) {
			double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
			cof[i][j] = sign * minor3(m, i, j);
		}
	double det = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2] +
		m[0][3] * cof[0][3];
	Matrix4 r;
	// The adjugate over the determinant: r[i][j] takes the cofactor at [j][i].
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++)
			r.m[i][j] = cof[j][i] / det;
	return r;
}

void Matrix4::getEulerAngles(double *ax, double *ay, double *az) const {
	// m[0][2] is read as the sine of the y angle; its cosine, taken in single precision, is then
	// divided out of the other entries.
	double angleY = std::asin(m[0][2]);
	float c = std::cos(static_cast<float>(angleY));
	double angleX;
	double angleZ;
	// A cosine of 0.005 or less is treated as gimbal lock, because dividing by it would blow up
	// the x and z terms.
	if (std::fabs(c) > 0.005) {
		angleX = std::atan2(static_cast<float>(-m[1][2] / c), static_cast<float>(m[2][2] / c)) *
			kRadiansToDegreesRounded;
		angleZ = std::atan2(static_cast<float>(-m[0][1] / c), static_cast<float>(m[0][0] / c)) *
			kRadiansToDegreesRounded;
		if (angleX < 0.0)
			angleX += 360.0;
	} else {
		// Gimbal lock: the x and z axes coincide, so the whole turn is put on z.
		angleX = 0.0;
		angleZ = std::atan2(static_cast<float>(m[1][0]), static_cast<float>(m[1][1])) *
			kRadiansToDegreesRounded;
	}
	// Negative angles are wrapped into [0, 360); example: y = −30° becomes 330°.
	angleY *= kRadiansToDegreesRounded;
	if (angleY < 0.0)
		angleY += 360.0;
	if (angleZ < 0.0)
		angleZ += 360.0;
	*ax = -std::fabs(angleX);
	*ay = std::fabs(angleY);
	*az = std::fabs(angleZ);
}

} // namespace Kestrune
