// Recording and replaying a session of vexmoor: the recording's text format and its faults, the
// command line, and end to end, a session played by the scripted player in a window on this
// test's own Xvfb, recorded, then replayed by the real program: twice to the same frames, and
// against the recording's frame hashes and final world.

#include "CommandLine.h"
#include "Globals.h"
#include "KestruneTemplateApp.h"
#include "KestruneView.h"
#include "Level.h"
#include "SessionTape.h"
#include "SDLTestSupport.h"

#include "KesLogger.h"
#include "KesSDLCore.h"

#include "LogLines.h"
#include "ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The recording's grammar as this test reads it: three header lines, then frames, each an "f
// <frame> <ticks>" line followed by the lines that belong to it ("s" drawn seeds, "e" host event
// records, "h" frame hashes, "b" bodies), then "end <frames>" with the count of frames. The "e"
// fields are group, code, x, y, key, char and button, with an optional trailing repeat flag. Frame
// 1 carries five records, frame 2 none, and frame 3 a body line. The "s 99" before frame 1 is the
// seed drawn while the game was built, not the header's seed 7.
const char *const kGoodTape = "vexmoor session 1\n"
							  "window 640 360\n"
							  "seed 7\n"
							  "s 99\n"
							  "f 1 1000\n"
							  "e 0 2 320 180 0 0 0\n"
							  "e 0 13 0 0 119 119 0\n"
							  "e 0 13 0 0 119 119 0 1\n"
							  "e 1 3 800 450 0 0 0\n"
							  "e 2 4 0 250000 3 0 0\n"
							  "f 2 1017\n"
							  "h 2 00000000000000ff\n"
							  "s 5\n"
							  "f 3 1033\n"
							  "b 1.5 -2 0.25\n"
							  "end 3\n";

TEST(SessionTapeFile, AGoodRecordingIsReadWithItsWindowFramesAndEnd) {
	// replayText parses text held in memory; the name given is only used in its error lines. A
	// recording it refuses gives null.
	std::unique_ptr<SessionTape> tape(SessionTape::replayText(kGoodTape, "good.tape", SessionTape::Options()));
	ASSERT_NE(tape, nullptr);
	EXPECT_EQ(tape->getMode(), SessionTape::REPLAY);
	EXPECT_EQ(tape->getWidth(), 640);
	EXPECT_EQ(tape->getHeight(), 360);
	EXPECT_FALSE(tape->paced()) << "a replay runs as fast as frames run";

	// The recorded clock and records replace the live ones, frame by frame; live input is dropped.
	EXPECT_EQ(tape->drawSeed(12345), 99u) << "the seed drawn while the game was built comes back";
	// The vector starts with one stale element, so the size of 5 below shows that takeFrame
	// replaces the list rather than appending to it; ticks likewise starts at 5 and must be
	// overwritten with frame 1's 1000.
	std::vector<Kestrune::HostEvent> records(1);
	unsigned int ticks = 5;
	EXPECT_TRUE(tape->wantsFrame());
	tape->takeFrame(1, ticks, records);
	EXPECT_EQ(ticks, 1000u);
	ASSERT_EQ(records.size(), 5u);
	EXPECT_EQ(records[1].eventCode, Kestrune::HostEvent::KEY_DOWN);
	EXPECT_EQ(records[1].keyCode, 119);
	EXPECT_EQ(records[1].unicodeChar, 119);
	EXPECT_FALSE(records[1].repeat);
	// The same line with a trailing 1 sets repeat; without that field repeat is false.
	EXPECT_TRUE(records[2].repeat) << "the key's auto-repeat";
	EXPECT_EQ(records[3].eventCode, Kestrune::HostEvent::WINDOW_RESIZED);
	// A resize record carries the new size in the x and y fields.
	EXPECT_EQ(records[3].mouseX, 800);
	EXPECT_EQ(records[3].mouseY, 450);
	EXPECT_EQ(records[4].eventGroup, Kestrune::HostEvent::GROUP_GAMEPAD);
	EXPECT_EQ(records[4].eventCode, Kestrune::HostEvent::GAMEPAD_STANDARD_AXIS);
	// In "e 2 4 0 250000 3 0 0" the key field, 3, is the device and y holds the axis value.
	EXPECT_EQ(records[4].keyCode, 3) << "the device";
	EXPECT_EQ(records[4].mouseY, 250000) << "a quarter, in millionths";
	// Frame 2 has no "e" lines, so the list left from frame 1 must come back empty.
	tape->takeFrame(2, ticks, records);
	EXPECT_TRUE(records.empty());
	// The "s 5" line follows "f 2", so it is the seed for a draw made during frame 2.
	EXPECT_EQ(tape->drawSeed(12345), 5u) << "the seed drawn in frame 2 comes back";
	EXPECT_EQ(tape->status(), 0);
	tape->takeFrame(3, ticks, records);
	EXPECT_EQ(ticks, 1033u);
	// Three frames were taken and the end line says 3, so no frame is left.
	EXPECT_FALSE(tape->wantsFrame()) << "every recorded frame played";
}

TEST(SessionTapeFile, ALimitStopsTheReplayEarly) {
	SessionTape::Options options;
	// A limit of 2 ends the replay after frame 2 although the recording holds three.
	options.frames = 2;
	std::unique_ptr<SessionTape> tape(SessionTape::replayText(kGoodTape, "good.tape", options));
	ASSERT_NE(tape, nullptr);
	std::vector<Kestrune::HostEvent> records;
	unsigned int ticks = 0;
	tape->takeFrame(1, ticks, records);
	EXPECT_TRUE(tape->wantsFrame());
	tape->takeFrame(2, ticks, records);
	EXPECT_FALSE(tape->wantsFrame());
}

TEST(SessionTapeFile, ABrokenRecordingIsRefusedWithItsLineAndFault) {
	struct Case {
		std::string text;
		// A fault with a line number is logged as "line N: " before the fault text; with 0 the
		// fault text follows the file name directly.
		size_t line; ///< 0: the fault is the whole file's.
		const char *fault;
	};
	const std::string head = "vexmoor session 1\nwindow 640 360\nseed 7\n";
	// Among the "e" faults are a line with four of the seven fields, a button of 7, a repeat flag
	// of 2, a group of 3 and a coordinate with a trailing letter. "f 1 99999999999" gives ticks
	// too large for the unsigned int that takeFrame fills. "h 1 ff" has two hex digits where
	// sixteen are needed. "end 2" follows a single recorded frame.
	const std::vector<Case> cases = {
		{"", 0, "empty file"},
		{"GIF89a\n", 1, "not a vexmoor session recording"},
		{"vexmoor session 2\n", 1, "not a vexmoor session recording"},
		{"vexmoor session 1\nseed 7\n", 2, "no window line"},
		{"vexmoor session 1\nwindow 640 360\n", 2, "no seed line"},
		{"vexmoor session 1\nwindow 0 360\nseed 1\n", 2, "\"window <width> <height>\" expected"},
		{"vexmoor session 1\nwindow 640 99999\nseed 1\n", 2, "\"window <width> <height>\" expected"},
		{head + "seed -1\n", 4, "\"seed <seed>\" expected"},
		{head + "e 0 2 1 1 0 0 0\n", 4, "a host event record before the first frame"},
		{head + "f 2 10\n", 4, "frame 2 out of order (frame 1 expected)"},
		{head + "f 1 10\nf 1 20\n", 5, "frame 1 out of order (frame 2 expected)"},
		{head + "f 1 10\ne 0 2 1 1\n", 5, "\"e <group> <code> <x> <y> <key> <char> <button> [<repeat>]\" expected"},
		{head + "f 1 10\ne 0 2 1 1 0 0 7\n", 5, "\"e <group> <code> <x> <y> <key> <char> <button> [<repeat>]\" expected"},
		{head + "f 1 10\ne 0 13 0 0 8 0 0 2\n", 5,
			"\"e <group> <code> <x> <y> <key> <char> <button> [<repeat>]\" expected"},
		{head + "f 1 10\ne 3 0 0 0 0 0 0\n", 5,
			"\"e <group> <code> <x> <y> <key> <char> <button> [<repeat>]\" expected"},
		{head + "f 1 10\ne 0 2 1x 1 0 0 0\n", 5, "\"e <group> <code> <x> <y> <key> <char> <button> [<repeat>]\" expected"},
		{head + "f 1 99999999999\n", 4, "\"f <frame> <ticks>\" expected"},
		{head + "f 1 10\nh 2 00000000000000ff\n", 5, "hash of frame 2 out of order"},
		{head + "f 1 10\nh 1 ff\n", 5, "\"h <frame> <16 hex digits>\" expected"},
		{head + "f 1 10\nb 1 2\n", 5, "\"b <x> <y> <angle>\" expected"},
		{head + "f 1 10\nend 2\n", 5, "\"end <frames>\" expected, with the number of frames recorded"},
		{head + "f 1 10\nend 1\nf 2 20\n", 6, "text after the end line"},
		{head + "jump 1\n", 4, "unknown line \"jump\""},
	};
	for (const Case &entry : cases) {
		SCOPED_TRACE(entry.text);
		KesTest::LogLines log;
		std::unique_ptr<SessionTape> tape(SessionTape::replayText(entry.text, "bug.tape", SessionTape::Options()));
		EXPECT_EQ(tape, nullptr);
		const std::vector<std::string> errors = log.at(Kestrune::Logger::LEVEL_ERROR);
		// Each refused recording must log exactly one error, and nothing else at that level.
		ASSERT_EQ(errors.size(), 1u) << log.text();
		const std::string where = entry.line ? "line " + std::to_string(entry.line) + ": " : std::string();
		// The logged line must contain "Cannot replay <name>: ", then the line prefix, then the
		// fault.
		const std::string expected = "Cannot replay bug.tape: " + where + entry.fault;
		EXPECT_NE(errors[0].find(expected), std::string::npos) << errors[0] << "\nexpected: " << expected;
	}
}

TEST(SessionTapeFile, AMissingRecordingAndAnUnwritableOneAreSaidSo) {
	KesTest::LogLines log;
	// A recording that cannot be opened for reading and one that cannot be created both give null,
	// each with one error line; the replay's error ends with the system's text for the failed
	// open.
	EXPECT_EQ(SessionTape::replay("/nonexistent/session.tape", SessionTape::Options()), nullptr);
	EXPECT_EQ(SessionTape::record("/nonexistent/session.tape", SessionTape::Options()), nullptr);
	const std::vector<std::string> errors = log.at(Kestrune::Logger::LEVEL_ERROR);
	ASSERT_EQ(errors.size(), 2u);
	EXPECT_NE(errors[0].find("Cannot replay /nonexistent/session.tape: No such file or directory"), std::string::npos);
	EXPECT_NE(errors[1].find("Cannot record the session into /nonexistent/session.tape"), std::string::npos);
}

TEST(VexmoorCommandLine, OptionsAreReadAndMistakesRefused) {
	{
		CommandLine line;
		std::string error;
		// --screenshot-every takes two values, the frame interval and the directory, which is why
		// "--screenshot-every 10" alone is refused as needing a value.
		ASSERT_TRUE(line.parse({"--replay", "a.tape", "--frames", "600", "--screenshot-every", "60", "shots"}, error))
			<< error;
		EXPECT_EQ(line.replayFile, "a.tape");
		EXPECT_EQ(line.tape.frames, 600u);
		EXPECT_EQ(line.tape.screenshotEvery, 60u);
		EXPECT_EQ(line.tape.screenshotDir, "shots");
	}
	{
		CommandLine line;
		std::string error;
		ASSERT_TRUE(line.parse({"--window", "800x450", "--record", "b.tape", "--hash-every", "30"}, error)) << error;
		EXPECT_EQ(line.width, 800);
		EXPECT_EQ(line.height, 450);
		EXPECT_EQ(line.recordFile, "b.tape");
		EXPECT_EQ(line.tape.hashEvery, 30u);
		// Without --fps, --steady-clock or a seed, the line keeps 60 frames a second, the live
		// clock and a seed of 0.
		EXPECT_EQ(line.fps, 60) << "the default frame rate";
		EXPECT_FALSE(line.tape.steadyClock);
		EXPECT_EQ(line.tape.seed, 0u) << "the wall clock's seed";
	}
	{
		// A steady clock at 30 frames a second, from a fixed seed.
		CommandLine line;
		std::string error;
		ASSERT_TRUE(line.parse({"--fps", "30", "--steady-clock", "--frames", "90"}, error)) << error;
		EXPECT_EQ(line.fps, 30);
		EXPECT_TRUE(line.tape.steadyClock);
		// --fps is copied into the tape's options as well, and a steady clock gets a nonzero seed,
		// so its runs start from the same state.
		EXPECT_EQ(line.tape.fps, 30);
		EXPECT_NE(line.tape.seed, 0u);
	}
	// Each wrong line must be refused with exactly this error text. Options that only make sense
	// when recording (--hash-every, --window, --steady-clock) are refused with --replay or without
	// --record, since a replay takes its size, clock and hashes from the recording.
	const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
		{{"--frames"}, "--frames needs a value"},
		{{"--frames", "0"}, "--frames takes a whole number from 1, not \"0\""},
		{{"--frames", "-5"}, "--frames takes a whole number from 1, not \"-5\""},
		{{"--screenshot-every", "10"}, "--screenshot-every needs a value"},
		{{"--window", "800"}, "--window takes WxH, each 1 to 16384, not \"800\""},
		{{"--window", "0x10"}, "--window takes WxH, each 1 to 16384, not \"0x10\""},
		{{"--record", "a", "--replay", "b"}, "--record and --replay cannot be used together"},
		{{"--hash-every", "5"}, "--hash-every is for --record (a replay checks the hashes its recording has)"},
		{{"--replay", "a", "--window", "10x10"}, "--window is not for --replay (a replay opens a window of the recorded size)"},
		{{"--fullscreen"}, "unknown option \"--fullscreen\""},
		{{"--fps", "0"}, "--fps takes a whole number from 1 to 1000, not \"0\""},
		{{"--fps", "1001"}, "--fps takes a whole number from 1 to 1000, not \"1001\""},
		{{"--replay", "a", "--steady-clock"}, "--steady-clock is not for --replay (a replay runs on its recorded clock)"},
	};
	for (const auto &entry : wrong) {
		CommandLine line;
		std::string error;
		EXPECT_FALSE(line.parse(entry.first, error)) << entry.second;
		EXPECT_EQ(error, entry.second);
	}
}

/// What a program printed and how it ended.
struct ProgramRun {
	// Stays -1 when the pipe could not be opened or the program did not end with an exit status,
	// as when a signal killed it.
	int status = -1;
	std::string output;
};

/// Runs the game's program in its run folder on this test's display. Leak checking is left to
/// the in-process tests: the program's end unloads Mesa, whose allocations then have no names
/// the suppressions can match.
ProgramRun runVexmoor(const std::string &arguments, const std::string &environment = "") {
	// Leak detection is added to whatever ASAN_OPTIONS the test already has, OpenAL Soft is sent
	// to its null driver so no sound device is needed, and 2>&1 puts the program's error stream
	// into the captured output. The arguments are pasted into a shell line unquoted, so callers
	// wrap paths in single quotes.
	const std::string command = "cd '" KES_GAME_RUN_DIR "' && ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" "
								"ALSOFT_DRIVERS=null " +
		environment + " ./vexmoor " + arguments + " 2>&1";
	ProgramRun run;
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		return run;
	char buffer[4096];
	size_t got;
	// Reads until fread returns 0, the pipe's end, so the program has finished writing before
	// pclose waits for it.
	while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
		run.output.append(buffer, got);
	const int status = pclose(pipe);
	// WEXITSTATUS is read only when WIFEXITED says the program exited; otherwise the status stays
	// -1.
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return run;
}

std::string readFile(const fs::path &path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

class SessionTapeEndToEnd : public ::testing::Test {
protected:
	static constexpr int kWidth = 640;
	static constexpr int kHeight = 360;
	// With hashEvery 60, 240 frames give hashes at frames 60, 120, 180 and 240: the four frame
	// hashes the replay reports.
	static constexpr int kFrames = 240;

	void SetUp() override {
		// An empty string means the private display started; any other text is the reason it did
		// not.
		ASSERT_EQ(KesTest::startPrivateDisplayWithVideo(), "");
		// The state a fresh program starts with, as the replay will.
		ResetGlobals();
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_WARNING);
		// The process id in the folder name keeps concurrent test processes from sharing or
		// removing each other's files.
		folder = fs::temp_directory_path() / ("vexmoor-session-" + std::to_string(getpid()));
		fs::remove_all(folder);
		fs::create_directories(folder);
	}
	void TearDown() override {
		// Puts back the logger level lowered in SetUp, so later tests log as usual.
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_INFO);
		fs::remove_all(folder);
	}

	/// Plays kFrames frames with the scripted player through the host view, recording them.
	void recordSession(const fs::path &tapeFile) {
		SessionTape::Options options;
		options.hashEvery = 60;
		std::unique_ptr<SessionTape> tape(SessionTape::record(tapeFile.string(), options));
		ASSERT_NE(tape, nullptr);
		KestruneView view;
		auto app = std::make_unique<KestruneTemplateApp>(&view, kWidth, kHeight, false, KES_GAME_RUN_DIR, 60, tape.get());
		// A null level means the app could not build its game, which here is taken as no window or
		// GL context.
		ASSERT_NE(app->level, nullptr) << "no window or GL context";
		// The scripted player's driver needs the real SDL window, reached through the global core.
		SDL_Window *window = static_cast<Kestrune::SDLCore *>(core)->getWindow();
		VexmoorPlay::Driver driver(view, window);
		VexmoorPlay::Bot bot(driver, kWidth, kHeight);
		for (int i = 0; i < kFrames; i++) {
			// The scripted player chooses this frame's input from the level's state before the
			// frame is updated, so its input is recorded in the same frame.
			bot.play(app->level);
			// A jump of the player's own among the scripted player's runs and shots.
			if (i == 40 || i == 60)
				driver.key(Kestrune::KEY_w, i == 40);
			ASSERT_TRUE(app->Update());
		}
		// The world is described before the app is destroyed, since the world goes with it.
		recordedWorld = SessionTape::describeWorld(app->level->gameScreen->getWorld());
		// The app is destroyed before the tape's status is checked and before the test reads the
		// recording file.
		app.reset();
		EXPECT_EQ(tape->status(), 0);
	}

	fs::path folder;
	std::vector<std::string> recordedWorld;
};

TEST_F(SessionTapeEndToEnd, ARecordedSessionReplaysToTheSameFramesAndWorldEveryTime) {
	const fs::path tapeFile = folder / "session.tape";
	ASSERT_NO_FATAL_FAILURE(recordSession(tapeFile));
	const std::string recording = readFile(tapeFile);
	// The keys and the mouse are on the tape, with four frame hashes and the world.
	EXPECT_NE(recording.find("\ne 0 13 0 0 119 "), std::string::npos) << "no W down recorded";
	EXPECT_NE(recording.find("\ne 0 14 0 0 119 "), std::string::npos) << "no W up recorded";
	EXPECT_NE(recording.find("\ne 0 0 "), std::string::npos) << "no mouse button recorded";
	EXPECT_NE(recording.find("\ne 0 2 "), std::string::npos) << "no mouse move recorded";
	// Frame 240 is a multiple of hashEvery 60, so the last frame has a hash.
	EXPECT_NE(recording.find("\nh 240 "), std::string::npos);
	EXPECT_NE(recording.find("\nend 240\n"), std::string::npos);
	ASSERT_GT(recordedWorld.size(), 5u);
	// Each line describeWorld gives must appear as a whole line of the recording.
	for (const std::string &body : recordedWorld)
		EXPECT_NE(recording.find("\n" + body + "\n"), std::string::npos) << body;

	// Two replays: each matches the recording's frame hashes and final world (or exits with 3),
	// and their screenshots are the same bytes. The recording drew with batching; the second
	// replay draws every sprite on its own, and the frames must not change.
	std::vector<std::string> shots[2];
	for (int i = 0; i < 2; i++) {
		const fs::path dir = folder / ("shots" + std::to_string(i));
		// A screenshot every 120 frames over 240 frames gives frames 120 and 240 only, which is
		// why frame 60 must have none. The second run has batching turned off through the
		// environment.
		const ProgramRun run = runVexmoor("--replay '" + tapeFile.string() + "' --screenshot-every 120 '" + dir.string() + "'",
			i == 1 ? "KES_RENDER_BATCHING=0" : "");
		EXPECT_EQ(run.status, 0) << run.output;
		// 240 frames with a hash every 60 gives the 4 hashes named here.
		EXPECT_NE(run.output.find("Replayed 240 frames of " + tapeFile.string() +
						  ": 4 frame hashes and the final world as recorded"),
			std::string::npos)
			<< run.output;
		for (const char *name : {"frame-000120.png", "frame-000240.png"}) {
			ASSERT_TRUE(fs::exists(dir / name)) << name;
			shots[i].push_back(readFile(dir / name));
		}
		EXPECT_FALSE(fs::exists(dir / "frame-000060.png"));
	}
	// Same bytes in both runs: batching on or off must not change a single pixel.
	EXPECT_EQ(shots[0], shots[1]);
	// The two screenshots of one run must differ, so matching screenshots cannot come from a game
	// that drew a still frame.
	EXPECT_NE(shots[0][0], shots[0][1]) << "the game moved between frames 120 and 240";
}

TEST_F(SessionTapeEndToEnd, AReplayStopsWhereAskedAndOneThatComesOutDifferentlySaysWhere) {
	const fs::path tapeFile = folder / "session.tape";
	ASSERT_NO_FATAL_FAILURE(recordSession(tapeFile));

	// --frames 100 stops the replay early and still exits with 0, reporting how many of the
	// recorded frames it played.
	const ProgramRun shortRun = runVexmoor("--replay '" + tapeFile.string() + "' --frames 100");
	EXPECT_EQ(shortRun.status, 0) << shortRun.output;
	EXPECT_NE(shortRun.output.find("Replayed 100 of the 240 frames of " + tapeFile.string()), std::string::npos)
		<< shortRun.output;

	// Another starting seed: another level, so frame 60 already differs from the recording.
	std::string recording = readFile(tapeFile);
	// Searching for "\nseed " finds the header's seed line and not the "s" lines.
	const size_t seed = recording.find("\nseed ");
	ASSERT_NE(seed, std::string::npos);
	const size_t end = recording.find('\n', seed + 1);
	// seed + 6 skips the six characters of "\nseed ", and end - seed - 6 is the number's length.
	const unsigned long long value = std::stoull(recording.substr(seed + 6, end - seed - 6));
	// The replaced span stops before the newline, so the line after the seed keeps its place.
	recording.replace(seed, end - seed, "\nseed " + std::to_string(value + 1));
	const fs::path tampered = folder / "tampered.tape";
	// The temporary stream is closed at the end of this statement, so the file is complete before
	// the replay reads it.
	std::ofstream(tampered, std::ios::binary) << recording;
	const ProgramRun wrong = runVexmoor("--replay '" + tampered.string() + "'");
	// Exit status 3 means the replay diverged; it names the first hashed frame that differs, here
	// frame 60.
	EXPECT_EQ(wrong.status, 3) << wrong.output;
	EXPECT_NE(wrong.output.find("The replay of " + tampered.string() + " diverged: frame 60 hashes to "),
		std::string::npos)
		<< wrong.output;
}

// A session played with a gamepad, in a window resized halfway, replays from its tape alone:
// the pad's arrival, sticks, buttons and trigger and the new window size are host records too.
TEST_F(SessionTapeEndToEnd, ASessionWithAGamepadAndAResizeReplaysToTheSameFramesAndWorld) {
	const fs::path tapeFile = folder / "pad.tape";
	{
		// The virtual pad must be ready before the app starts, so its arrival is among the
		// recorded host records.
		KesTest::VirtualGamepad pad;
		ASSERT_TRUE(pad.ready()) << SDL_GetError();
		SessionTape::Options options;
		options.hashEvery = 60;
		std::unique_ptr<SessionTape> tape(SessionTape::record(tapeFile.string(), options));
		ASSERT_NE(tape, nullptr);
		KestruneView view;
		auto app = std::make_unique<KestruneTemplateApp>(&view, kWidth, kHeight, false, KES_GAME_RUN_DIR, 60, tape.get());
		ASSERT_NE(app->level, nullptr) << "no window or GL context";
		SDL_Window *window = static_cast<Kestrune::SDLCore *>(core)->getWindow();
		// The host's main loop: SDL's events to the view, then the frame.
		auto frames = [&](int count) {
			for (int i = 0; i < count; i++) {
				SDL_Event event;
				while (SDL_PollEvent(&event))
					view.handleEvent(event);
				::testing::internal::CaptureStdout();
				ASSERT_TRUE(app->Update());
				::testing::internal::GetCapturedStdout();
			}
		};
		frames(30);
		// 32767, the stick's full deflection, is recorded as 1000000 millionths, the value checked
		// below.
		pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
		pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
		frames(20);
		pad.button(SDL_CONTROLLER_BUTTON_A, true);
		frames(5);
		pad.button(SDL_CONTROLLER_BUTTON_A, false);
		pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
		frames(10);
		// The resize comes back through SDL's events, so frames keep running, up to 50 of them
		// about 10 ms apart, until the view has taken the new width.
		SDL_SetWindowSize(window, 800, 450);
		for (int i = 0; i < 50 && view.glSizeX != 800; i++) {
			SDL_Delay(10);
			frames(1);
		}
		ASSERT_EQ(view.glSizeX, 800) << "the window did not take its new size";
		frames(70);
		pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
		frames(5);
		recordedWorld = SessionTape::describeWorld(app->level->gameScreen->getWorld());
		::testing::internal::CaptureStdout();
		// Destroying the app prints as well, so that output is captured and thrown away too.
		app.reset();
		::testing::internal::GetCapturedStdout();
		EXPECT_EQ(tape->status(), 0);
	}
	const std::string recording = readFile(tapeFile);
	// Each check looks for an "e" line by its leading fields: group 2 for the pad and group 1 code
	// 3 for the resize to 800 by 450.
	EXPECT_NE(recording.find("\ne 2 0 0 1 0 "), std::string::npos) << "no pad arrival recorded";
	EXPECT_NE(recording.find("\ne 2 4 0 1000000 0 "), std::string::npos) << "no stick recorded";
	EXPECT_NE(recording.find("\ne 2 5 0 1 0 "), std::string::npos) << "no south button recorded";
	EXPECT_NE(recording.find("\ne 1 3 800 450 "), std::string::npos) << "no resize recorded";

	// The replay is given no window size, input or pad; everything it needs must come from the
	// tape.
	const ProgramRun run = runVexmoor("--replay '" + tapeFile.string() + "'");
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_NE(run.output.find("frame hashes and the final world as recorded"), std::string::npos) << run.output;
}

// The same simulated seconds on a steady clock end in the same world whatever the frame rate:
// 90 frames at 30 a second and 180 at 60.
TEST(VexmoorProgram, ASteadyClockGivesTheSameWorldAtThirtyAndSixtyFramesASecond) {
	ASSERT_EQ(KesTest::startPrivateDisplayWithVideo(), "");
	const fs::path folder = fs::temp_directory_path() / ("vexmoor-fps-" + std::to_string(getpid()));
	fs::remove_all(folder);
	fs::create_directories(folder);
	std::vector<std::string> bodies[2];
	// 90 frames at 30 a second and 180 at 60 are both 3 simulated seconds.
	const char *const runs[2] = {"--fps 30 --frames 90", "--fps 60 --frames 180"};
	for (int i = 0; i < 2; i++) {
		const fs::path tapeFile = folder / (std::to_string(i) + ".tape");
		const ProgramRun run =
			runVexmoor("--window 640x360 --steady-clock " + std::string(runs[i]) + " --record '" + tapeFile.string() + "'");
		ASSERT_EQ(run.status, 0) << run.output;
		// Only the "b " lines, the bodies of the final world, are compared between the two
		// recordings.
		std::istringstream in(readFile(tapeFile));
		std::string line;
		while (std::getline(in, line))
			if (line.compare(0, 2, "b ") == 0)
				bodies[i].push_back(line);
	}
	fs::remove_all(folder);
	EXPECT_GT(bodies[0].size(), 5u);
	// The two lists must be equal line for line, so the bodies end at the same positions and
	// angles whatever the frame rate.
	EXPECT_EQ(bodies[0], bodies[1]);
}

TEST(VexmoorProgram, BadOptionsAndABrokenRecordingEndWithStatusTwo) {
	ASSERT_EQ(KesTest::startPrivateDisplayWithVideo(), "");
	// A bad option ends with status 2, printing the error after "vexmoor: " and then the usage
	// text.
	const ProgramRun badOption = runVexmoor("--frames x");
	EXPECT_EQ(badOption.status, 2);
	EXPECT_NE(badOption.output.find("vexmoor: --frames takes a whole number from 1, not \"x\"\nusage: vexmoor"),
		std::string::npos)
		<< badOption.output;
	// A recording that cannot be opened also ends with status 2, not with the divergence status 3.
	const ProgramRun missing = runVexmoor("--replay /nonexistent.tape");
	EXPECT_EQ(missing.status, 2);
	EXPECT_NE(missing.output.find("Cannot replay /nonexistent.tape: No such file or directory"), std::string::npos)
		<< missing.output;
}

} // namespace
