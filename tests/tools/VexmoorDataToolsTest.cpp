// The author tools on the game's data tree: vexmoor-check over the real built tree and over a
// fixture tree with one fault per file, and kes-view's picture of the first level block read
// back. Both tools open a GL window: they need a display (scripts/test starts Xvfb).

#include "KesImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ToolRun {
	int status = -1;
	std::string output;
};

/// Runs a command line through the shell; standard output is captured, standard error dropped.
/// Runs a tool. Leak checking is left to the in-process tests: a tool that opens a core unloads
/// Mesa at its end, whose allocations then have no names the suppressions can match.
ToolRun run(const std::string &command) {
	ToolRun result;
	FILE *pipe = popen(("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " + command + " 2>/dev/null").c_str(), "r");
	if (!pipe)
		return result;
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		result.output.append(buffer, got);
	int status = pclose(pipe);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

std::vector<std::string> linesOf(const std::string &text, const std::string &prefix) {
	std::vector<std::string> lines;
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line)) {
		if (line.rfind(prefix, 0) == 0)
			lines.push_back(line);
	}
	return lines;
}

std::string scratchFile(const std::string &name) {
	std::filesystem::path folder = std::filesystem::path(KES_TEST_BINARY_DIR) / "scratch";
	std::filesystem::create_directories(folder);
	return (folder / (name + "-" + std::to_string((long)getpid()) + ".png")).string();
}

TEST(VexmoorCheck, RealTreeHasNoFindings) {
	ToolRun check = run(std::string(VEXMOOR_CHECK_TOOL) + " " + KES_GAME_RUN_DIR);
	EXPECT_EQ(0, check.status) << check.output;
	EXPECT_NE(std::string::npos, check.output.find("is fine")) << check.output;
}

TEST(VexmoorCheck, ReportsEachFaultUnderItsFile) {
	ToolRun check = run(std::string(VEXMOOR_CHECK_TOOL) + " " + KES_CHECK_FIXTURE_DIR);
	ASSERT_EQ(1, check.status) << check.output;

	struct Case {
		const char *file;
		const char *finding;
	};
	const Case cases[] = {
		{"data/lvls/screen0.entity2d", "must be tagged \"scroll\""},
		{"data/lvls/screen0.entity2d", "reaches the hero's start after"},
		{"data/lvls/screen2.entity2d", "a wall 120 units high"},
		{"data/lvls/screen4.entity2d", "a gap of 200 units at x 300"},
		{"data/lvls/screen5.entity2d", "narrower than the view"},
		{"data/lvls/screen6.entity2d", "the ground at the right marker (x 768) is at y 60"},
		{"data/lvls/screen7.entity2d", "needs a \"rightPoint\""},
		{"data/lvls/screen8.entity2d", "slower than the world scrolls"},
		{"data/lvls/screen8.entity2d", "\"lazy\" needs \"targetVelX\""},
		{"data/lvls/screen9.entity2d", "\"nested\" must be a child of the top entity"},
		{"data/waves/flyright.entity2d", "entity file data/entities/ghost.entity2d is missing"},
		{"data/entities/blob.entity2d", "needs a sized entity with id \"skeleton\""},
		{"data/entities/Hero.entity2d", "has no animation \"runFiring\""},
		{"data/entities/Hero.entity2d", "animation \"runBack\" has 2 frames; the game starts it at frame 8"},
		{"data/entities/Hero.entity2d", "needs an entity tagged \"weaponPoint\""},
		{"data/entities/bullet.entity2d", "must be tagged \"collisionOnly,circ\""},
		{"data/sheets/hero.sprite", "animation \"run\" shows frame 2, the picture has frames 0 to 1"},
		{"data/gfx/bgmountains.png", "missing"},
		{"data/shaders", "no material \"Blur\""},
	};
	for (const Case &c : cases) {
		bool found = false;
		for (const std::string &line : linesOf(check.output, std::string(c.file) + ": "))
			found = found || line.find(c.finding) != std::string::npos;
		EXPECT_TRUE(found) << c.file << " should report: " << c.finding << "\nreport:\n" << check.output;
	}
	// The sound block (a wide gap spanned by a bridge) has nothing to report.
	EXPECT_TRUE(linesOf(check.output, "data/lvls/screen10.entity2d: ").empty()) << check.output;
}

TEST(VexmoorCheck, RefusesWhatItCannotCheck) {
	EXPECT_EQ(2, run(std::string(VEXMOOR_CHECK_TOOL) + " /nonexistent-folder").status);
	EXPECT_EQ(2, run(std::string(VEXMOOR_CHECK_TOOL) + " --bogus").status);
}

/// kes-view's picture of screen0: the ground fills the block from its left to its right marker
/// below y 20, the dusk sky shows above it, and the ground's top edge lies at y 20 under the
/// hero's start (x 0).
TEST(KesView, Screen0ShowsGroundWhereTheGroundIs) {
	const std::string out = scratchFile("screen0");
	ToolRun view = run(std::string(KES_VIEW_TOOL) + " --data " + KES_GAME_RUN_DIR + " data/lvls/screen0.entity2d " + out);
	ASSERT_EQ(0, view.status) << view.output;
	double left = 0, right = 0, top = 0, bottom = 0;
	int pictureX = -1;
	const size_t at = view.output.find(": from (");
	ASSERT_NE(std::string::npos, at) << view.output;
	ASSERT_EQ(5, sscanf(view.output.c_str() + at, ": from (%lf, %lf) to (%lf, %lf) at picture x %d", &left, &top, &right,
					 &bottom, &pictureX))
		<< view.output;

	Kestrune::Image picture;
	ASSERT_TRUE(picture.loadImage(out.c_str()));
	std::filesystem::remove(out);
	ASSERT_EQ((int)(right - left), picture.getWidth());
	ASSERT_EQ((int)(bottom - top), picture.getHeight());
	// Image rows are stored bottom-up.
	auto pixelAt = [&](double x, double y) {
		return picture.getPixel((int)(x - left) + pictureX, picture.getHeight() - 1 - (int)(y - top));
	};
	auto isSky = [&](double x, double y) {
		Kestrune::Color c = pixelAt(x, y);
		return std::abs(c.r * 255 - 38) < 2 && std::abs(c.g * 255 - 30) < 2 && std::abs(c.b * 255 - 62) < 2;
	};

	// Ground everywhere between the markers (x -384 to 1152), well inside the turf.
	for (double x = -380; x < 1150; x += 7)
		EXPECT_FALSE(isSky(x, 60)) << "no ground at (" << x << ", 60)";
	// Beyond the markers and above the decor there is sky.
	EXPECT_TRUE(isSky(-396, 60));
	EXPECT_TRUE(isSky(1164, 60));
	int skyAbove = 0, samples = 0;
	for (double x = -380; x < 1150; x += 7, samples++)
		skyAbove += isSky(x, 0) ? 1 : 0;
	EXPECT_GT(skyAbove, samples * 3 / 5) << "the view above the ground should be mostly open sky";
	// At the hero's start the first ground row lies just below y 20, under the feet (y 18).
	double edge = top;
	while (edge < bottom - 1 && isSky(0.5, edge))
		edge += 1;
	EXPECT_GE(edge, 18);
	EXPECT_LE(edge, 26);
}

TEST(KesView, RefusesBadCommandLines) {
	struct Case {
		const char *arguments;
		int status;
	};
	const Case cases[] = {
		{"", 2},
		{"only-one-argument.png", 2},
		{"--unknown a.entity2d out.png", 2},
		{"/nonexistent/file.entity2d out.png", 1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.status, run(std::string(KES_VIEW_TOOL) + " " + c.arguments).status) << c.arguments;
}

} // namespace
