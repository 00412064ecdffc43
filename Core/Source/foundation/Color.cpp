/*
 * Converts a Color's four double channels to and from packed integers, hex strings and HSV. The
 * hex setters read 0xRRGGBBAA or 0xRRGGBB, while getUint packs red into the low byte and alpha
 * into the high byte.
 */
#include "KesColor.h"
#include "KesString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestrune {

namespace {
/// The low 8 bits of trunc(component · 255), defined for every input (non-finite gives 0).
unsigned int componentByte(double component) {
	double v = std::trunc(component * 255.0);
	if (!std::isfinite(v))
		return 0;
	// 1.2 gives 306, kept as 50; -0.5 gives -127, which wraps to 129.
	v = std::fmod(v, 256.0);
	if (v < 0.0)
		v += 256.0;
	return static_cast<unsigned int>(v);
}

unsigned int parseHex(const String &hex) {
	// Base 16 accepts an optional 0x prefix and stops at the first non-hex character; text with no
	// hex digits gives 0.
	return static_cast<unsigned int>(std::strtoul(hex.c_str(), nullptr, 16));
}
} // namespace

void Color::setColorHex(unsigned int rgba) {
	r = ((rgba >> 24) & 0xFF) / 255.0;
	g = ((rgba >> 16) & 0xFF) / 255.0;
	b = ((rgba >> 8) & 0xFF) / 255.0;
	a = (rgba & 0xFF) / 255.0;
}

// Alpha is left unchanged.
void Color::setColorHexRGB(unsigned int rgb) {
	r = ((rgb >> 16) & 0xFF) / 255.0;
	g = ((rgb >> 8) & 0xFF) / 255.0;
	b = (rgb & 0xFF) / 255.0;
}

void Color::setColorHexFromString(String hex) { setColorHex(parseHex(hex)); }

void Color::setColorHexRGBFromString(String hex) { setColorHexRGB(parseHex(hex)); }

void Color::setColorHSV(double h, double s, double v) {
	// With no saturation the hue has no effect, so h is not checked.
	if (s == 0.0) {
		r = g = b = v;
		return;
	}
	if (!std::isfinite(h))
		h = 0.0;
	// h = 420 gives hp = 7, whole = 7, f = 0 and, after the wrap below, i = 1.
	double hp = h / 60.0;
	double whole = std::trunc(hp);
	double f = hp - whole;
	// Hues outside [0, 360) wrap around the colour circle.
	int i = static_cast<int>(std::fmod(whole, 6.0));
	if (i < 0)
		i += 6;
	double p = v * (1.0 - s);
	double q = v * (1.0 - s * f);
	double t = v * (1.0 - s * (1.0 - f));
	switch (i) {
	case 0: r = v; g = t; b = p; break;
	case 1: r = q; g = v; b = p; break;
	case 2: r = p; g = v; b = t; break;
	case 3: r = p; g = q; b = v; break;
	case 4: r = t; g = p; b = v; break;
	default: r = v; g = p; b = q; break;
	}
}

unsigned int Color::getUint() const {
	return componentByte(r) | (componentByte(g) << 8) | (componentByte(b) << 16) |
		(componentByte(a) << 24);
}

Color Color::blendColor(Color c2, int mode, double amount, Color c3) const {
	// The weight uses c2's alpha even when mode 1 blends toward c3; alpha grows by k, capped at 1.
	double k = amount * c2.a;
	const Color *src;
	switch (mode) {
	case 0: src = &c2; break;
	case 1: src = &c3; break;
	default: return Color(1.0, 1.0, 1.0, 1.0);
	}
	return Color(r * (1.0 - k) + src->r * k, g * (1.0 - k) + src->g * k,
		b * (1.0 - k) + src->b * k, std::min(1.0, a + k));
}

void Color::RGBtoHSV(const double &r, const double &g, const double &b, double &h, double &s,
	double &v) {
	double maxC = std::max(r, std::max(g, b));
	double minC = std::min(r, std::min(g, b));
	v = maxC;
	if (maxC == 0.0) {
		s = 0.0;
		h = 0.0;
		return;
	}
	double delta = maxC - minC;
	s = delta / maxC;
	if (s == 0.0) {
		h = 0.0;
		return;
	}
	// Offsets 0, 2 and 4 become 0, 120 and 240 degrees after the scale by 60; r = 1, g = 0, b =
	// 0.5 gives -30, which wraps to 330.
	if (r == maxC)
		h = (g - b) / delta;
	else if (g == maxC)
		h = 2.0 + (b - r) / delta;
	else
		h = 4.0 + (r - g) / delta;
	h *= 60.0;
	if (h < 0.0)
		h += 360.0;
}

double Color::getHue() const {
	double h, s, v;
	RGBtoHSV(r, g, b, h, s, v);
	return h;
}

double Color::getSaturation() const {
	double maxC = std::max(r, std::max(g, b));
	if (maxC == 0.0)
		return 0.0;
	return (maxC - std::min(r, std::min(g, b))) / maxC;
}

double Color::getValue() const { return std::max(r, std::max(g, b)); }

void Color::Random() {
	r = std::rand() / 2147483647.0;
	g = std::rand() / 2147483647.0;
	b = std::rand() / 2147483647.0;
	a = 1.0;
}

} // namespace Kestrune
