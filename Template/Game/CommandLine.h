#pragma once

#include "SessionTape.h"

#include <string>
#include <vector>

/// What vexmoor was asked to do on its command line:
///
///     vexmoor [--window WxH] [--fps N] [--steady-clock] [--record FILE [--hash-every K]]
///             [--replay FILE] [--frames N] [--screenshot-every K DIR]
///
/// Without options the game runs full screen at the display's size, at up to 60 frames a
/// second. --fps asks for another frame rate (the game's simulation keeps its own pace of 60
/// steps a second whatever the frame rate). --steady-clock gives frame n the clock reading
/// n / fps seconds however long frames take, runs frames as fast as they go and starts from a
/// fixed seed, so an unattended run is the same every time. --record writes the session of
/// play into FILE (with --hash-every, every K-th frame's hash too); --replay plays a recorded
/// session back, as fast as frames run, in a window of the recorded size, and ends with status
/// 3 when it does not come out as recorded. --frames stops after N frames; --screenshot-every
/// saves every K-th frame as DIR/frame-NNNNNN.png.
struct CommandLine {
	int width = 0;  ///< 0 by 0: full screen at the display's size.
	int height = 0;
	/// The frame rate asked of the core and the host's frame timer (1 to 1000).
	int fps = 60;
	std::string recordFile;
	std::string replayFile;
	SessionTape::Options tape;
	bool help = false;

	/// Reads the arguments after the program's name. False, with the fault in error, when they
	/// are not understood.
	bool parse(const std::vector<std::string> &arguments, std::string &error);
	/// The usage text.
	static const char *usage();
};
