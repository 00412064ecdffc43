/*
 * Checks the platform-independent part of Texture through a subclass that uploads nothing and
 * counts recreate requests. The tests cover pixel size by image type, ownership of pixel blocks,
 * replacing data from an Image, scroll offsets and the resource identity of textures and cubemaps.
 */
#include "Kestrune.h"
#include "KesImage.h"
#include "KesTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Kestrune;

namespace {

/// The smallest concrete texture: no graphics library behind it.
class CpuTexture : public Texture {
public:
	CpuTexture(unsigned int w, unsigned int h, char *data, bool clamp, bool mipmaps, int type)
		: Texture(w, h, data, clamp, mipmaps, type) {}
	void setTextureData(char *) override {}
	// Counted so a test can show that setImageData does not upload by itself.
	void recreateFromImageData() override { recreated++; }
	int recreated = 0;
};

} // namespace

TEST(Texture, PixelSizeFollowsTheImageTypeAndNullDataIsZeroFilled) {
	struct Case {
		int type;
		int pixelSize;
	};
	// Types 0, 1 and 2 give 3, 4 and 16 bytes per pixel; any other value, 7 and -1 included, gives
	// 4.
	const Case cases[] = {{0, 3}, {1, 4}, {2, 16}, {7, 4}, {-1, 4}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		CpuTexture texture(5, 3, nullptr, false, true, c.type);
		EXPECT_EQ(Resource::RESOURCE_TEXTURE, texture.getResourceType());
		EXPECT_EQ(5, texture.getWidth());
		EXPECT_EQ(3, texture.getHeight());
		EXPECT_EQ(c.pixelSize, texture.getPixelSize());
		ASSERT_NE(nullptr, texture.getTextureData());
		const char *data = texture.getTextureData();
		// With null data the block is 5 × 3 × pixel size bytes, all zero.
		for (int i = 0; i < 5 * 3 * c.pixelSize; i++)
			ASSERT_EQ(0, data[i]) << "byte " << i;
		EXPECT_EQ(0.0, texture.getScrollOffsetX());
		EXPECT_EQ(String(""), texture.getResourcePath());
	}
}

TEST(Texture, CopiesTheCallersPixels) {
	std::vector<char> source(2 * 2 * 4);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = static_cast<char>(i + 1);
	CpuTexture texture(2, 2, source.data(), true, false, 1);
	source[0] = 99; // the caller keeps its block
	const char *data = texture.getTextureData();
	EXPECT_NE(source.data(), data);
	EXPECT_EQ(1, data[0]);
	EXPECT_EQ(16, data[15]);

	// An empty texture still has a block to hand out.
	CpuTexture empty(0, 0, source.data(), false, false, 1);
	EXPECT_NE(nullptr, empty.getTextureData());
}

TEST(Texture, SetImageDataReplacesSizeTypeAndPixels) {
	CpuTexture texture(1, 1, nullptr, false, false, 1);
	Image image(3, 2, Image::IMAGE_RGB);
	char *pixels = image.getPixels();
	for (int i = 0; i < 3 * 2 * 3; i++)
		pixels[i] = static_cast<char>(10 + i);

	// The image's 3 × 2 RGB pixels replace the size, the pixel size and the bytes, which are
	// copied rather than shared.
	texture.setImageData(&image);
	EXPECT_EQ(3, texture.getWidth());
	EXPECT_EQ(2, texture.getHeight());
	EXPECT_EQ(3, texture.getPixelSize());
	EXPECT_EQ(0, texture.recreated); // no upload until asked
	const char *data = texture.getTextureData();
	EXPECT_NE(pixels, data);
	EXPECT_EQ(10, data[0]);
	EXPECT_EQ(10 + 17, data[17]);

	Image floats(1, 1, Image::IMAGE_FLOAT_RGBA);
	texture.setImageData(&floats);
	EXPECT_EQ(16, texture.getPixelSize());

	Image empty;
	texture.setImageData(&empty);
	EXPECT_EQ(0, texture.getWidth());
	EXPECT_NE(nullptr, texture.getTextureData());
}

TEST(Texture, ScrollOffsetsAccumulateBySpeedAndTime) {
	CpuTexture texture(1, 1, nullptr, false, false, 1);
	texture.scrollSpeedX = 0.5;
	texture.scrollSpeedY = -2.0;
	// The offset grows by speed times elapsed time over 1000. Two steps of 500 give 0.5 × 1 = 0.5
	// in x and -2 × 1 = -2 in y, and a zero step changes nothing.
	texture.updateScroll(500);
	texture.updateScroll(500);
	EXPECT_DOUBLE_EQ(0.5, texture.getScrollOffsetX());
	EXPECT_DOUBLE_EQ(-2.0, texture.getScrollOffsetY());
	texture.updateScroll(0);
	EXPECT_DOUBLE_EQ(0.5, texture.getScrollOffsetX());
}

TEST(Texture, ResourcePathAgreesThroughEitherClass) {
	CpuTexture texture(1, 1, nullptr, false, false, 1);
	texture.setResourcePath("default/default.png");
	EXPECT_EQ(String("default/default.png"), texture.getResourcePath());
	const Resource &asResource = texture;
	EXPECT_EQ(String("default/default.png"), asResource.getResourcePath());
}

TEST(Cubemap, IsACubemapResource) {
	CpuTexture face(1, 1, nullptr, false, false, 1);
	Cubemap cubemap(&face, &face, &face, &face, &face, &face);
	EXPECT_EQ(Resource::RESOURCE_CUBEMAP, cubemap.getResourceType());
}
