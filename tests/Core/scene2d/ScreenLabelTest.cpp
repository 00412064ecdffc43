#include "ScreenDrawFixture.h"

#include "FontFiles.h"
#include "LogLines.h"

#include "KesFont.h"
#include "KesFontManager.h"
#include "KesLabel.h"
#include "KesScreenImage.h"
#include "KesScreenLabel.h"
#include "KesTexture.h"

#include <algorithm>
#include <sstream>

using namespace Kestrune;
using KesTest::Pixel;
using KesTest::pixelNear;

namespace {

bool isInk(const Pixel &p) { return p.r > 160 && p.g > 160 && p.b > 160; }
bool isBlack(const Pixel &p) { return p.r < 20 && p.g < 20 && p.b < 20; }
bool isShadow(const Pixel &p) { return p.r > 90 && p.g < 40 && p.b < 40; }

class ScreenLabelTest : public KesTest::ScreenDrawTest {
protected:
	void SetUp() override {
		KesTest::ScreenDrawTest::SetUp();
		if (HasFatalFailure()) return;
		services->getFontManager()->registerFont("sans", KesTest::kDejaVuSans.c_str());
	}
};

// "T" at 48 pixels: the bar across the top, the stem down the middle.
TEST_F(ScreenLabelTest, DrawsTheTextFromItsTopLeftCorner) {
	ScreenLabel *text = add(new ScreenLabel("T", 48, "sans", Label::AA_GRAY, false));
	ASSERT_NE(text->getTexture(), nullptr);
	const int w = text->getLabel()->getWidth(), h = text->getLabel()->getHeight();
	EXPECT_DOUBLE_EQ(text->getWidth(), w);
	EXPECT_DOUBLE_EQ(text->getHeight(), h);
	EXPECT_EQ(text->getPositionMode(), ScreenEntity::POSITION_TOPLEFT);
	text->positionAtBaseline = false;
	text->setPosition(10, 10);
	drawFrame();

	const int stemX = 10 + w / 2;
	EXPECT_TRUE(isInk(readPixel(stemX, 12))) << readPixel(stemX, 12);          // bar
	EXPECT_TRUE(isInk(readPixel(13, 12))) << readPixel(13, 12);                // bar, left end
	EXPECT_TRUE(isInk(readPixel(stemX, 10 + h * 2 / 3))) << readPixel(stemX, 10 + h * 2 / 3);
	EXPECT_TRUE(isBlack(readPixel(13, 10 + h * 2 / 3))) << "beside the stem";
	EXPECT_TRUE(isBlack(readPixel(stemX, 8))) << "above the label";
	EXPECT_TRUE(isBlack(readPixel(8, 12))) << "left of the label";
	EXPECT_TRUE(isBlack(readPixel(stemX, 10 + h + 1))) << "below the label";
}

// With positionAtBaseline (the default) the position marks the line of text: the glyphs sit
// on the line size pixels below it.
TEST_F(ScreenLabelTest, PositionAtBaselineShiftsTheTextDown) {
	ScreenLabel *text = add(new ScreenLabel("T", 48, "sans", Label::AA_GRAY, false));
	ASSERT_TRUE(text->positionAtBaseline);
	const int w = text->getLabel()->getWidth();
	const int shift = 48 - text->getLabel()->getBaselineAdjust();
	ASSERT_GT(shift, 4);
	text->setPosition(10, 10);
	drawFrame();
	const int stemX = 10 + w / 2;
	EXPECT_TRUE(isBlack(readPixel(stemX, 11))) << "the bar moved down";
	EXPECT_TRUE(isInk(readPixel(stemX, 10 + shift + 1)));
	EXPECT_TRUE(isInk(readPixel(stemX, 10 + 48 - 2))) << "the stem reaches the baseline";
	EXPECT_TRUE(isBlack(readPixel(stemX, 10 + 48 + 1))) << "and stops there";
}

// The shadow is a blurred copy in its own colour, upright, at the offset from the text's
// top-left corner, and moves with the text.
TEST_F(ScreenLabelTest, DropShadowIsDrawnAtItsOffset) {
	ScreenLabel *text = add(new ScreenLabel("T", 48, "sans", Label::AA_GRAY, false));
	text->positionAtBaseline = false;
	text->setColor(1.0, 1.0, 1.0, 1.0);
	text->addDropShadow(Color(1.0, 0.0, 0.0, 1.0), 1, 12, 9);
	ScreenImage *shadow = text->getDropShadow();
	ASSERT_NE(shadow, nullptr);
	ASSERT_EQ(text->getNumChildren(), 1u);
	EXPECT_EQ(text->getChildAtIndex(0), shadow);
	const int w = text->getLabel()->getWidth(), h = text->getLabel()->getHeight();
	EXPECT_DOUBLE_EQ(shadow->getWidth(), w);
	EXPECT_DOUBLE_EQ(shadow->getHeight(), h);

	text->setPosition(10, 10);
	drawFrame();
	const int stemX = 10 + w / 2;
	// The shadow's stem, right of the text's stem.
	EXPECT_TRUE(isShadow(readPixel(stemX + 12, 10 + h * 2 / 3 + 9))) << readPixel(stemX + 12, 10 + h * 2 / 3 + 9);
	// The shadow's bar is at its top (upright, not mirrored); its bottom corners are empty. The
	// probes are right of the text.
	const int barX = 10 + 12 + w - 5;
	ASSERT_GT(barX, 10 + w);
	EXPECT_TRUE(isShadow(readPixel(barX, 10 + 9 + 2))) << readPixel(barX, 10 + 9 + 2);
	EXPECT_TRUE(isBlack(readPixel(barX, 10 + 9 + h - 4))) << readPixel(barX, 10 + 9 + h - 4);
	// The text itself, where the shadow does not reach.
	EXPECT_TRUE(isInk(readPixel(stemX, 10 + h * 2 / 3))) << readPixel(stemX, 10 + h * 2 / 3);

	// The shadow moves with the text.
	text->setPosition(30, 20);
	drawFrame();
	EXPECT_TRUE(isShadow(readPixel(barX + 20, 20 + 9 + 2))) << readPixel(barX + 20, 20 + 9 + 2);
	EXPECT_TRUE(isBlack(readPixel(stemX + 12, 10 + h * 2 / 3 + 9))) << "the old place is empty";

	// A second shadow replaces the first.
	text->addDropShadow(Color(1.0, 0.0, 0.0, 1.0), 2, 3, 3);
	EXPECT_EQ(text->getNumChildren(), 1u);
	EXPECT_NE(text->getDropShadow(), nullptr);
}

TEST_F(ScreenLabelTest, NewTextResizesTheEntityAndItsHitBox) {
	ScreenLabel *text = add(new ScreenLabel("i", 20, "sans", Label::AA_GRAY, false));
	const double narrow = text->getWidth();
	text->setText("a much longer line");
	EXPECT_EQ(text->getText(), String("a much longer line"));
	EXPECT_GT(text->getWidth(), narrow * 5);
	EXPECT_DOUBLE_EQ(text->getWidth(), text->getLabel()->getWidth());
	Rectangle box = text->getHitbox();
	EXPECT_DOUBLE_EQ(box.w, text->getWidth());
	EXPECT_DOUBLE_EQ(box.h, text->getHeight());
	EXPECT_DOUBLE_EQ(box.x, -text->getWidth() / 2);
	EXPECT_DOUBLE_EQ(box.y, -text->getHeight() / 2);
	EXPECT_NE(text->getTexture(), nullptr);
	EXPECT_EQ(text->getTexture()->getWidth(), text->getLabel()->getWidth());
}

TEST_F(ScreenLabelTest, CloneCopiesTextFontAndSwitchesButNotTheShadow) {
	services->getFontManager()->registerFont("mono", KesTest::kDejaVuSansBold.c_str());
	ScreenLabel *text = add(new ScreenLabel("Hi", 30, "mono", Label::AA_MONO, false));
	text->positionAtBaseline = false;
	text->addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 2, 2, 2);
	std::unique_ptr<ScreenLabel> clone(static_cast<ScreenLabel *>(text->Clone(true, false)));
	ASSERT_NE(clone, nullptr);
	EXPECT_EQ(clone->getText(), String("Hi"));
	EXPECT_EQ(clone->getLabel()->getSize(), 30);
	EXPECT_EQ(clone->getLabel()->getAntialiasMode(), Label::AA_MONO);
	EXPECT_EQ(clone->getLabel()->getFont(), text->getLabel()->getFont());
	EXPECT_FALSE(clone->positionAtBaseline);
	EXPECT_EQ(clone->getDropShadow(), nullptr);
	EXPECT_EQ(clone->getNumChildren(), 0u);
	EXPECT_EQ(clone->getPositionMode(), ScreenEntity::POSITION_CENTER);
	EXPECT_EQ(text->getNumChildren(), 1u) << "the source keeps its shadow";
	EXPECT_NE(clone->getTexture(), text->getTexture());
}

// A font FreeType rejects leaves the label untextured: nothing is drawn.
TEST_F(ScreenLabelTest, RejectedFontDrawsNothing) {
	std::string bad = scratch / "bad.ttf";
	KesTest::writeFile(bad, std::string(2048, '\x01'));
	::testing::internal::CaptureStderr();
	services->getFontManager()->registerFont("bad", bad.c_str());
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrune: error: " + bad + ": not a font file FreeType can read (unknown file format)\n");
	ScreenLabel *text = add(new ScreenLabel("Hello", 40, "bad", Label::AA_GRAY, false));
	// "bad" is not the first font, so it is found by name.
	ASSERT_FALSE(text->getLabel()->getFont()->isValid());
	EXPECT_EQ(text->getTexture(), nullptr);
	text->addDropShadow(Color(1.0, 0.0, 0.0, 1.0), 2, 1, 1);
	text->setText("World");
	text->positionAtBaseline = false;
	text->setScale(40, 40);
	text->setPosition(20, 20);
	drawFrame();
	for (int y = 0; y < kHeight; y += 5)
		for (int x = 0; x < kWidth; x += 5) ASSERT_TRUE(isBlack(readPixel(x, y))) << x << "," << y;
}

// No font registered: ScreenLabel(text, size), an empty font name and an unknown one all draw
// in the engine's own DejaVu Sans; the unknown name is warned of once.
class ScreenLabelDefaultFontTest : public KesTest::ScreenDrawTest {};

TEST_F(ScreenLabelDefaultFontTest, LabelsDrawWithoutARegisteredFont) {
	ASSERT_EQ(services->getFontManager()->getNumFonts(), 0u);
	KesTest::LogLines log;
	ScreenLabel *plain = add(new ScreenLabel("T", 48));
	ScreenLabel *empty = add(new ScreenLabel("T", 48, "", Label::AA_GRAY, false));
	ScreenLabel *unknown = add(new ScreenLabel("T", 48, "Xtreem", Label::AA_GRAY, false));
	std::unique_ptr<ScreenLabel> again(new ScreenLabel("T", 48, "Xtreem", Label::AA_GRAY, false));
	EXPECT_EQ(log.text(),
		"kestrune: warning: No font named Xtreem; labels asking for it use the default font, DejaVu Sans\n");
	Font *standard = services->getFontManager()->getDefaultFont();
	int x = 5;
	for (ScreenLabel *label : {plain, empty, unknown}) {
		EXPECT_EQ(label->getLabel()->getFont(), standard);
		ASSERT_NE(label->getTexture(), nullptr);
		label->positionAtBaseline = false;
		label->setPosition(x, 10);
		x += 40;
	}
	EXPECT_EQ(again->getLabel()->getFont(), standard);
	drawFrame();
	const int w = plain->getLabel()->getWidth(), h = plain->getLabel()->getHeight();
	for (int left : {5, 45, 85}) {
		EXPECT_TRUE(isInk(readPixel(left + w / 2, 12))) << "bar of the T at " << left;
		EXPECT_TRUE(isInk(readPixel(left + w / 2, 10 + h * 2 / 3))) << "stem of the T at " << left;
		EXPECT_TRUE(isBlack(readPixel(left + 3, 10 + h * 2 / 3))) << "beside the stem at " << left;
	}
}

// Shaped text reaches the screen as its label picture: the frame read back from GL has ink
// where the label image of the Arabic word has it and none where the image is clear (within a
// pixel: an odd-sized rectangle centred on its position lands on half pixels).
TEST_F(ScreenLabelDefaultFontTest, ShapedTextDrawsItsLabelPicture) {
	ScreenLabel *word = add(new ScreenLabel(u8"\u0645\u0631\u062D\u0628\u0627", 24));
	Label *label = word->getLabel();
	ASSERT_TRUE(label->getGlyphData().shaped);
	word->positionAtBaseline = false;
	word->setPosition(20, 30);
	ASSERT_LT(20 + label->getWidth(), kWidth - 4);
	drawFrame();
	const int w = label->getWidth(), h = label->getHeight();
	const unsigned char *pixels = reinterpret_cast<const unsigned char *>(label->getPixels());
	// Alpha at (x, y), y from the top; 0 outside the image.
	auto alpha = [&](int x, int y) {
		return x < 0 || y < 0 || x >= w || y >= h ? 0 : pixels[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4 + 3];
	};
	int ink = 0, inkShown = 0, clear = 0, clearShown = 0;
	std::ostringstream differ;
	for (int y = -2; y < h + 2; y++)
		for (int x = -2; x < w + 2; x++) {
			int most = 0;
			bool inkNear = false;
			for (int dy = -1; dy <= 1; dy++)
				for (int dx = -1; dx <= 1; dx++) {
					most = std::max(most, int(alpha(x + dx, y + dy)));
					inkNear = inkNear || isInk(readPixel(20 + x + dx, 30 + y + dy));
				}
			if (alpha(x, y) >= 215) {
				ink++;
				inkShown += inkNear;
				if (!inkNear) differ << " ink missing at (" << x << ", " << y << ")";
			} else if (most == 0) {
				clear++;
				bool black = isBlack(readPixel(20 + x, 30 + y));
				clearShown += black;
				if (!black) differ << " stray ink at (" << x << ", " << y << ")";
			}
		}
	EXPECT_GT(ink, 60);
	EXPECT_GT(clear, 200);
	EXPECT_EQ(inkShown, ink) << differ.str();
	EXPECT_EQ(clearShown, clear) << differ.str();
}

} // namespace
