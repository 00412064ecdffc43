/*
 * Tests for ScreenImage that build a picture file or an in-memory Image, load it through the
 * constructors taking a path, an Image or a Texture, and check the entity's size, position mode
 * and the texture coordinates of its mesh's first polygon. Most tests then place the entity, call
 * drawFrame and probe pixels with readPixel and pixelNear. A missing path is checked with and
 * without the mounted fallback. Clone is checked for path-backed and in-memory sources. A final
 * test measures lit spans to show that pictures and rectangles light exactly their size in pixels.
 */
#include "ScreenDrawFixture.h"

#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesScreenImage.h"
#include "KesScreenShape.h"
#include "KesTexture.h"
#include "KesVertex.h"

#include <functional>
#include <utility>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

/// 32 × 16: top-left quadrant red, top-right green, bottom-left blue, bottom-right white.
Color quadrantColor(int x, int y) {
	// The 32 × 16 picture splits at x = 16 and y = 8, so (17, 3) is green and (3, 9) is blue.
	const bool right = x >= 16;
	const bool bottom = y >= 8;
	if (!bottom) {
		return right ? Color(0.0, 1.0, 0.0, 1.0) : Color(1.0, 0.0, 0.0, 1.0);
	}
	return right ? Color(1.0, 1.0, 1.0, 1.0) : Color(0.0, 0.0, 1.0, 1.0);
}

// The fixture's ScreenDrawTest supplies writePicture, add, drawFrame, readPixel, screen and
// scratch. quadrants() rewrites quadrants.png on each call and returns its path.
class ScreenImageTest : public KesTest::ScreenDrawTest {
protected:
	std::string quadrants() { return writePicture("quadrants.png", 32, 16, quadrantColor); }
};

TEST_F(ScreenImageTest, SizedToPictureAndDrawnFromItsTopLeftCorner) {
	ScreenImage *image = add(new ScreenImage(String(quadrants())));
	ASSERT_NE(image->getTexture(), nullptr);
	EXPECT_DOUBLE_EQ(image->getImageWidth(), 32);
	EXPECT_DOUBLE_EQ(image->getImageHeight(), 16);
	EXPECT_DOUBLE_EQ(image->getWidth(), 32);
	EXPECT_DOUBLE_EQ(image->getHeight(), 16);
	EXPECT_EQ(image->getPositionMode(), ScreenEntity::POSITION_TOPLEFT);

	// In top-left mode the picture covers x 20..51 and y 10..25, so (50, 24) is the last white
	// column and row, while x 54 and y 27 fall outside.
	image->setPosition(20, 10);
	drawFrame();
	struct {
		int x, y, r, g, b;
	} probes[] = {
		{21, 11, 255, 0, 0},     // top-left quadrant, upright
		{50, 11, 0, 255, 0},
		{21, 24, 0, 0, 255},
		{50, 24, 255, 255, 255},
		{18, 12, 0, 0, 0},       // left of the picture
		{40, 27, 0, 0, 0},       // below it
		{54, 12, 0, 0, 0},       // right of it
	};
	// The streamed message names the failing probe, since one loop checks all seven.
	for (const auto &p : probes) {
		EXPECT_TRUE(pixelNear(readPixel(p.x, p.y), p.r, p.g, p.b)) << "at (" << p.x << ", " << p.y << ")";
	}
}

TEST_F(ScreenImageTest, ImageCoordinatesShowOneCell) {
	ScreenImage *image = add(new ScreenImage(String(quadrants())));
	// The top-right quadrant only.
	image->setImageCoordinates(16, 0, 16, 8);
	EXPECT_DOUBLE_EQ(image->getWidth(), 16);
	EXPECT_DOUBLE_EQ(image->getHeight(), 8);
	Polygon *polygon = image->getMesh()->getPolygon(0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->getTexCoord().x, 0.5);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->getTexCoord().y, 1.0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(2)->getTexCoord().x, 1.0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(2)->getTexCoord().y, 0.5);

	// Scaled 4×, the 16 × 8 cell covers 64 × 32 pixels, from x 10..73 and y 10..41. That puts x 76
	// and y 44 just outside.
	image->setScale(4, 4);
	image->setPosition(10, 10);
	drawFrame();
	// 64 × 32 on screen from (10, 10), all green.
	EXPECT_TRUE(pixelNear(readPixel(12, 12), 0, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(72, 40), 0, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(42, 26), 0, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(76, 26), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(42, 44), 0, 0, 0));
}

TEST_F(ScreenImageTest, SubRectangleTextureCoordinatesOfALargeSheet) {
	std::string path = writePicture("sheet.png", 256, 128, [](int, int) { return Color(1.0, 1.0, 1.0, 1.0); });
	ScreenImage image{String(path)};
	image.setImageCoordinates(64, 0, 64, 64);
	EXPECT_DOUBLE_EQ(image.getWidth(), 64);
	EXPECT_DOUBLE_EQ(image.getHeight(), 64);
	Polygon *polygon = image.getMesh()->getPolygon(0);
	// Vertices are centred on the entity, at ±32 for a 64-pixel cell. On the 256 × 128 sheet, x
	// 64..128 maps to u 0.25..0.5, and y 0..64 maps to v 1.0..0.5.
	const double expected[4][4] = {
		// x, y, u, v
		{-32, -32, 0.25, 1.0},
		{32, -32, 0.5, 1.0},
		{32, 32, 0.5, 0.5},
		{-32, 32, 0.25, 0.5},
	};
	for (int i = 0; i < 4; i++) {
		Vertex *v = polygon->getVertex(i);
		EXPECT_DOUBLE_EQ(v->x, expected[i][0]) << i;
		EXPECT_DOUBLE_EQ(v->y, expected[i][1]) << i;
		EXPECT_DOUBLE_EQ(v->getTexCoord().x, expected[i][2]) << i;
		EXPECT_DOUBLE_EQ(v->getTexCoord().y, expected[i][3]) << i;
	}
}

TEST_F(ScreenImageTest, FromImageAndFromTexture) {
	// fill(1, 1, 0, 1) makes the picture yellow. The second entity reuses the first's texture, and
	// at scale 4 its 24 × 16 pixels span x 40..63 and y 40..55.
	Image picture(6, 4, Image::IMAGE_RGBA);
	picture.fill(1, 1, 0, 1);
	ScreenImage *fromImage = add(new ScreenImage(&picture));
	ASSERT_NE(fromImage->getTexture(), nullptr);
	EXPECT_DOUBLE_EQ(fromImage->getWidth(), 6);
	EXPECT_DOUBLE_EQ(fromImage->getHeight(), 4);

	ScreenImage *fromTexture = add(new ScreenImage(fromImage->getTexture()));
	EXPECT_EQ(fromTexture->getTexture(), fromImage->getTexture());
	EXPECT_DOUBLE_EQ(fromTexture->getImageWidth(), 6);
	fromTexture->setScale(4, 4);
	fromTexture->setPosition(40, 40);
	drawFrame();
	EXPECT_TRUE(pixelNear(readPixel(42, 42), 255, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(62, 54), 255, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(66, 42), 0, 0, 0));
}

TEST_F(ScreenImageTest, MissingPictureUsesFallbackTexture) {
	// With the fallback mounted, a missing path resolves to the texture registered under
	// DEFAULT_TEXTURE. The test expects it to be 2 × 2, so scaling by 10 from (30, 30) covers (40,
	// 40).
	mountFallback();
	Texture *fallback = services->getMaterialManager()->getTextureByResourcePath(ResourceManager::DEFAULT_TEXTURE);
	ASSERT_NE(fallback, nullptr);

	::testing::internal::CaptureStderr();
	ScreenImage *image = add(new ScreenImage(String(scratch / "missing.png")));
	std::string log = ::testing::internal::GetCapturedStderr();
	// The error names the missing path and the fallback it substitutes.
	EXPECT_EQ(log, "kestrune: error: " + (scratch / "missing.png") + ": no such file; using default/default.png instead\n");
	EXPECT_EQ(image->getTexture(), fallback);
	EXPECT_DOUBLE_EQ(image->getWidth(), 2);
	EXPECT_DOUBLE_EQ(image->getHeight(), 2);

	image->setScale(10, 10);
	image->setPosition(30, 30);
	drawFrame();
	EXPECT_TRUE(pixelNear(readPixel(40, 40), 255, 0, 255));
}

// Without a default/default.png of its own the program still sees where a picture is missing:
// the engine's 16 x 16 squares, magenta at the top left, black beside.
TEST_F(ScreenImageTest, MissingPictureWithoutFallbackShowsTheEnginesOwn) {
	::testing::internal::CaptureStderr();
	ScreenImage *image = add(new ScreenImage(String(scratch / "missing.png")));
	EXPECT_EQ(::testing::internal::GetCapturedStderr(),
		"kestrune: error: " + (scratch / "missing.png") + ": no such file; using default/default.png instead\n");
	ASSERT_NE(image->getTexture(), nullptr);
	EXPECT_DOUBLE_EQ(image->getWidth(), 16);
	EXPECT_DOUBLE_EQ(image->getHeight(), 16);
	// The probes land in 4-pixel cells from the corner at (20, 20). Cell (0, 0) and cell (1, 1)
	// are magenta, cells (1, 0) and (0, 3) are black, and (40, 40) lies past the 16-pixel edge.
	image->setPositionMode(ScreenEntity::POSITION_TOPLEFT);
	image->setPosition(20, 20);
	drawFrame();
	EXPECT_TRUE(pixelNear(readPixel(21, 21), 255, 0, 255));
	EXPECT_TRUE(pixelNear(readPixel(25, 21), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(25, 25), 255, 0, 255));
	EXPECT_TRUE(pixelNear(readPixel(21, 33), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(40, 40), 0, 0, 0)) << "nothing beyond its 16 x 16";
}

TEST_F(ScreenImageTest, CloneLooksPictureUpAgainAndIsInCentreMode) {
	std::string path = quadrants();
	ScreenImage source{String(path)};
	source.setImageCoordinates(16, 0, 16, 8);
	source.setPosition(7, 9);

	// The clone must share the source's texture, yet it keeps neither the sub-rectangle nor the
	// top-left mode. Its texture coordinates span 0..1 while its width stays the source's 16.
	std::unique_ptr<Entity> cloned(source.Clone(false, false));
	ScreenImage *clone = dynamic_cast<ScreenImage *>(cloned.get());
	ASSERT_NE(clone, nullptr);
	EXPECT_EQ(clone->getTexture(), source.getTexture());
	EXPECT_EQ(clone->getPositionMode(), ScreenEntity::POSITION_CENTER);
	EXPECT_DOUBLE_EQ(clone->getPosition().y, 9);
	// The whole picture, at the size the source had.
	EXPECT_DOUBLE_EQ(clone->getWidth(), 16);
	Polygon *polygon = clone->getMesh()->getPolygon(0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->getTexCoord().x, 0.0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(2)->getTexCoord().x, 1.0);

	// A picture made in memory has no path: the clone shares its texture.
	Image picture(3, 3, Image::IMAGE_RGBA);
	ScreenImage memorySource(&picture);
	std::unique_ptr<Entity> memoryClone(memorySource.Clone(false, false));
	EXPECT_EQ(static_cast<ScreenImage *>(memoryClone.get())->getTexture(), memorySource.getTexture());
}

} // namespace

/// First and one-past-last lit pixel along a row (horizontal) or a column, from 0 to 96.
static std::pair<int, int> litSpan(const std::function<KesTest::Pixel(int)> &at) {
	// Both stay −1 when nothing is lit, giving a size of 0 that fails any size check. The
	// threshold r > 128 accepts both the white image and the red rectangle.
	int first = -1;
	int end = -1;
	for (int i = 0; i < 96; i++) {
		if (at(i).r > 128) {
			if (first < 0) {
				first = i;
			}
			end = i + 1;
		}
	}
	return {first, end};
}

TEST_F(ScreenImageTest, PicturesAndRectanglesLightTheirFullSizeInPixels) {
	// The screen's root is a 1 × 1 top-left entity, so it moves its children by half a unit up
	// and left: integer edges then lie on pixel centres and the rasteriser's tie rule picks the
	// pixel on one side. Sizes are never lost. A screen offset of half a pixel puts the edges
	// back on pixel boundaries, where every lit pixel is exact.
	struct Case {
		double offset;
		bool exact;
	};
	// Offset 0 allows the first lit pixel to be one early, while offset 0.5 demands it exactly.
	// The width of the span must match in both cases.
	for (const Case &c : {Case{0.0, false}, Case{0.5, true}}) {
		SCOPED_TRACE(c.offset);
		screen->setScreenOffset(c.offset, c.offset);
		ScreenImage *image = add(new ScreenImage(
			String(writePicture("white.png", 16, 16, [](int, int) { return Color(1.0, 1.0, 1.0, 1.0); }))));
		image->setPosition(10, 10);
		// The rectangle is centred on its position: 20 wide at x 80 gives a first lit column of
		// 70, and 20 tall at y 50 gives a first row of 40.
		ScreenShape *rect = add(new ScreenShape(ScreenShape::SHAPE_RECT, 20, 20, 0, 0));
		rect->setPosition(80, 50);
		rect->setColor(1, 0, 0, 1);
		drawFrame();

		struct Span {
			const char *what;
			std::pair<int, int> got;
			int first;
			int size;
		} spans[] = {
			{"image row", litSpan([&](int x) { return readPixel(x, 15); }), 10, 16},
			{"image column", litSpan([&](int y) { return readPixel(15, y); }), 10, 16},
			{"rectangle row", litSpan([&](int x) { return readPixel(x, 50); }), 70, 20},
			{"rectangle column", litSpan([&](int y) { return readPixel(80, y); }), 40, 20},
		};
		for (const Span &s : spans) {
			SCOPED_TRACE(s.what);
			EXPECT_EQ(s.got.second - s.got.first, s.size);
			if (c.exact) {
				EXPECT_EQ(s.got.first, s.first);
			} else {
				// At offset 0, edges sit on pixel centres, so the tie rule may light the pixel
				// before the expected first one.
				EXPECT_TRUE(s.got.first == s.first || s.got.first == s.first - 1) << s.got.first;
			}
		}
		// Both entities are taken off the screen and dropped from the fixture's list, so the
		// second offset draws only its own image and rectangle.
		screen->removeChild(image);
		screen->removeChild(rect);
		entities.clear();
	}
}
