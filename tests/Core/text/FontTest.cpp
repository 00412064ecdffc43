/*
 * Tests Font loading from real, missing, rejected and cut-short files, and FontManager
 * registration and lookup. The FontManager tests cover lookup by name with fallback to the first
 * registered font, the default font labels use, the fallback list, and the registration done by
 * resource folder scans. Most checks capture stderr with googletest's CaptureStderr and compare
 * the exact log text, so each expected string includes the "kestrune: level: " prefix and the
 * trailing newline. The scan test needs PhysFS not yet initialised; it creates CoreServices itself
 * and deletes them at the end.
 */
#include "KesCoreServices.h"
#include "KesFont.h"
#include "KesFontManager.h"
#include "KesLabel.h"
#include "KesResourceManager.h"

#include "FontFiles.h"
#include "LogLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <filesystem>
#include <string>

using namespace Kestrune;
using KesTest::kDejaVuSans;
using KesTest::kDejaVuSansBold;
using KesTest::kLeagueSpartanBold;
using KesTest::ScratchFolder;

namespace {

TEST(Font, LoadsRealFontFiles) {
	for (const std::string &path : {kDejaVuSans, kDejaVuSansBold, kLeagueSpartanBold}) {
		SCOPED_TRACE(path);
		// Anything written to stderr while loading a good font fails the empty-string check below.
		testing::internal::CaptureStderr();
		Font font(path.c_str());
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		EXPECT_TRUE(font.isValid());
		EXPECT_TRUE(font.isFileFound());
		EXPECT_NE(font.getFace(), nullptr);
		EXPECT_EQ(font.getFontPath(), String(path.c_str()));
	}
}

TEST(Font, MissingFileLogsAndIsNeitherFoundNorValid) {
	testing::internal::CaptureStderr();
	Font font("no/such/font.ttf");
	// A missing file gives one error line, and the Font reports both not found and not valid.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrune: error: no/such/font.ttf: no such file\n");
	EXPECT_FALSE(font.isFileFound());
	EXPECT_FALSE(font.isValid());
	EXPECT_EQ(font.getFace(), nullptr);
}

// Files FreeType rejects: one log line, a found but invalid font with no face, and labels on
// it stay empty images.
TEST(Font, RejectedFilesLogOnceAndGiveEmptyLabels) {
	ScratchFolder folder("font-rejected");
	std::string real = KesTest::readFile(kDejaVuSans);
	// The truncated case cuts the file to 64 bytes, which only means something if the real file is
	// much larger.
	ASSERT_GT(real.size(), 1000u);
	struct Case {
		const char *name;
		std::string bytes;
		const char *cause;
	} cases[] = {
		{"garbage.ttf", std::string(4096, '\x5a'), "not a font file FreeType can read (unknown file format)"},
		{"empty.ttf", std::string(), "empty file"},
		{"truetype-magic-only.ttf", std::string("\x00\x01\x00\x00\x00\x10", 6), "not a font file FreeType can read (the file ends too early)"},
		{"truncated.ttf", real.substr(0, 64), "not a font file FreeType can read (the file ends too early)"},
	};
	// The magic-only bytes need the explicit length 6; built from a plain char pointer, the string
	// would stop at its first zero byte and be empty. The empty file gets its own cause, "empty
	// file", rather than a FreeType message.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = folder / c.name;
		KesTest::writeFile(path, c.bytes);
		testing::internal::CaptureStderr();
		Font font(path.c_str());
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrune: error: " + path + ": " + c.cause + "\n");
		// Found but not valid: the file was read, but FreeType refused it, so no face exists.
		EXPECT_TRUE(font.isFileFound());
		EXPECT_FALSE(font.isValid());
		EXPECT_EQ(font.getFace(), nullptr);

		// A label on an invalid font measures zero and has no pixels, even after setText.
		Label label(&font, "Hello", 16, Label::AA_GRAY, false);
		EXPECT_EQ(label.getWidth(), 0);
		EXPECT_EQ(label.getHeight(), 0);
		EXPECT_EQ(label.getPixels(), nullptr);
		EXPECT_EQ(label.getTextWidthForString("Hello"), 0);
		EXPECT_EQ(label.getTextHeightForString("Hello"), 0);
		label.setText("World");
		EXPECT_EQ(label.getWidth(), 0);
	}
}

// A real font cut short after its table directory: FreeType may take the face, but nothing
// may read past the block (run under AddressSanitizer).
TEST(Font, TruncatedFontNeverReadsPastItsBlock) {
	ScratchFolder folder("font-truncated");
	std::string real = KesTest::readFile(kDejaVuSans);
	// Three cut lengths, each written over the same cut.ttf.
	for (size_t keep : {size_t(300), size_t(2000), real.size() / 2}) {
		SCOPED_TRACE(keep);
		std::string path = folder / "cut.ttf";
		KesTest::writeFile(path, real.substr(0, keep));
		testing::internal::CaptureStderr();
		Font font(path.c_str());
		// Whether FreeType accepts a given cut varies, so the log is discarded unchecked.
		testing::internal::GetCapturedStderr();
		// Both anti-aliasing modes are rendered, so each path reads the glyph data.
		for (int mode : {Label::AA_GRAY, Label::AA_MONO}) {
			Label label(&font, "AVg\t W", 24, mode, false);
			// Pixels are checked only for a rejected font; for an accepted one, the test relies on
			// the rendering not reading past the data.
			if (!font.isValid()) {
				EXPECT_EQ(label.getPixels(), nullptr);
			}
		}
	}
}

TEST(FontManager, RegistersByNameAndFallsBackToTheFirstFont) {
	FontManager manager;
	testing::internal::CaptureStderr();
	// An empty manager has nothing to fall back to, so it returns null with a warning.
	EXPECT_EQ(manager.getFontByName("sans"), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrune: warning: No font named sans, and no font registered\n");

	manager.registerFont("sans", kDejaVuSans.c_str());
	manager.registerFont("bold", kLeagueSpartanBold.c_str());
	testing::internal::CaptureStderr();
	// A missing file is logged and never registered, so the count stays at 2.
	manager.registerFont("ghost", "no/such/font.ttf");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrune: error: no/such/font.ttf: no such file\n");
	ASSERT_EQ(manager.getNumFonts(), 2u);

	Font *sans = manager.getFontByName("sans");
	Font *bold = manager.getFontByName("bold");
	ASSERT_NE(sans, nullptr);
	ASSERT_NE(bold, nullptr);
	EXPECT_NE(sans, bold);
	EXPECT_EQ(sans->getFontName(), String("sans"));
	EXPECT_EQ(bold->getFontPath(), String(kLeagueSpartanBold.c_str()));
	// A name not registered falls back with one warning, the first time it is asked for.
	testing::internal::CaptureStderr();
	// "missing" is asked for twice, but only one warning line is expected for it; "Sans" differs
	// from "sans" only in case and still misses.
	EXPECT_EQ(manager.getFontByName("missing"), sans);
	EXPECT_EQ(manager.getFontByName("missing"), sans);
	EXPECT_EQ(manager.getFontByName("Sans"), sans) << "names compare byte for byte";
	// "ghost" failed to register, so it is just an unknown name.
	EXPECT_EQ(manager.getFontByName("ghost"), sans);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		"kestrune: warning: No font named missing; using sans\n"
		"kestrune: warning: No font named Sans; using sans\n"
		"kestrune: warning: No font named ghost; using sans\n");

	EXPECT_EQ(manager.getFontEntryByIndex(1)->font, bold);
	EXPECT_EQ(manager.getFontEntryByIndex(1)->fontName, String("bold"));
	// Two entries means indices 0 and 1; index 2 gives null.
	EXPECT_EQ(manager.getFontEntryByIndex(2), nullptr);
	EXPECT_EQ(manager.getFontEntryByFontPath(kDejaVuSans.c_str())->font, sans);
	EXPECT_EQ(manager.getFontEntryByFontPath("elsewhere.ttf"), nullptr);

	// Removing without deleting hands the font to the caller.
	manager.removeFontEntry(manager.getFontEntryByIndex(0), false);
	EXPECT_EQ(manager.getNumFonts(), 1u);
	// bold is now the first registered font, so it becomes the fallback for "sans".
	EXPECT_EQ(manager.getFontByName("sans"), bold);
	EXPECT_TRUE(sans->isValid());
	delete sans;
	manager.removeFontEntry(manager.getFontEntryByIndex(0), true);
	EXPECT_EQ(manager.getNumFonts(), 0u);
	// With no fonts left, lookup returns null again.
	EXPECT_EQ(manager.getFontByName("bold"), nullptr);
}

// Labels find a font whatever they ask for: the registered font of that name, else the
// engine's own DejaVu Sans (one warning for each unknown name, none for an empty one). The
// fallback list holds registered fonts in order and always ends in the default font.
TEST(FontManager, LabelsGetTheDefaultFontForEmptyAndUnknownNames) {
	FontManager manager;
	KesTest::LogLines log;
	// The default font is created on first request and kept apart from the registered entries.
	Font *standard = manager.getFontForLabel("");
	ASSERT_NE(standard, nullptr);
	EXPECT_TRUE(standard->isValid());
	EXPECT_TRUE(standard->hasGlyph(0x0628)) << "DejaVu Sans has Arabic";
	EXPECT_EQ(standard->getFontName(), String(FontManager::DEFAULT_FONT_NAME));
	EXPECT_EQ(standard, manager.getDefaultFont());
	EXPECT_EQ(manager.getNumFonts(), 0u) << "the default font is no registered entry";
	EXPECT_EQ(manager.getFontForLabel(FontManager::DEFAULT_FONT_NAME), standard);
	// Neither the empty name nor the default font's own name logs anything.
	EXPECT_EQ(log.text(), "");

	manager.registerFont("sans", kLeagueSpartanBold.c_str());
	Font *spartan = manager.getFontByName("sans");
	EXPECT_EQ(manager.getFontForLabel("sans"), spartan);
	// Two requests for "Xtreem" give only one warning line, as checked below.
	EXPECT_EQ(manager.getFontForLabel("Xtreem"), standard);
	EXPECT_EQ(manager.getFontForLabel("Xtreem"), standard);
	EXPECT_EQ(manager.getFontForLabel("Other"), standard);
	EXPECT_EQ(log.text(),
		"kestrune: warning: No font named Xtreem; labels asking for it use the default font, DejaVu Sans\n"
		"kestrune: warning: No font named Other; labels asking for it use the default font, DejaVu Sans\n");
	// getFontByName keeps its own rule (first registered font); getFontForLabel uses the default
	// font.
	EXPECT_EQ(manager.getFontByName("Xtreem"), spartan) << "the first registered font, as before";

	log.clear();
	// With nothing added, the fallback list is the default font alone.
	EXPECT_EQ(manager.getFallbackFonts(), std::vector<Font *>{standard});
	manager.registerFont("bold", kDejaVuSansBold.c_str());
	manager.addFallbackFont("bold");
	// An unregistered name is warned about and left out of the list.
	manager.addFallbackFont("ghost");
	EXPECT_EQ(log.text(), "kestrune: warning: No font named ghost to fall back to; register it first\n");
	// Added fonts come before the default font, which stays last.
	EXPECT_EQ(manager.getFallbackFonts(), (std::vector<Font *>{manager.getFontByName("bold"), standard}));
	// Index 1 is "bold" (sans is index 0); deleting it also drops it from the fallback list.
	manager.removeFontEntry(manager.getFontEntryByIndex(1), true);
	EXPECT_EQ(manager.getFallbackFonts(), std::vector<Font *>{standard}) << "a removed font is no fallback";
	manager.clearFallbackFonts();
	// Clearing removes the added fonts but keeps the default font.
	EXPECT_EQ(manager.getFallbackFonts(), std::vector<Font *>{standard});
}

TEST(FontManager, RegistersRejectedFilesAsInvalidFonts) {
	ScratchFolder folder("font-manager-bad");
	std::string path = folder / "bad.ttf";
	KesTest::writeFile(path, "not a font at all");
	FontManager manager;
	testing::internal::CaptureStderr();
	// A rejected file is still registered, as an invalid font, so the count is 1 and lookup finds
	// it.
	manager.registerFont("bad", path.c_str());
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		"kestrune: error: " + path + ": not a font file FreeType can read (the file ends too early)\n");
	ASSERT_EQ(manager.getNumFonts(), 1u);
	Font *font = manager.getFontByName("bad");
	ASSERT_NE(font, nullptr);
	EXPECT_FALSE(font->isValid());
}

// Fonts are read through the engine's file access, so a font inside a mounted folder is found
// by its path in the search path; the folder scan registers ".ttf" files by their stem.
TEST(FontManager, ScanRegistersFontsFoundInTheDataTree) {
	// Raises the level so the scan's "Registering font" info lines are printed and can be
	// searched.
	KesTest::LogLevel progressLines(Kestrune::Logger::LEVEL_INFO); // reads info lines
	// CoreServices::getInstance below must bring PhysFS up, and deleting the services must take it
	// down again.
	ASSERT_FALSE(PHYSFS_isInit());
	ScratchFolder folder("font-scan");
	std::filesystem::create_directories(folder / "data/fonts");
	std::filesystem::copy_file(kDejaVuSans, folder / "data/fonts/Sans.ttf");
	std::filesystem::copy_file(kLeagueSpartanBold, folder / "data/fonts/Spartan.otf");
	KesTest::writeFile(folder / "data/broken.ttf", "garbage");
	KesTest::writeFile(folder / "data/readme.txt", "not a font");

	testing::internal::CaptureStderr();
	CoreServices *services = CoreServices::getInstance();
	// Startup output is discarded; only the scans are checked.
	testing::internal::GetCapturedStderr();
	FontManager *fonts = services->getFontManager();
	ASSERT_NE(fonts, nullptr);
	ASSERT_EQ(fonts->getNumFonts(), 0u);

	services->getResourceManager()->addArchive((folder / "data").c_str());
	testing::internal::CaptureStderr();
	// Scans "fonts" inside the mounted data folder. Only Sans.ttf is registered, under its stem
	// and by its path in the search path. The .otf and the .txt files are skipped.
	services->getResourceManager()->addDirResource("fonts", false);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("kestrune: info: Registering font: Sans\n"), std::string::npos) << log;
	EXPECT_EQ(log.find("Spartan"), std::string::npos) << "only .ttf files are fonts to the scan";
	ASSERT_EQ(fonts->getNumFonts(), 1u);
	Font *sans = fonts->getFontByName("Sans");
	EXPECT_EQ(sans->getFontPath(), String("fonts/Sans.ttf"));
	EXPECT_TRUE(sans->isValid()) << "read from the mounted folder, not the working directory";

	// A rejected file found by the scan is registered, invalid.
	testing::internal::CaptureStderr();
	// A second scan, given the scratch folder's disk path, raises the count from 1 to 3 and
	// registers broken.ttf although FreeType rejects it. Its error line names the full disk path.
	services->getResourceManager()->addDirResource(folder.path.c_str(), true);
	log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("kestrune: info: Registering font: broken\n"), std::string::npos) << log;
	EXPECT_NE(log.find("kestrune: error: " + folder.path + "/data/broken.ttf: not a font file FreeType can read (the file ends too early)\n"),
		std::string::npos) << log;
	ASSERT_EQ(fonts->getNumFonts(), 3u);
	EXPECT_FALSE(fonts->getFontByName("broken")->isValid());

	testing::internal::CaptureStderr();
	// Shutdown output is discarded; only the PhysFS state afterwards is checked.
	delete services;
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(PHYSFS_isInit());
}

} // namespace
