/*
 * Implements quaternions w, x, y, z: built from an axis and an angle in degrees or from a rotation
 * matrix, turned into the 3 × 3 rotation of a Matrix4, and combined through Exp, Log, Slerp and
 * Squad. Square roots and trigonometry often pass through float, so results carry single precision
 * although the members are double. Slerp and Squad write their result into this object and return
 * it.
 */
#include "KesQuaternion.h"

#include "MathPrivate.h"

#include <cmath>

namespace Kestrune {

namespace {

/// Exp and Log leave the vector part unscaled when |sin θ| (single precision, like θ) is below
/// this: the ratio θ / sin θ is then too close to 0 / 0 to be worth computing.
constexpr float kSinAngleEpsilon = 0.001f;

} // namespace

// The unit-length result needs a unit axis. Example: axis (0, 0, 1) at 90° gives a half angle of
// 45°, so w = z ≈ 0.7071.
void Quaternion::createFromAxisAngle(double ax, double ay, double az, double degrees) {
	double half = degrees / 180.0 * kPi * 0.5;
	double s = std::sin(half);
	w = std::cos(half);
	x = ax * s;
	y = ay * s;
	z = az * s;
}

// Only the upper-left 3 × 3 block is assigned here.
Matrix4 Quaternion::createMatrix() const {
	Matrix4 r;
	r.m[0][0] = 1.0 - 2.0 * y * y - 2.0 * z * z;
	r.m[0][1] = 2.0 * x * y + 2.0 * z * w;
	r.m[0][2] = 2.0 * x * z - 2.0 * y * w;
	r.m[1][0] = 2.0 * x * y - 2.0 * z * w;
	r.m[1][1] = 1.0 - 2.0 * x * x - 2.0 * z * z;
	r.m[1][2] = 2.0 * y * z + 2.0 * x * w;
	r.m[2][0] = 2.0 * x * z + 2.0 * y * w;
	r.m[2][1] = 2.0 * y * z - 2.0 * x * w;
	r.m[2][2] = 1.0 - 2.0 * x * x - 2.0 * y * y;
	return r;
}

void Quaternion::createFromMatrix(const Matrix4 &mat) {
	const double (&m)[4][4] = mat.m;
	double trace = m[0][0] + m[1][1] + m[2][2];
	// With a positive trace, w is found first from the square root of trace + 1. Example: identity
	// has trace 3, so s = 2, w = 1 and x = y = z = 0.
	if (trace > 0.0) {
		double s = std::sqrt(static_cast<float>(trace + 1.0));
		w = s * 0.5;
		s = 0.5 / s;
		x = (m[1][2] - m[2][1]) * s;
		y = (m[2][0] - m[0][2]) * s;
		z = (m[0][1] - m[1][0]) * s;
		return;
	}
	static const int next[3] = {1, 2, 0};
	// Otherwise the largest diagonal entry picks the component to solve first, which keeps the
	// square root away from zero.
	int i = (m[1][1] > m[0][0]) ? 1 : 0;
	if (m[2][2] > m[i][i])
		i = 2;
	int j = next[i];
	int k = next[j];
	double s = std::sqrt(static_cast<float>(m[i][i] - (m[j][j] + m[k][k]) + 1.0));
	double *comp[3] = {&x, &y, &z};
	*comp[i] = s * 0.5;
	// A zero root gives zero for the other three components instead of a division by zero.
	double sInv = (s != 0.0) ? 0.5 / s : 0.0;
	w = (m[j][k] - m[k][j]) * sInv;
	*comp[j] = (m[i][j] + m[j][i]) * sInv;
	*comp[k] = (m[i][k] + m[k][i]) * sInv;
}

// Scales by 1 / √Norm(), computed in float.
void Quaternion::normalize() {
	float len = std::sqrt(static_cast<float>(Norm()));
	float inv = 1.0f / len;
	x *= inv;
	y *= inv;
	z *= inv;
	w *= inv;
}

// The conjugate divided by Norm(); a zero quaternion gives all zeros.
Quaternion Quaternion::Inverse() const {
	double n = Norm();
	if (n > 0.0) {
		double inv = 1.0 / n;
		return Quaternion(w * inv, -x * inv, -y * inv, -z * inv);
	}
	return Quaternion(0.0, 0.0, 0.0, 0.0);
}

Quaternion Quaternion::Exp() const {
	// The vector part is read as θ times an axis, and the result is (cos θ, sin θ · axis).
	float angle = std::sqrt(static_cast<float>(x * x + y * y + z * z));
	float sinAngle = std::sin(angle);
	Quaternion r(std::cos(angle), x, y, z);
	if (std::fabs(sinAngle) >= kSinAngleEpsilon) {
		double coeff = sinAngle / angle;
		r.x = x * coeff;
		r.y = y * coeff;
		r.z = z * coeff;
	}
	return r;
}

Quaternion Quaternion::Log() const {
	Quaternion r(0.0, x, y, z);
	// For |w| ≥ 1 the angle is treated as zero, and the vector part is kept as it is.
	if (std::fabs(w) < 1.0) {
		float angle = std::acos(static_cast<float>(w));
		float sinAngle = std::sin(angle);
		if (std::fabs(sinAngle) >= kSinAngleEpsilon) {
			double coeff = angle / sinAngle;
			r.x = x * coeff;
			r.y = y * coeff;
			r.z = z * coeff;
		}
	}
	return r;
}

Quaternion &Quaternion::Slerp(double t, const Quaternion &p, const Quaternion &q, bool shortestPath) {
	// A negative dot product means q is more than a half turn away; negating it gives the same
	// rotation by the shorter way.
	double c = p.Dot(q);
	Quaternion target = q;
	if (c < 0.0 && shortestPath) {
		c = -c;
		target = -q;
	}
	Quaternion result;
	// Below a cosine of 0.999 the spherical weights are used; example: t = 0.5 gives equal weights
	// sin(θ/2) / sin θ.
	if (std::fabs(c) < 0.999) {
		float s = std::sqrt(static_cast<float>(1.0 - c * c));
		float angle = std::atan2(s, static_cast<float>(c));
		double a = std::sin(static_cast<float>((1.0 - t) * angle)) / s;
		double b = std::sin(static_cast<float>(t * angle)) / s;
		result = a * p + b * target;
	} else {
		// Nearly parallel: a normalised linear blend avoids dividing by a tiny sine.
		result = (1.0 - t) * p + t * target;
		float len = std::sqrt(static_cast<float>(result.Norm()));
		result = result * (1.0 / len);
	}
	*this = result;
	return *this;
}

Quaternion &Quaternion::Squad(double t, const Quaternion &p, const Quaternion &a, const Quaternion &b,
	const Quaternion &q, bool shortestPath) {
	Quaternion k1;
	Quaternion k2;
	k1.Slerp(t, p, q, shortestPath);
	k2.Slerp(t, a, b, shortestPath);
	// Computes 2t(1 − t), which is 0 at both ends and 0.5 at t = 0.5, so the outer blend leans on
	// the handle path only in the middle.
	return Slerp(2.0 * t * (1.0 - t), k1, k2, shortestPath);
}

} // namespace Kestrune
