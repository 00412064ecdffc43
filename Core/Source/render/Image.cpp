/*
 * Holds a CPU-side pixel block in one of three layouts (RGB bytes, RGBA bytes or float RGBA). It
 * loads and saves PNG files through libpng and offers pixel access, simple drawing, channel
 * arithmetic, noise and blurs. Rows are stored bottom-up: decoding and encoding flip them, so
 * block row 0 is the bottom row of the file. Most drawing and pixel methods act only on byte RGBA
 * blocks and return quietly otherwise. blockSize derives every copy size from width, height and
 * pixelSize, so setPixelType must run before createEmpty. Blurs and reloads replace the block with
 * a new allocation.
 */
#include "KesImage.h"

#include "KesLogger.h"
#include "KesOSBasics.h"
#include "KesPerlin.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

namespace Kestrune {

namespace {

/// Largest pixel block `loadPNG` allocates for one file, in bytes.
const size_t MAX_PNG_BYTES = size_t(256) << 20;

/// Noise: the span of the noise plane across the image's width, single-precision 0.9 widened
/// (0.8999999761581421); the noise pictures depend on its exact value.
constexpr double kNoiseSpan = static_cast<double>(0.9f);
/// Gaussian kernel: 1/255 in single precision, the weight the default deviation makes the
/// kernel's outermost taps fall to (one step of an 8-bit channel).
constexpr float kOneOver255 = 0.003921569f;
/// Gaussian kernel: √(2π) in single precision, the normal distribution's scale.
constexpr float kSqrtTwoPi = 2.5066283f;

/// Room for libpng's reason for a failed decode, kept for the loader's log line.
const size_t kPNGReasonSize = 160;

/// libpng errors come back through the jump buffer; its own messages are not printed: the
/// reason is kept in the error pointer's buffer (kPNGReasonSize bytes) for the loader's line.
void pngError(png_structp png, png_const_charp message) {
	// The read path passes the reason buffer through png_create_read_struct. The write path passes
	// none, so the pointer can be null.
	char *reason = static_cast<char *>(png_get_error_ptr(png));
	if (reason) snprintf(reason, kPNGReasonSize, "%s", message ? message : "unknown error");
	// Never returns: control goes back to the setjmp in decodePNG or encodePNG, and so does every
	// png_error call.
	png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Read callback for decodePNG; the file is the io pointer set by png_set_read_fn.
void pngReadFromOSFile(png_structp png, png_bytep data, png_size_t length) {
	OSFILE *file = static_cast<OSFILE *>(png_get_io_ptr(png));
	// A short read must fail the decode: libpng would otherwise use the unfilled buffer.
	if (length > 0 && OSBasics::read(data, length, 1, file) != 1) {
		png_error(png, "file ends early");
	}
}

/// Truncation to int that is defined for every input (NaN gives 0; the int range clamps).
int truncateToInt(double value) {
	if (std::isnan(value)) return 0;
	// Converting an out-of-range double to int is undefined, hence the explicit bounds; for
	// example, 1e12 gives INT_MAX.
	if (value >= 2147483647.0) return INT_MAX;
	if (value <= -2147483648.0) return INT_MIN;
	return static_cast<int>(value);
}

// Bytes are written least significant first, so the channel order in memory follows the bit layout
// of Color::getUint.
void storeColor(unsigned char *pixel, const Color &color) {
	unsigned int packed = color.getUint();
	pixel[0] = static_cast<unsigned char>(packed & 0xFF);
	pixel[1] = static_cast<unsigned char>((packed >> 8) & 0xFF);
	pixel[2] = static_cast<unsigned char>((packed >> 16) & 0xFF);
	pixel[3] = static_cast<unsigned char>((packed >> 24) & 0xFF);
}

Color readColor(const unsigned char *pixel) {
	// Reads bytes 0 to 3 as r, g, b, a, each scaled to the range 0 to 1.
	return Color(pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0, pixel[3] / 255.0);
}

// The negated test sends NaN and negatives to 0. Fractions truncate, so 254.9 gives 254.
unsigned char clampByte(float value) {
	if (!(value > 0.0f)) return 0;
	if (value > 255.0f) return 255;
	return static_cast<unsigned char>(value);
}

/// Decodes an open PNG (signature already read) into a new bottom-up RGBA block. On failure
/// `reason` (kPNGReasonSize bytes) says why. Kept free of objects with destructors: libpng
/// leaves it through longjmp.
bool decodePNG(OSFILE *file, unsigned char **outBlock, int *outWidth, int *outHeight, char *reason) {
	// Default reason in case creating the read or info struct fails before libpng writes a
	// message.
	snprintf(reason, kPNGReasonSize, "out of memory");
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reason, pngError, pngWarning);
	if (!png) {
		return false;
	}
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		return false;
	}

	// These are volatile so values assigned after setjmp are still valid when longjmp returns into
	// the cleanup branch.
	unsigned char *volatile block = nullptr;
	png_bytep *volatile rows = nullptr;
	// Every png_error from here on, including those raised inside the callbacks, lands here. block
	// and rows are freed whether or not they were allocated.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_read_struct(&png, &info, nullptr);
		free(block);
		free(rows);
		return false;
	}

	png_set_read_fn(png, file, pngReadFromOSFile);
	// The caller has already consumed the eight signature bytes.
	png_set_sig_bytes(png, 8);
	// A width or height above MAX_PNG_SIDE makes png_read_info fail through the error handler.
	png_set_user_limits(png, Image::MAX_PNG_SIDE, Image::MAX_PNG_SIDE);
	png_read_info(png, info);

	png_uint_32 width = 0, height = 0;
	int bitDepth = 0, colorType = 0;
	png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

	// Every file ends as 8-bit RGBA: palettes and low-depth greys expanded, transparency
	// chunks turned into alpha, 16-bit channels stripped, opaque files given alpha 255.
	if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
	if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
	bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
	if (hasTransparency) png_set_tRNS_to_alpha(png);
	if (bitDepth > 8) png_set_strip_16(png);
	if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
	if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency) png_set_add_alpha(png, 0xffffff, PNG_FILLER_AFTER);
	// Lets png_read_image de-interlace interlaced files into full rows.
	png_set_interlace_handling(png);
	png_read_update_info(png, info);

	size_t rowBytes = png_get_rowbytes(png, info);
	// Checks that the transforms really produced 8-bit, four-channel rows, because the block is
	// sized as width × 4 bytes per row.
	if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 || rowBytes != size_t(width) * 4) {
		png_error(png, "unexpected pixel layout");
	}
	// Caps the block at MAX_PNG_BYTES, dividing instead of multiplying so nothing overflows; for
	// example, rows of 4096 bytes allow at most 65536 rows.
	if (height == 0 || rowBytes == 0 || size_t(height) > MAX_PNG_BYTES / rowBytes) {
		png_error(png, "image too large");
	}

	block = static_cast<unsigned char *>(malloc(size_t(height) * rowBytes));
	rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * height));
	// Handled inline rather than through png_error, so pngError does not overwrite the more
	// detailed reason.
	if (!block || !rows) {
		snprintf(reason, kPNGReasonSize, "out of memory for %u x %u pixels", unsigned(width), unsigned(height));
		png_destroy_read_struct(&png, &info, nullptr);
		free(block);
		free(rows);
		return false;
	}
	// Top row of the file into the last row of the block.
	for (png_uint_32 i = 0; i < height; i++) {
		// For example, with height 3, file row 0 goes to block row 2 and file row 2 to block row
		// 0.
		rows[i] = block + size_t(height - 1 - i) * rowBytes;
	}
	png_read_image(png, rows);

	// Only the row table is freed; ownership of the block passes to the caller.
	free(rows);
	png_destroy_read_struct(&png, &info, nullptr);
	*outBlock = block;
	*outWidth = static_cast<int>(width);
	*outHeight = static_cast<int>(height);
	return true;
}

/// Writes width × height RGBA rows (bottom-up block) to an open file. Same longjmp rules.
bool encodePNG(FILE *stream, const unsigned char *rgba, int width, int height) {
	// No error pointer is set, so a failed write gives only a false result, with no reason.
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
	if (!png) return false;
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_write_struct(&png, nullptr);
		return false;
	}
	png_bytep *volatile rows = nullptr;
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		free(rows);
		return false;
	}
	png_init_io(png, stream);
	png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	if (height > 0x1fffffff) {
		png_error(png, "Image is too tall to process in memory");
	}
	rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * size_t(height)));
	if (!rows) {
		png_error(png, "out of memory");
	}
	size_t rowBytes = size_t(width) * 4;
	for (int i = 0; i < height; i++) {
		// Block row i becomes file row height-1-i, matching the decoder's flip. The const_cast is
		// needed only because libpng's row type is not const.
		rows[height - 1 - i] = const_cast<png_bytep>(rgba + size_t(i) * rowBytes);
	}
	png_write_image(png, rows);
	png_write_end(png, info);
	free(rows);
	png_free(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return true;
}

} // namespace

// --- Construction ----------------------------------------------------------------------

Image::Image(const String &fileName)
	: imageType(IMAGE_RGBA), pixelSize(4), loaded(false), pixels(nullptr), width(0), height(0),
	  brushPosX(0), brushPosY(0) {
	// loaded records this first load only; later loadPNG calls leave it unchanged.
	loaded = loadPNG(fileName);
}

Image::Image(int width, int height, int type)
	: imageType(IMAGE_RGBA), pixelSize(4), loaded(false), pixels(nullptr), width(0), height(0),
	  brushPosX(0), brushPosY(0) {
	// The pixel type comes first because createEmpty sizes the block from pixelSize. Negative
	// sizes become 0, which leaves pixels null.
	setPixelType(type);
	createEmpty(unsigned(std::max(width, 0)), unsigned(std::max(height, 0)));
}

Image::Image(Image *copyFrom)
	: imageType(IMAGE_RGBA), pixelSize(4), loaded(false), pixels(nullptr), width(0), height(0),
	  brushPosX(0), brushPosY(0) {
	// A null source gives an empty RGBA image, and a source without pixels passes on only its
	// type.
	if (!copyFrom) return;
	setPixelType(copyFrom->imageType);
	if (!copyFrom->pixels) return;
	createEmpty(unsigned(copyFrom->width), unsigned(copyFrom->height));
	if (pixels) {
		// blockSize is computed for this image, and it matches the source because the type and
		// size were copied.
		memcpy(pixels, copyFrom->pixels, blockSize());
	}
}

Image::Image(char *data, int width, int height, int type)
	: imageType(IMAGE_RGBA), pixelSize(4), loaded(false), pixels(nullptr), width(0), height(0),
	  brushPosX(0), brushPosY(0) {
	setPixelType(type);
	createEmpty(unsigned(std::max(width, 0)), unsigned(std::max(height, 0)));
	// data must hold at least width × height × pixelSize bytes in this type's layout.
	if (pixels && data) {
		memcpy(pixels, data, blockSize());
	}
}

Image::Image()
	: imageType(IMAGE_RGBA), pixelSize(4), loaded(false), pixels(nullptr), width(0), height(0),
	  brushPosX(0), brushPosY(0) {}

Image::~Image() { free(pixels); }

// An unknown type is kept as given, but its pixels are sized at 4 bytes.
void Image::setPixelType(int type) {
	imageType = type;
	switch (type) {
	case IMAGE_RGB: pixelSize = 3; break;
	case IMAGE_RGBA: pixelSize = 4; break;
	case IMAGE_FLOAT_RGBA: pixelSize = 16; break;
	default: pixelSize = 4; break;
	}
}

size_t Image::blockSize() const {
	// Returns zero whenever there is no block, which makes memcpy calls with it copy nothing.
	if (!pixels || width <= 0 || height <= 0) return 0;
	return size_t(width) * size_t(height) * size_t(pixelSize);
}

void Image::createEmpty(unsigned int newWidth, unsigned int newHeight) {
	free(pixels);
	pixels = nullptr;
	width = 0;
	height = 0;
	// width and height are stored as int, hence the INT_MAX bound.
	if (newWidth > unsigned(INT_MAX) || newHeight > unsigned(INT_MAX)) {
		Logger::error("Image of %u x %u pixels: too large to allocate", newWidth, newHeight);
		return;
	}
	size_t bytes = size_t(newWidth) * size_t(newHeight);
	// Checks width × height for size_t overflow by dividing the product back; on overflow the
	// image stays empty and nothing is logged.
	if (newHeight != 0 && bytes / newHeight != newWidth) return;
	if (bytes > SIZE_MAX / size_t(pixelSize)) return;
	bytes *= size_t(pixelSize);
	width = int(newWidth);
	height = int(newHeight);
	// A zero side keeps the requested sizes but allocates nothing; for example, 0 × 5 gives width
	// 0, height 5 and null pixels.
	if (bytes == 0) return;
	// calloc zeroes the block, which is transparent black for RGBA and 0.0 for float channels.
	pixels = static_cast<char *>(calloc(bytes, 1));
	if (!pixels) {
		Logger::error("Image of %u x %u pixels: out of memory", newWidth, newHeight);
		width = 0;
		height = 0;
	}
}

int Image::getWidth() const { return width; }
int Image::getHeight() const { return height; }
char *Image::getPixels() { return pixels; }
bool Image::isLoaded() const { return loaded; }

// --- Files -------------------------------------------------------------------------------

bool Image::loadImage(const String &fileName) { return loadPNG(fileName); }

bool Image::loadPNG(const String &fileName) {
	// Only this wrapper logs; tryLoadPNG just fills loadError.
	if (tryLoadPNG(fileName)) return true;
	Logger::error("%s: %s", fileName.c_str(), loadError.c_str());
	return false;
}

bool Image::tryLoadPNG(const String &fileName) {
	// Cleared first so that a success leaves no stale message.
	loadError = "";
	OSFILE *file = OSBasics::open(fileName, "rb");
	if (!file) {
		loadError = OSBasics::openError(fileName);
		return false;
	}
	png_byte signature[8];
	size_t got = OSBasics::read(signature, 1, 8, file);
	// A file shorter than eight bytes, or with a different signature, fails before libpng is set
	// up. Reading zero bytes is reported as an empty file.
	if (got != 8 || png_sig_cmp(signature, 0, 8) != 0) {
		loadError = got == 0 ? "empty file" : "not a PNG file";
		OSBasics::close(file);
		return false;
	}
	unsigned char *block = nullptr;
	int newWidth = 0, newHeight = 0;
	char reason[kPNGReasonSize] = "";
	bool decoded = decodePNG(file, &block, &newWidth, &newHeight, reason);
	OSBasics::close(file);
	if (!decoded) {
		loadError = String("cannot decode the PNG (") + reason + ")";
		return false;
	}
	// The old block is freed only after a successful decode, so a failed load leaves the image
	// unchanged.
	free(pixels);
	pixels = reinterpret_cast<char *>(block);
	width = newWidth;
	height = newHeight;
	// A decoded file is always 8-bit RGBA, whatever type the image had before.
	setPixelType(IMAGE_RGBA);
	return true;
}

bool Image::saveImage(const String &fileName) { return savePNG(fileName); }

bool Image::savePNG(const String &fileName) {
	Logger::info("Saving %dx%d image to %s", width, height, fileName.c_str());
	// An empty image writes nothing and reports failure, although the info line has already been
	// logged.
	if (!pixels || width <= 0 || height <= 0) {
		return false;
	}
	// The file is always RGBA: other pixel types are converted first.
	const unsigned char *rgba = reinterpret_cast<const unsigned char *>(pixels);
	unsigned char *converted = nullptr;
	if (imageType != IMAGE_RGBA) {
		size_t count = size_t(width) * size_t(height);
		converted = static_cast<unsigned char *>(malloc(count * 4));
		if (!converted) return false;
		for (size_t i = 0; i < count; i++) {
			unsigned char *out = converted + i * 4;
			if (imageType == IMAGE_RGB) {
				memcpy(out, pixels + i * 3, 3);
				out[3] = 255;
			} else if (imageType == IMAGE_FLOAT_RGBA) {
				float channel[4];
				memcpy(channel, pixels + i * 16, sizeof(channel));
				// Float channels are clamped to 0 to 1, scaled and truncated, so 0.5 becomes 127.
				for (int c = 0; c < 4; c++) out[c] = clampByte(std::min(std::max(channel[c], 0.0f), 1.0f) * 255.0f);
			} else {
				// Other type values are read as 4-byte pixels, matching the pixelSize that
				// setPixelType gives them.
				memcpy(out, pixels + i * size_t(pixelSize), 4);
			}
		}
		rgba = converted;
	}

	FILE *stream = fopen(fileName.c_str(), "wb");
	if (!stream) {
		free(converted);
		return false;
	}
	bool written = encodePNG(stream, rgba, width, height);
	bool closed = fclose(stream) == 0;
	free(converted);
	// A failed write or close deletes the partly written file.
	if (!written || !closed) {
		remove(fileName.c_str());
		return false;
	}
	return true;
}

void Image::writeBMP(const String &) {}

// --- Pixel access ------------------------------------------------------------------------

Color Image::getPixel(int x, int y) {
	// Out-of-range coordinates and non-RGBA blocks read as transparent black.
	if (!pixels || imageType != IMAGE_RGBA || x < 0 || x >= width || y < 0 || y >= height) {
		return Color(0.0, 0.0, 0.0, 0.0);
	}
	// Pixel (x, y) starts y × width + x pixels in, and y = 0 is the bottom row of the file.
	return readColor(reinterpret_cast<unsigned char *>(pixels) + (size_t(y) * width + x) * 4);
}

void Image::setPixel(int x, int y, Color color) {
	// Writes outside the image, or into a non-RGBA block, are silently dropped.
	if (!pixels || imageType != IMAGE_RGBA || x < 0 || x >= width || y < 0 || y >= height) {
		return;
	}
	storeColor(reinterpret_cast<unsigned char *>(pixels) + (size_t(y) * width + x) * 4, color);
}

void Image::setPixel(int x, int y, double r, double g, double b, double a) {
	setPixel(x, y, Color(r, g, b, a));
}

void Image::fill(double r, double g, double b, double a) {
	if (!pixels || imageType != IMAGE_RGBA) return;
	Color color(r, g, b, a);
	unsigned char *p = reinterpret_cast<unsigned char *>(pixels);
	size_t count = size_t(width) * size_t(height);
	for (size_t i = 0; i < count; i++) {
		storeColor(p + i * 4, color);
	}
}

char *Image::getPixelsInRect(unsigned int x, unsigned int y, unsigned int rectWidth, unsigned int rectHeight) {
	// The caller owns the returned block and frees it with free. Sizes whose byte count would
	// overflow give null.
	size_t bytes = size_t(rectWidth) * size_t(rectHeight);
	if (rectHeight != 0 && bytes / rectHeight != rectWidth) return nullptr;
	if (bytes > SIZE_MAX / size_t(pixelSize)) return nullptr;
	bytes *= size_t(pixelSize);
	// At least one byte is allocated, so an empty rectangle still returns a non-null block.
	char *block = static_cast<char *>(calloc(bytes > 0 ? bytes : 1, 1));
	if (!block) return nullptr;
	if (!pixels || (long long)x >= (long long)width - 1 || (long long)y >= (long long)height - 1) {
		return block;
	}
	// Copied rows are clippedWidth pixels long and packed one after another. For example, a
	// 10-wide request at x = 95 in a 100-wide image copies rows of 5 pixels.
	size_t clippedWidth = std::min<size_t>(rectWidth, size_t(width) - x);
	size_t clippedHeight = std::min<size_t>(rectHeight, size_t(height) - y);
	size_t rowBytes = clippedWidth * size_t(pixelSize);
	for (size_t row = 0; row < clippedHeight; row++) {
		memcpy(block + row * rowBytes, pixels + ((size_t(y) + row) * size_t(width) + x) * size_t(pixelSize), rowBytes);
	}
	return block;
}

void Image::swap(int *a, int *b) {
	int t = *a;
	*a = *b;
	*b = t;
}

// --- Drawing -----------------------------------------------------------------------------

void Image::drawRect(int x, int y, int w, int h, Color color) {
	if (!pixels || imageType != IMAGE_RGBA) return;
	// Only the part inside the image is visited.
	long long left = std::max<long long>(x, 0);
	long long top = std::max<long long>(y, 0);
	// Sums are done in long long so that x + w cannot overflow int. For example, x = -3, w = 10 on
	// an 8-wide image covers columns 0 to 6.
	long long right = std::min<long long>((long long)x + w, width);
	long long bottom = std::min<long long>((long long)y + h, height);
	for (long long py = top; py < bottom; py++) {
		for (long long px = left; px < right; px++) {
			storeColor(reinterpret_cast<unsigned char *>(pixels) + (size_t(py) * width + size_t(px)) * 4, color);
		}
	}
}

// The brush position is read only by lineTo, and drawing never moves it.
void Image::moveTo(int x, int y) {
	brushPosX = x;
	brushPosY = y;
}

void Image::move(int dx, int dy) {
	brushPosX += dx;
	brushPosY += dy;
}

int Image::getBrushX() const { return brushPosX; }
int Image::getBrushY() const { return brushPosY; }

void Image::lineTo(int dx, int dy, Color color) {
	// Draws relative to the brush but leaves the brush where it was.
	line(brushPosX, brushPosY, brushPosX + dx, brushPosY + dy, color);
}

// Walks the longer axis one pixel at a time and steps the other axis whenever the accumulated
// slope reaches a half. The end point itself is never drawn, and a zero-length line draws nothing.
void Image::line(int x0, int y0, int x1, int y1, Color color) {
	long long dx = std::llabs((long long)x1 - x0);
	long long dy = std::llabs((long long)y1 - y0);
	bool xMajor = dx >= dy;
	long long startMajor = xMajor ? x0 : y0, startMinor = xMajor ? y0 : x0;
	long long endMajor = xMajor ? x1 : y1, endMinor = xMajor ? y1 : x1;
	// Swapping makes the walk always run up the major axis; with >=, equal ends also reach the
	// early return.
	if (startMajor >= endMajor) {
		std::swap(startMajor, endMajor);
		std::swap(startMinor, endMinor);
	}
	if (startMajor == endMajor) return;

	// For example, (0,0) to (4,2) has slope 0.5. The accumulator goes 0.5 (step), 0, 0.5 (step),
	// so the pixels drawn are (0,0), (1,1), (2,1) and (3,2).
	double slope = std::fabs(double(endMinor - startMinor)) / double(endMajor - startMajor);
	long long step = endMinor > startMinor ? 1 : -1;
	long long minor = startMinor;
	double accumulator = 0.0;
	long long majorExtent = xMajor ? width : height;
	for (long long d = startMajor; d < endMajor; d++) {
		if (d >= majorExtent) break; // nothing further can be inside the image
		long long px = xMajor ? d : minor;
		long long py = xMajor ? minor : d;
		if (px >= 0 && px < width && py >= 0 && py < height) {
			setPixel(int(px), int(py), color);
		}
		accumulator += slope;
		if (accumulator >= 0.5) {
			minor += step;
			accumulator -= 1.0;
		}
	}
}

void Image::pasteImage(Image *image, int x, int y, int blendingMode, double blendAmount, Color blendColor) {
	// Both images must be byte RGBA and have pixels.
	if (!image || !image->pixels || image->imageType != IMAGE_RGBA || !pixels || imageType != IMAGE_RGBA) return;
	for (int sy = 0; sy < image->height; sy++) {
		for (int sx = 0; sx < image->width; sx++) {
			long long dx = (long long)sx + x;
			long long dy = (long long)sy + y;
			bool inside = dx >= 0 && dx < width && dy >= 0 && dy < height;
			Color source = image->getPixel(sx, sy);
			// Source pixels that land outside the destination are blended against transparent
			// black, but the result is discarded; only pixels inside change.
			Color destination = inside ? getPixel(int(dx), int(dy)) : Color(0.0, 0.0, 0.0, 0.0);
			Color result = destination.blendColor(source, blendingMode, blendAmount, blendColor);
			if (inside) setPixel(int(dx), int(dy), result);
		}
	}
}

// --- Pixel arithmetic ----------------------------------------------------------------------

namespace {

/// Calls `change` on every touched channel byte of an RGB or RGBA block.
template <typename Change>
void forEachChannel(char *pixels, int width, int height, int imageType, int pixelSize, bool color, bool alpha,
	Change change) {
	if (!pixels || (imageType != Image::IMAGE_RGBA && imageType != Image::IMAGE_RGB)) return;
	// color selects channels 0 to 2 and alpha selects channel 3. RGB blocks have no alpha, so with
	// color off nothing is touched.
	int first = color ? 0 : 3;
	int last = (alpha && imageType == Image::IMAGE_RGBA) ? 3 : 2;
	if (first > last) return;
	unsigned char *p = reinterpret_cast<unsigned char *>(pixels);
	size_t count = size_t(width) * size_t(height);
	for (size_t i = 0; i < count; i++) {
		unsigned char *pixel = p + i * size_t(pixelSize);
		for (int c = first; c <= last; c++) {
			pixel[c] = change(pixel[c]);
		}
	}
}

} // namespace

void Image::multiply(double amount, bool color, bool alpha) {
	// Scales, clamps to 0 to 255 and truncates; for example, 200 × 1.5 gives 255 and 3 × 0.5 gives
	// 1.
	forEachChannel(pixels, width, height, imageType, pixelSize, color, alpha, [amount](unsigned char v) {
		double result = v * amount;
		if (!(result > 0.0)) return (unsigned char)0;
		if (result > 255.0) return (unsigned char)255;
		return (unsigned char)result;
	});
}

void Image::darken(double amount, bool color, bool alpha) {
	// amount is a fraction of full scale, so 0.1 becomes a step of 25 (25.5 truncated).
	long long step = truncateToInt(amount * 255.0);
	forEachChannel(pixels, width, height, imageType, pixelSize, color, alpha, [step](unsigned char v) {
		long long result = (long long)v - step;
		return (unsigned char)std::min<long long>(std::max<long long>(result, 0), 255);
	});
}

void Image::lighten(double amount, bool color, bool alpha) {
	long long step = truncateToInt(amount * 255.0);
	forEachChannel(pixels, width, height, imageType, pixelSize, color, alpha, [step](unsigned char v) {
		long long result = (long long)v + step;
		return (unsigned char)std::min<long long>(std::max<long long>(result, 0), 255);
	});
}

// Makes each pixel a grey equal to the absolute reciprocal of 2D noise, with the same value as
// alpha when alpha is set and 1 otherwise, before storeColor packs it.
void Image::perlinNoise(int seed, bool alpha) {
	if (!pixels || imageType != IMAGE_RGBA || width <= 0 || height <= 0) return;
	Perlin perlin(12, 33.0, 1.0, seed);
	unsigned char *p = reinterpret_cast<unsigned char *>(pixels);
	size_t count = size_t(width) * size_t(height);
	const double xScale = kNoiseSpan / width;
	for (size_t e = 0; e < count; e++) {
		size_t column = e % size_t(width);
		// x runs from 0.1 across kNoiseSpan over the width. y is e - column, which is row × width,
		// divided by height; for example, row 2 of a 4 × 8 image gives y = 1.
		double position[2] = {double(column) * xScale + 0.1, (1.0 / height) * double(e - column)};
		double f = std::fabs(1.0 / perlin.perlin_noise_2D(position));
		storeColor(p + e * 4, Color(f, f, f, alpha ? f : 1.0));
	}
}

void Image::fastBlur(int radius) {
	// Runs the horizontal pass and then the vertical pass, each replacing the block. A negative
	// radius passes this check, but both passes ignore it.
	if (radius == 0) return;
	fastBlurHor(radius);
	fastBlurVert(radius);
}

namespace {

/// One box-blur pass over RGBA pixels, along rows (`horizontal`) or columns. Each pixel becomes
/// the mean of its neighbours at offsets -radius..radius along that axis that fall inside the
/// image, except that index 0 along the axis never contributes; a pixel with no such neighbour
/// keeps its own value. `blurred` holds width * height * 4 bytes and must not alias `source`.
void boxBlurPass(const unsigned char *source, unsigned char *blurred, long long width, long long height, int radius,
                 bool horizontal) {
	const long long step = horizontal ? 1 : width; // pixels between neighbours along the axis
	const long long extent = horizontal ? width : height;
	for (long long y = 0; y < height; y++) {
		for (long long x = 0; x < width; x++) {
			const long long along = horizontal ? x : y;
			// Starting at 1 - along leaves index 0 out. For example, x = 2 with radius 3 on a wide
			// image sums x = 1 to 5.
			long long kFirst = std::max<long long>(-radius, 1 - along);
			long long kLast = std::min<long long>(radius, extent - 1 - along);
			unsigned int sum[4] = {0, 0, 0, 0};
			unsigned int counted = 0;
			for (long long k = kFirst; k <= kLast; k++) {
				const unsigned char *pixel = source + size_t(y * width + x + k * step) * 4;
				for (int c = 0; c < 4; c++) sum[c] += pixel[c];
				counted++;
			}
			unsigned char *out = blurred + size_t(y * width + x) * 4;
			const unsigned char *own = source + size_t(y * width + x) * 4;
			// Integer division truncates each channel's mean.
			for (int c = 0; c < 4; c++) out[c] = counted ? (unsigned char)(sum[c] / counted) : own[c];
		}
	}
}

} // namespace

void Image::fastBlurHor(int radius) {
	if (!pixels || imageType != IMAGE_RGBA || radius <= 0 || width <= 0 || height <= 0) return;
	// Full-size scratch block; if allocation fails, the image is left unblurred.
	unsigned char *blurred = static_cast<unsigned char *>(malloc(blockSize()));
	if (!blurred) return;
	boxBlurPass(reinterpret_cast<unsigned char *>(pixels), blurred, width, height, radius, true);
	// The blurred block replaces the old one, so pointers taken earlier from getPixels no longer
	// point at the image.
	free(pixels);
	pixels = reinterpret_cast<char *>(blurred);
}

void Image::fastBlurVert(int radius) {
	if (!pixels || imageType != IMAGE_RGBA || radius <= 0 || width <= 0 || height <= 0) return;
	unsigned char *blurred = static_cast<unsigned char *>(malloc(blockSize()));
	if (!blurred) return;
	boxBlurPass(reinterpret_cast<unsigned char *>(pixels), blurred, width, height, radius, false);
	free(pixels);
	pixels = reinterpret_cast<char *>(blurred);
}

// Returns a malloc'd array that the caller frees. Element 0 holds the tap count as a float,
// followed by 2r+1 normalised Gaussian weights. The radius is clamped to 0..MAX_KERNEL_RADIUS, and
// the count drops its fraction while taps start at -radius; for example, radius 2 gives 5 taps at
// -2 to 2.
float *Image::createKernel(float radius, float deviation) {
	if (!(radius > 0.0f)) radius = 0.0f;
	if (radius > float(MAX_KERNEL_RADIUS)) radius = float(MAX_KERNEL_RADIUS);
	int r = int(radius);
	int size = 2 * r + 1;
	float *kernel = static_cast<float *>(malloc(sizeof(float) * size_t(size + 1)));
	if (!kernel) return nullptr;
	// A zero deviation is derived so that the weight falls to 1/255 of the centre at distance
	// radius + 1. For example, radius 2 gives a deviation of about 0.9.
	if (deviation == 0.0f) {
		float spread = std::fabs(radius) + 1.0f;
		deviation = std::sqrt((spread * spread) / (-2.0f * std::log(kOneOver255)));
	}
	kernel[0] = float(size);
	float sum = 0.0f;
	float t = -radius;
	for (int i = 0; i < size; i++, t += 1.0f) {
		kernel[1 + i] = std::exp(-(t * t) / (2.0f * deviation * deviation)) / (kSqrtTwoPi * deviation);
		sum += kernel[1 + i];
	}
	// Normalising makes the weights sum to 1, which keeps brightness. A zero or non-finite sum
	// leaves the raw values.
	if (sum != 0.0f && std::isfinite(sum)) {
		for (int i = 0; i < size; i++) kernel[1 + i] /= sum;
	}
	return kernel;
}

namespace {

template <typename T> T storeSum(float sum);
/// Byte channels: sums above 255 are clamped.
template <> unsigned char storeSum<unsigned char>(float sum) { return clampByte(sum); }
/// Float channels keep their sums as they are.
template <> float storeSum<float>(float sum) { return sum; }

/// One Gaussian pass over a block of `channels` values per pixel (bytes or floats), along
/// x (`horizontal`) or y. Only pixels inside the image contribute.
template <typename T>
void gaussianPass(const T *source, T *target, int width, int height, int channels, const float *kernel,
	bool horizontal) {
	// The tap count is read back from the kernel's first element.
	int size = int(kernel[0]);
	int half = size / 2;
	int extent = horizontal ? width : height;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			int along = horizontal ? x : y;
			// first and last keep the sample index s inside the image. For example, size 5 at
			// along 0 uses taps 2 to 4 only, so edge pixels lose weight rather than repeating edge
			// values.
			int first = std::max(0, half - along);
			int last = std::min(size - 1, extent - 1 - along + half);
			for (int c = 0; c < channels; c++) {
				float sum = 0.0f;
				for (int i = first; i <= last; i++) {
					int s = along + i - half;
					size_t index = horizontal ? size_t(y) * width + s : size_t(s) * width + x;
					sum += float(source[index * channels + c]) * kernel[1 + i];
				}
				target[(size_t(y) * width + x) * channels + c] = storeSum<T>(sum);
			}
		}
	}
}

} // namespace

void Image::gaussianBlur(float radius, float deviation) {
	// Works for every pixel type: float blocks use four float channels and byte blocks use
	// pixelSize byte channels.
	if (!pixels || width <= 0 || height <= 0) return;
	float *kernel = createKernel(radius, deviation);
	if (!kernel) return;
	size_t bytes = blockSize();
	char *horizontal = static_cast<char *>(malloc(bytes));
	char *vertical = static_cast<char *>(malloc(bytes));
	if (!horizontal || !vertical) {
		free(horizontal);
		free(vertical);
		free(kernel);
		return;
	}
	if (imageType == IMAGE_FLOAT_RGBA) {
		gaussianPass(reinterpret_cast<const float *>(pixels), reinterpret_cast<float *>(horizontal), width, height, 4,
			kernel, true);
		gaussianPass(reinterpret_cast<const float *>(horizontal), reinterpret_cast<float *>(vertical), width, height, 4,
			kernel, false);
	} else {
		gaussianPass(reinterpret_cast<const unsigned char *>(pixels), reinterpret_cast<unsigned char *>(horizontal),
			width, height, pixelSize, kernel, true);
		gaussianPass(reinterpret_cast<const unsigned char *>(horizontal), reinterpret_cast<unsigned char *>(vertical),
			width, height, pixelSize, kernel, false);
	}
	free(kernel);
	free(horizontal);
	// The second pass's output becomes the block, and both the intermediate and the old block are
	// freed.
	free(pixels);
	pixels = vertical;
}

// Scales the colour channels by alpha in 0 to 1 terms; for example, r 200 with alpha 128 becomes
// about 100 once packed again.
void Image::premultiplyAlpha() {
	if (!pixels || imageType != IMAGE_RGBA) return;
	unsigned char *p = reinterpret_cast<unsigned char *>(pixels);
	size_t count = size_t(width) * size_t(height);
	for (size_t i = 0; i < count; i++) {
		Color color = readColor(p + i * 4);
		color.r *= color.a;
		color.g *= color.a;
		color.b *= color.a;
		storeColor(p + i * 4, color);
	}
}

} // namespace Kestrune
