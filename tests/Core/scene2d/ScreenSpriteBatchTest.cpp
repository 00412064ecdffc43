// The sprite batch: the same pixels as the same sprites drawn one by one as picture entities, in
// one draw call, and its bookkeeping.

#include "ScreenDrawFixture.h"

#include "KesScreenImage.h"
#include "KesScreenSpriteBatch.h"
#include "KesTexture.h"

#include <cmath>

using namespace Kestrune;

namespace {

/// 32 × 16: four coloured quadrants with a white dot in the top-left one, so a turn or a flip of
/// any cell shows.
Color cellColor(int x, int y) {
	if (x == 3 && y == 2)
		return Color(1.0, 1.0, 1.0, 1.0);
	const bool right = x >= 16;
	const bool bottom = y >= 8;
	if (!bottom)
		return right ? Color(0.0, 1.0, 0.0, 1.0) : Color(1.0, 0.0, 0.0, 1.0);
	return right ? Color(1.0, 1.0, 0.0, 1.0) : Color(0.0, 0.0, 1.0, 1.0);
}

/// Sprites over the whole window: whole pictures and single cells, stretched, turned, tinted
/// (tints of whole 255ths, as the batch keeps them) and half transparent, overlapping.
std::vector<ScreenSpriteBatch::Sprite> someSprites() {
	std::vector<ScreenSpriteBatch::Sprite> sprites;
	const double rotations[] = {0, 30, 90, -45, 180, 12.5};
	const Color tints[] = {Color(1.0, 1.0, 1.0, 1.0), Color(1.0, 51 / 255.0, 1.0, 1.0),
		Color(1.0, 1.0, 1.0, 153 / 255.0), Color(102 / 255.0, 1.0, 204 / 255.0, 1.0)};
	const Rectangle cells[] = {Rectangle(0, 0, 0, 0), Rectangle(0, 0, 16, 8), Rectangle(16, 8, 16, 8),
		Rectangle(8, 0, 16, 16)};
	for (int i = 0; i < 24; i++) {
		ScreenSpriteBatch::Sprite s;
		// A quarter pixel off the grid, in sizes of whole and half texels a pixel: no pixel centre
		// falls on a texel's edge, where nearest sampling may go either way.
		s.position = Vector2(10.25 + (i * 37) % 110, 8.25 + (i * 23) % 80);
		s.size = Vector2(16 + (i % 3) * 16, 8 + (i % 4) * 8);
		s.rotation = rotations[i % 6];
		s.color = tints[i % 4];
		s.source = cells[(i / 2) % 4];
		sprites.push_back(s);
	}
	return sprites;
}

class ScreenSpriteBatchTest : public KesTest::ScreenDrawTest {
protected:
	/// The window's pixels, RGB, top row first.
	std::vector<unsigned char> framePixels() {
		std::vector<unsigned char> out;
		for (int y = 0; y < kHeight; y++)
			for (int x = 0; x < kWidth; x++) {
				const KesTest::Pixel p = readPixel(x, y);
				out.insert(out.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
										  static_cast<unsigned char>(p.b)});
			}
		return out;
	}
};

} // namespace

TEST_F(ScreenSpriteBatchTest, DrawsTheSamePixelsAsTheSameSpritesOneByOneInOneDraw) {
	const std::string path = writePicture("cells.png", 32, 16, cellColor);
	ScreenImage *holder = new ScreenImage(String(path)); // keeps the texture for both draws
	Texture *texture = holder->getTexture();
	ASSERT_NE(texture, nullptr);
	const std::vector<ScreenSpriteBatch::Sprite> sprites = someSprites();

	// The batch, placed and turned as a whole by its entity.
	ScreenSpriteBatch *batch = add(new ScreenSpriteBatch(texture));
	batch->setPosition(4, -3);
	for (const ScreenSpriteBatch::Sprite &s : sprites)
		batch->addSprite(s);
	EXPECT_EQ(batch->getSpriteCount(), sprites.size());
	drawFrame();
	const unsigned int batchDraws = renderer->getDrawCallCount();
	const std::vector<unsigned char> batched = framePixels();
	screen->removeChild(batch);

	// The same sprites as picture entities, each a child of an entity where the batch was.
	ScreenEntity *parent = add(new ScreenEntity());
	parent->setPositionMode(ScreenEntity::POSITION_CENTER);
	parent->setPosition(4, -3);
	std::vector<std::unique_ptr<ScreenImage>> images;
	for (const ScreenSpriteBatch::Sprite &s : sprites) {
		images.emplace_back(new ScreenImage(texture));
		ScreenImage *image = images.back().get();
		image->setPositionMode(ScreenEntity::POSITION_CENTER);
		const Rectangle cell = s.source.w > 0 ? s.source : Rectangle(0, 0, 32, 16);
		image->setImageCoordinates(cell.x, cell.y, cell.w, cell.h);
		image->setScale(s.size.x / cell.w, s.size.y / cell.h);
		image->setPosition(s.position.x, s.position.y);
		image->setRotation(s.rotation);
		image->setColor(s.color.r, s.color.g, s.color.b, s.color.a);
		parent->addChild(image);
	}
	drawFrame();
	const std::vector<unsigned char> oneByOne = framePixels();

	ASSERT_EQ(batched.size(), oneByOne.size());
	int differing = 0, lit = 0;
	for (size_t i = 0; i < batched.size(); i += 3) {
		bool same = true;
		for (int c = 0; c < 3; c++)
			same = same && std::abs(batched[i + c] - oneByOne[i + c]) <= 1;
		differing += same ? 0 : 1;
		lit += (batched[i] | batched[i + 1] | batched[i + 2]) ? 1 : 0;
	}
	// The batch's corners go through GL's single-precision matrix, the pictures' through the
	// renderer's double-precision one: a few edge pixels of the turned sprites may round the other
	// way. A wrong turn, cell, tint or order changes hundreds.
	EXPECT_LE(differing, kWidth * kHeight / 500) << "of " << batched.size() / 3 << " pixels";
	EXPECT_GT(lit, kWidth * kHeight / 3); // the sprites cover much of the window
	EXPECT_EQ(batchDraws, 1u);            // 24 sprites, one draw
	EXPECT_EQ(gl->takeGLError(), 0u);
	for (auto &image : images)
		parent->removeChild(image.get());
	delete holder;
}

TEST_F(ScreenSpriteBatchTest, SpritesAreReplacedClearedAndUntexturedWithoutATexture) {
	ScreenSpriteBatch *batch = add(new ScreenSpriteBatch(static_cast<Texture *>(nullptr)));
	ScreenSpriteBatch::Sprite s;
	s.position = Vector2(20, 20);
	s.size = Vector2(10, 10);
	s.color = Color(0.0, 0.0, 1.0, 1.0);
	EXPECT_EQ(batch->addSprite(s), 0u);
	s.position = Vector2(60, 20);
	EXPECT_EQ(batch->addSprite(s), 1u);
	s.color = Color(1.0, 0.0, 0.0, 1.0);
	batch->setSprite(1, s);  // now red
	batch->setSprite(7, s);  // past the end: nothing
	EXPECT_EQ(batch->getSpriteCount(), 2u);
	drawFrame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(20, 20), 0, 0, 255));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(60, 20), 255, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(40, 20), 0, 0, 0));

	batch->clearSprites();
	EXPECT_EQ(batch->getSpriteCount(), 0u);
	drawFrame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(60, 20), 0, 0, 0));
	EXPECT_EQ(renderer->getDrawCallCount(), 0u);
}
