#pragma once

#include "KesBase.h"
#include "KesColor.h"
#include "KesString.h"

#include <cstddef>

namespace Kestrune {

/// An in-memory pixel buffer: decoded PNG files, rasterised text and screen captures, with a
/// few CPU pixel operations. Rows are stored bottom-up (the first row of the block is the
/// bottom row of the picture), as textures are uploaded and frame buffers read back.
class Image : public KesBase {
public:
	static constexpr int IMAGE_RGB = 0;        ///< 3 bytes: red, green, blue
	static constexpr int IMAGE_RGBA = 1;       ///< 4 bytes: red, green, blue, alpha
	static constexpr int IMAGE_FLOAT_RGBA = 2; ///< 16 bytes: four 32-bit floats

	/// Loads a PNG as RGBA (see `loadPNG`); on failure it stays empty (isLoaded false).
	explicit Image(const String &fileName);
	/// A zeroed block of width × height pixels of the type.
	Image(int width, int height, int type);
	/// Copies type, size and pixels of `copyFrom` (not owned), not its brush or loaded flag.
	explicit Image(Image *copyFrom);
	/// Copies width × height pixels of the type from `data`; the caller keeps `data`.
	Image(char *data, int width, int height, int type);
	/// Empty: no block.
	Image();
	virtual ~Image();
	Image(const Image &) = delete;
	Image &operator=(const Image &) = delete;

	/// Sets the type and the bytes per pixel; the block is not touched.
	void setPixelType(int type);

	/// Same as `loadPNG`.
	bool loadImage(const String &fileName);
	/// Decodes a PNG (through OSBasics, so archives are searched) into 8-bit RGBA. On any
	/// failure the image is left as it was and one error line names the file and the cause:
	/// "data/hero.png: no such file", "...: a folder, not a file", "...: not a PNG file",
	/// "...: empty file", "...: cannot decode the PNG (<libpng's reason>)".
	bool loadPNG(const String &fileName);
	/// `loadPNG` without the log line, for callers that log their own (a texture falling
	/// back names the fallback too); `getLoadError` then says why it failed.
	bool tryLoadPNG(const String &fileName);
	/// Why the last load from a file failed, as logged after the file name; empty after a
	/// load that succeeded.
	const String &getLoadError() const { return loadError; }
	/// Same as `savePNG`.
	bool saveImage(const String &fileName);
	/// Writes an 8-bit RGBA PNG to a plain file, top row first. RGB images get alpha 255 and
	/// float images are clamped to 0-1. @return false on any failure.
	bool savePNG(const String &fileName);
	/// Does nothing.
	void writeBMP(const String &fileName);
	bool isLoaded() const;

	/// Releases the block and allocates a zeroed one of width × height pixels of the current type.
	void createEmpty(unsigned int width, unsigned int height);

	int getWidth() const;
	int getHeight() const;
	/// The block itself, still owned by the image; stale after `createEmpty` or a blur.
	char *getPixels();

	/// RGBA only. (0, 0, 0, 0) outside the image; otherwise each byte / 255.
	Color getPixel(int x, int y);
	/// RGBA only. Outside the image nothing happens.
	void setPixel(int x, int y, Color color);
	void setPixel(int x, int y, double r, double g, double b, double a);
	/// RGBA only. Every pixel becomes the colour.
	void fill(double r, double g, double b, double a);
	/// A new zeroed block of width × height pixels holding the part of the rectangle inside
	/// the image, packed with a row stride of the clipped width. Owned by the caller: release
	/// with `free`. Null only when the block cannot be allocated.
	char *getPixelsInRect(unsigned int x, unsigned int y, unsigned int width, unsigned int height);
	void swap(int *a, int *b);

	/// RGBA only. Colours every pixel of the rectangle that lies inside the image.
	void drawRect(int x, int y, int w, int h, Color color);
	void moveTo(int x, int y);
	void move(int dx, int dy);
	int getBrushX() const;
	int getBrushY() const;
	/// A line from the brush to brush + (dx, dy); the brush does not move.
	void lineTo(int dx, int dy, Color color);
	/// RGBA only. The end point is not drawn; pixels outside the image are skipped.
	void line(int x0, int y0, int x1, int y1, Color color);
	/// RGBA only. Blends every pixel of `image` (not owned) at offset (x, y) with
	/// `Color::blendColor`.
	void pasteImage(Image *image, int x, int y, int blendingMode, double blendAmount, Color blendColor);

	/// Channel arithmetic on RGBA images (and RGB images when `alpha` is false): the colour
	/// channels when `color` is set, the alpha channel when `alpha` is set.
	void multiply(double amount, bool color, bool alpha);
	/// Subtracts (int)(amount × 255) from the channels, stopping at 0.
	void darken(double amount, bool color, bool alpha);
	/// Adds (int)(amount × 255) to the channels, stopping at 255.
	void lighten(double amount, bool color, bool alpha);

	/// RGBA only. Fills the image with 12-octave Perlin noise of the seed.
	void perlinNoise(int seed, bool alpha);
	/// RGBA only. `fastBlurHor` then `fastBlurVert`; a radius of 0 does nothing.
	void fastBlur(int radius);
	void fastBlurHor(int radius);
	void fastBlurVert(int radius);
	/// A horizontal then a vertical pass of the Gaussian kernel, on RGB, RGBA and float images.
	void gaussianBlur(float radius, float deviation);
	/// Entry 0 holds the kernel size 2r + 1 (r = (int)radius); entries 1..2r+1 the weights,
	/// which sum to 1. A deviation of 0 is derived from the radius. Owned by the caller:
	/// release with `free`.
	float *createKernel(float radius, float deviation);
	/// RGBA only. Multiplies red, green and blue by alpha in every pixel.
	void premultiplyAlpha();

	/// Largest PNG side accepted by `loadPNG`, in pixels.
	static constexpr int MAX_PNG_SIDE = 16384;

	/// Largest radius `createKernel` and `gaussianBlur` use; larger radii are clamped.
	static constexpr int MAX_KERNEL_RADIUS = 4096;

	/// Bytes of the block for the current size and type.
	size_t blockSize() const;

	int imageType;
	int pixelSize;
	bool loaded;
	Color unusedColor; ///< Kept for layout; no operation reads it.
	char *pixels;      ///< Owned; malloc'd, released with free. Null in an empty image.
	int width;         ///< pixels
	int height;        ///< pixels
	int brushPosX;
	int brushPosY;
	String loadError; ///< See getLoadError.
};

} // namespace Kestrune
