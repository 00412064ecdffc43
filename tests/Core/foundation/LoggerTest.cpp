/*
 * Checks the Logger's static state: its level filter, the prefixed line splitting of every
 * message, a handler that replaces the output, a replacement output file, and the starting level
 * read from KESTRUNE_LOG. Output goes through stderr, the handler, a temporary file or stdout, and
 * each test captures the destination it checks. The fixture restores level, handler and output
 * after every test, because they are process-wide and would leak into later tests. The environment
 * cases run in child processes, so the once-only read of the variable happens fresh in each case.
 */
#include "Kestrune.h"

#include "LogLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using Kestrune::Logger;

namespace {

/// Every test starts with all levels shown and leaves the logger as it found it: its level,
/// standard error, no handler.
class LoggerTest : public ::testing::Test {
protected:
	void SetUp() override {
		startLevel = Logger::getLevel();
		Logger::setLevel(Logger::LEVEL_INFO);
	}
	void TearDown() override {
		Logger::setLevel(startLevel);
		Logger::setHandler(nullptr, nullptr);
		Logger::setOutput(nullptr);
	}
	// Holds the level found at SetUp so that TearDown can put it back.
	Logger::Level startLevel = Logger::LEVEL_WARNING;
};

TEST_F(LoggerTest, EveryMessageBecomesWholePrefixedLines) {
	// 700 characters is more than the first formatting buffer holds, so this case checks that the
	// longer path still produces the whole line.
	const std::string longWord(700, 'x'); // longer than the formatting's first buffer
	const struct {
		const char *name;
		std::function<void()> call;
		std::string expected;
	} cases[] = {
		{"error with its line end", [] { Logger::error("%s: %s\n", "data/nope.png", "no such file"); },
		 "kestrune: error: data/nope.png: no such file\n"},
		{"warning without a line end", [] { Logger::warning("%d particles clamped", 4096); },
		 "kestrune: warning: 4096 particles clamped\n"},
		{"info over several lines", [] { Logger::info("first\nsecond\r\n\nfourth\n"); },
		 "kestrune: info: first\nkestrune: info: second\nkestrune: info: \nkestrune: info: fourth\n"},
		{"log is info", [] { Logger::log("Loading config: %s\n", "a.xml"); }, "kestrune: info: Loading config: a.xml\n"},
		{"empty message", [] { Logger::error("%s", ""); }, ""},
		{"line ends only", [] { Logger::warning("\n\n"); }, ""},
		{"long message", [&] { Logger::info("%s.png: %s", longWord.c_str(), "no such file"); },
		 "kestrune: info: " + longWord + ".png: no such file\n"},
	};
	// Capture is started and stopped around each call, so every expected string covers exactly one
	// message.
	for (const auto &c : cases) {
		testing::internal::CaptureStderr();
		c.call();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.name;
	}
}

// The levels are cumulative: error shows errors only, while info shows everything. log behaves
// like info.
TEST_F(LoggerTest, TheLevelDropsLessSeriousLines) {
	const struct {
		Logger::Level level;
		const char *expected;
	} cases[] = {
		{Logger::LEVEL_ERROR, "kestrune: error: e\n"},
		{Logger::LEVEL_WARNING, "kestrune: error: e\nkestrune: warning: w\n"},
		{Logger::LEVEL_INFO, "kestrune: error: e\nkestrune: warning: w\nkestrune: info: i\nkestrune: info: l\n"},
	};
	for (const auto &c : cases) {
		Logger::setLevel(c.level);
		EXPECT_EQ(Logger::getLevel(), c.level);
		testing::internal::CaptureStderr();
		Logger::error("e");
		Logger::warning("w");
		Logger::info("i");
		Logger::log("l");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << Logger::levelName(c.level);
	}
}

/// Logs from inside the handler: the line must reach the output file, not the handler again.
void loggingHandler(Logger::Level level, const char *line, void *user) {
	// Records the level name and the already-prefixed line; the expected text "error|…" shows that
	// the level name is lowercase.
	static_cast<std::vector<std::string> *>(user)->push_back(std::string(Logger::levelName(level)) + "|" + line);
	// This nested call must reach stderr rather than reenter the handler, or the handler would
	// recurse.
	Logger::info("seen by the handler");
}

TEST_F(LoggerTest, HandlerAndOutputFileTakeTheLinesUntilReset) {
	{
		KesTest::LogLines log;
		testing::internal::CaptureStderr();
		Logger::warning("texture %s not found,\nusing %s", "a.png", "default/default.png");
		// A message with an embedded line end arrives at the handler as two separate lines, each
		// with its own prefix and level.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the handler replaces the output";
		ASSERT_EQ(log.lines.size(), 2u);
		EXPECT_EQ(log.lines[0].level, Logger::LEVEL_WARNING);
		EXPECT_EQ(log.lines[0].text, "kestrune: warning: texture a.png not found,");
		EXPECT_EQ(log.lines[1].text, "kestrune: warning: using default/default.png");

		Logger::setLevel(Logger::LEVEL_ERROR);
		Logger::warning("dropped");
		EXPECT_EQ(log.lines.size(), 2u) << "the level applies to the handler too";
	}
	Logger::setLevel(Logger::LEVEL_INFO);

	std::vector<std::string> seen;
	Logger::setHandler(loggingHandler, &seen);
	testing::internal::CaptureStderr();
	Logger::error("boom");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrune: info: seen by the handler\n");
	EXPECT_EQ(seen, std::vector<std::string>{"error|kestrune: error: boom"});

	// A null handler with a non-null user pointer is treated as no handler, so seen stays at one
	// entry.
	Logger::setHandler(nullptr, &seen);
	FILE *file = tmpfile();
	ASSERT_NE(file, nullptr);
	Logger::setOutput(file);
	testing::internal::CaptureStderr();
	Logger::info("to the file");
	Logger::setOutput(nullptr);
	Logger::info("back on standard error");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrune: info: back on standard error\n");
	EXPECT_EQ(seen.size(), 1u) << "a null handler is not called";

	char text[64] = {};
	rewind(file);
	// 28 is the length of "kestrune: info: to the file\n": 16 for the prefix, 11 for the text and
	// 1 for the line end.
	EXPECT_EQ(fread(text, 1, sizeof(text) - 1, file), 28u);
	EXPECT_STREQ(text, "kestrune: info: to the file\n");
	fclose(file);
}

/// KESTRUNE_LOG is read once, when the logger is first used: each case runs in a fresh copy of
/// the test program that sets it before anything logs.
class LoggerEnvironmentTest : public ::testing::Test {
protected:
	void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Each case runs in a child through EXPECT_EXIT. The regex is anchored with ^ and $, so it must
// match the whole of the child's stderr. The value is matched without regard to case ("WARNING"),
// and an unknown value logs its own warning before the level falls back to warning.
TEST_F(LoggerEnvironmentTest, KestruneLogSetsTheStartingLevel) {
	const struct {
		const char *value;
		const char *expected; ///< The whole of standard error, as a regular expression.
	} cases[] = {
		{nullptr, "^kestrune: warning: w\nkestrune: error: e\n$"}, // unset: progress lines only when asked for
		{"", "^kestrune: warning: w\nkestrune: error: e\n$"},
		{"error", "^kestrune: error: e\n$"},
		{"WARNING", "^kestrune: warning: w\nkestrune: error: e\n$"},
		{"info", "^kestrune: info: i\nkestrune: warning: w\nkestrune: error: e\n$"},
		{"loud", "^kestrune: warning: KESTRUNE_LOG=loud is not error, warning or info; the level stays warning\n"
		         "kestrune: warning: w\nkestrune: error: e\n$"},
	};
	for (const auto &c : cases) {
		EXPECT_EXIT(
			{
				if (c.value)
					setenv("KESTRUNE_LOG", c.value, 1);
				else
					unsetenv("KESTRUNE_LOG");
				Logger::info("i");
				Logger::warning("w");
				Logger::error("e");
				std::exit(0);
			},
			::testing::ExitedWithCode(0), c.expected)
			<< (c.value ? c.value : "(unset)");
	}
}

// printf gives stdout byte output first, so the test checks that logw's line still appears in
// order with its UTF-8 bytes intact. A null argument produces just a line end.
TEST(Logger, WideLineSurvivesEarlierByteOutput) {
	testing::internal::CaptureStdout();
	printf("Reading xml from %s\n", "a.xml");
	Logger::logw("caf\xC3\xA9 ready");
	printf("after\n");
	Logger::logw(nullptr);
	EXPECT_EQ("Reading xml from a.xml\ncaf\xC3\xA9 ready\nafter\n\n",
		testing::internal::GetCapturedStdout());
}

} // namespace
