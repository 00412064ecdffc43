#pragma once

#include "KesResource.h"
#include "KesString.h"

namespace Kestrune {

class Image;

/// The CPU side of an image the renderer can sample: a copy of the pixels, the sampling
/// options, the file it came from and a scrolling offset that advances with time. The
/// renderer's concrete texture uploads the pixels and holds the graphics-library names; create
/// textures through the renderer and release them with its `destroyTexture`.
class Texture : public Resource {
public:
	/// Copies width × height × pixel size bytes from textureData (kept by the caller), or
	/// zero-fills the block when textureData is null.
	/// @param type image pixel type: 0 RGB (3 bytes), 2 float RGBA (16 bytes), other RGBA (4).
	Texture(unsigned int width, unsigned int height, char *textureData, bool clamp, bool createMipmaps,
		int type);
	/// Releases the pixel copy.
	virtual ~Texture();

	Texture(const Texture &) = delete;
	Texture &operator=(const Texture &) = delete;

	/// Hands new pixel data to the graphics library; the GL texture does nothing here.
	virtual void setTextureData(char *data) = 0;
	/// (Re)creates the graphics-library texture from the pixel copy.
	virtual void recreateFromImageData() = 0;

	/// Replaces the pixel copy, size and pixel size with a copy of image's (not owned). Does not
	/// upload: call `recreateFromImageData` afterwards.
	void setImageData(Image *image);

	int getWidth() const { return width; }
	int getHeight() const { return height; }
	/// Bytes per pixel.
	int getPixelSize() const { return pixelSize; }
	/// Texture coordinates are clamped at the edges instead of repeating.
	bool isClamped() const { return clamp; }
	/// The pixel copy, rows bottom-up; owned by the texture.
	char *getTextureData() const { return textureData; }

	/// Every pixel of the copy is fully opaque (an RGB texture, or alpha at its maximum
	/// everywhere); worked out on the first call after the pixels change (`setImageData`,
	/// `recreateFromImageData`). A render target's copy is empty, so it is never opaque.
	bool isOpaque();
	/// Forgets what `isOpaque` worked out; for code that changed the pixel copy in place.
	void pixelsChanged() { opaqueState = -1; }
	/// The file the texture was loaded from. Also stored as the resource path, so the two agree
	/// whichever class a caller reaches the texture through.
	void setResourcePath(const String &path);
	const String &getResourcePath() const { return resourcePath; }

	/// Advances the scroll offsets by the scroll speeds times elapsedMilliseconds / 1000.
	void updateScroll(int elapsedMilliseconds);
	double getScrollOffsetX() const { return scrollOffsetX; }
	double getScrollOffsetY() const { return scrollOffsetY; }

	/// Bytes per pixel of an image pixel type: 3 for 0, 16 for 2, 4 for every other type.
	static int pixelSizeForType(int type);

	/// Texture-coordinate units per second.
	double scrollSpeedX;
	double scrollSpeedY;

protected:
	/// A new size with a zero-filled pixel copy (for render targets, whose pixels live in the
	/// graphics library only).
	void setEmptyPixels(int newWidth, int newHeight);

	/// Clamp texture coordinates at the edges instead of repeating.
	bool clamp;
	/// Owned: width × height × pixelSize bytes (malloc'd), rows bottom-up.
	char *textureData;
	int pixelSize;
	bool createMipmaps;
	int width;
	int height;
	String resourcePath;
	double scrollOffsetX;
	double scrollOffsetY;
	int opaqueState = -1; ///< -1 not worked out yet, 0 not opaque, 1 opaque.
};

} // namespace Kestrune
