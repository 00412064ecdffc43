#pragma once

// What the side-by-side programs share: the bunnymark motion and its random numbers, the sprite
// picture, the frame-time statistics, resident memory and the one result line. The LÖVE
// bunnymark (love-bunnymark/main.lua) repeats the motion, the generator and the picture number
// for number, so every program moves the same sprites along the same paths.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace PeerBench {

/// Window size of every bunnymark, in pixels.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
/// Frames drawn before the timed ones.
constexpr int kWarmUpFrames = 60;
/// Frames drawn with one sprite, which is then removed, before the memory reading that the
/// sprites are measured against: the driver's buffers and compiled state for textured, blended
/// quads exist by then and are not charged to the sprites.
constexpr int kPrimingFrames = 10;
constexpr double kSeed = 12345.0;

/// The Park–Miller minimal standard generator in double arithmetic (every product stays below
/// 2^53, so it is exact, in C++ and in Lua alike).
class Random {
public:
	explicit Random(double seed) : state(seed) {}
	/// Uniform in (0, 1).
	double next() {
		state = std::fmod(state * 48271.0, 2147483647.0);
		return state / 2147483647.0;
	}

private:
	double state;
};

/// One sprite's top-left corner and velocity, in window pixels and pixels per frame (y down).
struct Bunny {
	double x = 0.0;
	double y = 0.0;
	double vx = 0.0;
	double vy = 0.0;
};

/// The bunnymark's own numbers: pixels per frame² of gravity, and the floor's damping.
constexpr double kGravity = 0.5;
constexpr double kFloorBounce = -0.85;

/// A sprite at a random x on the top edge, with a random velocity. maxX: pixels.
inline void spawn(Bunny &bunny, Random &random, double maxX) {
	bunny.x = random.next() * maxX;
	bunny.y = 0.0;
	bunny.vx = random.next() * 10.0;
	bunny.vy = random.next() * 10.0 - 5.0;
}

/// One frame of motion: gravity, bounces off the walls and the floor (with a random kick on
/// half of the floor bounces), a stop at the ceiling. maxX, maxY: the largest top-left corner
/// that keeps the sprite inside the window.
inline void step(Bunny &bunny, Random &random, double maxX, double maxY) {
	bunny.x += bunny.vx;
	bunny.y += bunny.vy;
	bunny.vy += kGravity;
	if (bunny.x > maxX) {
		bunny.vx = -bunny.vx;
		bunny.x = maxX;
	} else if (bunny.x < 0.0) {
		bunny.vx = -bunny.vx;
		bunny.x = 0.0;
	}
	if (bunny.y > maxY) {
		bunny.vy *= kFloorBounce;
		bunny.y = maxY;
		if (random.next() > 0.5)
			bunny.vy -= random.next() * 6.0;
	} else if (bunny.y < 0.0) {
		bunny.vy = 0.0;
		bunny.y = 0.0;
	}
}

/// The sprite picture at pixel (x, y) of a size × size square: a warm disc whose alpha fades to
/// 0 over the outer quarter of its radius. rgba: four components in [0, 1].
inline void spritePixel(int x, int y, int size, double rgba[4]) {
	const double u = (x + 0.5) / size * 2.0 - 1.0;
	const double v = (y + 0.5) / size * 2.0 - 1.0;
	const double d = std::sqrt(u * u + v * v);
	rgba[0] = 1.0;
	rgba[1] = 0.55 + 0.45 * (y + 0.5) / size;
	rgba[2] = 0.3;
	rgba[3] = std::min(1.0, std::max(0.0, (1.0 - d) / 0.25));
}

/// The picture as 8-bit RGBA, rows from the top.
inline std::vector<unsigned char> spritePicture(int size) {
	std::vector<unsigned char> bytes(static_cast<size_t>(size) * size * 4);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			double rgba[4];
			spritePixel(x, y, size, rgba);
			for (int c = 0; c < 4; c++)
				bytes[(static_cast<size_t>(y) * size + x) * 4 + c] = static_cast<unsigned char>(std::lround(rgba[c] * 255.0));
		}
	}
	return bytes;
}

/// Resident set size in kB, from /proc; -1 when it cannot be read.
inline long residentKb() {
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmRSS:", 0) == 0)
			return std::atol(line.c_str() + 6);
	}
	return -1;
}

/// Median and 99th percentile of a set of times (milliseconds); 0 for an empty set.
struct TimeStats {
	double median = 0.0;
	double p99 = 0.0;
};

inline TimeStats timeStats(std::vector<double> ms) {
	TimeStats stats;
	if (ms.empty())
		return stats;
	std::sort(ms.begin(), ms.end());
	stats.median = ms[ms.size() / 2];
	stats.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
	return stats;
}

/// The bunnymark result line the runner reads: name, sprites, picture size, frame times and
/// memory (rssBeforeKb: before any sprite existed; rssAfterKb: after the timed frames).
inline void printBunnyLine(const char *name, int sprites, int size, const std::vector<double> &frameMs,
	long rssBeforeKb, long rssAfterKb) {
	const TimeStats stats = timeStats(frameMs);
	const double perSprite = sprites > 0 ? (rssAfterKb - rssBeforeKb) * 1024.0 / sprites : 0.0;
	printf("%s sprites=%d size=%d median_ms=%.3f p99_ms=%.3f rss_kb=%ld rss_per_sprite_b=%.0f\n", name, sprites,
		size, stats.median, stats.p99, rssAfterKb, perSprite);
	fflush(stdout);
}

/// The pyramid: 40 rows of 1 m boxes (820 in all), the bottom row of 40 centred on x = 0 and
/// resting a quarter metre above a ground box whose top is y = 0. Metres, y down, gravity (0, 10)
/// m/s²; every coordinate is a sum of binary fractions, so the engine's screen units
/// (kPyramidScale per metre) carry them to Box2D exactly.
constexpr int kPyramidRows = 40;
constexpr double kPyramidScale = 32.0;
constexpr double kBoxHalf = 0.5;
constexpr double kGroundHalfWidth = 40.0;
constexpr double kGroundHalfHeight = 0.5;
constexpr double kGroundY = 0.5;
constexpr double kBoxDensity = 5.0;
constexpr double kBoxFriction = 0.2;
/// A step of 1/60 s with 8 velocity and 3 position iterations.
constexpr double kStepHz = 60.0;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

struct BoxCentre {
	double x;
	double y;
};

/// The boxes' centres, bottom row first, left to right.
inline std::vector<BoxCentre> pyramidCentres() {
	std::vector<BoxCentre> centres;
	for (int row = 0; row < kPyramidRows; row++) {
		for (int column = 0; column < kPyramidRows - row; column++)
			centres.push_back({-21.9375 + 0.5625 * row + 1.125 * column, -0.75 - 1.25 * row});
	}
	return centres;
}

/// The pyramid result line: name, boxes, steps, step times and a checksum of the boxes' final
/// positions (equal checksums: the two programs simulated the same thing).
inline void printStepLine(const char *name, int boxes, const std::vector<double> &stepMs, double checksum) {
	const TimeStats stats = timeStats(stepMs);
	double total = 0.0;
	for (double ms : stepMs)
		total += ms;
	printf("%s boxes=%d steps=%zu median_ms=%.4f p99_ms=%.4f mean_ms=%.4f rss_kb=%ld check=%.6f\n", name, boxes,
		stepMs.size(), stats.median, stats.p99, stepMs.empty() ? 0.0 : total / stepMs.size(), residentKb(), checksum);
	fflush(stdout);
}

/// The step count of a pyramid program: [STEPS], 600 by default; -1 (with a usage line) when bad.
inline int parseStepArgs(int argc, char **argv) {
	const int steps = argc > 1 ? std::atoi(argv[1]) : 600;
	if (steps < 1) {
		fprintf(stderr, "usage: %s [STEPS]\n", argv[0]);
		return -1;
	}
	return steps;
}

/// The command line of a bunnymark: N SIZE [FRAMES]. False (with a usage line) when it is not.
inline bool parseBunnyArgs(int argc, char **argv, int &sprites, int &size, int &frames) {
	frames = 300;
	if (argc < 3) {
		fprintf(stderr, "usage: %s SPRITES SIZE [FRAMES]\n", argv[0]);
		return false;
	}
	sprites = std::atoi(argv[1]);
	size = std::atoi(argv[2]);
	if (argc > 3)
		frames = std::atoi(argv[3]);
	if (sprites < 0 || size < 1 || size > 1024 || frames < 1) {
		fprintf(stderr, "%s: SPRITES >= 0, 1 <= SIZE <= 1024, FRAMES >= 1\n", argv[0]);
		return false;
	}
	return true;
}

} // namespace PeerBench
