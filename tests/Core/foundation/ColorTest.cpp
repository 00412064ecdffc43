/*
 * Checks Color's construction, hex packing and parsing, HSV conversion, blending, random fill and
 * product by comparing channels against values worked out by hand. Component values are doubles
 * that are not clamped to 0–1, so most checks go through expectColorNear rather than exact
 * equality. One helper compares all four channels, and each test builds its own colors, so no
 * state is shared between tests apart from the rand() seed.
 */
#include "Kestrune.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Kestrune::Color;
using Kestrune::String;

namespace {

// Compares every channel including alpha, so a case also fails when a method leaves alpha
// untouched or overwrites it when it should not.
void expectColorNear(const Color &expected, const Color &actual, double tolerance = 1e-12) {
	EXPECT_NEAR(expected.r, actual.r, tolerance);
	EXPECT_NEAR(expected.g, actual.g, tolerance);
	EXPECT_NEAR(expected.b, actual.b, tolerance);
	EXPECT_NEAR(expected.a, actual.a, tolerance);
}

} // namespace

TEST(Color, Constructors) {
	EXPECT_EQ(Color(1.0, 1.0, 1.0, 1.0), Color());
	const Color unclamped(2.0, -1.0, 0.5, 0.25);
	EXPECT_EQ(2.0, unclamped.r);
	EXPECT_EQ(-1.0, unclamped.g);
	EXPECT_EQ(unclamped, Color(&unclamped));
	// Integer arguments are divided by 255, so 128 becomes 128/255 and not 0.5.
	expectColorNear(Color(1.0, 128 / 255.0, 0.0, 51 / 255.0), Color(255, 128, 0, 51));

	Color c;
	c.setColor(&unclamped);
	EXPECT_EQ(unclamped, c);
	// The integer RGB setter leaves alpha alone, so the 0.25 copied from unclamped survives and 51
	// becomes 51/255 = 0.2.
	c.setColorRGB(0, 51, 255);
	expectColorNear(Color(0.0, 0.2, 1.0, 0.25), c);
	c.setColorRGBA(255, 255, 255, 0);
	EXPECT_EQ(Color(1.0, 1.0, 1.0, 0.0), c);
}

TEST(Color, HexWordLayout) {
	// A packed word is read as 0xRRGGBBAA, with red in the top byte and alpha in the low byte.
	expectColorNear(Color(1.0, 0.0, 0.0, 128 / 255.0), Color(0xFF000080u));
	expectColorNear(Color(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 0x78 / 255.0), Color(0x12345678u));
	Color c(0.1, 0.2, 0.3, 0.4);
	c.setColorHexRGB(0xFF8000u);
	expectColorNear(Color(1.0, 128 / 255.0, 0.0, 0.4), c);
	// Bits above the low 24 are ignored.
	c.setColorHexRGB(0xAB0000FFu);
	expectColorNear(Color(0.0, 0.0, 1.0, 0.4), c);
}

TEST(Color, GetUintIsLittleEndianRGBA) {
	// getUint reverses that order: red lands in the low byte, so 0xFF000080 becomes 0x800000FF.
	EXPECT_EQ(0x800000FFu, Color(0xFF000080u).getUint());
	struct Case {
		Color color;
		unsigned int expected;
	};
	// Each channel is multiplied by 255, truncated and kept to its low 8 bits: 2.0 gives 510, and
	// 510 & 0xFF is 254. −0.5 gives −127, whose low byte is 129.
	const Case cases[] = {
		{Color(), 0xFFFFFFFFu},
		{Color(0.0, 0.0, 0.0, 0.0), 0u},
		{Color(0x12345678u), 0x78563412u},
		{Color(0.5, 0.0, 0.0, 0.0), 127u},    // 127.5 truncated
		{Color(0.0, 0.999, 0.0, 0.0), 254u << 8},
		{Color(2.0, 0.0, 0.0, 0.0), 254u},    // 510 kept to 8 bits
		{Color(-0.5, 0.0, 0.0, 1.0), 0xFF000000u | 129u}, // −127 kept to 8 bits
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, c.color.getUint()) << std::hex << c.expected;
}

TEST(Color, HexFromString) {
	struct Case {
		const char *text;
		Color expected;
	};
	const Case cases[] = {
		{"ff8000ff", Color(1.0, 128 / 255.0, 0.0, 1.0)},
		{"FF8000FF", Color(1.0, 128 / 255.0, 0.0, 1.0)},
		{"0xff8000ff", Color(1.0, 128 / 255.0, 0.0, 1.0)},
		// Six digits are the number 0x00FF8000.
		{"ff8000", Color(0.0, 1.0, 128 / 255.0, 0.0)},
		// Parsing stops at the first non-hex character.
		{"ff80zz", Color(0.0, 0.0, 1.0, 128 / 255.0)},
		{"", Color(0.0, 0.0, 0.0, 0.0)},
		{"nothex", Color(0.0, 0.0, 0.0, 0.0)},
	};
	for (const Case &c : cases) {
		// Starts from 0.3 in every channel, so a case shows whether parsing writes all four
		// channels (zeros for empty or non-hex text) or keeps some of them.
		Color color(0.3, 0.3, 0.3, 0.3);
		color.setColorHexFromString(String(c.text));
		SCOPED_TRACE(c.text);
		expectColorNear(c.expected, color);
	}

	Color rgb(0.1, 0.1, 0.1, 0.25);
	rgb.setColorHexRGBFromString(String("ff8000"));
	expectColorNear(Color(1.0, 128 / 255.0, 0.0, 0.25), rgb);
}

TEST(Color, HueSaturationValue) {
	struct Case {
		Color color;
		double h, s, v;
	};
	const Case cases[] = {
		{Color(0.0, 1.0, 0.0, 1.0), 120, 1, 1},
		{Color(1.0, 0.0, 0.5, 1.0), 330, 1, 1},
		{Color(1.0, 0.0, 0.0, 1.0), 0, 1, 1},
		{Color(0.0, 0.0, 1.0, 1.0), 240, 1, 1},
		{Color(1.0, 1.0, 0.0, 1.0), 60, 1, 1},
		{Color(0.2, 0.4, 0.8, 1.0), 220, 0.75, 0.8},
		{Color(0.5, 0.5, 0.5, 1.0), 0, 0, 0.5},
		{Color(0.0, 0.0, 0.0, 1.0), 0, 0, 0},
	};
	for (const Case &c : cases) {
		double h = -1, s = -1, v = -1;
		Color::RGBtoHSV(c.color.r, c.color.g, c.color.b, h, s, v);
		EXPECT_NEAR(c.h, h, 1e-9);
		EXPECT_NEAR(c.s, s, 1e-9);
		EXPECT_NEAR(c.v, v, 1e-9);
		EXPECT_NEAR(c.h, c.color.getHue(), 1e-9);
		EXPECT_NEAR(c.s, c.color.getSaturation(), 1e-9);
		EXPECT_NEAR(c.v, c.color.getValue(), 1e-9);

		// setColorHSV inverts it and leaves alpha alone.
		Color back(0.0, 0.0, 0.0, 0.75);
		back.setColorHSV(h, s, v);
		expectColorNear(Color(c.color.r, c.color.g, c.color.b, 0.75), back, 1e-9);
	}
	// Expects the plain mean of the three channels: (0.3 + 0.6 + 0.6)/3 = 0.5.
	EXPECT_NEAR(0.5, Color(0.3, 0.6, 0.6, 1.0).getBrightness(), 1e-12);
}

TEST(Color, SetColorHSVWrapsOutOfRangeHues) {
	struct Case {
		double h;
		Color expected;
	};
	// 360 wraps to 0 (red), −60 to 300 (magenta) and 840 to 120 (green).
	const Case cases[] = {
		{360, Color(1.0, 0.0, 0.0, 1.0)},
		{-60, Color(1.0, 0.0, 1.0, 1.0)},
		{720 + 120, Color(0.0, 1.0, 0.0, 1.0)},
		{1e300, Color(1.0, 0.0, 0.0, 1.0)},
	};
	for (const Case &c : cases) {
		Color color;
		color.setColorHSV(c.h, 1.0, 1.0);
		SCOPED_TRACE(c.h);
		EXPECT_GE(color.r, 0.0);
		EXPECT_LE(color.r, 1.0);
		// For 1e300 only the range of the result is checked, because the wrapped hue of so large a
		// number is not exact.
		if (c.h < 1e6)
			expectColorNear(c.expected, color, 1e-9);
	}
}

TEST(Color, BlendColor) {
	struct Case {
		const char *name;
		Color dest, c2;
		int mode;
		double amount;
		Color c3, expected;
	};
	const Color c3(0.0, 0.0, 1.0, 0.0);
	// Both out-of-range modes, above and below, are expected to give white, the value of Color(),
	// rather than either input.
	const Case cases[] = {
		{"paste opaque", Color(0.2, 0.4, 0.6, 0.5), Color(1.0, 0.5, 0.0, 1.0), 0, 1.0, c3,
			Color(1.0, 0.5, 0.0, 1.0)},
		{"half weight", Color(0.0, 0.0, 0.0, 0.25), Color(1.0, 1.0, 1.0, 0.5), 0, 0.5, c3,
			Color(0.25, 0.25, 0.25, 0.5)},
		{"nothing", Color(0.2, 0.4, 0.6, 0.5), Color(1.0, 1.0, 1.0, 1.0), 0, 0.0, c3,
			Color(0.2, 0.4, 0.6, 0.5)},
		{"tint from c3", Color(1.0, 1.0, 1.0, 0.5), Color(1.0, 0.0, 0.0, 0.5), 1, 1.0, c3,
			Color(0.5, 0.5, 1.0, 1.0)},
		{"unknown mode", Color(0.0, 0.0, 0.0, 0.0), Color(0.0, 0.0, 0.0, 0.0), 2, 1.0, c3,
			Color(1.0, 1.0, 1.0, 1.0)},
		{"negative mode", Color(0.0, 0.0, 0.0, 0.0), Color(0.0, 0.0, 0.0, 0.0), -1, 1.0, c3,
			Color(1.0, 1.0, 1.0, 1.0)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		expectColorNear(c.expected, c.dest.blendColor(c.c2, c.mode, c.amount, c.c3));
	}
}

TEST(Color, RandomUsesThreeRandResultsAndOpaqueAlpha) {
	// Reseeding with the same value before Random lets the test draw the three rand() values
	// Random is expected to use, in r, g, b order.
	std::srand(12345);
	const double r = std::rand() / 2147483647.0;
	const double g = std::rand() / 2147483647.0;
	const double b = std::rand() / 2147483647.0;
	std::srand(12345);
	Color c(0.0, 0.0, 0.0, 0.0);
	c.Random();
	EXPECT_EQ(Color(r, g, b, 1.0), c);
}

TEST(Color, ComponentWiseProduct) {
	// Alpha is multiplied as well: 1.0 · 0.5 gives 0.5.
	EXPECT_EQ(Color(0.5, 0.25, 0.0, 0.5), Color(1.0, 0.5, 0.0, 1.0) * Color(0.5, 0.5, 0.5, 0.5));
}
