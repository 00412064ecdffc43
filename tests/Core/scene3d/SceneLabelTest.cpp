/*
 * Checks a 3D text label's texture bookkeeping in the material manager, its bounding box scaled
 * from the label's pixel size, and the pixels it draws. Each test registers the font under "sans"
 * first; litPixels then counts bright pixels in rectangles of the drawn frame.
 */
#include "FontFiles.h"
#include "SceneEntityDrawFixture.h"

#include "KesCoreServices.h"
#include "KesFontManager.h"
#include "KesLabel.h"
#include "KesMaterialManager.h"
#include "KesMesh.h"
#include "KesSceneLabel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kestrune;

namespace {

class SceneLabelTest : public KesTest::SceneEntityDrawTest {
protected:
	void SetUp() override {
		SceneEntityDrawTest::SetUp();
		// Without a working context from the base setup, the font is not registered.
		if (HasFatalFailure())
			return;
		CoreServices::getInstance()->getFontManager()->registerFont("sans", KesTest::kDejaVuSans.c_str());
	}

	/// Lit pixels in the rectangle (x0, y0)-(x1, y1), inclusive.
	int litPixels(int x0, int y0, int x1, int y1) const {
		int lit = 0;
		for (int y = y0; y <= y1; y++) {
			for (int x = x0; x <= x1; x++) {
				KesTest::Pixel p = readPixel(x, y);
				// A pixel counts as lit when r + g + b exceeds 200 of 765, so faint anti-aliased
				// edges mostly do not.
				if (p.r + p.g + p.b > 200)
					lit++;
			}
		}
		return lit;
	}
};

} // namespace

TEST_F(SceneLabelTest, NewTextReleasesTheOldTextureAndResizesThePlane) {
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	// Counting relative to this start leaves out textures held elsewhere.
	const unsigned int before = materials->getNumTextures();
	const double scale = 0.05;

	auto label = std::make_unique<SceneLabel>("sans", "Hi", 24, scale, Label::AA_GRAY, false);
	ASSERT_NE(label->getTexture(), nullptr);
	EXPECT_EQ(materials->getNumTextures(), before + 1);
	const int narrow = label->getLabel()->getWidth();
	// For example, a 20-pixel-wide label at 0.05 units per pixel gives a width of 1.0 unit.
	EXPECT_NEAR(label->bBox.x, narrow * scale, 1e-9);
	EXPECT_NEAR(label->bBox.y, label->getLabel()->getHeight() * scale, 1e-9);
	EXPECT_EQ(label->bBox.z, 0.0);
	EXPECT_NEAR(label->bBoxRadius, narrow * scale, 1e-9);

	label->setPosition(0, 0, -5);
	draw(label.get());
	// "Hi" at 0.05 units per pixel is about 1 × 1.4 units: some 25 × 32 pixels round the centre.
	EXPECT_GT(litPixels(52, 34, 76, 62), 20);
	EXPECT_EQ(litPixels(0, 0, 127, 20), 0);

	label->setText("Hi there, wide");
	// The count is unchanged because setText releases the old texture as it makes the new one.
	EXPECT_EQ(materials->getNumTextures(), before + 1);
	EXPECT_EQ(label->getLabel()->getText(), String("Hi there, wide"));
	EXPECT_GT(label->getLabel()->getWidth(), narrow);
	EXPECT_NEAR(label->bBox.x, label->getLabel()->getWidth() * scale, 1e-9);
	// The new plane is drawn with the new texture: text reaches further out to the sides.
	draw(label.get());
	EXPECT_GT(litPixels(10, 34, 40, 62), 0);

	label.reset();
	EXPECT_EQ(materials->getNumTextures(), before);
}
