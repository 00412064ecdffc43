#include "KesFont.h"
#include "KesLabel.h"

#include "FontFiles.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace Kestrune;
using KesTest::kDejaVuSans;
using KesTest::kTinyBitmapFont;

namespace {

/// Byte c (0 red, 1 green, 2 blue, 3 alpha) of pixel (x, y); y counts stored rows, bottom-up.
int channel(Label &label, int x, int y, int c) {
	return (unsigned char)label.getPixels()[(size_t(y) * size_t(label.getWidth()) + size_t(x)) * 4 + size_t(c)];
}
int alphaAt(Label &label, int x, int y) { return channel(label, x, y, 3); }
/// y counted down from the top row of the picture.
int alphaFromTop(Label &label, int x, int yFromTop) { return alphaAt(label, x, label.getHeight() - 1 - yFromTop); }

int inkInColumns(Label &label, int x0, int x1) {
	int ink = 0;
	for (int y = 0; y < label.getHeight(); y++)
		for (int x = x0; x < x1; x++) ink += alphaAt(label, x, y) > 0;
	return ink;
}

class LabelTest : public ::testing::Test {
protected:
	void SetUp() override {
		font = new Font(kDejaVuSans.c_str());
		ASSERT_TRUE(font->isValid());
	}
	void TearDown() override { delete font; }
	Font *font = nullptr;
};

// "T" has its bar across the top and its stem in the middle: ink must be exactly there.
TEST_F(LabelTest, InkLiesWhereTheGlyphIs) {
	Label label(font, "T", 48, Label::AA_GRAY, false);
	int w = label.getWidth(), h = label.getHeight();
	ASSERT_GT(w, 20);
	ASSERT_GT(h, 30);
	EXPECT_EQ(label.getBaselineAdjust(), h - 1) << "T sits on the baseline";
	// The bar: the top rows are inked across the glyph.
	for (int x = 1; x < w - 2; x++) EXPECT_GT(alphaFromTop(label, x, 1), 128) << "bar at x " << x;
	// The stem: inked at the centre of every row below the bar, never at the sides.
	for (int y = h / 3; y < h - 1; y++) {
		EXPECT_EQ(alphaFromTop(label, w / 2, y), 255) << "stem at row " << y;
		EXPECT_EQ(alphaFromTop(label, 1, y), 0);
		EXPECT_EQ(alphaFromTop(label, w - 2, y), 0);
	}
	// The image is one pixel larger than the glyph box: bottom stored row and last column clear.
	EXPECT_EQ(inkInColumns(label, w - 1, w), 0);
	for (int x = 0; x < w; x++) EXPECT_EQ(alphaAt(label, x, 0), 0);
	// Ink is white unless coloured.
	EXPECT_EQ(channel(label, w / 2, h / 2, 0), 255);
	EXPECT_EQ(channel(label, w / 2, h / 2, 2), 255);
}

TEST_F(LabelTest, DescendersExtendBelowTheBaseline) {
	Label label(font, "Tg", 32, Label::AA_GRAY, false);
	int tHeight = label.getTextHeightForString("T");
	int tgHeight = label.getTextHeightForString("Tg");
	EXPECT_GT(tgHeight, tHeight);
	EXPECT_EQ(label.getTextHeight(), tgHeight + 1);
	EXPECT_EQ(label.getTextWidth(), label.getTextWidthForString("Tg") + 1);
	EXPECT_LT(label.getBaselineAdjust(), label.getHeight() - 1) << "the baseline is above the bottom";
	EXPECT_EQ(label.getBaselineAdjust(), label.getTextHeightForString("T"));
	// The queries do not touch the label.
	EXPECT_EQ(label.getText(), String("Tg"));
	EXPECT_EQ(label.getTextWidth(), label.getTextWidthForString("Tg") + 1);
}

TEST_F(LabelTest, KerningPullsAVTogether) {
	ASSERT_TRUE(FT_HAS_KERNING(font->getFace()));
	Label label(font, "AV", 64, Label::AA_GRAY, false);
	Label a(font, "A", 64, Label::AA_GRAY, false);
	Label v(font, "V", 64, Label::AA_GRAY, false);
	EXPECT_LT(label.getTextWidthForString("AV"), a.getTextWidthForString("A") + v.getTextWidthForString("V"));
	EXPECT_LT(label.getWidth(), a.getWidth() + v.getWidth() - 1);

	// The pen of V is the advance of A plus the face's kerning of the pair.
	FT_Face face = font->getFace();
	FT_Set_Pixel_Sizes(face, 0, 64);
	FT_UInt ia = FT_Get_Char_Index(face, 'A'), iv = FT_Get_Char_Index(face, 'V');
	FT_Vector kern;
	ASSERT_EQ(FT_Get_Kerning(face, ia, iv, FT_KERNING_DEFAULT, &kern), 0);
	ASSERT_EQ(FT_Load_Glyph(face, ia, FT_LOAD_TARGET_LIGHT), 0);
	int advanceA = int(face->glyph->advance.x >> 6);
	ASSERT_LT(kern.x >> 6, 0);
	GlyphData data;
	label.precacheGlyphs("AV", &data);
	ASSERT_EQ(data.numGlyphs, 2);
	EXPECT_EQ(data.positions[0].x, 0);
	EXPECT_EQ(data.positions[1].x, advanceA + int(kern.x >> 6));
	// A pair the face does not kern ("A" then "B") is placed at the plain advance.
	FT_Vector none;
	ASSERT_EQ(FT_Get_Kerning(face, ia, FT_Get_Char_Index(face, 'B'), FT_KERNING_DEFAULT, &none), 0);
	label.precacheGlyphs("AB", &data);
	EXPECT_EQ(data.positions[1].x, advanceA + int(none.x >> 6));
}

// Gray coverage, boosted coverage and mono bits of the same text.
TEST_F(LabelTest, AntialiasModes) {
	// Spaced apart, so no two glyphs overlap.
	Label gray(font, "R a g", 24, Label::AA_GRAY, false);
	Label boosted(font, "R a g", 24, Label::AA_GRAY_BOOSTED, false);
	Label mono(font, "R a g", 24, Label::AA_MONO, false);
	std::set<int> grayAlphas, monoAlphas;
	ASSERT_EQ(gray.getWidth(), boosted.getWidth());
	ASSERT_EQ(gray.getHeight(), boosted.getHeight());
	for (int y = 0; y < gray.getHeight(); y++) {
		for (int x = 0; x < gray.getWidth(); x++) {
			int g = alphaAt(gray, x, y);
			grayAlphas.insert(g);
			EXPECT_EQ(alphaAt(boosted, x, y), std::min(255, int(unsigned(g * 1.2)))) << x << "," << y;
		}
	}
	for (int y = 0; y < mono.getHeight(); y++)
		for (int x = 0; x < mono.getWidth(); x++) monoAlphas.insert(alphaAt(mono, x, y));
	EXPECT_GT(grayAlphas.size(), 10u) << "anti-aliased edges";
	EXPECT_EQ(monoAlphas, (std::set<int>{0, 255}));

	// Any other mode sizes the image but draws nothing.
	Label none(font, "Rag", 24, 7, false);
	ASSERT_GT(none.getWidth(), 1);
	EXPECT_EQ(inkInColumns(none, 0, none.getWidth()), 0);
}

TEST_F(LabelTest, TrailingSpaceAndTabWidenTheImage) {
	Label label(font, "A", 20, Label::AA_GRAY, false);
	GlyphData data;
	label.precacheGlyphs("A ", &data);
	int space = data.trailingAdvance;
	EXPECT_GT(space, 2);
	label.precacheGlyphs("A\t", &data);
	EXPECT_EQ(data.trailingAdvance, 4 * space);
	label.precacheGlyphs(" A", &data);
	EXPECT_EQ(data.trailingAdvance, 0) << "a space inside the text is not trailing";
	label.precacheGlyphs("A", &data);
	EXPECT_EQ(data.trailingAdvance, 0);

	int plain = label.getWidth();
	label.setText("A ");
	int withSpace = label.getWidth();
	EXPECT_GE(withSpace, plain + space);
	label.setText("A\t");
	EXPECT_EQ(label.getWidth(), withSpace + 3 * space);
	EXPECT_EQ(label.getTextWidthForString("A\t"), label.getWidth() - 1);
}

TEST_F(LabelTest, EmptyTextIsOneTransparentPixel) {
	Label label(font, "", 20, Label::AA_GRAY, false);
	ASSERT_EQ(label.getWidth(), 1);
	ASSERT_EQ(label.getHeight(), 1);
	EXPECT_EQ(alphaAt(label, 0, 0), 0);
	EXPECT_EQ(label.getBaselineAdjust(), 0);
	EXPECT_EQ(label.getTextWidthForString(""), 0);
}

TEST_F(LabelTest, ColorRangesColourGlyphsByIndex) {
	Label label(font, "", 32, Label::AA_GRAY, false);
	EXPECT_EQ(label.getColorForIndex(0), Color(1.0, 1.0, 1.0, 1.0));
	label.setColorForRange(Color(1.0, 0.0, 0.0, 1.0), 0, 2);
	label.setColorForRange(Color(0.0, 0.0, 1.0, 1.0), 2, 5);
	EXPECT_EQ(label.getColorForIndex(2), Color(1.0, 0.0, 0.0, 1.0)) << "first range wins";
	EXPECT_EQ(label.getColorForIndex(5), Color(0.0, 0.0, 1.0, 1.0));
	EXPECT_EQ(label.getColorForIndex(6), Color(1.0, 1.0, 1.0, 1.0));

	// Glyph 0 ("l") red; glyphs 3 onwards blue. Ranges apply at the next setText.
	label.setText("l  l");
	int w = label.getWidth();
	bool sawRed = false, sawBlue = false;
	for (int y = 0; y < label.getHeight(); y++) {
		for (int x = 0; x < w; x++) {
			if (alphaAt(label, x, y) == 0) continue;
			bool left = x < w / 2;
			EXPECT_EQ(channel(label, x, y, 0), left ? 255 : 0);
			EXPECT_EQ(channel(label, x, y, 2), left ? 0 : 255);
			(left ? sawRed : sawBlue) = true;
		}
	}
	EXPECT_TRUE(sawRed);
	EXPECT_TRUE(sawBlue);

	label.clearColors();
	EXPECT_EQ(label.getColorForIndex(2), Color(1.0, 1.0, 1.0, 1.0));
}

TEST_F(LabelTest, PremultipliedColoursFollowAlpha) {
	Label label(font, "", 24, Label::AA_GRAY, true);
	label.setColorForRange(Color(1.0, 0.5, 0.0, 1.0), 0, 10);
	label.setText("o");
	int partial = 0;
	for (int y = 0; y < label.getHeight(); y++) {
		for (int x = 0; x < label.getWidth(); x++) {
			int a = alphaAt(label, x, y);
			EXPECT_EQ(channel(label, x, y, 0), a);
			EXPECT_EQ(channel(label, x, y, 1), int(0.5 * 255.0 * a / 255.0));
			EXPECT_EQ(channel(label, x, y, 2), 0);
			partial += a > 0 && a < 255;
		}
	}
	EXPECT_GT(partial, 0);
}

TEST_F(LabelTest, SettersTakeEffectAtTheNextSetText) {
	Label label(font, "Hi", 16, Label::AA_GRAY, false);
	int small = label.getHeight();
	label.setSize(40);
	label.setAntialiasMode(Label::AA_MONO);
	EXPECT_EQ(label.getHeight(), small);
	label.setText("Hi");
	EXPECT_GT(label.getHeight(), small * 2);
	EXPECT_EQ(label.getSize(), 40);
	EXPECT_EQ(label.getAntialiasMode(), Label::AA_MONO);

	label.setFont(nullptr);
	EXPECT_EQ(label.getFont(), font);
	// A label without a font stays empty.
	Label orphan(nullptr, "Hi", 16, Label::AA_GRAY, false);
	EXPECT_EQ(orphan.getPixels(), nullptr);
	EXPECT_EQ(orphan.getTextWidthForString("Hi"), 0);
	orphan.setFont(font);
	orphan.setText("Hi");
	EXPECT_GT(orphan.getWidth(), 10);
}

// A bitmap-only font gives 1-bit glyph rows in every mode, and its glyphs are not moved by
// the rasteriser: each must land at its own pen position.
TEST(LabelBitmapFont, OneBitStrikesDrawAtTheirPenPositions) {
	Font font(kTinyBitmapFont.c_str());
	ASSERT_TRUE(font.isValid());
	for (int mode : {Label::AA_GRAY, Label::AA_MONO, Label::AA_GRAY_BOOSTED}) {
		SCOPED_TRACE(mode);
		Label label(&font, "AB", 8, mode, false);
		ASSERT_EQ(label.getWidth(), 17);
		ASSERT_EQ(label.getHeight(), 9);
		EXPECT_EQ(label.getBaselineAdjust(), 8);
		for (int y = 0; y < 9; y++) {
			for (int x = 0; x < 17; x++) {
				bool inA = x < 8 && y >= 5;                  // top four rows of A
				bool inB = x >= 8 && x < 12 && y >= 1;       // left four columns of B
				EXPECT_EQ(alphaAt(label, x, y), inA || inB ? 255 : 0) << "x " << x << " stored row " << y;
			}
		}
	}
}

/// A label whose image is w × h, for drawing bitmaps into directly.
struct BlankLabel : public Label {
	BlankLabel(int w, int h, int mode) : Label(nullptr, "", 8, mode, false) { createEmpty(w, h); }
};

FT_Bitmap makeBitmap(unsigned char *buffer, int rows, int width, int pitch, unsigned char mode) {
	FT_Bitmap bitmap = FT_Bitmap();
	bitmap.rows = unsigned(rows);
	bitmap.width = unsigned(width);
	bitmap.pitch = pitch;
	bitmap.buffer = buffer;
	bitmap.pixel_mode = mode;
	bitmap.num_grays = mode == FT_PIXEL_MODE_GRAY ? 256 : 2;
	return bitmap;
}

// Pixel modes and pitches as FreeType hands them out, including bottom-up (negative pitch)
// rows and rows padded beyond the width.
TEST(LabelDrawBitmap, HonoursPixelModeAndPitch) {
	// A 3 × 2 picture: top row ink at x 0 and 2; bottom row ink at x 1.
	unsigned char grayDown[] = {255, 0, 255, 9, 9, 0, 255, 0, 9, 9};           // pitch 5
	unsigned char grayUp[] = {0, 255, 0, 9, 255, 0, 255, 9};                    // pitch -4
	unsigned char monoDown[] = {0xA0, 0xFF, 0x40, 0xFF};                         // pitch 2
	unsigned char monoUp[] = {0x40, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x00};  // pitch -4
	struct Case {
		const char *name;
		unsigned char *buffer;
		int pitch;
		unsigned char pixelMode;
	} cases[] = {
		{"gray, down", grayDown, 5, FT_PIXEL_MODE_GRAY},
		{"gray, up", grayUp, -4, FT_PIXEL_MODE_GRAY},
		{"mono, down", monoDown, 2, FT_PIXEL_MODE_MONO},
		{"mono, up", monoUp, -4, FT_PIXEL_MODE_MONO},
	};
	for (const Case &c : cases) {
		for (int mode : {Label::AA_GRAY, Label::AA_MONO}) {
			SCOPED_TRACE(std::string(c.name) + (mode == Label::AA_MONO ? " in mono mode" : " in gray mode"));
			BlankLabel label(5, 4, mode);
			FT_Bitmap bitmap = makeBitmap(c.buffer, 2, 3, c.pitch, c.pixelMode);
			label.drawBitmap(&bitmap, 1, 2, Color(1.0, 1.0, 1.0, 1.0));
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 5; x++) {
					bool ink = (y == 2 && (x == 1 || x == 3)) || (y == 1 && x == 2);
					EXPECT_EQ(alphaAt(label, x, y), ink ? 255 : 0) << "x " << x << " row " << y;
				}
			}
		}
	}
}

// Bitmaps hanging over every edge are clipped; nothing outside the block is touched (the
// sanitizer build checks the writes, the sum checks what lands inside).
TEST(LabelDrawBitmap, ClipsEveryWriteToTheImage) {
	std::vector<unsigned char> solid(6 * 6, 255);
	std::vector<unsigned char> monoSolid(6, 0xFF);
	struct Case {
		int x, topRow, expectedInk;
	} cases[] = {
		{-3, 3, 3 * 4},   // left half outside
		{2, 3, 2 * 4},    // right part outside
		{0, 1, 4 * 2},    // bottom part outside
		{0, 6, 4 * 3},    // top part outside (rows 6, 5, 4 above a 4-row image)
		{-10, 1, 0},      // wholly left
		{0, 20, 0},       // wholly above
		{0, -1, 0},       // wholly below
		{-1, 4, 4 * 4},   // larger than the image on all sides
	};
	for (const Case &c : cases) {
		for (int pixelMode : {FT_PIXEL_MODE_GRAY, FT_PIXEL_MODE_MONO}) {
			SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.topRow << " mode " << pixelMode);
			BlankLabel label(4, 4, Label::AA_GRAY);
			bool mono = pixelMode == FT_PIXEL_MODE_MONO;
			FT_Bitmap bitmap = makeBitmap(mono ? monoSolid.data() : solid.data(), 6, 6, mono ? 1 : 6,
				(unsigned char)pixelMode);
			label.drawBitmap(&bitmap, c.x, c.topRow, Color(1.0, 1.0, 1.0, 1.0));
			int ink = 0;
			for (int y = 0; y < 4; y++)
				for (int x = 0; x < 4; x++) ink += alphaAt(label, x, y) == 255;
			EXPECT_EQ(ink, c.expectedInk);
		}
	}
	// A pitch narrower than the width limits the columns read.
	BlankLabel label(8, 2, Label::AA_GRAY);
	unsigned char narrow[] = {255, 255};
	FT_Bitmap bitmap = makeBitmap(narrow, 1, 8, 2, FT_PIXEL_MODE_GRAY);
	label.drawBitmap(&bitmap, 0, 1, Color(1.0, 1.0, 1.0, 1.0));
	EXPECT_EQ(inkInColumns(label, 0, 8), 2);
}

// Coverage accumulates in the gray modes; in mono mode a later bitmap's clear bits erase.
TEST(LabelDrawBitmap, OverlapsAccumulateOnlyInGrayModes) {
	unsigned char c200[] = {200}, c100[] = {100}, c60[] = {60};
	BlankLabel gray(2, 2, Label::AA_GRAY);
	FT_Bitmap b200 = makeBitmap(c200, 1, 1, 1, FT_PIXEL_MODE_GRAY);
	FT_Bitmap b100 = makeBitmap(c100, 1, 1, 1, FT_PIXEL_MODE_GRAY);
	FT_Bitmap b60 = makeBitmap(c60, 1, 1, 1, FT_PIXEL_MODE_GRAY);
	gray.drawBitmap(&b60, 0, 0, Color(1.0, 1.0, 1.0, 1.0));
	gray.drawBitmap(&b100, 0, 0, Color(1.0, 1.0, 1.0, 1.0));
	EXPECT_EQ(alphaAt(gray, 0, 0), 160);
	gray.drawBitmap(&b200, 0, 0, Color(1.0, 1.0, 1.0, 1.0));
	EXPECT_EQ(alphaAt(gray, 0, 0), 255);

	BlankLabel boosted(2, 2, Label::AA_GRAY_BOOSTED);
	boosted.drawBitmap(&b100, 1, 1, Color(1.0, 1.0, 1.0, 1.0));
	EXPECT_EQ(alphaAt(boosted, 1, 1), 120);

	BlankLabel mono(2, 1, Label::AA_MONO);
	unsigned char on[] = {0xC0}, off[] = {0x00};
	FT_Bitmap bOn = makeBitmap(on, 1, 2, 1, FT_PIXEL_MODE_MONO);
	FT_Bitmap bOff = makeBitmap(off, 1, 1, 1, FT_PIXEL_MODE_MONO);
	mono.drawBitmap(&bOn, 0, 0, Color(1.0, 1.0, 1.0, 1.0));
	mono.drawBitmap(&bOff, 1, 0, Color(1.0, 1.0, 1.0, 1.0));
	EXPECT_EQ(alphaAt(mono, 0, 0), 255);
	EXPECT_EQ(alphaAt(mono, 1, 0), 0);
}

// Code points the font lacks shape as its missing-glyph box; malformed UTF-8 does not crash.
TEST_F(LabelTest, OddTextShapesWithoutCrashing) {
	Label label(font, "", 16, Label::AA_GRAY, false);
	for (const char *text : {"\xff\xfe", "a\xe2\x82", "\xf0\x9f\x98\x80", "tab\tin\tthe\tmiddle",
	                         "\xe4\xb8\xad\xe6\x96\x87"}) {
		SCOPED_TRACE(text);
		label.setText(text);
		EXPECT_GE(label.getWidth(), 1);
		EXPECT_EQ(label.getTextWidth(), label.getTextWidthForString(text) + 1);
	}
}

// Glyphs thousands of pixels tall (a broken font's scale, or a huge size) make an image within
// the side limit but too large in all: refused with one line rather than drawn for seconds.
TEST(LabelHugeFont, TextLargerThanFourMegapixelsInAllLeavesItEmpty) {
	Font sans(KesTest::kDejaVuSans.c_str());
	ASSERT_TRUE(sans.isValid());
	testing::internal::CaptureStderr();
	Label label(&sans, "AVAVA", 1500, Label::AA_GRAY, false);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("too large for a label"), std::string::npos) << log;
	EXPECT_LT(label.getTextWidthForString("AVAVA"), Image::MAX_PNG_SIDE);
	EXPECT_LT(label.getTextHeightForString("AVAVA"), Image::MAX_PNG_SIDE);
	EXPECT_EQ(label.getPixels(), nullptr);
	// The same text at a tenth of the size is drawn.
	Label smaller(&sans, "AVAVA", 150, Label::AA_GRAY, false);
	EXPECT_NE(smaller.getPixels(), nullptr);
	EXPECT_GT(smaller.getWidth(), 200);
}

// A crafted font with absurd glyph boxes: the label refuses the text with one log line
// instead of allocating and drawing an image the size of the boxes.
TEST(LabelHugeFont, TextTooLargeForALabelLeavesItEmpty) {
	Font huge(KesTest::kHugeBoxFont.c_str());
	ASSERT_TRUE(huge.isValid());
	for (int mode : {Label::AA_GRAY, Label::AA_MONO}) {
		SCOPED_TRACE(mode);
		testing::internal::CaptureStderr();
		Label label(&huge, "AVA", 12, mode, false);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_NE(log.find("too large for a label"), std::string::npos) << log;
		EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
		EXPECT_EQ(label.getWidth(), 0);
		EXPECT_EQ(label.getHeight(), 0);
		EXPECT_EQ(label.getPixels(), nullptr);
		EXPECT_GT(label.getTextWidthForString("A"), Image::MAX_PNG_SIDE);
		// Text this font draws small still makes an image.
		testing::internal::CaptureStderr();
		label.setText("V");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		EXPECT_GE(label.getWidth(), 1);
		EXPECT_NE(label.getPixels(), nullptr);
	}
}

} // namespace
