/*
 * Keeps a texture's pixels in a malloc'd block sized from width, height and bytes per pixel,
 * refilled from an image or with zeros on resize, and caches whether every pixel is opaque. Any
 * change to the pixels resets that cache, so the next check rescans. Scroll offsets advance by
 * speed times elapsed time.
 */
#include "KesTexture.h"

#include "KesImage.h"

#include <cstdlib>
#include <cstring>

namespace Kestrune {

namespace {

/// A block of width × height × pixelSize bytes (at least one byte, so malloc never hands back
/// null for an empty texture), copied from source or zero-filled when source is null.
char *allocatePixels(size_t width, size_t height, int pixelSize, const char *source) {
	size_t bytes = width * height * static_cast<size_t>(pixelSize);
	char *block = static_cast<char *>(malloc(bytes > 0 ? bytes : 1));
	if (!block)
		return nullptr;
	if (source && bytes > 0)
		memcpy(block, source, bytes);
	else
		memset(block, 0, bytes > 0 ? bytes : 1);
	return block;
}

} // namespace

// Bytes per pixel are 3 for RGB, 16 for four floats and 4 for every other type, so an unknown type
// is sized as 8-bit RGBA.
int Texture::pixelSizeForType(int type) {
	if (type == Image::IMAGE_RGB)
		return 3;
	if (type == Image::IMAGE_FLOAT_RGBA)
		return 16;
	return 4;
}

Texture::Texture(unsigned int width, unsigned int height, char *data, bool clamp, bool createMipmaps,
	int type)
	: Resource(Resource::RESOURCE_TEXTURE),
	  scrollSpeedX(0.0),
	  scrollSpeedY(0.0),
	  clamp(clamp),
	  textureData(nullptr),
	  pixelSize(pixelSizeForType(type)),
	  createMipmaps(createMipmaps),
	  width(static_cast<int>(width)),
	  height(static_cast<int>(height)),
	  scrollOffsetX(0.0),
	  scrollOffsetY(0.0) {
	textureData = allocatePixels(width, height, pixelSize, data);
}

Texture::~Texture() {
	free(textureData);
}

void Texture::setImageData(Image *image) {
	int imageWidth = image->getWidth();
	int imageHeight = image->getHeight();
	// Negative image sizes are treated as empty so the size_t casts below cannot wrap to huge
	// values.
	if (imageWidth < 0)
		imageWidth = 0;
	if (imageHeight < 0)
		imageHeight = 0;
	pixelSize = pixelSizeForType(image->imageType);
	width = imageWidth;
	height = imageHeight;
	free(textureData);
	textureData = allocatePixels(static_cast<size_t>(imageWidth), static_cast<size_t>(imageHeight), pixelSize,
		image->getPixels());
	opaqueState = -1;
}

void Texture::setEmptyPixels(int newWidth, int newHeight) {
	width = newWidth > 0 ? newWidth : 0;
	height = newHeight > 0 ? newHeight : 0;
	free(textureData);
	textureData = allocatePixels(static_cast<size_t>(width), static_cast<size_t>(height), pixelSize, nullptr);
	opaqueState = -1;
}

// A cached 1 or 0 answers at once, and -1 forces a scan. Four-byte pixels are opaque when every
// alpha byte (offsets 3, 7, 11, ...) is 255, and float pixels when every fourth float is at least
// 1.0. Other sizes, such as 3-byte RGB with no alpha, count as opaque whenever there are pixels.
bool Texture::isOpaque() {
	if (opaqueState >= 0)
		return opaqueState == 1;
	bool opaque = textureData != nullptr && width > 0 && height > 0;
	const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
	if (opaque && pixelSize == 4) {
		const unsigned char *alpha = reinterpret_cast<const unsigned char *>(textureData) + 3;
		for (size_t i = 0; i < pixels && opaque; i++)
			opaque = alpha[i * 4] == 255;
	} else if (opaque && pixelSize == 16) {
		const float *rgba = reinterpret_cast<const float *>(textureData);
		for (size_t i = 0; i < pixels && opaque; i++)
			opaque = rgba[i * 4 + 3] >= 1.0f;
	}
	opaqueState = opaque ? 1 : 0;
	return opaque;
}

void Texture::setResourcePath(const String &path) {
	resourcePath = path;
	Resource::setResourcePath(path);
}

// Milliseconds become seconds, so at a speed of 0.5 per second, 200 ms adds 0.1 to the offset.
void Texture::updateScroll(int elapsedMilliseconds) {
	scrollOffsetX += scrollSpeedX * (elapsedMilliseconds / 1000.0);
	scrollOffsetY += scrollSpeedY * (elapsedMilliseconds / 1000.0);
}

} // namespace Kestrune
