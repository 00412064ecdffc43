/*
 * Checks that each kind of failed load (image, sound, font, entity file, texture) writes exactly
 * one error line, naming the path and the cause, and no warning. SetUp builds real services,
 * writes the scratch files the cases need, mounts the materials fixture library and the scratch
 * folder through the resource manager, and fetches the fallback texture. The test then runs a
 * table of cases. Each case loads its path, checks what the loaded object holds, and compares the
 * error lines logged during that load alone.
 */
#include "KesCoreServices.h"
#include "KesFont.h"
#include "KesImage.h"
#include "KesLogger.h"
#include "KesMaterialManager.h"
#include "KesResourceManager.h"
#include "KesScreenEntityInstance.h"
#include "KesSound.h"
#include "KesTexture.h"

#include "GLTestContext.h"
#include "LogLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

/// The services of a real GL context with the game's kind of search path: the materials
/// fixture library (whose default/default.png becomes the fallback texture) and a scratch
/// folder, both mounted through the resource manager.
class LoadErrorTest : public KesTest::GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		if (HasFatalFailure())
			return;
		services = CoreServices::getInstance();
		// The file exists, so this case fails on its extension and not as a missing file.
		KesTest::writeFile(scratch / "sounds/x.mp3", "ID3\x03 not decoded by the engine");
		// Writing a file under data/pictures makes data/pictures a folder in both the scratch tree
		// and the search path.
		KesTest::writeFile(scratch / "data/pictures/hero.png", "a folder named like a picture");
		// Catches whatever the mounting below logs, until SetUp returns, so none of it reaches a
		// case's capture.
		KesTest::LogLines quiet;
		services->getResourceManager()->addArchive((std::string(KES_TEST_DATA_DIR) + "/materials").c_str());
		services->getResourceManager()->addArchive(scratch.path.c_str());
		services->getResourceManager()->addDirResource("default", true);
		// Kept so the last case can compare pointers with what createTextureFromFile returns.
		fallback = services->getMaterialManager()->getTextureByResourcePath(ResourceManager::DEFAULT_TEXTURE);
		ASSERT_NE(fallback, nullptr);
	}

	CoreServices *services = nullptr;
	Texture *fallback = nullptr; ///< Owned by the material manager.
	KesTest::ScratchFolder scratch{"load-errors"};
};

TEST_F(LoadErrorTest, EachFailedLoadLogsOneErrorLineNamingTheFileAndTheCause) {
	// The same folder as the search-path case, named by its full disk path; the error line must
	// echo whichever form was given.
	const std::string diskFolder = scratch / "data/pictures";
	const struct {
		const char *what;
		std::string path;
		std::function<void(const String &)> load; ///< Loads the path and checks what is left.
		std::string line;                          ///< The one error line, after "kestrune: error: ".
	} cases[] = {
		{"missing image", "data/nope.png", [](const String &path) { EXPECT_FALSE(Image(path).isLoaded()); },
		 "data/nope.png: no such file"},
		{"folder as an image, in the search path", "data/pictures",
		 [](const String &path) { EXPECT_FALSE(Image(path).isLoaded()); }, "data/pictures: a folder, not a file"},
		{"folder as an image, on disk", diskFolder, [](const String &path) { EXPECT_FALSE(Image(path).isLoaded()); },
		 diskFolder + ": a folder, not a file"},
		{"missing sound, the engine's own clip instead", "sounds/nope.wav",
		 [](const String &path) {
			 Sound sound(path);
			 EXPECT_NE(sound.buffer, 0u);
			 EXPECT_EQ(sound.getFileName(), "default/default.wav");
		 },
		 "sounds/nope.wav: no such file; playing default/default.wav instead"},
		{"unsupported sound", "sounds/x.mp3",
		 [](const String &path) {
			 Sound sound(path);
			 EXPECT_EQ(sound.buffer, 0u);
			 EXPECT_EQ(sound.getFileName(), path);
		 },
		 "sounds/x.mp3: cannot be played: the extension \".mp3\" is not .wav, .ogg or .oga"},
		{"missing font", "fonts/nope.ttf",
		 [](const String &path) {
			 Font font(path);
			 EXPECT_FALSE(font.isFileFound());
		 },
		 "fonts/nope.ttf: no such file"},
		{"missing entity file", "entities/nope.entity2d",
		 [](const String &path) {
			 ScreenEntityInstance instance(path);
			 EXPECT_EQ(instance.getRootEntity(), nullptr);
		 },
		 "entities/nope.entity2d: no such file"},
		{"texture falling back, asked for twice", "data/nope.png",
		 [this](const String &path) {
			 // Asked for twice, yet the case expects one error line, so the repeated request must
			 // log nothing more.
			 EXPECT_EQ(services->getMaterialManager()->createTextureFromFile(path, false, true), fallback);
			 EXPECT_EQ(services->getMaterialManager()->createTextureFromFile(path, false, true), fallback);
		 },
		 "data/nope.png: no such file; using default/default.png instead"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// A fresh capture for each case keeps one case's lines from counting against the next.
		KesTest::LogLines log;
		c.load(c.path.c_str());
		// The vector compare demands exactly one error line, with the prefix and the exact text.
		EXPECT_EQ(log.at(Logger::LEVEL_ERROR), std::vector<std::string>{"kestrune: error: " + c.line}) << log.text();
		EXPECT_TRUE(log.at(Logger::LEVEL_WARNING).empty()) << log.text();
	}
}

} // namespace
