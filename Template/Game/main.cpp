// vexmoor: full screen at the display's size (or the window asked for), the data tree beside
// the executable as the working folder. Escape or closing the window quits. A session can be
// recorded and replayed exactly (see CommandLine.h).

#include "CommandLine.h"
#include "KestruneAppDelegate.h"
#include "KestruneTemplateApp.h"
#include "SessionTape.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char **argv) {
	CommandLine options;
	std::string error;
	if (!options.parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
		std::fprintf(stderr, "vexmoor: %s\n%s", error.c_str(), CommandLine::usage());
		return 2;
	}
	if (options.help) {
		std::fputs(CommandLine::usage(), stdout);
		return 0;
	}

	std::unique_ptr<SessionTape> tape;
	int width = options.width, height = options.height;
	bool fullScreen = width == 0;
	if (!options.replayFile.empty()) {
		tape.reset(SessionTape::replay(options.replayFile, options.tape));
		if (!tape)
			return 2;
		width = tape->getWidth();
		height = tape->getHeight();
		fullScreen = false;
	} else if (!options.recordFile.empty()) {
		tape.reset(SessionTape::record(options.recordFile, options.tape));
		if (!tape)
			return 2;
	} else if (options.tape.frames > 0 || options.tape.screenshotEvery > 0 || options.tape.steadyClock) {
		// Frames counted, screenshots taken or the clock held steady on a tape that keeps nothing.
		tape.reset(SessionTape::record(std::string(), options.tape));
		if (!tape)
			return 2;
	}

	KestruneView view;
	KestruneAppDelegate delegate(&view);
	delegate.paced = !tape || tape->paced();
	if (options.fps != 60)
		delegate.timer = FrameTimer(1.0 / options.fps);
	const int status =
		delegate.run<KestruneTemplateApp>(width, height, fullScreen, std::string(), options.fps, tape.get());
	if (status != 0)
		return status;
	return tape ? tape->status() : 0;
}
