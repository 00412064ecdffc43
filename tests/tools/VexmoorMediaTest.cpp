// The game's media in the run folder, met the way the game meets them: pictures through the
// engine's PNG loader, the music decoded from its Ogg file, fonts through FreeType, the screen
// shaders drawn by the real renderer into a real GL context, the archive and the fallback
// texture through the resource manager.

#include "GLTestContext.h"
#include "QuadEntity.h"

#include "KesCoreServices.h"
#include "KesFont.h"
#include "KesFontManager.h"
#include "KesGLSLShaderModule.h"
#include "KesImage.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesOpenGLRenderer.h"
#include "KesResourceManager.h"
#include "KesScreen.h"
#include "KesShader.h"
#include "KesShaderBinding.h"
#include "KesTexture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <physfs.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

const std::string kRun = KES_GAME_RUN_DIR;

/// A picture of the run folder as RGBA bytes, rows from the top.
struct Picture {
	int width = 0, height = 0;
	// Each pixel is packed with red in the high byte and alpha in the low byte, so channel(p, 0)
	// is red, 1 green and 2 blue; for 0x11223344, channel 1 is 0x22 and alpha is 0x44.
	std::vector<uint32_t> pixels; // 0xRRGGBBAA

	// There is no bounds check: callers keep x below width and y below height.
	uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
	static int alpha(uint32_t p) { return int(p & 0xFF); }
	static int channel(uint32_t p, int c) { return int((p >> (24 - 8 * c)) & 0xFF); }
	// Only alpha 0 counts as transparent; any other alpha counts as opaque.
	bool opaque(int x, int y) const { return alpha(at(x, y)) != 0; }
};

// Returns width and height 0 with no pixels when the engine cannot load the file, so size
// assertions fail before any pixel is read.
Picture loadPicture(const std::string &relative) {
	Picture picture;
	Image image(String((kRun + "/" + relative).c_str()));
	if (!image.isLoaded())
		return picture;
	picture.width = image.getWidth();
	picture.height = image.getHeight();
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(image.getPixels());
	for (int y = 0; y < picture.height; y++) {
		// The engine's image keeps rows bottom-up, so row y from the top is buffer row height - 1
		// - y; for a 160-high turf, y 0 reads buffer row 159.
		const unsigned char *row = bytes + size_t(picture.height - 1 - y) * picture.width * 4; // bottom-up
		for (int x = 0; x < picture.width; x++) {
			const unsigned char *p = row + x * 4;
			// Bytes are taken in the order red, green, blue, alpha; alpha ends up in the low byte,
			// so p >> 8 yields the 0xRRGGBB form the palette uses.
			picture.pixels.push_back(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
		}
	}
	return picture;
}

/// The palette file's colours as 0xRRGGBB.
std::set<uint32_t> loadPalette() {
	// A set, so colours listed twice count once in the palette's size.
	std::set<uint32_t> colors;
	// When the file cannot be opened, the loop never runs and the palette is empty.
	std::ifstream in(VEXMOOR_ART_DIR "/palette.txt");
	std::string line;
	while (std::getline(in, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		std::istringstream fields(line);
		std::string key, name, hex;
		// Each line is read as three whitespace-separated fields; only the third, the hex colour,
		// is kept.
		fields >> key >> name >> hex;
		// substr(1) drops the colour's leading character before parsing as hex; a line with fewer
		// than three fields leaves hex empty, and substr or stoul throws.
		colors.insert(uint32_t(std::stoul(hex.substr(1), nullptr, 16)));
	}
	return colors;
}

/// Mean colour difference between column a of one picture and column b of another, over the
/// rows where both are opaque (0 when they never are).
double columnDifference(const Picture &p, int a, const Picture &q, int b) {
	// Per row the three channel differences are summed (0 to 765); the result is their mean over
	// the counted rows, e.g. one row with red 10 apart and the rest equal gives 10.
	double sum = 0;
	int n = 0;
	// Only rows both pictures have are compared; extra rows of the taller one are ignored.
	for (int y = 0; y < std::min(p.height, q.height); y++) {
		if (!p.opaque(a, y) || !q.opaque(b, y))
			continue;
		for (int c = 0; c < 3; c++)
			sum += std::abs(Picture::channel(p.at(a, y), c) - Picture::channel(q.at(b, y), c));
		n++;
	}
	// With no row opaque in both columns the difference is 0, so such a pair passes any seam
	// bound.
	return n ? sum / n : 0;
}

/// The mean difference between neighbouring columns inside the picture: what a seam must not
/// exceed by much to be invisible.
double typicalColumnStep(const Picture &p) {
	double sum = 0;
	for (int x = 0; x + 1 < p.width; x++)
		sum += columnDifference(p, x, p, x + 1);
	// Averages the width - 1 neighbouring pairs, each measured by columnDifference.
	return sum / (p.width - 1);
}

struct PictureCase {
	const char *path;
	int width, height;
	// true demands no transparent pixel; false demands at least one.
	bool opaque; // no transparent pixel at all
};

// The palette test also gathers its used colours from this list, so a picture added here widens
// that check too.
const PictureCase kPictures[] = {
	{"data/gfx/bgmountains.png", 1000, 256, true},
	{"data/gfx/midground.png", 720, 270, false},
	{"data/gfx/cloud.png", 172, 56, false},
	{"data/gfx/reticule.png", 18, 18, false},
	{"data/gfx/bigcrate.png", 64, 64, true},
	{"data/gfx/smallcrate.png", 32, 32, true},
	{"data/gfx/bullet.png", 8, 8, false},
	{"data/gfx/muzzleflare/muzzleFlareSheet5.png", 128, 64, false},
	{"data/gfx/blood/blood_orig.png", 192, 32, false},
	{"data/gfx/hero/hero.png", 768, 240, false},
	{"data/gfx/hero/gun.png", 24, 10, false},
	{"data/gfx/enemies/bogling.png", 320, 32, false},
	{"data/gfx/enemies/moorwisp.png", 320, 32, false},
	{"data/gfx/ground/turf256.png", 256, 160, true},
	{"data/gfx/ground/turf128.png", 128, 160, true},
	{"data/gfx/ground/turf64.png", 64, 160, true},
	{"data/gfx/ground/pillar64.png", 64, 240, true},
	{"data/gfx/ground/ledge96.png", 96, 20, false},
	{"data/gfx/links/chainlink.png", 6, 16, false},
	{"data/gfx/links/plank.png", 10, 24, false},
	{"data/gfx/deco/heather.png", 32, 16, false},
	{"data/gfx/deco/stone.png", 24, 40, false},
	{"data/gfx/deco/deadtree.png", 64, 96, false},
	{"data/gfx/deco/post.png", 8, 48, false},
	{"default/default.png", 32, 32, true},
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, HasItsSizeAndOnlyPaletteColours) {
	const PictureCase &c = GetParam();
	Picture picture = loadPicture(c.path);
	// The size assertions stop the case before the pixel loop when loading failed, since width is
	// then 0.
	ASSERT_EQ(picture.width, c.width) << c.path;
	ASSERT_EQ(picture.height, c.height) << c.path;
	// static, so the palette file is parsed once and shared by every instance of this test.
	static const std::set<uint32_t> palette = loadPalette();
	int transparent = 0, visible = 0;
	for (uint32_t p : picture.pixels) {
		if (Picture::alpha(p) == 0) {
			transparent++;
			continue;
		}
		visible++;
		// Alpha must be exactly 0 or 255.
		ASSERT_EQ(Picture::alpha(p), 255) << c.path << ": pixel art has no half-transparent pixels";
		ASSERT_TRUE(palette.count(p >> 8)) << c.path << std::hex << ": colour " << (p >> 8) << " is not in the palette";
	}
	// More than a tenth of the pixels must be visible; for the 18 by 18 reticule, more than 32 of
	// 324.
	EXPECT_GT(visible, c.width * c.height / 10) << c.path << " is nearly empty";
	if (c.opaque)
		EXPECT_EQ(transparent, 0) << c.path;
	else
		EXPECT_GT(transparent, 0) << c.path << " should have a transparent background";
}

/// A test name from a file path: its stem, letters and digits only, and the case's index.
std::string caseName(const std::string &path, size_t index) {
	// The stem plus the case index, e.g. "data/gfx/hero/gun.png" at index 10 gives "gun_10"; the
	// index keeps names unique when stems repeat.
	std::string name = std::filesystem::path(path).stem().string() + "_" + std::to_string(index);
	// GoogleTest parameter names may hold only letters, digits and underscores, so everything else
	// is removed.
	name.erase(std::remove_if(name.begin(), name.end(), [](char ch) { return !isalnum((unsigned char)ch) && ch != '_'; }),
		name.end());
	return name;
}

INSTANTIATE_TEST_SUITE_P(Files, PictureTest, ::testing::ValuesIn(kPictures),
	[](const ::testing::TestParamInfo<PictureCase> &info) { return caseName(info.param.path, info.index); });

TEST(Palette, HoldsOneSetOfTwentyFourToThirtyTwoColoursUsedAcrossThePictures) {
	std::set<uint32_t> palette = loadPalette();
	// The palette must have between 24 and 32 distinct colours.
	EXPECT_GE(palette.size(), 24u);
	EXPECT_LE(palette.size(), 32u);
	std::set<uint32_t> used;
	// Pictures that fail to load add no colours here.
	for (const PictureCase &c : kPictures)
		for (uint32_t p : loadPicture(c.path).pixels)
			if (Picture::alpha(p))
				used.insert(p >> 8);
	// At most two palette colours may go unused across all pictures.
	EXPECT_GE(used.size(), palette.size() - 2) << "most of the palette should be in use";
}

TEST(Sky, TopRowsAreTheClearColourSoTheSkyAboveJoinsWithoutASeam) {
	Picture sky = loadPicture("data/gfx/bgmountains.png");
	ASSERT_EQ(sky.width, 1000);
	// Every pixel of the top eight rows must equal this one colour exactly, alpha included.
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < sky.width; x++)
			ASSERT_EQ(sky.at(x, y), 0x261E3EFFu) << "pixel " << x << "," << y;
	// The sun: the brightest colours of the palette near the horizon, not in the sky's top.
	int sunny = 0;
	// Rows 100 to 219 must hold more than 200 pixels of the brightest colour.
	for (int y = 100; y < 220; y++)
		for (int x = 0; x < sky.width; x++)
			sunny += sky.at(x, y) == 0xFFF4E6FFu;
	EXPECT_GT(sunny, 200);
}

struct SeamCase {
	const char *left;
	const char *right;
};

class SeamTest : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SeamTest, JoinsNoWorseThanNeighbouringColumnsInside) {
	Picture left = loadPicture(GetParam().left), right = loadPicture(GetParam().right);
	ASSERT_GT(left.width, 0);
	ASSERT_GT(right.width, 0);
	// The difference across the join: the left picture's last column against the right picture's
	// first.
	double seam = columnDifference(left, left.width - 1, right, 0);
	// The bar is set by the rougher of the two pictures, via the larger typical inner step.
	double inside = std::max(typicalColumnStep(left), typicalColumnStep(right));
	// The seam may exceed the inner step by a factor of 1.6 plus 2; an inner step of 5 allows a
	// seam up to 10.
	EXPECT_LE(seam, inside * 1.6 + 2.0) << GetParam().left << " | " << GetParam().right;
	// The silhouettes meet too: the opaque rows of the two edge columns agree.
	int mismatched = 0;
	for (int y = 0; y < std::min(left.height, right.height); y++)
		mismatched += left.opaque(left.width - 1, y) != right.opaque(0, y);
	EXPECT_LE(mismatched, 3) << GetParam().left << " | " << GetParam().right;
}

// A picture paired with itself checks that it tiles; the turf pairs check the pieces joined in
// each listed order.
const SeamCase kSeams[] = {
	{"data/gfx/bgmountains.png", "data/gfx/bgmountains.png"},
	{"data/gfx/midground.png", "data/gfx/midground.png"},
	{"data/gfx/ground/turf256.png", "data/gfx/ground/turf128.png"},
	{"data/gfx/ground/turf128.png", "data/gfx/ground/turf64.png"},
	{"data/gfx/ground/turf64.png", "data/gfx/ground/turf256.png"},
	{"data/gfx/ground/turf64.png", "data/gfx/ground/turf64.png"},
};

INSTANTIATE_TEST_SUITE_P(Pairs, SeamTest, ::testing::ValuesIn(kSeams),
	[](const ::testing::TestParamInfo<SeamCase> &info) {
		// Both halves use the same case index, so names stay unique and read as left_then_right.
		return caseName(info.param.left, info.index) + "_then_" + caseName(info.param.right, info.index);
	});

TEST(Ground, TurfLiesOnTopAndTheTopRowIsSolid) {
	for (const char *path : {"data/gfx/ground/turf256.png", "data/gfx/ground/turf128.png", "data/gfx/ground/turf64.png"}) {
		Picture turf = loadPicture(path);
		ASSERT_EQ(turf.height, 160) << path;
		int green = 0, peat = 0;
		for (int x = 0; x < turf.width; x++) {
			// Every column must be opaque in row 0.
			ASSERT_TRUE(turf.opaque(x, 0)) << path << " column " << x; // the body's top is the picture's top
			// Greens (more green than red) in the turf, peat (more red than green) below.
			for (int y = 1; y < 5; y++)
				green += Picture::channel(turf.at(x, y), 1) > Picture::channel(turf.at(x, y), 0);
			// Rows 40 to 159 give 120 samples per column, matching the width * 120 bound below.
			for (int y = 40; y < 160; y++)
				peat += Picture::channel(turf.at(x, y), 0) > Picture::channel(turf.at(x, y), 1);
		}
		// Rows 1 to 4 give four samples per column; more than 70% must be green, e.g. more than
		// 179 of 256 for turf64.
		EXPECT_GT(green, turf.width * 4 * 7 / 10) << path;
		// More than 80% of the lower samples must be peat, e.g. more than 6144 of 7680 for turf64.
		EXPECT_GT(peat, turf.width * 120 * 8 / 10) << path;
	}
}

/// The opaque rows of one frame: first and last (-1 when the frame is empty).
std::pair<int, int> opaqueRows(const Picture &sheet, int fx, int fy, int fw, int fh) {
	// Both start at -1, so a frame with no opaque pixel returns {-1, -1}.
	int first = -1, last = -1;
	for (int y = 0; y < fh; y++)
		for (int x = 0; x < fw; x++)
			if (sheet.opaque(fx + x, fy + y)) {
				if (first < 0)
					first = y;
				// Rows are scanned from the top, so last ends at the lowest opaque row.
				last = y;
			}
	return {first, last};
}

// Counts the frames of one sheet row that differ from the next frame, the last compared with the
// first; 0 means all frames are identical, and frames means every neighbouring pair differs.
int framesDiffering(const Picture &sheet, int fw, int fh, int row, int frames) {
	int differing = 0;
	for (int f = 0; f < frames; f++) {
		int g = (f + 1) % frames;
		bool same = true;
		// The scan stops at the first differing pixel.
		for (int y = 0; y < fh && same; y++)
			for (int x = 0; x < fw && same; x++)
				same = sheet.at(f * fw + x, row * fh + y) == sheet.at(g * fw + x, row * fh + y);
		differing += !same;
	}
	return differing;
}

TEST(Hero, EveryFrameStandsOnRowFortyTwoWithItsHeadNearRowSix) {
	Picture hero = loadPicture("data/gfx/hero/hero.png");
	ASSERT_EQ(hero.width, 768);
	// Five rows of sixteen 48 by 48 frames, which is why the sheet is 768 wide.
	for (int row = 0; row < 5; row++) {
		for (int frame = 0; frame < 16; frame++) {
			auto rows = opaqueRows(hero, frame * 48, row * 48, 48, 48);
			// The lowest opaque row must be exactly 42 in every frame, and the top between rows 3
			// and 8.
			EXPECT_EQ(rows.second, 42) << "row " << row << " frame " << frame;
			EXPECT_GE(rows.first, 3) << "row " << row << " frame " << frame;
			EXPECT_LE(rows.first, 8) << "row " << row << " frame " << frame;
			// The torso centre (24, 24) is inside the figure.
			EXPECT_TRUE(hero.opaque(frame * 48 + 24, row * 48 + 24)) << "row " << row << " frame " << frame;
			// Nothing touches the frame's sides, so no frame is cut off or bleeds into the next.
			for (int y = 0; y < 48; y++) {
				// The first and last columns of each frame must stay transparent.
				EXPECT_FALSE(hero.opaque(frame * 48, row * 48 + y));
				EXPECT_FALSE(hero.opaque(frame * 48 + 47, row * 48 + y));
			}
		}
		// At least 12 of the 16 neighbouring pairs, wrap included, must differ.
		EXPECT_GE(framesDiffering(hero, 48, 48, row, 16), 12) << "row " << row << " hardly animates";
	}
}

TEST(Hero, LooksBackInTheBackRowsAndForwardInTheOthers) {
	// The face (skin colour) is right of the hood's centre when looking forward, left of it
	// when looking back.
	Picture hero = loadPicture("data/gfx/hero/hero.png");
	ASSERT_EQ(hero.width, 768);
	// Matched exactly, alpha included.
	const uint32_t skin = 0xE4B08CFFu;
	for (int row = 0; row < 5; row++) {
		double sum = 0;
		int n = 0;
		// Skin pixels in rows 4 to 15 of every frame in the row are averaged by their x within the
		// frame.
		for (int frame = 0; frame < 16; frame++)
			for (int y = 4; y < 16; y++)
				for (int x = 0; x < 48; x++)
					if (hero.at(frame * 48 + x, row * 48 + y) == skin) {
						sum += x;
						n++;
					}
		// Requires some skin in the row, and keeps the mean from dividing by zero.
		ASSERT_GT(n, 0) << "row " << row;
		// Rows 2 and 3 must average below x 24, the others above 25; a mean between 24 and 25
		// fails either way.
		bool back = row == 2 || row == 3;
		if (back)
			EXPECT_LT(sum / n, 24.0) << "row " << row;
		else
			EXPECT_GT(sum / n, 25.0) << "row " << row;
	}
}

struct SheetCase {
	const char *path;
	int frameWidth, frameHeight, frames;
};

class SheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetTest, EveryFrameIsDrawnAndTheFramesMove) {
	const SheetCase &c = GetParam();
	Picture sheet = loadPicture(c.path);
	// The sheet is one row of frames from y 0, exactly frameWidth * frames wide; e.g. 40 * 8 = 320
	// for the bogling.
	ASSERT_EQ(sheet.width, c.frameWidth * c.frames);
	for (int f = 0; f < c.frames; f++)
		EXPECT_GE(opaqueRows(sheet, f * c.frameWidth, 0, c.frameWidth, c.frameHeight).first, 0) << "frame " << f;
	// Every neighbouring pair, the last frame with the first included, must differ.
	EXPECT_EQ(framesDiffering(sheet, c.frameWidth, c.frameHeight, 0, c.frames), c.frames) << c.path;
}

const SheetCase kSheets[] = {
	{"data/gfx/enemies/bogling.png", 40, 32, 8},
	{"data/gfx/enemies/moorwisp.png", 40, 32, 8},
	{"data/gfx/blood/blood_orig.png", 32, 32, 6},
};

INSTANTIATE_TEST_SUITE_P(Sheets, SheetTest, ::testing::ValuesIn(kSheets),
	[](const ::testing::TestParamInfo<SheetCase> &info) { return caseName(info.param.path, info.index); });

TEST(MuzzleFlare, EachVariantFlashesFromTheLeftEdgeAndDiesOut) {
	Picture flare = loadPicture("data/gfx/muzzleflare/muzzleFlareSheet5.png");
	ASSERT_EQ(flare.width, 128);
	// Four variants are stacked as 16-high rows, each with four 32-wide frames: 128 by 64 in all.
	for (int variant = 0; variant < 4; variant++) {
		// Starts huge, so the first frame always passes the darker-than-before check.
		double previous = 1e9;
		for (int frame = 0; frame < 4; frame++) {
			// Sums red, green and blue over the whole frame, transparent pixels included.
			double light = 0;
			for (int y = 0; y < 16; y++)
				for (int x = 0; x < 32; x++)
					for (int c = 0; c < 3; c++)
						light += Picture::channel(flare.at(frame * 32 + x, variant * 16 + y), c);
			// Each frame must be strictly darker than the one before it.
			EXPECT_LT(light, previous) << "variant " << variant << " frame " << frame;
			previous = light;
			// The flash leaves the muzzle: the frame's left column is lit at mid height.
			EXPECT_GT(Picture::channel(flare.at(frame * 32, variant * 16 + 8), 0), 100)
				<< "variant " << variant << " frame " << frame;
		}
		// previous now holds the last frame's light.
		EXPECT_GT(previous, 0) << "the last frame still shows a glow";
	}
	// The corner must be zero in colour and alpha alike.
	EXPECT_EQ(flare.at(127, 0), 0x00000000u) << "transparent black around the flash: additive drawing adds nothing there";
}

TEST(Blood, TheSplashSpreadsAndThins) {
	Picture blood = loadPicture("data/gfx/blood/blood_orig.png");
	ASSERT_EQ(blood.width, 192);
	// Returns the opaque span's width and opaque pixel count for one 32 by 32 frame; an empty
	// frame gives span -33 and count 0.
	auto spread = [&](int frame) {
		int minX = 32, maxX = -1, count = 0;
		for (int y = 0; y < 32; y++)
			for (int x = 0; x < 32; x++)
				if (blood.opaque(frame * 32 + x, y)) {
					minX = std::min(minX, x);
					maxX = std::max(maxX, x);
					count++;
				}
		return std::make_pair(maxX - minX, count);
	};
	EXPECT_GT(spread(3).first, spread(0).first);
	// The last frame must keep fewer than half of frame 1's opaque pixels.
	EXPECT_LT(spread(5).second, spread(1).second / 2);
}

// --- Sounds -----------------------------------------------------------------------------

struct Decoded {
	int channels = 0;
	long rate = 0;
	std::vector<int16_t> samples;
};

// Returns 0 channels and no samples when the file cannot be opened.
Decoded decodeOgg(const std::string &path) {
	Decoded out;
	OggVorbis_File file;
	if (ov_fopen(path.c_str(), &file) != 0)
		return out;
	vorbis_info *info = ov_info(&file, -1);
	out.channels = info->channels;
	out.rate = info->rate;
	char buffer[8192];
	int section = 0;
	for (;;) {
		// Asks for little-endian (0), 16-bit (2), signed (1) samples; n counts bytes, so n / 2
		// samples; 0 at the end and negative on error both stop the loop.
		long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
		if (n <= 0)
			break;
		const int16_t *s = reinterpret_cast<const int16_t *>(buffer);
		out.samples.insert(out.samples.end(), s, s + n / 2);
	}
	// Releases the decoder and the file it opened.
	ov_clear(&file);
	return out;
}

TEST(Music, IsAMonoLoopOfOneToTwoMinutesAtAGoodLevelWithoutClipping) {
	Decoded music = decodeOgg(kRun + "/data/music/murked.ogg");
	// Mono, so the sample count equals the frame count and duration is size / rate; a failed
	// decode stops here, before anything divides by rate 0.
	ASSERT_EQ(music.channels, 1);
	EXPECT_GE(music.rate, 22050);
	EXPECT_LE(music.rate, 32000);
	// E.g. 1,587,600 samples at 22050 Hz is 72 seconds.
	double seconds = double(music.samples.size()) / music.rate;
	EXPECT_GE(seconds, 60.0);
	EXPECT_LE(seconds, 120.0);
	int peak = 0;
	double power = 0;
	for (int16_t s : music.samples) {
		peak = std::max(peak, std::abs(int(s)));
		power += double(s) * s;
	}
	// RMS as a fraction of full scale; an RMS of 3277 gives about 0.1.
	double rms = std::sqrt(power / music.samples.size()) / 32768.0;
	EXPECT_LT(peak, 32000) << "clipped";
	EXPECT_GT(peak, 16000) << "too quiet";
	EXPECT_GT(rms, 0.05);
	EXPECT_LT(rms, 0.3);
	// Every ten-second stretch sounds: no silent gap inside the loop.
	for (size_t at = 0; at + size_t(music.rate) * 10 <= music.samples.size(); at += size_t(music.rate) * 10) {
		// Only whole ten-second blocks are checked; a shorter tail after the last block is
		// skipped.
		double stretch = 0;
		for (size_t i = at; i < at + size_t(music.rate) * 10; i++)
			stretch += double(music.samples[i]) * music.samples[i];
		// Each block's RMS must exceed 0.02 of full scale.
		EXPECT_GT(std::sqrt(stretch / (music.rate * 10.0)) / 32768.0, 0.02) << "silent from " << at / music.rate << " s";
	}
}

TEST(Music, LoopsWithoutAClick) {
	Decoded music = decodeOgg(kRun + "/data/music/murked.ogg");
	const std::vector<int16_t> &s = music.samples;
	ASSERT_GT(s.size(), 1000u);
	// A click is a jump the waveform does not make anywhere else: compare the seam's second
	// difference (how far the first sample misses the line through the last two) with those
	// inside the loop.
	std::vector<int> curvature;
	// Second differences are sampled at every third index from 2 onward.
	for (size_t i = 2; i < s.size(); i += 3)
		curvature.push_back(std::abs(int(s[i]) - 2 * int(s[i - 1]) + int(s[i - 2])));
	std::sort(curvature.begin(), curvature.end());
	// The 99.9th percentile; with 300,000 values, index 299,700 of the sorted list.
	int p999 = curvature[curvature.size() * 999 / 1000];
	size_t n = s.size();
	// Wrap-around second differences: the last two samples followed by the first, then the last
	// followed by the first two.
	int seam = std::abs(int(s[0]) - 2 * int(s[n - 1]) + int(s[n - 2]));
	int seamNext = std::abs(int(s[1]) - 2 * int(s[0]) + int(s[n - 1]));
	EXPECT_LE(seam, p999) << "jump at the loop point";
	EXPECT_LE(seamNext, p999) << "jump just after the loop point";
}

TEST(FallbackSound, IsAShortBlipTheEngineCanRead) {
	std::ifstream in(kRun + "/default/default.wav", std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// More than the 44-byte header, so at least one data byte follows.
	ASSERT_GT(bytes.size(), 44u);
	// The engine's reader expects the plain 44-byte layout: RIFF, WAVE, a 16-byte fmt chunk
	// of PCM, then the data chunk.
	EXPECT_EQ(bytes.substr(0, 4), "RIFF");
	EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
	// The fmt chunk size (16) and the format code (1, PCM) are checked by their low bytes only.
	EXPECT_EQ(bytes[16], 16);
	EXPECT_EQ(bytes[20], 1);
	EXPECT_EQ(bytes.substr(36, 4), "data");
	// Samples are read as 16-bit values starting right after the header.
	const int16_t *pcm = reinterpret_cast<const int16_t *>(bytes.data() + 44);
	size_t count = (bytes.size() - 44) / 2;
	// Channels come from the low byte at 22; the rate from bytes 24 and 25 little-endian, e.g.
	// 0x22 then 0x56 gives 22050.
	int channels = bytes[22], rate = (unsigned char)bytes[24] | (unsigned char)bytes[25] << 8;
	// E.g. 4410 mono samples at 22050 Hz last 0.2 seconds.
	double seconds = double(count) / channels / rate;
	EXPECT_GT(seconds, 0.03);
	EXPECT_LT(seconds, 0.5);
	int peak = 0;
	for (size_t i = 0; i < count; i++)
		peak = std::max(peak, std::abs(int(pcm[i])));
	EXPECT_GT(peak, 4000);
	EXPECT_LT(peak, 30000);
	// The last sample must be near zero.
	EXPECT_LT(std::abs(int(pcm[count - 1])), 200) << "ends in silence, without a click";
}

// --- Fonts ------------------------------------------------------------------------------

/// How heavy a face is: the rendered glyphs' coverage over the area of their bounding boxes,
/// 0 to 1, for a word at 64 pixels.
double inkOf(const std::string &path, const char *word) {
	Font font(String(path.c_str()));
	// -1 when the font cannot be opened or a glyph fails to render; the ASSERT_GT 0 checks catch
	// it.
	if (!font.isValid())
		return -1;
	FT_Face face = font.getFace();
	FT_Set_Pixel_Sizes(face, 0, 64);
	double ink = 0, area = 0;
	for (const char *c = word; *c; c++) {
		if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER) != 0)
			return -1;
		const FT_Bitmap &bitmap = face->glyph->bitmap;
		for (unsigned y = 0; y < bitmap.rows; y++)
			for (unsigned x = 0; x < bitmap.width; x++)
				ink += bitmap.buffer[y * bitmap.pitch + x] / 255.0;
		// The area adds each glyph bitmap's bounding box.
		area += double(bitmap.width) * bitmap.rows;
	}
	return ink / area;
}

TEST(Fonts, AllThreeLoadAndTheTitleFaceIsFat) {
	double title = inkOf(kRun + "/data/fonts/XtreemFat.ttf", "vexmoor");
	double rounded = inkOf(kRun + "/data/fonts/Chango-Regular.ttf", "vexmoor");
	double sans = inkOf(kRun + "/default/Sans.ttf", "vexmoor");
	ASSERT_GT(title, 0);
	ASSERT_GT(rounded, 0);
	ASSERT_GT(sans, 0);
	// The title face must carry at least 1.5 times the sans face's ink, the rounded face 1.2
	// times.
	EXPECT_GT(title, sans * 1.5) << "the title face should be much heavier than the plain sans";
	EXPECT_GT(rounded, sans * 1.2);
	// file_size throws when a licence file is missing, which fails the test.
	for (const char *licence : {"data/fonts/XtreemFat-LICENSE.txt", "data/fonts/Chango-Regular-LICENSE.txt", "default/Sans-LICENSE.txt"})
		EXPECT_GT(std::filesystem::file_size(kRun + "/" + licence), 200u) << licence;
}

// --- The run folder through the resource manager, and the screen shaders ---------------

/// A screen whose filter bindings the test can reach, as the game's level does.
class FilterScreen : public Screen {
public:
	// Returns null past the last filter binding, so callers must know how many passes the material
	// has.
	ShaderBinding *binding(size_t i) { return i < filterBindings.size() ? filterBindings[i] : nullptr; }
};

class RunFolderTest : public KesTest::GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		// The GL context may be unavailable; the test is then already failed, and the fixture is
		// left unset.
		if (HasFatalFailure())
			return;
		services = CoreServices::getInstance();
		// The GLSL module is installed before the scan, so the materials in data/shaders can be
		// built from it.
		services->installModule(&module);
		::testing::internal::CaptureStderr();
		// As the game mounts its data: the archive first, then the folders.
		ResourceManager *resources = services->getResourceManager();
		resources->addArchive((kRun + "/default.pak").c_str());
		resources->addArchive(kRun.c_str());
		resources->addDirResource("default", true);
		resources->addDirResource("data/shaders", false);
		// Everything the scan wrote to standard error; the materials test searches it for compile
		// and link errors.
		scanLog = ::testing::internal::GetCapturedStderr();
	}
	void TearDown() override {
		// The screen goes first, because it holds the quads as children while the vector owns
		// them; the GL context is torn down last.
		screen.reset();
		quads.clear();
		GLTest::TearDown();
	}

	// x and y give the quad's centre; the vector owns it and the screen draws it, so screen must
	// exist before this call.
	KesTest::QuadEntity *addQuad(double x, double y, double w, double h, double r, double g, double b) {
		quads.emplace_back(new KesTest::QuadEntity(w, h));
		quads.back()->setPositionMode(ScreenEntity::POSITION_CENTER);
		quads.back()->setPosition(x, y);
		quads.back()->setColor(r, g, b, 1);
		screen->addChild(quads.back().get());
		return quads.back().get();
	}
	// One frame: begin, then the screen's filter passes draw into the context that readPixel
	// reads.
	void drawFrame() {
		renderer->BeginRender();
		screen->drawFilter();
	}
	/// Mean and standard deviation of one channel over a square of the frame.
	std::pair<double, double> stats(int x0, int y0, int size, int channel) {
		// Standard deviation via mean of squares minus squared mean, clamped at 0 against
		// rounding; values 10 and 20 give mean 15, variance 25, deviation 5.
		double sum = 0, squares = 0;
		for (int y = y0; y < y0 + size; y++)
			for (int x = x0; x < x0 + size; x++) {
				KesTest::Pixel p = readPixel(x, y);
				double v = channel == 0 ? p.r : channel == 1 ? p.g : p.b;
				sum += v;
				squares += v * v;
			}
		double n = double(size) * size, mean = sum / n;
		return {mean, std::sqrt(std::max(0.0, squares / n - mean * mean))};
	}

	CoreServices *services = nullptr;
	GLSLShaderModule module;
	std::string scanLog;
	std::unique_ptr<FilterScreen> screen;
	std::vector<std::unique_ptr<KesTest::QuadEntity>> quads;
};

TEST_F(RunFolderTest, ArchiveShadowsNothingAndTheFallbackTextureIsFoundByPathAndByName) {
	// pakinfo.txt must be served from default.pak.
	const char *inPak = PHYSFS_getRealDir("pakinfo.txt");
	ASSERT_NE(inPak, nullptr);
	EXPECT_NE(std::string(inPak).find("default.pak"), std::string::npos);
	// Every regular file in the run folder must be served from somewhere other than the archive.
	for (const auto &entry : std::filesystem::recursive_directory_iterator(kRun)) {
		if (!entry.is_regular_file())
			continue;
		std::string relative = std::filesystem::relative(entry.path(), kRun).string();
		const char *from = PHYSFS_getRealDir(relative.c_str());
		ASSERT_NE(from, nullptr) << relative;
		EXPECT_EQ(std::string(from).find("default.pak"), std::string::npos) << relative << " is shadowed by the archive";
	}
	ResourceManager *resources = services->getResourceManager();
	Resource *byName = resources->getResource(Resource::RESOURCE_TEXTURE, "default/default.png");
	ASSERT_NE(byName, nullptr) << "the look-up's fallback name";
	// A missing picture must come back as the fallback texture, whose resource path is checked
	// below.
	Texture *byPath = services->getMaterialManager()->createTextureFromFile("data/gfx/no-such-picture.png", false, false);
	ASSERT_NE(byPath, nullptr) << "the material manager's fallback path";
	EXPECT_EQ(byPath->getResourcePath(), String("default/default.png"));
	// After the fallback, the missing name itself also resolves to a texture.
	EXPECT_NE(resources->getResource(Resource::RESOURCE_TEXTURE, "no-such-picture.png"), nullptr);
	Font *sans = services->getFontManager()->getFontByName("Sans");
	ASSERT_NE(sans, nullptr) << "default/Sans.ttf is registered by the scan";
	EXPECT_TRUE(sans->isValid());
}

TEST_F(RunFolderTest, MaterialsHaveThePassesAndParametersTheGameBinds) {
	struct Case {
		const char *material;
		unsigned passes;
		std::vector<std::string> params; // declared by every pass
	};
	// Noise needs one pass with seed and amount; Blur needs two passes, each with blurSize.
	const Case cases[] = {{"Noise", 1, {"seed", "amount"}}, {"Blur", 2, {"blurSize"}}};
	for (const Case &c : cases) {
		// dynamic_cast yields null when the resource found is not a Material.
		Material *material =
			dynamic_cast<Material *>(services->getResourceManager()->getResource(Resource::RESOURCE_MATERIAL, c.material));
		ASSERT_NE(material, nullptr) << c.material << "\n" << scanLog;
		ASSERT_EQ(material->getNumShaders(), c.passes) << c.material;
		for (unsigned i = 0; i < c.passes; i++) {
			std::set<std::string> declared;
			for (const ProgramParam &param : material->getShader(i)->expectedFragmentParams)
				declared.insert(param.name.c_str());
			for (const std::string &param : c.params)
				EXPECT_TRUE(declared.count(param)) << c.material << " pass " << i << " lacks " << param;
		}
	}
	// Both checks search the stderr captured during the scan in SetUp.
	EXPECT_EQ(scanLog.find("the GLSL program does not compile"), std::string::npos) << scanLog;
	EXPECT_EQ(scanLog.find("does not link"), std::string::npos) << scanLog;
}

TEST_F(RunFolderTest, NoiseAddsMovingGrainWithoutWashingThePictureOut) {
	// The expected clear colour at (4, 4) is about 38, 31, 61: 0.15, 0.12 and 0.24 times 255.
	renderer->setClearColor(0.15, 0.12, 0.24, 0.0); // a layer is transparent where nothing is drawn
	screen = std::make_unique<FilterScreen>();
	// Centred at (64, 48) and 64 wide, the quad covers x 32 to 96 and y 16 to 80, so the 32-pixel
	// stats square at (48, 32) lies inside it.
	addQuad(64, 48, 64, 64, 0.55, 0.45, 0.35);
	screen->setScreenShader("Noise");
	ASSERT_TRUE(screen->hasFilterShader());
	double seed = 1.0, amount = 0.0;
	// The bindings take the variables' addresses; changing seed and amount between frames changes
	// what the next frame draws.
	screen->binding(0)->addLocalParam("seed", &seed);
	screen->binding(0)->addLocalParam("amount", &amount);
	drawFrame(); // a module material's first application only finds its module
	drawFrame();
	// The expected means: 140.25, 114.75 and 89.25.
	const double base[3] = {0.55 * 255, 0.45 * 255, 0.35 * 255};
	for (int c = 0; c < 3; c++) {
		auto plain = stats(48, 32, 32, c);
		// At amount 0 each channel's mean must be within 1.5 of the quad colour, with deviation
		// below 0.5.
		EXPECT_NEAR(plain.first, base[c], 1.5) << "amount 0 leaves the picture as it is";
		EXPECT_LT(plain.second, 0.5);
	}
	for (double level : {0.3, 0.45}) {
		amount = level;
		drawFrame();
		std::vector<KesTest::Pixel> first;
		for (int x = 40; x < 88; x++)
			first.push_back(readPixel(x, 48));
		for (int c = 0; c < 3; c++) {
			auto grainy = stats(48, 32, 32, c);
			EXPECT_NEAR(grainy.first, base[c], 3.0) << "amount " << level << ": the mean colour stays";
			EXPECT_GT(grainy.second, 2.0) << "amount " << level << ": grain is visible";
			// The deviation must be between 2 and 14 at both levels.
			EXPECT_LT(grainy.second, 14.0) << "amount " << level << ": grain, not snow";
		}
		// Outside the drawn quad the layer stays transparent: the frame keeps its clear colour.
		EXPECT_TRUE(KesTest::pixelNear(readPixel(4, 4), 38, 31, 61, 2));
		seed += 0.5; // a later moment of play: the grain moves
		drawFrame();
		int changed = 0;
		for (int x = 40; x < 88; x++)
			changed += !(readPixel(x, 48) == first[x - 40]);
		// More than half of the 48 sampled pixels must change.
		EXPECT_GT(changed, 24) << "amount " << level;
	}
	// No GL error may be pending after all the frames.
	EXPECT_EQ(gl->takeGLError(), 0u);
}

TEST_F(RunFolderTest, BlurSoftensEdgesAcrossAndDownInItsTwoPasses) {
	renderer->setClearColor(0, 0, 0, 0);
	screen = std::make_unique<FilterScreen>();
	addQuad(64, 48, 24, 24, 1, 1, 1); // x 52..76, y 36..60
	screen->setScreenShader("Blur");
	ASSERT_TRUE(screen->hasFilterShader());
	double blurSize = 1.0 / 16.0; // a radius of 8 pixels in the 128-pixel-wide window
	screen->binding(0)->addLocalParam("blurSize", &blurSize);
	// Both passes bind the same variable, so one change reaches both.
	screen->binding(1)->addLocalParam("blurSize", &blurSize);
	drawFrame();
	drawFrame();
	// The square spans x 52 to 76: (49, 48) is 3 pixels left of it, (64, 33) 3 above, (53, 48) 1
	// inside, and (20, 48) 32 away, beyond the 8-pixel radius.
	KesTest::Pixel centre = readPixel(64, 48), left = readPixel(49, 48), above = readPixel(64, 33);
	KesTest::Pixel far = readPixel(20, 48), edgeInside = readPixel(53, 48);
	EXPECT_GT(centre.r, 180);
	EXPECT_GT(left.r, 4) << "the horizontal pass spreads light sideways";
	EXPECT_GT(above.r, 4) << "the vertical pass spreads light upwards";
	EXPECT_LT(left.r, centre.r);
	EXPECT_LT(edgeInside.r, centre.r) << "the inside of the edge softens";
	EXPECT_EQ(far.r, 0);

	blurSize = 0.0; // no blur: the square's edge is sharp again
	drawFrame();
	// With blurSize 0, the outside point goes black and the inside one stays bright.
	EXPECT_EQ(readPixel(49, 48).r, 0);
	EXPECT_GT(readPixel(53, 48).r, 200);
	EXPECT_EQ(gl->takeGLError(), 0u);
}

} // namespace
