#pragma once

#include "KesBase.h"

namespace Kestrune {

class String;

/// An RGBA colour of doubles, each component nominally in [0, 1]; copied by value.
class Color : public KesBase {
public:
	/// Opaque white.
	Color() : r(1.0), g(1.0), b(1.0), a(1.0) {}
	/// The four values as given, not clamped.
	Color(double r, double g, double b, double a) : r(r), g(g), b(b), a(a) {}
	/// Copies the four members of other (not owned, must not be null).
	explicit Color(const Color *other) { setColor(other); }
	/// Integer components 0-255, each divided by 255.
	Color(int r, int g, int b, int a) { setColorRGBA(r, g, b, a); }
	/// 0xRRGGBBAA, as `setColorHex`.
	explicit Color(unsigned int rgba) { setColorHex(rgba); }
	virtual ~Color() {}

	void setColor(double r, double g, double b, double a) {
		this->r = r;
		this->g = g;
		this->b = b;
		this->a = a;
	}
	/// Copies the four members of other (not owned, must not be null).
	void setColor(const Color *other) { setColor(other->r, other->g, other->b, other->a); }
	/// Integer components 0-255, each divided by 255.
	void setColorRGBA(int r, int g, int b, int a) {
		setColor(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
	}
	/// Integer components 0-255, each divided by 255; alpha unchanged.
	void setColorRGB(int r, int g, int b) { setColor(r / 255.0, g / 255.0, b / 255.0, a); }
	/// 0xRRGGBBAA: red in the top byte, alpha in the bottom byte.
	void setColorHex(unsigned int rgba);
	/// 0xRRGGBB; alpha unchanged.
	void setColorHexRGB(unsigned int rgb);
	/// The text read as a hexadecimal number (optional "0x", up to the first non-hex
	/// character, 0 without digits), then `setColorHex`. "ff8000" is 0x00FF8000.
	void setColorHexFromString(String hex);
	/// As `setColorHexFromString`, then `setColorHexRGB`.
	void setColorHexRGBFromString(String hex);
	/// HSV with h in degrees [0, 360), s and v in [0, 1]; alpha unchanged.
	void setColorHSV(double h, double s, double v);

	/// The components as bytes (each truncated from component · 255): r in bits 0-7, g in
	/// 8-15, b in 16-23, a in 24-31, i.e. R, G, B, A in little-endian memory. This is the
	/// reverse of the `setColorHex` word layout.
	unsigned int getUint() const;

	/// Blends c2 onto this (the destination) with weight amount · c2.a. Mode 0 takes the
	/// colour from c2, mode 1 from c3; alpha becomes min(1, a + weight). Other modes give white.
	Color blendColor(Color c2, int mode, double amount, Color c3) const;

	/// (r + g + b) / 3.
	double getBrightness() const { return (r + g + b) / 3.0; }
	/// Degrees in [0, 360).
	double getHue() const;
	double getSaturation() const;
	/// max(r, g, b).
	double getValue() const;

	/// h in degrees [0, 360), s and v in [0, 1].
	static void RGBtoHSV(const double &r, const double &g, const double &b, double &h, double &s,
		double &v);

	/// r, g, b from three successive rand() results in that order; a = 1.
	void Random();

	/// Component-wise product of all four channels.
	Color operator*(const Color &c) const { return Color(r * c.r, g * c.g, b * c.b, a * c.a); }
	bool operator==(const Color &c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
	bool operator!=(const Color &c) const { return !(*this == c); }

	double r;
	double g;
	double b;
	double a;
};

} // namespace Kestrune
