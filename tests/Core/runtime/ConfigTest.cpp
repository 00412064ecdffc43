/*
 * Tests for Config, a store of entries keyed by namespace and key that keeps a numeric and a
 * string value side by side. Reading a missing key creates its entry, and the last setter decides
 * through isString which value is saved. saveConfig writes one namespace as child elements of a
 * KesConfig root, with numbers at two decimals; loadConfig reads the elements directly under any
 * root back as strings. Bad files and bad keys are logged and leave the config as it was. The
 * ConfigFiles fixture provides a scratch folder and reads saved files back with TinyXML directly,
 * independent of loadConfig.
 */
#include "TestFiles.h"

#include "Kestrune.h"

#include "LogLines.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using Kestrune::Config;
using Kestrune::ConfigEntry;
using Kestrune::String;

namespace {

/// A fresh scratch folder per test, removed with everything written into it.
class ConfigFiles : public testing::Test {
protected:
	/// The tests read the engine's progress (info) lines.
	KesTest::LogLevel progressLines{Kestrune::Logger::LEVEL_INFO};
	// A path inside this test's scratch folder.
	std::string path(const std::string &name) { return scratch / name; }
	// Writes the content and returns the whole path for passing to the config.
	std::string writeFile(const std::string &name, const std::string &content) {
		const std::string p = path(name);
		KesTest::writeFile(p, content);
		return p;
	}
	static std::string readFile(const std::string &p) { return KesTest::readFile(p); }

	/// The key -> text pairs under the root of a saved file, read with TinyXML directly.
	static std::vector<std::pair<std::string, std::string>> savedPairs(const std::string &p,
		std::string *rootName = nullptr) {
		std::vector<std::pair<std::string, std::string>> pairs;
		TiXmlDocument doc;
		const std::string text = readFile(p);
		doc.Parse(text.c_str());
		// A parse error is recorded as a test failure, but the function still returns whatever it
		// could read.
		EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
		TiXmlElement *root = doc.RootElement();
		// No root element gives an empty list.
		if (!root)
			return pairs;
		if (rootName)
			*rootName = root->Value();
		for (TiXmlElement *e = root->FirstChildElement(); e; e = e->NextSiblingElement())
			pairs.emplace_back(e->Value(), e->GetText() ? e->GetText() : "");
		return pairs;
	}

	// A new folder for each test, removed with the fixture.
	KesTest::ScratchFolder scratch{"config"};
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

} // namespace

// Both reads create entries, in read order; a numeric read creates a non-string entry.
TEST(Config, MissingKeysReadAsZeroAndEmptyAndAreCreated) {
	Config config;
	EXPECT_EQ(0.0, config.getNumericValue("game", "volume"));
	EXPECT_EQ("", config.getStringValue("game", "title").getSTLString());
	ASSERT_EQ(2u, config.entries.size());
	EXPECT_EQ("volume", config.entries[0]->key.getSTLString());
	EXPECT_EQ("game", config.entries[0]->configNamespace.getSTLString());
	EXPECT_FALSE(config.entries[0]->isString);

	// One entry per key and namespace; another namespace is another entry.
	ConfigEntry *volume = config.getEntry("game", "volume");
	// getEntry returns the entry the read created; a different namespace creates a third entry.
	EXPECT_EQ(config.entries[0], volume);
	EXPECT_NE(volume, config.getEntry("audio", "volume"));
	EXPECT_EQ(3u, config.entries.size());
}

TEST(Config, TheLastSetterDecidesWhatIsSaved) {
	Config config;
	config.setNumericValue("game", "speed", 1.5);
	config.setStringValue("game", "speed", "fast");
	// Setting the string does not clear the number: both values stay readable.
	EXPECT_DOUBLE_EQ(1.5, config.getNumericValue("game", "speed"));
	EXPECT_EQ("fast", config.getStringValue("game", "speed").getSTLString());
	EXPECT_TRUE(config.getEntry("game", "speed")->isString);

	config.setNumericValue("game", "speed", 2.0);
	EXPECT_FALSE(config.getEntry("game", "speed")->isString);
	// Setting the number clears isString but keeps the old string.
	EXPECT_EQ("fast", config.getStringValue("game", "speed").getSTLString());
	EXPECT_EQ(1u, config.entries.size());
}

TEST_F(ConfigFiles, SaveWritesOneNamespaceInCreationOrder) {
	Config config;
	// A read alone creates the entry, so it is saved as "0.00".
	config.getNumericValue("game", "volume");
	// Another namespace, so it is left out of the file.
	config.setNumericValue("other", "hidden", 5);
	config.setNumericValue("game", "speed", 1.5);
	// The string was set last, so "fast" is what is saved.
	config.setStringValue("game", "speed", "fast");
	// Two decimals: 1.257 is written as "1.26".
	config.setNumericValue("game", "ratio", 1.257);
	// The expected text comes from String::NumberToString, the same formatter the save is checked
	// against.
	config.setNumericValue("game", "big", -1e300);

	const std::string file = path("game.xml");
	config.saveConfig("game", file.c_str());

	const std::string text = readFile(file);
	// The declaration comes first and carries only the version.
	EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" ?>")) << text;
	EXPECT_EQ(std::string::npos, text.find("encoding")) << text;
	EXPECT_EQ(std::string::npos, text.find("standalone")) << text;

	std::string rootName;
	const Pairs pairs = savedPairs(file, &rootName);
	EXPECT_EQ("KesConfig", rootName);
	const Pairs expected = {
		{"volume", "0.00"}, {"speed", "fast"}, {"ratio", "1.26"},
		{"big", String::NumberToString(-1e300).getSTLString()},
	};
	EXPECT_EQ(expected, pairs);
}

TEST_F(ConfigFiles, RoundTripReadsEveryValueBackAsText) {
	Config saved;
	saved.setNumericValue("game", "width", 800);
	saved.setNumericValue("game", "ratio", 1.257);
	saved.setStringValue("game", "name", "hero");
	saved.setStringValue("game", "tricky", "a < b & \"c\" > 'd'");
	saved.setStringValue("game", "empty", "");
	const std::string file = path("roundtrip.xml");
	saved.saveConfig("game", file.c_str());

	Config loaded;
	// The existing entry is updated in place, so the total below stays at five.
	loaded.setNumericValue("game", "width", 1); // existing entries are updated in place
	testing::internal::CaptureStderr();
	loaded.loadConfig("game", file.c_str());
	EXPECT_EQ("kestrune: info: Loading config: " + file + "\nkestrune: info: Reading xml from " + file + "\n",
		testing::internal::GetCapturedStderr());

	const struct {
		const char *key;
		const char *text;
		double number;
	} cases[] = {
		{"width", "800.00", 800}, {"ratio", "1.26", 1.26}, {"name", "hero", 0},
		{"tricky", "a < b & \"c\" > 'd'", 0}, {"empty", "", 0},
	};
	// Every loaded value is a string entry whose number is parsed from the saved text: "1.26"
	// reads back as 1.26, not 1.257, and non-numeric text reads as 0.
	for (const auto &c : cases) {
		const ConfigEntry *entry = loaded.getEntry("game", c.key);
		EXPECT_EQ(c.text, entry->stringVal.getSTLString()) << c.key;
		EXPECT_NEAR(c.number, entry->numVal, 1e-12) << c.key;
		EXPECT_TRUE(entry->isString) << c.key;
	}
	EXPECT_EQ(5u, loaded.entries.size());
	// Nothing was loaded into another namespace.
	EXPECT_EQ(0.0, loaded.getNumericValue("other", "width"));
}

TEST_F(ConfigFiles, LoadAcceptsAnyRootAndSkipsOtherNodes) {
	const std::string file = writeFile("any.xml",
		"<?xml version=\"1.0\"?>\n<settings>\n  <!-- a comment -->\n  <width>800</width>\n"
		"  loose text\n  <name>hero</name>\n  <nested><inner>5</inner></nested>\n"
		"  <offset>-2.5px</offset>\n</settings>\n");
	Config config;
	config.loadConfig("game", file.c_str());

	// The comment and the loose text are skipped, leaving four entries: width, name, nested and
	// offset.
	ASSERT_EQ(4u, config.entries.size());
	EXPECT_EQ(800.0, config.getNumericValue("game", "width"));
	EXPECT_EQ("800", config.getStringValue("game", "width").getSTLString());
	EXPECT_EQ(0.0, config.getNumericValue("game", "name"));
	EXPECT_EQ("hero", config.getStringValue("game", "name").getSTLString());
	// "nested" has no direct text, so both of its values read as empty and 0.
	EXPECT_EQ("", config.getStringValue("game", "nested").getSTLString());
	EXPECT_EQ(0.0, config.getNumericValue("game", "nested"));
	// The leading number is taken from "-2.5px" and the suffix ignored.
	EXPECT_EQ(-2.5, config.getNumericValue("game", "offset"));
	EXPECT_EQ(4u, config.entries.size()); // "inner" was not taken
}

TEST_F(ConfigFiles, BadFilesLoadNothingAndLogWhy) {
	const struct {
		const char *name;
		const char *content; // null: the file does not exist
		const char *cause;
	} cases[] = {
		{"missing.xml", nullptr, "no such file"},
		{"empty.xml", "", "empty file"},
		{"binary.xml", "\x89PNG\r\n\x1a\n\0\0\0", "not valid XML: "},
		{"plain.xml", "width = 800\n", "not valid XML: "},
		{"unclosed.xml", "<KesConfig><width>800</width>", "not valid XML: "},
		{"declaration-only.xml", "<?xml version=\"1.0\"?>\n", "not a configuration file (no root element)"},
	};
	for (const auto &c : cases) {
		// The missing case builds the path without writing anything.
		const std::string file = c.content ? writeFile(c.name, c.content) : path(c.name);
		Config config;
		// A prior entry that a failed load must leave untouched.
		config.setStringValue("game", "width", "640");

		testing::internal::CaptureStderr();
		config.loadConfig("game", file.c_str());
		const std::string log = testing::internal::GetCapturedStderr();

		// One error line names the file and the cause, after the progress lines.
		const std::string head = "kestrune: info: Loading config: " + file + "\nkestrune: info: Reading xml from " +
			file + "\nkestrune: error: " + file + ": " + c.cause;
		EXPECT_EQ(0u, log.find(head)) << c.name << ": " << log;
		// Exactly one newline after the head: the error line ends the log, with the parser's
		// reason on the same line.
		EXPECT_EQ(1, std::count(log.begin() + head.size(), log.end(), '\n')) << c.name << ": " << log;
		// The failed load added no entries and kept the old value.
		ASSERT_EQ(1u, config.entries.size()) << c.name;
		EXPECT_EQ("640", config.getStringValue("game", "width").getSTLString()) << c.name;
	}
}

TEST_F(ConfigFiles, SavingToAnUnwritablePathLogs) {
	Config config;
	config.setNumericValue("game", "width", 800);
	const std::string file = scratch / "no/such/folder/game.xml";
	testing::internal::CaptureStderr();
	config.saveConfig("game", file.c_str());
	const std::string log = testing::internal::GetCapturedStderr();
	// The log names the path that could not be written, and the config keeps its entries.
	EXPECT_NE(std::string::npos, log.find(file)) << log;
	EXPECT_EQ(1u, config.entries.size());
}

TEST_F(ConfigFiles, KeysThatAreNotElementNamesAreLeftOutOfTheFile) {
	Config config;
	config.setNumericValue("game", "width", 800);
	// Empty, a space, a leading digit, '<', a leading '-' and '/'; none of them is a valid XML
	// element name.
	const char *badKeys[] = {"", "two words", "1st", "a<b", "-x", "a/b"};
	for (const char *key : badKeys)
		config.setStringValue("game", key, "lost");
	config.setStringValue("game", "ns:key_2.x-y", "kept");
	// A non-ASCII byte sequence after a leading underscore is still a valid element name, so this
	// entry is saved.
	config.setStringValue("game", "_h\xC3\xA9ro", "kept");

	const std::string file = path("names.xml");
	testing::internal::CaptureStderr();
	config.saveConfig("game", file.c_str());
	const std::string log = testing::internal::GetCapturedStderr();
	// Only the "two words" warning is checked; the other bad keys are checked by their absence
	// from the file.
	EXPECT_NE(std::string::npos, log.find("kestrune: warning: Config entry \"two words\" not saved: not a valid element name\n")) << log;

	// The file stays readable and keeps every valid entry.
	const Pairs expected = {{"width", "800.00"}, {"ns:key_2.x-y", "kept"}, {"_h\xC3\xA9ro", "kept"}};
	EXPECT_EQ(expected, savedPairs(file));
	Config loaded;
	loaded.loadConfig("game", file.c_str());
	// Only the three valid entries are read back.
	EXPECT_EQ(3u, loaded.entries.size());
	EXPECT_EQ("kept", loaded.getStringValue("game", "_h\xC3\xA9ro").getSTLString());
}
