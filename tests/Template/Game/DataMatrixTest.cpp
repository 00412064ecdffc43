// vexmoor against its own data going bad: for every file of the data tree in turn, the file
// missing, empty, cut at half, and replaced by random bytes of its length. Each case builds a
// copy of the run folder (hard links, the one file changed), starts the real game in a small
// window on this test's own Xvfb, plays 600 frames of scripted input through the host view,
// quits with Escape, and checks the log names the file. A sanitizer finding ends the process,
// and with it the test.

#include "Globals.h"
#include "KestruneTemplateApp.h"
#include "KestruneView.h"
#include "Level.h"
#include "SessionTape.h"
#include "SDLTestSupport.h"

#include "KesInputKeys.h"
#include "KesLogger.h"
#include "KesSDLCore.h"

#include "LogLines.h"
#include "ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The files of the run folder the game reads: everything but the program and licence texts.
std::vector<std::string> dataFiles() {
	std::vector<std::string> files;
	std::error_code error;
	const fs::path root(KES_GAME_RUN_DIR);
	for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
		if (!it->is_regular_file())
			continue;
		const std::string relative = fs::relative(it->path(), root).generic_string();
		if (relative == "vexmoor" || relative.find("LICENSE") != std::string::npos)
			continue;
		files.push_back(relative);
	}
	std::sort(files.begin(), files.end());
	return files;
}

enum class Damage { Missing, Empty, Half, Random };

const char *damageName(Damage damage) {
	switch (damage) {
	case Damage::Missing:
		return "missing";
	case Damage::Empty:
		return "empty";
	case Damage::Half:
		return "cut at half";
	case Damage::Random:
		return "random bytes";
	}
	return "?";
}

std::string readBytes(const fs::path &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A copy of the run folder with `file` damaged: every other file hard-linked (copied where
/// links cannot be made), the damaged one written anew.
void buildTree(const fs::path &tree, const std::string &file, Damage damage) {
	fs::remove_all(tree);
	const fs::path root(KES_GAME_RUN_DIR);
	for (const std::string &relative : dataFiles()) {
		const fs::path target = tree / relative;
		fs::create_directories(target.parent_path());
		if (relative == file)
			continue;
		std::error_code error;
		fs::create_hard_link(root / relative, target, error);
		if (error)
			fs::copy_file(root / relative, target);
	}
	const std::string original = readBytes(root / file);
	std::string bytes;
	switch (damage) {
	case Damage::Missing:
		return;
	case Damage::Empty:
		break;
	case Damage::Half:
		bytes = original.substr(0, original.size() / 2);
		break;
	case Damage::Random: {
		std::mt19937 generator((unsigned)std::hash<std::string>()(file));
		bytes.resize(original.size());
		for (char &c : bytes)
			c = (char)(generator() & 0xFF);
		break;
	}
	}
	std::ofstream(tree / file, std::ios::binary) << bytes;
}

class DataMatrix : public ::testing::TestWithParam<std::string> {
protected:
	static constexpr int kWidth = 96;
	static constexpr int kHeight = 54;
	static constexpr int kFrames = 600;
	static constexpr int kRebuildFrame = 400;
	/// A run from this seed brings up the blocks whose spawners read the ridge piece and the
	/// wisp wave within the frames played.
	static constexpr unsigned kSeed = 7;

	void SetUp() override {
		ASSERT_EQ(KesTest::startPrivateDisplayWithVideo(), "");
		tree = fs::path(KES_MATRIX_WORK_DIR) / GetParam();
	}
	void TearDown() override { fs::remove_all(tree); }

	/// Plays one case; returns the log's lines.
	void play(Damage damage) {
		SCOPED_TRACE(GetParam() + " " + damageName(damage));
		buildTree(tree, GetParam(), damage);
		ResetGlobals();
		// Four times the usual scroll, so more blocks come up (and with them what their spawners
		// read) within the frames played.
		worldSpeed = Kestrune::Vector2(-6, 0);

		KesTest::LogLines log;
		{
			KestruneView view;
			// The same run every time: the seeds the game draws and a frame clock of 1/60 s a frame
			// however long the frames take, both from a tape that keeps nothing.
			SessionTape::Options options;
			options.seed = kSeed;
			options.steadyClock = true;
			std::unique_ptr<SessionTape> tape(SessionTape::record(std::string(), options));
			auto app =
				std::make_unique<KestruneTemplateApp>(&view, kWidth, kHeight, false, tree.string(), 60, tape.get());
			ASSERT_NE(app->level, nullptr) << "the game did not start";
			VexmoorPlay::Driver hands(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
			for (int frame = 0; frame < kFrames; frame++) {
				script(hands, frame);
				ASSERT_TRUE(app->Update()) << "the game ended by itself at frame " << frame;
			}
			hands.press(Kestrune::KEY_ESCAPE);
			EXPECT_FALSE(app->Update()) << "Escape did not end the game";
		}
		// The damaged file is named in the log, with what went wrong: by its path, or for a font
		// found in a scanned folder, by the name the engine registers it under (the file's stem).
		const fs::path path(GetParam());
		const std::string name = path.filename().string();
		const std::string registered = path.extension() == ".ttf" ? path.stem().string() : name;
		std::vector<std::string> naming;
		for (const KesTest::LogLines::Line &line : log.lines)
			if (line.level != Kestrune::Logger::LEVEL_INFO &&
				(line.text.find(name) != std::string::npos || line.text.find(" " + registered + ";") != std::string::npos))
				naming.push_back(line.text);
		EXPECT_FALSE(naming.empty()) << "no warning or error names " << name << "; the log:\n" << log.text();
		std::string all;
		for (const std::string &line : naming)
			all += line + "\n";
		RecordProperty(damageName(damage), all);
		std::printf("[ %s, %s ]\n%s", GetParam().c_str(), damageName(damage), all.c_str());
	}

	/// The player's hands: runs right, jumps every 90 frames, aims and fires, stops and starts
	/// the music, and rebuilds the level once (backspace).
	static void script(VexmoorPlay::Controls &hands, int frame) {
		hands.key(Kestrune::KEY_d, true);
		hands.key(Kestrune::KEY_w, frame % 90 >= 30 && frame % 90 < 50);
		if (frame % 10 == 0)
			hands.move(kWidth * 3 / 4, kHeight / 3 + (frame / 10) % 8);
		hands.button(frame >= 5 && (frame < 300 || frame >= 320), kWidth * 3 / 4, kHeight / 3);
		if (frame == 200 || frame == 260)
			hands.press(Kestrune::KEY_m);
		if (frame == kRebuildFrame)
			hands.press(Kestrune::KEY_BACKSPACE);
	}

	fs::path tree;
};

TEST_P(DataMatrix, TheGamePlaysOnAndNamesTheFile) {
	for (Damage damage : {Damage::Missing, Damage::Empty, Damage::Half, Damage::Random}) {
		play(damage);
		if (HasFatalFailure())
			return;
	}
}

std::string caseName(const ::testing::TestParamInfo<std::string> &info) {
	std::string name = info.param;
	for (char &c : name)
		if (!std::isalnum((unsigned char)c))
			c = '_';
	return name;
}

INSTANTIATE_TEST_SUITE_P(DataTree, DataMatrix, ::testing::ValuesIn(dataFiles()), caseName);

} // namespace
