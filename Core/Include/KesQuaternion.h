#pragma once

#include "KesMatrix4.h"

namespace Kestrune {

/// A rotation quaternion (x, y, z, w) of doubles; angles handed in are degrees.
class Quaternion {
public:
	/// The identity rotation (0, 0, 0, 1).
	Quaternion() : x(0.0), y(0.0), z(0.0), w(1.0) {}
	/// Note the argument order: w first, unlike the memory order x, y, z, w.
	Quaternion(double w, double x, double y, double z) : x(x), y(y), z(z), w(w) {}

	/// w first, as the constructor.
	void set(double w, double x, double y, double z) {
		this->w = w;
		this->x = x;
		this->y = y;
		this->z = z;
	}

	/// Rotation of `degrees` about (ax, ay, az); the axis is not normalised.
	void createFromAxisAngle(double ax, double ay, double az, double degrees);
	/// The rotation held in the upper-left 3 × 3 block of m (laid out as `createMatrix`).
	void createFromMatrix(const Matrix4 &m);
	/// The rotation matrix for row vectors; translation zero.
	Matrix4 createMatrix() const;

	double Dot(const Quaternion &q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
	/// The squared length (no root).
	double Norm() const { return w * w + x * x + y * y + z * z; }
	/// Scales to unit length (root and reciprocal in float). @warning A zero quaternion is
	/// outside its domain.
	void normalize();

	/// The Hamilton product this · q.
	Quaternion operator*(const Quaternion &q) const {
		return Quaternion(w * q.w - x * q.x - y * q.y - z * q.z,
			w * q.x + x * q.w + y * q.z - z * q.y,
			w * q.y + y * q.w + z * q.x - x * q.z,
			w * q.z + z * q.w + x * q.y - y * q.x);
	}
	Quaternion operator*(const Quaternion &q) { return static_cast<const Quaternion &>(*this) * q; }
	Quaternion operator*(double s) const { return Quaternion(w * s, x * s, y * s, z * s); }
	Quaternion operator+(const Quaternion &q) const {
		return Quaternion(w + q.w, x + q.x, y + q.y, z + q.z);
	}
	Quaternion operator-() const { return Quaternion(-w, -x, -y, -z); }

	bool operator==(const Quaternion &q) const {
		return x == q.x && y == q.y && z == q.z && w == q.w;
	}
	bool operator!=(const Quaternion &q) const { return !(*this == q); }

	/// The conjugate over the norm; (0, 0, 0, 0) for a zero quaternion.
	Quaternion Inverse() const;
	Quaternion Exp() const;
	Quaternion Log() const;

	/// Sets this to the spherical interpolation from p (t = 0) to q (t = 1); with shortestPath
	/// a negative dot product takes −q. Returns this.
	Quaternion &Slerp(double t, const Quaternion &p, const Quaternion &q, bool shortestPath);
	/// Sets this to the spherical quadrangle interpolation from p to q with inner points a and b.
	/// Returns this.
	Quaternion &Squad(double t, const Quaternion &p, const Quaternion &a, const Quaternion &b,
		const Quaternion &q, bool shortestPath);

	double x;
	double y;
	double z;
	double w;
};

inline Quaternion operator*(double s, const Quaternion &q) { return q * s; }

} // namespace Kestrune
