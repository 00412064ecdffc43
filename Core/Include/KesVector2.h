#pragma once

#include <cassert>
#include <cmath>

namespace Kestrune {

/// A 2D point or direction of doubles, copied by value.
class Vector2 {
public:
	Vector2() : x(0.0), y(0.0) {}
	Vector2(double x, double y) : x(x), y(y) {}

	void set(double x, double y) {
		this->x = x;
		this->y = y;
	}

	double length() const { return std::sqrt(x * x + y * y); }

	/// Scales to length 1; a vector of length 1e-8 or less is left unchanged.
	void Normalize() {
		double len = length();
		if (len > 1e-8) {
			double inv = 1.0 / len;
			x *= inv;
			y *= inv;
		}
	}

	double dot(const Vector2 &v) const { return x * v.x + y * v.y; }

	Vector2 operator+(const Vector2 &v) const { return Vector2(x + v.x, y + v.y); }
	Vector2 operator-(const Vector2 &v) const { return Vector2(x - v.x, y - v.y); }
	Vector2 operator-() const { return Vector2(-x, -y); }
	Vector2 operator*(double s) const { return Vector2(x * s, y * s); }
	/// @warning The divisor must not be 0 (asserted in debug builds; ignored otherwise).
	Vector2 operator/(double s) const {
		Vector2 r(*this);
		r /= s;
		return r;
	}

	Vector2 &operator+=(const Vector2 &v) {
		x += v.x;
		y += v.y;
		return *this;
	}
	Vector2 &operator-=(const Vector2 &v) {
		x -= v.x;
		y -= v.y;
		return *this;
	}
	Vector2 &operator*=(double s) {
		x *= s;
		y *= s;
		return *this;
	}
	Vector2 &operator/=(double val) {
		assert(val != 0.0);
		if (val == 0.0)
			return *this;
		double inv = 1.0 / val;
		x *= inv;
		y *= inv;
		return *this;
	}

	bool operator==(const Vector2 &v) const { return x == v.x && y == v.y; }
	bool operator!=(const Vector2 &v) const { return !(*this == v); }

	double x;
	double y;
};

inline Vector2 operator*(double s, const Vector2 &v) { return v * s; }

} // namespace Kestrune
