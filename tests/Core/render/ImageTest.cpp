/*
 * Tests the Image class: loading PNGs of every colour type into bottom-up RGBA blocks, saving them
 * back, and rejecting broken files without changing the image, as well as its drawing, pixel
 * arithmetic, noise and blur methods. PNGs are written and read here directly through libpng from
 * a small description, so the engine's loader and saver are each checked against a separate writer
 * or reader. Pixel bytes are addressed with y 0 as the block's first row, which for a loaded file
 * is the picture's bottom row. Files go to one scratch folder per process, made on first use.
 */
#include "TestFiles.h"

#include "KesImage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

/// A file of this process's scratch folder (removed at exit).
std::string tempPath(const std::string &name) {
	// Made on the first call and shared by every later call, so all test files land in one folder.
	static const KesTest::ScratchFolder scratch("image");
	return scratch / name;
}

/// A PNG described for the test-side writer: rows top-first, in libpng's packed layout.
struct PngFile {
	// rows hold each row's bytes exactly as png_write_row takes them, for example eight 1-bit grey
	// pixels per byte. palette and transparency are written only when non-empty.
	int width, height, colorType, bitDepth;
	std::vector<std::vector<uint8_t>> rows;
	std::vector<png_color> palette;
	std::vector<uint8_t> transparency;
};

bool writePngFile(const std::string &path, const PngFile &description) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f) return false;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	// libpng reports errors by jumping back here, where the structs and the file are released and
	// false is returned.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(f);
		return false;
	}
	png_init_io(png, f);
	png_set_IHDR(png, info, description.width, description.height, description.bitDepth, description.colorType, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (!description.palette.empty()) png_set_PLTE(png, info, description.palette.data(), int(description.palette.size()));
	if (!description.transparency.empty())
		png_set_tRNS(png, info, description.transparency.data(), int(description.transparency.size()), nullptr);
	png_write_info(png, info);
	for (const std::vector<uint8_t> &row : description.rows) png_write_row(png, row.data());
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	// fclose's result counts too, so a failed final flush also gives false.
	return fclose(f) == 0;
}

/// Reads a PNG written by the engine back as RGBA rows, top-first.
std::vector<std::vector<uint8_t>> readPngRows(const std::string &path, int *width, int *height) {
	std::vector<std::vector<uint8_t>> rows;
	FILE *f = fopen(path.c_str(), "rb");
	if (!f) return rows;
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	// On any libpng error, the rows read so far are dropped and an empty vector is returned, which
	// the callers' size checks then catch.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_read_struct(&png, &info, nullptr);
		fclose(f);
		rows.clear();
		return rows;
	}
	png_init_io(png, f);
	png_read_info(png, info);
	*width = int(png_get_image_width(png, info));
	*height = int(png_get_image_height(png, info));
	// The engine's PNGs are expected to be 8-bit RGBA, and the rows are sized for that, 4 bytes
	// per pixel.
	EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB_ALPHA);
	EXPECT_EQ(png_get_bit_depth(png, info), 8);
	rows.assign(size_t(*height), std::vector<uint8_t>(size_t(*width) * 4));
	for (auto &row : rows) png_read_row(png, row.data(), nullptr);
	png_destroy_read_struct(&png, &info, nullptr);
	fclose(f);
	return rows;
}

using KesTest::readBytes;
using KesTest::writeBytes;

// The PNG chunk CRC (CRC-32 with the reflected polynomial 0xEDB88320), computed bit by bit. 0u −
// (crc & 1) is all ones when the low bit is set, so the polynomial is XORed in only then.
uint32_t crc32Of(const uint8_t *data, size_t length) {
	uint32_t crc = 0xFFFFFFFFu;
	for (size_t i = 0; i < length; i++) {
		crc ^= data[i];
		for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
	}
	return ~crc;
}

/// RGBA bytes of pixel (x, y) of the block (y counted from the block's first row).
std::vector<uint8_t> pixelBytes(Image &image, int x, int y) {
	// Both helpers assume 4 bytes per pixel, so they fit only RGBA images; the byte offset is (y ×
	// width + x) × 4.
	const uint8_t *p = reinterpret_cast<const uint8_t *>(image.getPixels()) + (size_t(y) * image.getWidth() + x) * 4;
	return std::vector<uint8_t>(p, p + 4);
}

void setBytes(Image &image, int x, int y, std::vector<uint8_t> rgba) {
	uint8_t *p = reinterpret_cast<uint8_t *>(image.getPixels()) + (size_t(y) * image.getWidth() + x) * 4;
	memcpy(p, rgba.data(), 4);
}

using Px = std::vector<uint8_t>;

} // namespace

// ---------------------------------------------------------------------------------------
// PNG loading and saving

TEST(ImagePngTest, EveryColourTypeLoadsAsBottomUpRgba) {
	struct Case {
		const char *name;
		PngFile file;
		std::vector<Px> topRow, bottomRow; // expected RGBA, left to right
	};
	// Each case gives rows top-first. grey1 packs pixels from the high bit: 0x80 is white then
	// black, and 0x40 is black then white. In paletteTransparent, the tRNS entries give index 0
	// alpha 0 and index 1 alpha 128, while index 2 has no entry and stays opaque. rgba16 keeps
	// each sample's high byte: 0xABCD → 0xAB, alpha 0x8001 → 0x80, 0x0100 → 1.
	std::vector<Case> cases = {
		{"grey8", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 255}, {128, 64}}, {}, {}},
			{{0, 0, 0, 255}, {255, 255, 255, 255}}, {{128, 128, 128, 255}, {64, 64, 64, 255}}},
		{"grey1", {2, 2, PNG_COLOR_TYPE_GRAY, 1, {{0x80}, {0x40}}, {}, {}},
			{{255, 255, 255, 255}, {0, 0, 0, 255}}, {{0, 0, 0, 255}, {255, 255, 255, 255}}},
		{"greyAlpha", {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{10, 20, 30, 40}, {50, 60, 70, 80}}, {}, {}},
			{{10, 10, 10, 20}, {30, 30, 30, 40}}, {{50, 50, 50, 60}, {70, 70, 70, 80}}},
		{"palette", {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}, {2, 0}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {}},
			{{255, 0, 0, 255}, {0, 255, 0, 255}}, {{0, 0, 255, 255}, {255, 0, 0, 255}}},
		{"paletteTransparent",
			{2, 2, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}, {2, 0}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0, 128}},
			{{255, 0, 0, 0}, {0, 255, 0, 128}}, {{0, 0, 255, 255}, {255, 0, 0, 0}}},
		{"rgb8", {2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, {}, {}},
			{{1, 2, 3, 255}, {4, 5, 6, 255}}, {{7, 8, 9, 255}, {10, 11, 12, 255}}},
		{"rgba16",
			{2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16,
				{{0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x80, 0x01},
					{0x01, 0, 0x02, 0, 0x03, 0, 0x04, 0, 0x10, 0xFF, 0x20, 0xFF, 0x30, 0xFF, 0x40, 0xFF}},
				{}, {}},
			{{0xAB, 0x12, 0x56, 0xFF}, {0, 0, 0, 0x80}}, {{1, 2, 3, 4}, {0x10, 0x20, 0x30, 0x40}}},
	};
	for (const Case &c : cases) {
		std::string path = tempPath(std::string(c.name) + ".png");
		ASSERT_TRUE(writePngFile(path, c.file)) << c.name;
		// The constructor loads the file, and isLoaded reports whether that worked.
		Image image(path.c_str());
		ASSERT_TRUE(image.isLoaded()) << c.name;
		EXPECT_EQ(image.getWidth(), 2) << c.name;
		EXPECT_EQ(image.getHeight(), 2) << c.name;
		for (int x = 0; x < 2; x++) {
			// The file's top row is the block's last row.
			EXPECT_EQ(pixelBytes(image, x, 1), c.topRow[x]) << c.name << " top " << x;
			EXPECT_EQ(pixelBytes(image, x, 0), c.bottomRow[x]) << c.name << " bottom " << x;
		}
	}
}

TEST(ImagePngTest, RgbaRoundTripKeepsPixelsAndOrientation) {
	Image image(3, 2, Image::IMAGE_RGBA);
	// Block row 0 is the bottom of the picture, so after saving it must be the file's second
	// (last) row.
	setBytes(image, 0, 0, {1, 2, 3, 4});
	setBytes(image, 1, 0, {5, 6, 7, 8});
	setBytes(image, 2, 0, {9, 10, 11, 12});
	setBytes(image, 0, 1, {200, 150, 100, 255});
	setBytes(image, 1, 1, {0, 0, 0, 0});
	setBytes(image, 2, 1, {255, 255, 255, 128});
	std::string path = tempPath("roundtrip_rgba.png");
	ASSERT_TRUE(image.saveImage(path.c_str()));

	int w = 0, h = 0;
	std::vector<std::vector<uint8_t>> rows = readPngRows(path, &w, &h);
	ASSERT_EQ(rows.size(), 2u);
	EXPECT_EQ(w, 3);
	EXPECT_EQ(rows[0], (std::vector<uint8_t>{200, 150, 100, 255, 0, 0, 0, 0, 255, 255, 255, 128})); // top = last block row
	EXPECT_EQ(rows[1], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

	// Loading the saved file must give back exactly the same block bytes, orientation included.
	Image back(path.c_str());
	ASSERT_TRUE(back.isLoaded());
	ASSERT_EQ(back.getWidth(), 3);
	ASSERT_EQ(back.getHeight(), 2);
	EXPECT_EQ(memcmp(back.getPixels(), image.getPixels(), 3 * 2 * 4), 0);
}

TEST(ImagePngTest, RgbAndFloatImagesAreSavedAsRgba) {
	char rgb[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
	Image image(rgb, 2, 2, Image::IMAGE_RGB);
	std::string path = tempPath("roundtrip_rgb.png");
	// An RGB image is saved with an opaque alpha byte added, and its first three bytes come back
	// as pixel (0, 0).
	ASSERT_TRUE(image.savePNG(path.c_str()));
	Image back(path.c_str());
	ASSERT_TRUE(back.isLoaded());
	EXPECT_EQ(pixelBytes(back, 0, 0), (Px{10, 20, 30, 255}));
	EXPECT_EQ(pixelBytes(back, 1, 0), (Px{40, 50, 60, 255}));
	EXPECT_EQ(pixelBytes(back, 0, 1), (Px{70, 80, 90, 255}));
	EXPECT_EQ(pixelBytes(back, 1, 1), (Px{100, 110, 120, 255}));

	// Floats are clamped to 0..1 and scaled by 255 with the fraction cut off: 0.5 → 127, while 1.0
	// and 2.0 both give 255.
	float values[4] = {0.0f, 0.5f, 1.0f, 2.0f};
	Image floats(1, 1, Image::IMAGE_FLOAT_RGBA);
	memcpy(floats.getPixels(), values, sizeof(values));
	std::string floatPath = tempPath("roundtrip_float.png");
	ASSERT_TRUE(floats.savePNG(floatPath.c_str()));
	Image floatBack(floatPath.c_str());
	ASSERT_TRUE(floatBack.isLoaded());
	EXPECT_EQ(pixelBytes(floatBack, 0, 0), (Px{0, 127, 255, 255}));
}

TEST(ImagePngTest, SaveFailuresReportFalse) {
	// An image with no pixel block has nothing to save.
	Image empty;
	EXPECT_FALSE(empty.savePNG(tempPath("empty.png").c_str()));
	Image image(1, 1, Image::IMAGE_RGBA);
	// A file in a folder that does not exist cannot be opened.
	EXPECT_FALSE(image.savePNG(tempPath("no_such_dir/x.png").c_str()));
}

TEST(ImagePngTest, BadFilesFailWithoutAHalfMadeImage) {
	// A good 4 × 3 RGB file whose bytes, y × 40 + i × 7, stay below 256 (at most 157).
	PngFile good = {4, 3, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}};
	for (int y = 0; y < 3; y++) {
		std::vector<uint8_t> row;
		for (int i = 0; i < 12; i++) row.push_back(uint8_t(y * 40 + i * 7));
		good.rows.push_back(row);
	}
	std::string goodPath = tempPath("good.png");
	ASSERT_TRUE(writePngFile(goodPath, good));
	std::vector<uint8_t> bytes = readBytes(goodPath);
	// Beyond 33 bytes, the file holds the 8-byte signature and the whole IHDR chunk: length at 8,
	// type at 12, width at 16, height at 20 and CRC at 29 to 32.
	ASSERT_GT(bytes.size(), 33u);

	std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
	bad.push_back({"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!'}});
	bad.push_back({"empty", {}});
	// Every cut before the end chunk (12 bytes) loses picture data. A file missing only its end
	// chunk still holds the whole picture and loads.
	for (size_t length = 8; length < bytes.size() - 12; length += 3) {
		// Lengths 8, 11, 14 and so on, starting right after the signature and reaching into each
		// chunk in turn.
		bad.push_back({"truncated " + std::to_string(length), std::vector<uint8_t>(bytes.begin(), bytes.begin() + length)});
	}
	{
		std::vector<uint8_t> b = bytes;
		b[b.size() - 20] ^= 0x5A; // inside the image data: CRC or zlib error
		bad.push_back({"corrupt data", b});
	}
	for (uint32_t side : {100000u, 16384u}) {
		// A valid IHDR (correct CRC) claiming a huge picture.
		std::vector<uint8_t> b = bytes;
		// Writes the side big-endian into both width and height, then recomputes the CRC over the
		// chunk type and its 13 data bytes (17 bytes from offset 12) so that libpng accepts the
		// header. A 16384 × 16384 RGBA block would take 1,073,741,824 bytes, while the data holds
		// only 3 rows of 4 pixels.
		for (int i = 0; i < 4; i++) {
			b[16 + i] = uint8_t(side >> (24 - 8 * i));
			b[20 + i] = uint8_t(side >> (24 - 8 * i));
		}
		uint32_t crc = crc32Of(b.data() + 12, 17);
		for (int i = 0; i < 4; i++) b[29 + i] = uint8_t(crc >> (24 - 8 * i));
		bad.push_back({"huge " + std::to_string(side), b});
	}

	// Each bad file is tried twice. A fresh Image must end with no block and width 0. Loading into
	// an existing 1 × 1 image must fail while keeping its size and its pixel 1, 2, 3, 4.
	for (const auto &c : bad) {
		std::string path = tempPath("bad.png");
		writeBytes(path, c.second);
		Image fresh(path.c_str());
		EXPECT_FALSE(fresh.isLoaded()) << c.first;
		EXPECT_EQ(fresh.getPixels(), nullptr) << c.first;
		EXPECT_EQ(fresh.getWidth(), 0) << c.first;

		Image existing(1, 1, Image::IMAGE_RGBA);
		setBytes(existing, 0, 0, {1, 2, 3, 4});
		EXPECT_FALSE(existing.loadImage(path.c_str())) << c.first;
		EXPECT_EQ(existing.getWidth(), 1) << c.first;
		EXPECT_EQ(pixelBytes(existing, 0, 0), (Px{1, 2, 3, 4})) << c.first;
	}

	// A missing file fails too, while the good file still loads, so the failures above come from
	// the bytes, not from the path or the helpers.
	Image missing(tempPath("missing.png").c_str());
	EXPECT_FALSE(missing.isLoaded());
	Image ok(goodPath.c_str());
	EXPECT_TRUE(ok.isLoaded());
}

// ---------------------------------------------------------------------------------------
// Construction

TEST(ImageTest, ConstructorsAndCreateEmpty) {
	struct Case {
		int type, pixelSize;
	};
	// Type 7 is not one of the named types; the test expects it to get 4-byte pixels like RGBA.
	// Every block starts zero-filled.
	for (Case c : {Case{Image::IMAGE_RGB, 3}, Case{Image::IMAGE_RGBA, 4}, Case{Image::IMAGE_FLOAT_RGBA, 16}, Case{7, 4}}) {
		Image image(3, 2, c.type);
		ASSERT_NE(image.getPixels(), nullptr);
		std::vector<char> zero(size_t(3 * 2 * c.pixelSize), 0);
		EXPECT_EQ(memcmp(image.getPixels(), zero.data(), zero.size()), 0) << c.type;
		// The block is exactly width × height × pixelSize: copying that many bytes is in bounds.
		Image copy(&image);
		EXPECT_EQ(copy.getWidth(), 3);
		EXPECT_EQ(memcmp(copy.getPixels(), zero.data(), zero.size()), 0);
	}

	Image image(2, 2, Image::IMAGE_RGBA);
	image.setPixel(1, 1, Color(1.0, 0.0, 0.0, 1.0));
	image.moveTo(5, 6);
	// The copy gets its own block with the same pixels, but not the brush position set by moveTo,
	// which reads 0.
	Image copy(&image);
	EXPECT_NE(copy.getPixels(), image.getPixels());
	EXPECT_EQ(pixelBytes(copy, 1, 1), (Px{255, 0, 0, 255}));
	EXPECT_EQ(copy.getBrushX(), 0);

	// createEmpty replaces the block with a zeroed 4 × 1 one.
	image.createEmpty(4, 1);
	EXPECT_EQ(image.getWidth(), 4);
	EXPECT_EQ(image.getHeight(), 1);
	EXPECT_EQ(pixelBytes(image, 3, 0), (Px{0, 0, 0, 0}));

	Image empty;
	EXPECT_EQ(empty.getPixels(), nullptr);
	EXPECT_FALSE(empty.isLoaded());
	empty.fill(1, 1, 1, 1); // no block: nothing happens
	empty.fastBlur(2);
	empty.gaussianBlur(2, 0);
}

// ---------------------------------------------------------------------------------------
// Pixel access and drawing

TEST(ImageTest, GetAndSetPixelRespectBounds) {
	Image image(3, 2, Image::IMAGE_RGBA);
	image.fill(0.0, 0.0, 1.0, 1.0);
	// Points just outside each side. getPixel returns a colour with r, b and a at 0, and setPixel
	// changes nothing, as the loop below checks.
	for (auto xy : std::vector<std::pair<int, int>>{{-1, 0}, {3, 0}, {0, -1}, {0, 2}}) {
		Color c = image.getPixel(xy.first, xy.second);
		EXPECT_EQ(c.r, 0.0);
		EXPECT_EQ(c.b, 0.0);
		EXPECT_EQ(c.a, 0.0);
		image.setPixel(xy.first, xy.second, 1.0, 1.0, 1.0, 1.0);
	}
	for (int y = 0; y < 2; y++)
		for (int x = 0; x < 3; x++) EXPECT_EQ(pixelBytes(image, x, y), (Px{0, 0, 255, 255}));

	// Channels are stored as value × 255 with the fraction cut off (0.5 → 127, 0.25 → 63), and
	// getPixel divides by 255 again.
	image.setPixel(2, 1, Color(1.0, 0.5, 0.25, 0.0));
	EXPECT_EQ(pixelBytes(image, 2, 1), (Px{255, 127, 63, 0}));
	Color back = image.getPixel(2, 1);
	EXPECT_NEAR(back.g, 127 / 255.0, 1e-12);
	EXPECT_NEAR(back.b, 63 / 255.0, 1e-12);
}

TEST(ImageTest, GetPixelsInRectClipsAndPacksRows) {
	Image image(4, 3, Image::IMAGE_RGBA);
	for (int y = 0; y < 3; y++)
		for (int x = 0; x < 4; x++) setBytes(image, x, y, {uint8_t(x), uint8_t(y), 0, 1});

	char *block = image.getPixelsInRect(2, 1, 5, 4); // clipped to 2 × 2, stride of 2 pixels
	ASSERT_NE(block, nullptr);
	const uint8_t expected[] = {2, 1, 0, 1, 3, 1, 0, 1, 2, 2, 0, 1, 3, 2, 0, 1};
	EXPECT_EQ(memcmp(block, expected, sizeof(expected)), 0);
	// The block is sized for the requested 5 × 4 pixels, 80 bytes, and everything after the 16
	// packed bytes is zero.
	std::vector<char> rest(block + sizeof(expected), block + 5 * 4 * 4);
	EXPECT_EQ(rest, std::vector<char>(rest.size(), 0));
	// Released with free, since the block is handed to the caller.
	free(block);

	// Each of these origins gives 16 zero bytes, as checked below.
	for (auto xy : std::vector<std::pair<unsigned, unsigned>>{{3, 0}, {0, 2}, {100, 100}}) {
		char *zeros = image.getPixelsInRect(xy.first, xy.second, 2, 2);
		ASSERT_NE(zeros, nullptr);
		EXPECT_EQ(std::vector<char>(zeros, zeros + 16), std::vector<char>(16, 0));
		free(zeros);
	}
}

TEST(ImageTest, LinesDrawUpToButNotIncludingTheEndPoint) {
	struct Case {
		const char *name;
		int x0, y0, x1, y1;
		std::vector<std::pair<int, int>> lit;
	};
	// The end point is excluded even for a single point, which lights nothing. In steep, x steps
	// from 1 to 2 halfway down: y 0 and 1 at x 1, y 2 and 3 at x 2. clipped starts off the image
	// at x −2 and lights only x 0 to 4 of row 1.
	const std::vector<Case> cases = {
		{"horizontal", 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
		{"reversed", 3, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},
		{"point", 2, 2, 2, 2, {}},
		{"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
		{"steep", 1, 0, 2, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
		{"shallow down", 0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}}},
		{"clipped", -2, 1, 7, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
	};
	for (const Case &c : cases) {
		Image image(5, 5, Image::IMAGE_RGBA);
		image.line(c.x0, c.y0, c.x1, c.y1, Color(1.0, 1.0, 1.0, 1.0));
		for (int y = 0; y < 5; y++) {
			for (int x = 0; x < 5; x++) {
				bool expectLit = false;
				for (auto p : c.lit) expectLit = expectLit || (p.first == x && p.second == y);
				EXPECT_EQ(image.getPixel(x, y).a, expectLit ? 1.0 : 0.0) << c.name << " at " << x << "," << y;
			}
		}
	}

	Image image(5, 5, Image::IMAGE_RGBA);
	// moveTo sets the brush to (1, 1), and move shifts it to (2, 1). lineTo's (0, 2) is an offset
	// from the brush: the line runs from (2, 1) toward (2, 3), lighting (2, 1) and (2, 2), and the
	// brush stays at (2, 1).
	image.moveTo(1, 1);
	image.move(1, 0);
	image.lineTo(0, 2, Color(1.0, 0.0, 0.0, 1.0));
	EXPECT_EQ(image.getBrushX(), 2);
	EXPECT_EQ(image.getBrushY(), 1);
	EXPECT_EQ(image.getPixel(2, 1).r, 1.0);
	EXPECT_EQ(image.getPixel(2, 2).r, 1.0);
	EXPECT_EQ(image.getPixel(2, 3).a, 0.0);
}

TEST(ImageTest, DrawRectClipsToTheImage) {
	Image image(4, 4, Image::IMAGE_RGBA);
	// The arguments are x −1, y 2, width 3 and height 5. After clipping, the green covers x 0 and
	// 1 and y 2 and 3.
	image.drawRect(-1, 2, 3, 5, Color(0.0, 1.0, 0.0, 1.0));
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			EXPECT_EQ(image.getPixel(x, y).g, (x < 2 && y >= 2) ? 1.0 : 0.0) << x << "," << y;
}

TEST(ImageTest, PasteBlendsSourceOntoDestination) {
	Image target(3, 1, Image::IMAGE_RGBA);
	// Blue at alpha 0.5 stores 127 (0.5 × 255 with the fraction cut off).
	target.fill(0.0, 0.0, 1.0, 0.5);
	Image source(2, 1, Image::IMAGE_RGBA);
	setBytes(source, 0, 0, {255, 0, 0, 255});
	setBytes(source, 1, 0, {255, 0, 0, 51}); // alpha 0.2

	// Pasted at x 1. The 0.2-alpha red over blue gives 255 × 0.2 = 51 red and 255 × 0.8 = 204
	// blue, and the alphas add: 127 + 51 = 178.
	target.pasteImage(&source, 1, 0, 0, 1.0, Color(0.0, 1.0, 0.0, 1.0));
	EXPECT_EQ(pixelBytes(target, 0, 0), (Px{0, 0, 255, 127}));   // untouched
	EXPECT_EQ(pixelBytes(target, 1, 0), (Px{255, 0, 0, 255}));   // opaque source wins
	EXPECT_EQ(pixelBytes(target, 2, 0), (Px{51, 0, 204, 178}));  // 20 % red over blue, alpha 0.5 + 0.2

	Image other(2, 1, Image::IMAGE_RGBA);
	// At x −1, the source's first pixel falls off the left edge. Its second lands on x 0 in green
	// with the source alpha 51, and x 1 is left as it was.
	other.pasteImage(&source, -1, 0, 1, 1.0, Color(0.0, 1.0, 0.0, 1.0)); // colour from blendColor
	EXPECT_EQ(pixelBytes(other, 0, 0), (Px{0, 51, 0, 51}));
	EXPECT_EQ(pixelBytes(other, 1, 0), (Px{0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------------------
// Pixel arithmetic

TEST(ImageTest, MultiplyDarkenLighten) {
	struct Case {
		const char *name;
		// A member pointer to one of three methods that share the signature (amount, colour flag,
		// alpha flag).
		void (Image::*operation)(double, bool, bool);
		double amount;
		bool color, alpha;
		Px before, after;
	};
	// Worked values: multiply by 2 takes 200 to 255 (clamped), multiply by 0.5 on alpha takes 255
	// to 127, and a negative amount clamps to 0. darken 0.1 subtracts 25 and lighten 0.2 adds 51
	// to each chosen channel, clamped to 0 and 255.
	const Case cases[] = {
		{"multiply colour", &Image::multiply, 2.0, true, false, {200, 100, 50, 255}, {255, 200, 100, 255}},
		{"multiply alpha", &Image::multiply, 0.5, false, true, {200, 100, 50, 255}, {200, 100, 50, 127}},
		{"multiply negative", &Image::multiply, -1.0, true, true, {200, 100, 50, 255}, {0, 0, 0, 0}},
		{"multiply nothing", &Image::multiply, 0.0, false, false, {200, 100, 50, 255}, {200, 100, 50, 255}},
		{"darken all", &Image::darken, 0.1, true, true, {200, 20, 25, 255}, {175, 0, 0, 230}},
		{"lighten alpha", &Image::lighten, 1.0, false, true, {10, 20, 30, 40}, {10, 20, 30, 255}},
		{"lighten colour", &Image::lighten, 0.2, true, false, {10, 240, 30, 40}, {61, 255, 81, 40}},
	};
	for (const Case &c : cases) {
		Image image(2, 1, Image::IMAGE_RGBA);
		setBytes(image, 0, 0, c.before);
		setBytes(image, 1, 0, c.before);
		(image.*c.operation)(c.amount, c.color, c.alpha);
		EXPECT_EQ(pixelBytes(image, 0, 0), c.after) << c.name;
		EXPECT_EQ(pixelBytes(image, 1, 0), c.after) << c.name;
	}

	// RGB images: three bytes per pixel, no alpha channel to touch.
	char rgb[] = {100, 20, 30, 40, 50, 60};
	Image image(rgb, 2, 1, Image::IMAGE_RGB);
	// With three bytes per pixel every byte is colour, so all six double even with the alpha flag
	// on.
	image.multiply(2.0, true, true);
	const uint8_t expected[] = {200, 40, 60, 80, 100, 120};
	EXPECT_EQ(memcmp(image.getPixels(), expected, 6), 0);
}

TEST(ImageTest, PremultiplyAlpha) {
	Image image(2, 1, Image::IMAGE_RGBA);
	setBytes(image, 0, 0, {200, 100, 50, 128});
	setBytes(image, 1, 0, {255, 255, 255, 0});
	// Each colour byte becomes value × alpha / 255 with the fraction cut off: 200 × 128 / 255 =
	// 100.4 → 100, and 50 × 128 / 255 = 25.1 → 25. An alpha of 0 zeroes the colour.
	image.premultiplyAlpha();
	EXPECT_EQ(pixelBytes(image, 0, 0), (Px{100, 50, 25, 128}));
	EXPECT_EQ(pixelBytes(image, 1, 0), (Px{0, 0, 0, 0}));
}

TEST(ImageTest, PerlinNoiseIsSeededAndHonoursTheAlphaFlag) {
	Image a(8, 4, Image::IMAGE_RGBA), b(8, 4, Image::IMAGE_RGBA), c(8, 4, Image::IMAGE_RGBA);
	// The same seed must give the same output, and seed 8 with the alpha flag must differ. With
	// the flag off, every pixel is grey and opaque; with it on, alpha equals the red channel.
	// varied rules out a flat image.
	a.perlinNoise(7, false);
	b.perlinNoise(7, false);
	c.perlinNoise(8, true);
	EXPECT_EQ(memcmp(a.getPixels(), b.getPixels(), 8 * 4 * 4), 0);
	EXPECT_NE(memcmp(a.getPixels(), c.getPixels(), 8 * 4 * 4), 0);
	bool varied = false;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 8; x++) {
			Px p = pixelBytes(a, x, y);
			EXPECT_EQ(p[3], 255);
			EXPECT_EQ(p[0], p[1]);
			EXPECT_EQ(p[1], p[2]);
			varied = varied || p != pixelBytes(a, 0, 0);
			Px q = pixelBytes(c, x, y);
			EXPECT_EQ(q[3], q[0]); // alpha carries the noise too
		}
	}
	EXPECT_TRUE(varied);
}

// ---------------------------------------------------------------------------------------
// Blurs

TEST(ImageTest, FastBlur) {
	Image uniform(5, 4, Image::IMAGE_RGBA);
	uniform.fill(0.4, 0.6, 0.8, 1.0);
	Image before(&uniform);
	// A uniform image stays byte-identical whatever the radius, including 0 and a radius far
	// larger than the image.
	uniform.fastBlur(0);
	EXPECT_EQ(memcmp(uniform.getPixels(), before.getPixels(), 5 * 4 * 4), 0);
	uniform.fastBlur(1);
	EXPECT_EQ(memcmp(uniform.getPixels(), before.getPixels(), 5 * 4 * 4), 0);
	uniform.fastBlur(100);
	EXPECT_EQ(memcmp(uniform.getPixels(), before.getPixels(), 5 * 4 * 4), 0);

	// One row: column 0 never contributes; the vertical pass has no neighbours and keeps it.
	Image row(4, 1, Image::IMAGE_RGBA);
	const uint8_t reds[] = {10, 20, 30, 40};
	for (int x = 0; x < 4; x++) setBytes(row, x, 0, {reds[x], 0, 0, 255});
	// Worked from the expected values: x 0 takes 20 from its right neighbour, x 1 averages 20 and
	// 30 to 25, x 2 averages 20, 30 and 40 to 30, and x 3 averages 30 and 40 to 35.
	row.fastBlur(1);
	const uint8_t blurred[] = {20, 25, 30, 35};
	for (int x = 0; x < 4; x++) EXPECT_EQ(pixelBytes(row, x, 0), (Px{blurred[x], 0, 0, 255})) << x;

	// One column: the same rule along y.
	Image column(1, 4, Image::IMAGE_RGBA);
	for (int y = 0; y < 4; y++) setBytes(column, 0, y, {0, reds[y], 0, 255});
	column.fastBlurVert(1);
	for (int y = 0; y < 4; y++) EXPECT_EQ(pixelBytes(column, 0, y), (Px{0, blurred[y], 0, 255})) << y;
}

TEST(ImageTest, GaussianKernel) {
	// kernel[0] holds the tap count, 3 for radius 1. The weights follow, summing to 1 with the
	// centre weight the largest.
	float *kernel = Image().createKernel(1.0f, 0.0f);
	ASSERT_NE(kernel, nullptr);
	EXPECT_EQ(kernel[0], 3.0f);
	EXPECT_NEAR(kernel[1], 0.1667754, 1e-5);
	EXPECT_NEAR(kernel[2], 0.6664492, 1e-5);
	EXPECT_NEAR(kernel[3], 0.1667754, 1e-5);
	free(kernel);

	// Radius 3 with 2 as the second argument gives 7 taps, symmetric, rising toward the centre and
	// summing to 1.
	kernel = Image().createKernel(3.0f, 2.0f);
	ASSERT_NE(kernel, nullptr);
	ASSERT_EQ(kernel[0], 7.0f);
	float sum = 0.0f;
	for (int i = 1; i <= 7; i++) sum += kernel[i];
	EXPECT_NEAR(sum, 1.0f, 1e-5);
	EXPECT_NEAR(kernel[1], kernel[7], 1e-7);
	EXPECT_GT(kernel[4], kernel[3]);
	free(kernel);

	kernel = Image().createKernel(-5.0f, 0.0f); // a negative radius is a single tap
	ASSERT_NE(kernel, nullptr);
	EXPECT_EQ(kernel[0], 1.0f);
	EXPECT_NEAR(kernel[1], 1.0f, 1e-6);
	free(kernel);
}

TEST(ImageTest, GaussianBlurByteAndFloatImages) {
	// Bytes: a bright middle pixel in a 3 × 1 image. Horizontal weights 0.1668 / 0.6664 / 0.1668,
	// then the vertical pass (one row) keeps only the centre weight.
	for (int type : {Image::IMAGE_RGBA, Image::IMAGE_RGB}) {
		Image image(3, 1, type);
		int size = type == Image::IMAGE_RGBA ? 4 : 3;
		image.getPixels()[size] = char(255);
		image.gaussianBlur(1.0f, 0.0f);
		const uint8_t *p = reinterpret_cast<const uint8_t *>(image.getPixels());
		// Bytes are cut to whole numbers after each pass. For the sides, 255 × 0.1667754 = 42.5 →
		// 42, then 42 × 0.6664492 = 27.99 → 27. For the centre, 255 × 0.6664492 → 169, then 169 ×
		// 0.6664492 = 112.6 → 112.
		EXPECT_EQ(p[0], 27) << type;
		EXPECT_EQ(p[size], 112) << type;
		EXPECT_EQ(p[2 * size], 27) << type;
		EXPECT_EQ(p[1], 0) << type;
	}

	// Floats: an impulse in the middle of 3 × 3 spreads as the outer product of the kernel.
	Image floats(3, 3, Image::IMAGE_FLOAT_RGBA);
	float *f = reinterpret_cast<float *>(floats.getPixels());
	f[(1 * 3 + 1) * 4 + 0] = 1.0f;
	f[(1 * 3 + 1) * 4 + 3] = 300.0f; // float sums are not clamped
	floats.gaussianBlur(1.0f, 0.0f);
	f = reinterpret_cast<float *>(floats.getPixels());
	const double side = 0.1667754, centre = 0.6664492;
	// Each output is the product of the horizontal and vertical weights at its offset. The alpha
	// of 300 passes through unclamped as 300 × centre².
	EXPECT_NEAR(f[(1 * 3 + 1) * 4], centre * centre, 1e-5);
	EXPECT_NEAR(f[(0 * 3 + 0) * 4], side * side, 1e-5);
	EXPECT_NEAR(f[(1 * 3 + 0) * 4], side * centre, 1e-5);
	EXPECT_NEAR(f[(1 * 3 + 1) * 4 + 3], 300.0 * centre * centre, 1e-3);
	EXPECT_EQ(f[(1 * 3 + 1) * 4 + 1], 0.0f);
}
