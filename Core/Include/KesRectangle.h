#pragma once

namespace Kestrune {

/// An axis-aligned rectangle: corner and size, in whatever units its user states
/// (screen pixels with the origin at the top left for the renderer's scissor box).
class Rectangle {
public:
	Rectangle() {}
	Rectangle(double x, double y, double w, double h) : x(x), y(y), w(w), h(h) {}

	void setRect(double x, double y, double w, double h) {
		this->x = x;
		this->y = y;
		this->w = w;
		this->h = h;
	}

	double x = 0;
	double y = 0;
	double w = 0; ///< Width.
	double h = 0; ///< Height.
};

} // namespace Kestrune
