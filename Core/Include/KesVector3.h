#pragma once

#include "KesBase.h"

#include <cassert>
#include <cmath>

namespace Kestrune {

/// A 3D point or direction of doubles, copied by value.
class Vector3 : public KesBase {
public:
	Vector3() : x(0.0), y(0.0), z(0.0) {}
	Vector3(double x, double y, double z) : x(x), y(y), z(z) {}
	/// All three components set to v.
	explicit Vector3(double v) : x(v), y(v), z(v) {}

	void set(double x, double y, double z) {
		this->x = x;
		this->y = y;
		this->z = z;
	}

	/// Computed in single precision: the sum of squares is rounded to float before the root.
	double length() const {
		float sq = static_cast<float>(x * x + y * y + z * z);
		return static_cast<double>(std::sqrt(sq));
	}

	/// Scales to length 1 (length as in `length()`); a vector of length 1e-8 or less is left
	/// unchanged.
	void Normalize() {
		double len = length();
		if (len > 1e-8) {
			double inv = 1.0 / len;
			x *= inv;
			y *= inv;
			z *= inv;
		}
	}

	double dot(const Vector3 &v) const { return x * v.x + y * v.y + z * v.z; }

	/// this × v.
	Vector3 crossProduct(const Vector3 &v) const {
		return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
	}

	Vector3 operator+(const Vector3 &v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
	Vector3 operator-(const Vector3 &v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
	Vector3 operator-() const { return Vector3(-x, -y, -z); }
	Vector3 operator*(double s) const { return Vector3(x * s, y * s, z * s); }
	/// Multiplies by 1 / val. @warning val must not be 0 (asserted in debug builds; a release
	/// build leaves the vector unchanged).
	Vector3 operator/(double val) const {
		Vector3 r(*this);
		r /= val;
		return r;
	}

	Vector3 &operator+=(const Vector3 &v) {
		x += v.x;
		y += v.y;
		z += v.z;
		return *this;
	}
	Vector3 &operator-=(const Vector3 &v) {
		x -= v.x;
		y -= v.y;
		z -= v.z;
		return *this;
	}
	Vector3 &operator*=(double s) {
		x *= s;
		y *= s;
		z *= s;
		return *this;
	}
	Vector3 &operator/=(double val) {
		assert(val != 0.0);
		if (val == 0.0)
			return *this;
		double inv = 1.0 / val;
		x *= inv;
		y *= inv;
		z *= inv;
		return *this;
	}

	bool operator==(const Vector3 &v) const { return x == v.x && y == v.y && z == v.z; }
	bool operator!=(const Vector3 &v) const { return !(*this == v); }

	double x;
	double y;
	double z;
};

inline Vector3 operator*(double s, const Vector3 &v) { return v * s; }

} // namespace Kestrune
