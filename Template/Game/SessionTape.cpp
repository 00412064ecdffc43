/*
 * Records a play session as a line-based text file, or replays one and checks it. Recording writes
 * a header, the window size and the start seed in begin(), then for each frame a tick count and
 * its host events in takeFrame(), any drawn seed in drawSeed(), pixel hashes in frameDrawn(), and
 * finally one line per body and an end line in finish(). Replay parses the whole file first, then
 * hands the recorded ticks, events and seeds back and compares hashes, seeds and final bodies. The
 * first write error or divergence sets failure. begin() installs the tape as the core's frame tap,
 * and finish() or the destructor removes it.
 */
#include "SessionTape.h"

#include "KesImage.h"
#include "KesLogger.h"

#include <box2d/box2d.h>

#include <cerrno>
#include <climits>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

using namespace Kestrune;

namespace {

/// The outcome of a recording or a replay, the result of the command the player gave: on
/// standard output whatever the log's level.
void report(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The text goes to standard output with a newline and an immediate flush, so it appears even when
// the process ends right after.
void report(const char *format, ...) {
	va_list args;
	va_start(args, format);
	std::vprintf(format, args);
	va_end(args);
	std::printf("\n");
	std::fflush(stdout);
}

/// A recording larger than this is not a session of play.
const size_t MAX_RECORDING_BYTES = 256u << 20;
/// Frames between flushes of a recording, so a killed game leaves most of its session.
const unsigned long long FLUSH_EVERY = 60;

/// The line's words.
std::vector<std::string> wordsOf(const std::string &line) {
	std::vector<std::string> words;
	std::istringstream in(line);
	std::string word;
	while (in >> word)
		words.push_back(word);
	return words;
}

/// A whole word as an integer in [low, high]; false when it is not one.
bool integerOf(const std::string &word, long long low, long long high, long long &value) {
	// Without this check an empty word would pass as 0, because strtoll stops at the terminator at
	// once.
	if (word.empty())
		return false;
	// errno is cleared so that only this call's ERANGE counts, and end must reach the terminator,
	// so "12x" is refused.
	errno = 0;
	char *end = nullptr;
	const long long parsed = std::strtoll(word.c_str(), &end, 10);
	if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
		return false;
	value = parsed;
	return true;
}

bool hashOf(const std::string &word, unsigned long long &value) {
	// Only exactly 16 lowercase hex digits pass, and these always fit in 64 bits, so strtoull
	// needs no error check; capitals are refused.
	if (word.size() != 16 || word.find_first_not_of("0123456789abcdef") != std::string::npos)
		return false;
	value = std::strtoull(word.c_str(), nullptr, 16);
	return true;
}

} // namespace

SessionTape::SessionTape(Mode mode, const Options &options) : mode(mode), options(options) {}

SessionTape::~SessionTape() {
	// The tap is cleared only while it still points at this tape, so a tape that was never begun
	// or is already finished leaves any other tap alone.
	if (core && core->getFrameTap() == this)
		core->setFrameTap(nullptr);
	if (out)
		std::fclose(out);
}

SessionTape *SessionTape::record(const std::string &path, const Options &options) {
	// With an empty path the recorder has no file: write() drops everything, but seeds and
	// steady-clock ticks are still produced.
	if (path.empty())
		return new SessionTape(RECORD, options);
	std::FILE *file = std::fopen(path.c_str(), "w");
	if (!file) {
		Logger::error("Cannot record the session into %s: %s", path.c_str(), std::strerror(errno));
		return nullptr;
	}
	SessionTape *tape = new SessionTape(RECORD, options);
	tape->name = path;
	tape->out = file;
	return tape;
}

SessionTape *SessionTape::replay(const std::string &path, const Options &options) {
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		Logger::error("Cannot replay %s: %s", path.c_str(), std::strerror(errno));
		return nullptr;
	}
	// The size comes from seeking to the end; tellg gives -1 on failure, which the check below
	// refuses.
	in.seekg(0, std::ios::end);
	const std::streamoff size = in.tellg();
	in.seekg(0, std::ios::beg);
	// MAX_RECORDING_BYTES is 256 MiB; the file is read into memory whole, so anything larger is
	// refused before reading.
	if (size < 0 || (size_t)size > MAX_RECORDING_BYTES) {
		Logger::error("Cannot replay %s: over %zu MB, not a session recording", path.c_str(), MAX_RECORDING_BYTES >> 20);
		return nullptr;
	}
	std::string text((size_t)size, '\0');
	in.read(&text[0], size);
	if (!in) {
		Logger::error("Cannot replay %s: the file cannot be read", path.c_str());
		return nullptr;
	}
	return replayText(text, path, options);
}

// A tape that fails to parse is deleted here; errors on a line are logged with that line's number.
SessionTape *SessionTape::replayText(const std::string &text, const std::string &name, const Options &options) {
	SessionTape *tape = new SessionTape(REPLAY, options);
	tape->name = name;
	std::string error;
	size_t line = 0;
	if (!tape->parse(text, error, line)) {
		if (line > 0)
			Logger::error("Cannot replay %s: line %zu: %s", name.c_str(), line, error.c_str());
		else
			Logger::error("Cannot replay %s: %s", name.c_str(), error.c_str());
		delete tape;
		return nullptr;
	}
	return tape;
}

bool SessionTape::parse(const std::string &text, std::string &error, size_t &errorLine) {
	std::istringstream in(text);
	std::string line;
	size_t number = 0;
	// The header must be exactly the first line. The window and seed lines may appear anywhere
	// after it but must both be there, and blank lines are skipped.
	bool sawWindow = false, sawSeed = false;
	auto fail = [&](const std::string &why) {
		error = why;
		errorLine = number;
		return false;
	};
	while (std::getline(in, line)) {
		number++;
		const std::vector<std::string> w = wordsOf(line);
		if (number == 1) {
			if (w.size() != 3 || w[0] != "vexmoor" || w[1] != "session" || w[2] != "1")
				return fail("not a vexmoor session recording (\"vexmoor session 1\" expected)");
			continue;
		}
		if (w.empty())
			continue;
		// Any non-blank line after "end" is an error, so the end line must come last.
		if (hasEnd)
			return fail("text after the end line");
		const std::string &kind = w[0];
		long long v[7] = {};
		if (kind == "window") {
			if (w.size() != 3 || !integerOf(w[1], 1, 16384, v[0]) || !integerOf(w[2], 1, 16384, v[1]))
				return fail("\"window <width> <height>\" expected, each 1 to 16384");
			width = (int)v[0];
			height = (int)v[1];
			sawWindow = true;
		} else if (kind == "seed") {
			if (w.size() != 2 || !integerOf(w[1], 0, UINT32_MAX, v[0]))
				return fail("\"seed <seed>\" expected");
			startSeed = (unsigned int)v[0];
			sawSeed = true;
		} else if (kind == "f") {
			if (w.size() != 3 || !integerOf(w[1], 1, LLONG_MAX, v[0]) || !integerOf(w[2], 0, UINT32_MAX, v[1]))
				return fail("\"f <frame> <ticks>\" expected");
			// Frames must be numbered 1, 2, 3 and so on without gaps: "f 3" is accepted after two
			// frames but not after one.
			if ((unsigned long long)v[0] != frames.size() + 1)
				return fail("frame " + w[1] + " out of order (frame " + std::to_string(frames.size() + 1) + " expected)");
			Frame frame;
			frame.ticks = (unsigned int)v[1];
			frames.push_back(frame);
		} else if (kind == "e") {
			// Events attach to the latest frame line, so a frame line must come before them.
			if (frames.empty())
				return fail("a host event record before the first frame");
			long long repeat = 0;
			if ((w.size() != 8 && w.size() != 9) || !integerOf(w[1], 0, 2, v[0]) || !integerOf(w[2], 0, 255, v[1]) ||
				!integerOf(w[3], INT32_MIN, INT32_MAX, v[2]) || !integerOf(w[4], INT32_MIN, INT32_MAX, v[3]) ||
				!integerOf(w[5], 0, 0xFFFF, v[4]) || !integerOf(w[6], 0, 0x10FFFF, v[5]) || !integerOf(w[7], 0, 2, v[6]) ||
				(w.size() == 9 && !integerOf(w[8], 0, 1, repeat)))
				return fail("\"e <group> <code> <x> <y> <key> <char> <button> [<repeat>]\" expected");
			HostEvent record;
			record.eventGroup = (int)v[0];
			record.eventCode = (int)v[1];
			record.mouseX = (int)v[2];
			record.mouseY = (int)v[3];
			record.keyCode = (int)v[4];
			record.unicodeChar = (int)v[5];
			record.mouseButton = (unsigned char)v[6];
			record.repeat = repeat != 0;
			frames.back().records.push_back(record);
		} else if (kind == "s") {
			if (w.size() != 2 || !integerOf(w[1], 0, UINT32_MAX, v[0]))
				return fail("\"s <seed>\" expected");
			// The seed is tied to the count of frames read so far, which drawSeed compares with
			// the frame being played: a seed after "f 5" expects the draw during frame 5.
			seeds.push_back({frames.size(), (unsigned int)v[0]});
		} else if (kind == "h") {
			Hash hash;
			if (w.size() != 3 || !integerOf(w[1], 1, LLONG_MAX, v[0]) || !hashOf(w[2], hash.value))
				return fail("\"h <frame> <16 hex digits>\" expected");
			hash.frame = (unsigned long long)v[0];
			// A hash may name only a frame already read, and hash frames must strictly increase,
			// so "h 4" after "h 4" is refused.
			if (hash.frame > frames.size() || (!hashes.empty() && hash.frame <= hashes.back().frame))
				return fail("hash of frame " + w[1] + " out of order");
			hashes.push_back(hash);
		} else if (kind == "b") {
			if (w.size() != 4)
				return fail("\"b <x> <y> <angle>\" expected");
			// Body lines are rebuilt with single spaces, the form describeWorld prints, so
			// finish() can compare them as plain strings.
			world.push_back(w[0] + " " + w[1] + " " + w[2] + " " + w[3]);
		} else if (kind == "end") {
			// The end count must equal the frames read. A file with no end line still parses, and
			// finish() reports it as cut short.
			if (w.size() != 2 || !integerOf(w[1], 0, LLONG_MAX, v[0]) || (unsigned long long)v[0] != frames.size())
				return fail("\"end <frames>\" expected, with the number of frames recorded");
			hasEnd = true;
		} else {
			return fail("unknown line \"" + kind + "\"");
		}
	}
	if (number == 0)
		return fail("empty file");
	// An empty file never reaches the header check, so it is caught here; otherwise the message
	// names whichever of the window and seed lines is missing.
	if (!sawWindow || !sawSeed)
		return fail(std::string("no ") + (sawWindow ? "seed" : "window") + " line");
	return true;
}

void SessionTape::write(const char *format, ...) {
	if (!out)
		return;
	va_list arguments;
	va_start(arguments, format);
	const int written = std::vfprintf(out, format, arguments);
	va_end(arguments);
	// Only the first write error is logged; failure 1 then also silences later divergence reports
	// and the success message.
	if (written < 0 && failure == 0) {
		Logger::error("Cannot record the session into %s: %s", name.c_str(), std::strerror(errno));
		failure = 1;
	}
}

void SessionTape::begin(SDLCore *platform) {
	core = platform;
	if (mode == RECORD) {
		// A zero option seed lets the wall clock choose the start seed.
		startSeed = options.seed != 0 ? options.seed : (unsigned int)std::time(nullptr);
		width = (int)core->getXRes();
		height = (int)core->getYRes();
		write("vexmoor session 1\nwindow %d %d\nseed %u\n", width, height, startSeed);
	}
	// Both modes seed rand() here, and replay uses the recorded seed, so rand() draws match the
	// recording.
	std::srand(startSeed);
	core->setFrameTap(this);
}

unsigned int SessionTape::drawSeed(unsigned int wallClockSeed) {
	if (mode == RECORD) {
		// With options.seed 7, successive draws record 8, 9, 10; with seed 0 the wall-clock seed
		// is recorded as it is.
		const unsigned int seed = options.seed != 0 ? options.seed + (unsigned int)++seedsDrawn : wallClockSeed;
		write("s %u\n", seed);
		return seed;
	}
	// Replay hands out seeds in order. Running out, or a draw in a different frame, counts as
	// divergence, and when none remain the wall-clock seed is used.
	if (nextSeed >= seeds.size()) {
		diverged("the game drew a seed at frame " + std::to_string(played) + " that the recording does not have");
		return wallClockSeed;
	}
	const Seed &seed = seeds[nextSeed++];
	if (seed.frame != played)
		diverged("the game drew a seed at frame " + std::to_string(played) + ", the recording at frame " +
			std::to_string(seed.frame));
	return seed.value;
}

bool SessionTape::wantsFrame() const {
	if (finished)
		return false;
	// A positive options.frames caps both modes; otherwise recording runs until finish() and
	// replay stops after the last recorded frame.
	if (options.frames > 0 && played >= options.frames)
		return false;
	return mode == RECORD || played < frames.size();
}

void SessionTape::takeFrame(unsigned long long frame, unsigned int &ticks, std::vector<HostEvent> &records) {
	played = frame;
	if (mode == RECORD) {
		// The steady clock derives ticks from the frame number: frame 30 at 60 fps gives 30 × 1000
		// / 60 = 500, and a non-positive fps falls back to 60.
		if (options.steadyClock)
			ticks = (unsigned int)(frame * 1000 / (unsigned long long)(options.fps > 0 ? options.fps : 60));
		write("f %llu %u\n", frame, ticks);
		for (const HostEvent &r : records)
			write(r.repeat ? "e %d %d %d %d %d %d %d 1\n" : "e %d %d %d %d %d %d %d\n", r.eventGroup, r.eventCode,
				r.mouseX, r.mouseY, r.keyCode, r.unicodeChar, (int)r.mouseButton);
		if (out && frame % FLUSH_EVERY == 0)
			std::fflush(out);
		return;
	}
	if (frame > frames.size()) {
		// Past the recording: the frame runs on the last clock with no input.
		records.clear();
		ticks = frames.empty() ? 0 : frames.back().ticks;
		return;
	}
	// Frames are numbered from 1, so frame n reads frames[n - 1].
	const Frame &recorded = frames[frame - 1];
	ticks = recorded.ticks;
	records = recorded.records;
}

void SessionTape::frameDrawn(unsigned long long frame) {
	// Recording hashes every hashEvery frames (with 100: frames 100, 200 and so on); replay hashes
	// only at the next recorded hash frame.
	const bool hashHere = mode == RECORD ? (options.hashEvery > 0 && frame % options.hashEvery == 0)
										 : (nextHash < hashes.size() && hashes[nextHash].frame == frame);
	const bool shotHere = options.screenshotEvery > 0 && frame % options.screenshotEvery == 0;
	if (!hashHere && !shotHere)
		return;
	int w = 0, h = 0;
	// When the pixels cannot be read no hash is taken and nextHash stays put, so finish() reports
	// that hash as never reached.
	if (!core || !core->readFrame(pixels, w, h))
		return;
	if (hashHere) {
		const unsigned long long hash = hashBytes(pixels.data(), pixels.size());
		if (mode == RECORD) {
			// Written as 16 lowercase hex digits, the form hashOf accepts.
			write("h %llu %016llx\n", frame, hash);
		} else {
			if (hash != hashes[nextHash].value) {
				char text[160];
				std::snprintf(text, sizeof text, "frame %llu hashes to %016llx, recorded %016llx", frame, hash,
					hashes[nextHash].value);
				diverged(text);
			}
			nextHash++;
		}
	}
	if (shotHere) {
		const std::string dir = options.screenshotDir.empty() ? std::string(".") : options.screenshotDir;
		core->createFolder(dir.c_str());
		// Six zero-padded digits keep the files in frame order when sorted by name.
		char file[32];
		std::snprintf(file, sizeof file, "/frame-%06llu.png", frame);
		Image image(reinterpret_cast<char *>(pixels.data()), w, h, Image::IMAGE_RGBA);
		if (!image.savePNG((dir + file).c_str()))
			Logger::error("Cannot save the screenshot %s%s", dir.c_str(), file);
	}
}

void SessionTape::finish(b2World *finalWorld) {
	// Only the first call acts; later calls return at once.
	if (finished)
		return;
	finished = true;
	if (core && core->getFrameTap() == this)
		core->setFrameTap(nullptr);
	core = nullptr;
	// The bodies are described before the modes split: recording writes these lines and replay
	// compares them.
	const std::vector<std::string> bodies = describeWorld(finalWorld);
	if (mode == RECORD) {
		for (const std::string &body : bodies)
			write("%s\n", body.c_str());
		write("end %llu\n", played);
		// Closing flushes whatever is still buffered, so an error here is a write error too.
		if (out && std::fclose(out) != 0 && failure == 0) {
			Logger::error("Cannot record the session into %s: %s", name.c_str(), std::strerror(errno));
			failure = 1;
		}
		out = nullptr;
		if (failure == 0 && !name.empty())
			report("Recorded %llu frames into %s", played, name.c_str());
		return;
	}
	// A replay that stopped early, or came from a file with no end line, only reports how far it
	// got; no hash, seed or world check is made.
	if (played < frames.size() || !hasEnd) {
		report("Replayed %llu of the %zu frames of %s%s", played, frames.size(), name.c_str(),
			hasEnd ? "" : " (the recording was cut short)");
		return;
	}
	if (nextHash < hashes.size())
		diverged("the replay ended before frame " + std::to_string(hashes[nextHash].frame) + ", whose hash was recorded");
	if (nextSeed < seeds.size())
		diverged("the recording has seeds the replay never drew");
	// Finds the first differing body: a count mismatch is reported as such, otherwise body i + 1
	// (counted from 1) is named.
	if (bodies != world) {
		size_t i = 0;
		while (i < bodies.size() && i < world.size() && bodies[i] == world[i])
			i++;
		if (bodies.size() != world.size())
			diverged("the final world has " + std::to_string(bodies.size()) + " bodies, the recording " +
				std::to_string(world.size()));
		else
			diverged("body " + std::to_string(i + 1) + " of the final world is \"" + bodies[i] + "\", recorded \"" +
				world[i] + "\"");
	}
	if (failure == 0)
		report("Replayed %llu frames of %s: %zu frame hashes and the final world as recorded", played,
			name.c_str(), hashes.size());
}

void SessionTape::diverged(const std::string &what) {
	// Only the first divergence is logged; failure 3 marks a divergence and 1 a write error.
	if (failure != 0)
		return;
	failure = 3;
	Logger::error("The replay of %s diverged: %s", name.c_str(), what.c_str());
}

// Each byte is xored in and the hash is then multiplied, wrapping at 64 bits, in the FNV-1a
// manner; an empty buffer gives the starting value.
unsigned long long SessionTape::hashBytes(const unsigned char *data, size_t size) {
	unsigned long long hash = 0xcbf29ce484222325ull;
	for (size_t i = 0; i < size; i++) {
		hash ^= data[i];
		hash *= 0x100000001b3ull;
	}
	return hash;
}

std::vector<std::string> SessionTape::describeWorld(b2World *world) {
	std::vector<std::string> lines;
	if (!world)
		return lines;
	// Bodies are listed in Box2D's list order, which must be the same in recording and replay for
	// the comparison to pass.
	for (b2Body *body = world->GetBodyList(); body; body = body->GetNext()) {
		char line[96];
		const b2Vec2 p = body->GetPosition();
		// %.9g keeps enough digits to tell any two floats apart, so equal text means equal
		// positions and angles.
		std::snprintf(line, sizeof line, "b %.9g %.9g %.9g", (double)p.x, (double)p.y, (double)body->GetAngle());
		lines.push_back(line);
	}
	return lines;
}
