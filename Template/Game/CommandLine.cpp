/*
 * Parses the game's arguments into the struct's fields and its tape options. Options are matched
 * one by one, each value is taken from the next argument, and numbers pass through countOf's range
 * check. The combinations of options are checked only once every option has been read, so the
 * order they were given in does not matter.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>

namespace {

/// A whole decimal number in [1, high].
bool countOf(const std::string &text, unsigned long long high, unsigned long long &value) {
	// Digits only: strtoull would accept leading spaces or a sign, and "-1" would wrap to a huge
	// value.
	if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
		return false;
	// strtoull sets errno only on failure, so it is cleared first; "99999999999999999999"
	// overflows, sets ERANGE and is refused.
	errno = 0;
	const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
	// The lower bound refuses zero, so "--fps 0" fails.
	if (errno != 0 || parsed < 1 || parsed > high)
		return false;
	value = parsed;
	return true;
}

} // namespace

const char *CommandLine::usage() {
	return "usage: vexmoor [--window WxH] [--fps N] [--steady-clock] [--record FILE [--hash-every K]]\n"
		   "               [--replay FILE] [--frames N] [--screenshot-every K DIR]\n"
		   "  --window WxH            play in a window of W by H pixels instead of full screen\n"
		   "  --fps N                 draw up to N frames a second (default 60; the game itself\n"
		   "                          always runs 60 steps a second)\n"
		   "  --steady-clock          frame n's clock reads n/N seconds, frames run as fast as they\n"
		   "                          go and the seed is fixed: a run that is the same every time\n"
		   "  --record FILE           record the session of play into FILE\n"
		   "  --hash-every K          while recording, note the hash of every K-th frame\n"
		   "  --replay FILE           play a recorded session back, as fast as it runs\n"
		   "  --frames N              stop after N frames\n"
		   "  --screenshot-every K DIR  save every K-th frame as DIR/frame-NNNNNN.png\n";
}

bool CommandLine::parse(const std::vector<std::string> &arguments, std::string &error) {
	// 2^40 = 1099511627776, the largest count that --frames, --hash-every and --screenshot-every
	// accept.
	const unsigned long long bigCount = 1ull << 40;
	for (size_t i = 0; i < arguments.size(); i++) {
		const std::string &option = arguments[i];
		// Takes the next argument, whatever it starts with, and advances i past it, so the loop
		// does not read it again as an option; a missing or empty value fails.
		auto value = [&](std::string &out) {
			if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
				error = option + " needs a value";
				return false;
			}
			out = arguments[++i];
			return true;
		};
		std::string text;
		if (option == "--help" || option == "-h") {
			help = true;
		} else if (option == "--window") {
			if (!value(text))
				return false;
			// For "800x600" the first 'x' is at 3, and "800" and "600" are each checked against 1
			// to 16384; "8x6x" fails because "6x" is not all digits.
			const size_t x = text.find('x');
			unsigned long long w = 0, h = 0;
			if (x == std::string::npos || !countOf(text.substr(0, x), 16384, w) || !countOf(text.substr(x + 1), 16384, h)) {
				error = "--window takes WxH, each 1 to 16384, not \"" + text + "\"";
				return false;
			}
			width = (int)w;
			height = (int)h;
		} else if (option == "--fps") {
			if (!value(text))
				return false;
			unsigned long long rate = 0;
			if (!countOf(text, 1000, rate)) {
				error = "--fps takes a whole number from 1 to 1000, not \"" + text + "\"";
				return false;
			}
			fps = (int)rate;
		} else if (option == "--steady-clock") {
			tape.steadyClock = true;
		} else if (option == "--record") {
			if (!value(recordFile))
				return false;
		} else if (option == "--replay") {
			if (!value(replayFile))
				return false;
		} else if (option == "--frames" || option == "--hash-every") {
			if (!value(text))
				return false;
			// The reference lets one branch fill either field, with the same range.
			unsigned long long &target = option == "--frames" ? tape.frames : tape.hashEvery;
			if (!countOf(text, bigCount, target)) {
				error = option + " takes a whole number from 1, not \"" + text + "\"";
				return false;
			}
		} else if (option == "--screenshot-every") {
			if (!value(text))
				return false;
			if (!countOf(text, bigCount, tape.screenshotEvery)) {
				error = "--screenshot-every takes a whole number from 1, not \"" + text + "\"";
				return false;
			}
			// --screenshot-every takes two values: the count, then the directory.
			if (!value(tape.screenshotDir))
				return false;
		} else {
			error = "unknown option \"" + option + "\"";
			return false;
		}
	}
	if (!recordFile.empty() && !replayFile.empty()) {
		error = "--record and --replay cannot be used together";
		return false;
	}
	if (tape.hashEvery > 0 && recordFile.empty()) {
		error = "--hash-every is for --record (a replay checks the hashes its recording has)";
		return false;
	}
	if (!replayFile.empty() && tape.steadyClock) {
		error = "--steady-clock is not for --replay (a replay runs on its recorded clock)";
		return false;
	}
	// Copied after the loop, so the tape gets the last --fps given, or 60.
	tape.fps = fps;
	// A seed of 0 becomes 1 under --steady-clock.
	if (tape.steadyClock && tape.seed == 0)
		tape.seed = 1;
	// A width above 0 can only come from --window, since it defaults to 0.
	if (!replayFile.empty() && width > 0) {
		error = "--window is not for --replay (a replay opens a window of the recorded size)";
		return false;
	}
	return true;
}
