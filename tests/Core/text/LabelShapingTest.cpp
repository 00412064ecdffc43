// Shaped text: right-to-left runs, Arabic joining, Devanagari conjuncts and reordering, glyphs
// from fallback fonts, and fonts of fixed bitmap sizes. Glyph indices are compared with what
// HarfBuzz gives for the same text and font on its own, and with the font's presentation forms.

#include "KesFont.h"
#include "KesLabel.h"

#include "FontFiles.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>
#include <vector>

using namespace Kestrune;

namespace {

/// A FreeType face and HarfBuzz font of their own, apart from the engine's.
class ReferenceShaper {
public:
	ReferenceShaper(const std::string &file, int pixels) {
		FT_Init_FreeType(&library);
		FT_New_Face(library, file.c_str(), 0, &face);
		FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
		font = hb_ft_font_create_referenced(face);
		hb_ft_font_set_load_flags(font, FT_LOAD_TARGET_LIGHT);
	}
	~ReferenceShaper() {
		hb_font_destroy(font);
		FT_Done_Face(face);
		FT_Done_FreeType(library);
	}
	/// The glyph indices HarfBuzz gives for one run of text, in visual order.
	std::vector<unsigned int> shape(const std::u32string &text, hb_direction_t direction, hb_script_t script) {
		hb_buffer_t *buffer = hb_buffer_create();
		hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t *>(text.data()), int(text.size()), 0, -1);
		hb_buffer_set_direction(buffer, direction);
		hb_buffer_set_script(buffer, script);
		hb_buffer_set_language(buffer, hb_language_get_default());
		hb_shape(font, buffer, nullptr, 0);
		unsigned int count = 0;
		hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
		std::vector<unsigned int> ids;
		for (unsigned int i = 0; i < count; i++) ids.push_back(infos[i].codepoint);
		hb_buffer_destroy(buffer);
		return ids;
	}
	/// The glyph the font's character map gives for one character, unshaped.
	unsigned int nominal(char32_t c) const { return FT_Get_Char_Index(face, FT_ULong(c)); }

	FT_Library library = nullptr;
	FT_Face face = nullptr;
	hb_font_t *font = nullptr;
};

std::vector<unsigned int> indicesOf(const Label &label) {
	const GlyphData &glyphs = label.getGlyphData();
	return std::vector<unsigned int>(glyphs.glyphIndices.begin(), glyphs.glyphIndices.begin() + glyphs.numGlyphs);
}

/// True when the glyphs stand left to right in the order given.
bool positionsIncrease(const Label &label) {
	const GlyphData &glyphs = label.getGlyphData();
	for (int i = 1; i < glyphs.numGlyphs; i++)
		if (glyphs.positions[size_t(i)].x <= glyphs.positions[size_t(i) - 1].x) return false;
	return true;
}

int inkPixels(Label &label, int x0, int x1) {
	int ink = 0;
	const unsigned char *pixels = reinterpret_cast<const unsigned char *>(label.getPixels());
	for (int y = 0; y < label.getHeight(); y++)
		for (int x = std::max(0, x0); x < std::min(label.getWidth(), x1); x++)
			ink += pixels[(size_t(y) * size_t(label.getWidth()) + size_t(x)) * 4 + 3] > 64;
	return ink;
}

class LabelShapingTest : public ::testing::Test {
protected:
	void SetUp() override {
		dejaVu = new Font(KesTest::kDejaVuSans.c_str());
		ASSERT_TRUE(dejaVu->isValid());
	}
	void TearDown() override { delete dejaVu; }
	Font *dejaVu = nullptr;
};

// بيت (beh, yeh, teh): drawn right to left, beh in its initial form at the right, yeh medial,
// teh final at the left; the same glyphs HarfBuzz picks, and the font's presentation forms.
TEST_F(LabelShapingTest, ArabicJoinsAndRunsRightToLeft) {
	Label label(dejaVu, u8"\u0628\u064A\u062A", 32, Label::AA_GRAY, false);
	ASSERT_TRUE(label.getGlyphData().shaped);
	ReferenceShaper reference(KesTest::kDejaVuSans, 32);
	const std::vector<unsigned int> expected = reference.shape(U"\u0628\u064A\u062A", HB_DIRECTION_RTL, HB_SCRIPT_ARABIC);
	EXPECT_EQ(indicesOf(label), expected);
	// Left to right on screen: teh final (U+FE96), yeh medial (U+FEF4), beh initial (U+FE91).
	EXPECT_EQ(indicesOf(label), (std::vector<unsigned int>{reference.nominal(U'\uFE96'), reference.nominal(U'\uFEF4'),
		                            reference.nominal(U'\uFE91')}));
	for (char32_t isolated : {U'\u0628', U'\u064A', U'\u062A'})
		EXPECT_EQ(std::count(expected.begin(), expected.end(), reference.nominal(isolated)), 0)
			<< "no letter stays in its isolated form";
	EXPECT_TRUE(positionsIncrease(label));
	EXPECT_GT(inkPixels(label, 0, label.getWidth()), 100);
}

// Hebrew runs right to left inside a left-to-right line, and a right-to-left line puts its
// Latin run at the left; each run keeps its own reading order.
TEST_F(LabelShapingTest, BidiRunsComeOutInVisualOrder) {
	ReferenceShaper reference(KesTest::kDejaVuSans, 24);
	auto ids = [&](const std::u32string &visual) {
		std::vector<unsigned int> out;
		for (char32_t c : visual) out.push_back(reference.nominal(c));
		return out;
	};
	const struct {
		const char *text;
		std::u32string visual; ///< The characters as they stand on screen, left to right.
	} cases[] = {
		{u8"A \u05E9\u05DC\u05D5\u05DD B", U"A \u05DD\u05D5\u05DC\u05E9 B"},
		{u8"\u05E9\u05DC\u05D5\u05DD abc", U"abc \u05DD\u05D5\u05DC\u05E9"},
		{u8"\u05D0\u05D1 12", U"12 \u05D1\u05D0"},
	};
	for (const auto &c : cases) {
		Label label(dejaVu, c.text, 24, Label::AA_GRAY, false);
		EXPECT_TRUE(label.getGlyphData().shaped) << c.text;
		EXPECT_EQ(indicesOf(label), ids(c.visual)) << c.text;
		EXPECT_TRUE(positionsIncrease(label)) << c.text;
	}
}

// League Spartan has no Hebrew: the letter comes from the fallback font (a real glyph there,
// with ink), the Latin letters from the label's font. Without a fallback it is the font's
// missing-glyph box, index 0.
TEST_F(LabelShapingTest, AMissingGlyphComesFromTheFallbackFont) {
	Font spartan(KesTest::kLeagueSpartanBold.c_str());
	ASSERT_TRUE(spartan.isValid());
	ASSERT_FALSE(spartan.hasGlyph(0x05D0));
	ASSERT_TRUE(dejaVu->hasGlyph(0x05D0));

	Label label(&spartan, std::vector<Font *>{dejaVu}, u8"A\u05D0B", 40, Label::AA_GRAY, false);
	const GlyphData &glyphs = label.getGlyphData();
	ASSERT_EQ(glyphs.numGlyphs, 3);
	ReferenceShaper reference(KesTest::kDejaVuSans, 40);
	EXPECT_EQ(glyphs.glyphFonts[0], &spartan);
	EXPECT_EQ(glyphs.glyphFonts[1], dejaVu);
	EXPECT_EQ(glyphs.glyphFonts[2], &spartan);
	EXPECT_EQ(glyphs.glyphIndices[1], reference.nominal(U'\u05D0'));
	EXPECT_NE(glyphs.glyphIndices[1], 0u);
	EXPECT_EQ(glyphs.glyphIndices[0], FT_Get_Char_Index(spartan.getFace(), 'A'));
	// The alef's ink lies between the two Latin letters.
	const int alefLeft = glyphs.positions[1].x - label.getGlyphData().positions[0].x;
	const int alefRight = glyphs.positions[2].x - label.getGlyphData().positions[0].x;
	EXPECT_GT(inkPixels(label, alefLeft + 2, alefRight - 2), 40);

	Label alone(&spartan, u8"A\u05D0B", 40, Label::AA_GRAY, false);
	ASSERT_EQ(alone.getGlyphData().numGlyphs, 3);
	EXPECT_EQ(alone.getGlyphData().glyphIndices[1], 0u) << "no fallback: the missing-glyph box";
	EXPECT_EQ(alone.getGlyphData().glyphFonts[1], &spartan);
}

// Devanagari: क्ष (ka, virama, ssa) becomes one conjunct glyph; in कि the vowel sign i stands
// before the consonant it follows in the text; a word matches HarfBuzz glyph for glyph.
TEST_F(LabelShapingTest, DevanagariFormsConjunctsAndReordersVowelSigns) {
	Font devanagari(KesTest::kDevanagariFont.c_str());
	ASSERT_TRUE(devanagari.isValid());
	ReferenceShaper reference(KesTest::kDevanagariFont, 32);

	Label conjunct(&devanagari, u8"\u0915\u094D\u0937", 32, Label::AA_GRAY, false);
	ASSERT_EQ(conjunct.getGlyphData().numGlyphs, 1);
	for (char32_t part : {U'\u0915', U'\u094D', U'\u0937'})
		EXPECT_NE(conjunct.getGlyphData().glyphIndices[0], reference.nominal(part));

	Label ki(&devanagari, u8"\u0915\u093F", 32, Label::AA_GRAY, false);
	ASSERT_EQ(ki.getGlyphData().numGlyphs, 2);
	EXPECT_EQ(ki.getGlyphData().glyphIndices[1], reference.nominal(U'\u0915')) << "ka second on screen";
	EXPECT_NE(ki.getGlyphData().glyphIndices[0], reference.nominal(U'\u0915')) << "the vowel sign first";
	EXPECT_TRUE(positionsIncrease(ki));

	const std::u32string word = U"\u0939\u093F\u0928\u094D\u0926\u0940"; // हिन्दी
	Label hindi(&devanagari, u8"\u0939\u093F\u0928\u094D\u0926\u0940", 32, Label::AA_GRAY, false);
	EXPECT_EQ(indicesOf(hindi), reference.shape(word, HB_DIRECTION_LTR, HB_SCRIPT_DEVANAGARI));
	EXPECT_LT(hindi.getGlyphData().numGlyphs, int(word.size())) << "the half form joins its consonant";
}

// Text the direct path can draw takes it (one glyph per character, the font's own kerning
// table); asked to, the shaped path gives the same glyphs for it.
TEST_F(LabelShapingTest, PlainTextTakesTheDirectPath) {
	const char *texts[] = {"Hello, World", u8"Gr\u00FC\u00DFe \u2192 \u0393\u03B5\u03B9\u03AC", u8"\u041F\u0440\u0438\u0432\u0435\u0442\t1"};
	for (const char *text : texts) {
		Label direct(dejaVu, text, 24, Label::AA_GRAY, false);
		EXPECT_FALSE(direct.getGlyphData().shaped) << text;
		Label shaped(dejaVu, "", 24, Label::AA_GRAY, false);
		shaped.setAlwaysShape(true);
		shaped.setText(text);
		EXPECT_TRUE(shaped.getGlyphData().shaped) << text;
		EXPECT_EQ(indicesOf(shaped), indicesOf(direct)) << text;
		EXPECT_NEAR(shaped.getWidth(), direct.getWidth(), 3) << text;
	}
	// A character the font lacks, with a fallback that has it, is shaped.
	Font spartan(KesTest::kLeagueSpartanBold.c_str());
	Label withFallback(&spartan, std::vector<Font *>{dejaVu}, u8"\u0416", 24, Label::AA_GRAY, false);
	EXPECT_EQ(withFallback.getGlyphData().shaped, !spartan.hasGlyph(0x0416));
}

// Noto Color Emoji has one strike, 109 pixels high, and no outlines. At any other size the
// nearest strike is drawn and the picture scaled to the size asked for, in the emoji's colours.
TEST(LabelBitmapStrikes, AColourEmojiFontDrawsAtAnySize) {
	Font emoji(KesTest::kColorEmojiFont.c_str());
	ASSERT_TRUE(emoji.isValid());
	ASSERT_FALSE(emoji.isScalable());
	ASSERT_EQ(emoji.getStrikeSizes(), std::vector<int>{109});
	for (int size : {16, 32, 109, 150}) {
		Label label(&emoji, u8"\U0001F600", size, Label::AA_GRAY, false); // grinning face
		EXPECT_NEAR(label.getHeight(), size * 1.17, size * 0.25 + 2) << size;
		EXPECT_NEAR(label.getWidth(), size * 1.17, size * 0.25 + 2) << size;
		// The face is yellow: most of its opaque pixels have strong red and green, weak blue.
		int opaque = 0, yellow = 0;
		const unsigned char *pixels = reinterpret_cast<const unsigned char *>(label.getPixels());
		for (int i = 0; i < label.getWidth() * label.getHeight(); i++) {
			const unsigned char *p = pixels + size_t(i) * 4;
			if (p[3] < 200) continue;
			opaque++;
			yellow += p[0] > 180 && p[1] > 120 && p[2] < 100;
		}
		EXPECT_GT(opaque, label.getWidth() * label.getHeight() / 3) << size;
		EXPECT_GT(yellow, opaque / 2) << size;
		EXPECT_NEAR(label.getTextWidthForString(u8"\U0001F600"), label.getWidth() - 1, 1) << size;
	}
}

} // namespace
