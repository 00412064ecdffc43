#pragma once

#include "KesSDLCore.h"

#include <cstdio>
#include <string>
#include <vector>

class b2World;

/// A session of play on tape, so a run can be played again exactly: a bug report is a file,
/// and a test is a recorded session with its expected frame hashes.
///
/// Recording writes, as the game runs: the window's size, the seed the game starts from,
/// every frame's clock with the host event records the frame applied (keys, mouse, focus,
/// window resizes and gamepads), every seed the game draws from the wall clock later, the
/// hashes of chosen frames, and at the end the final world (every body's position and angle)
/// and the number of frames. Replaying reads such a file and puts it all back: the game starts
/// from the recorded seed, draws the recorded seeds, and every frame gets the recorded clock
/// and records instead of the live ones (live input is dropped, gamepads included; a recorded
/// resize gives the window its recorded size). Frames are not paced while replaying. Where a
/// recorded frame hash or the final world does not come out the same, the replay has diverged:
/// the first divergence is logged and `status` says so.
///
/// The file is text, a record per line:
///
///     vexmoor session 1
///     window <width> <height>
///     seed <seed>                      the seed the game starts from
///     f <frame> <ticks>                a frame and its clock (frames count from 1)
///     e <group> <code> <x> <y> <key> <char> <button> [1]   a record of the frame above; a
///                                      trailing 1 marks a key down of the key's auto-repeat
///     s <seed>                         a seed drawn during the frame above (before any frame:
///                                      while the game was built)
///     h <frame> <hash>                 FNV-1a 64 of the frame's RGBA rows, bottom row first
///     b <x> <y> <angle>                a body of the final world, in the world's list order
///     end <frames>
///
/// A file cut short (no "end", as when the game was killed) replays as far as it goes.
class SessionTape : public Kestrune::SDLFrameTap {
public:
	enum Mode { RECORD, REPLAY };

	/// What a run does besides recording or replaying.
	struct Options {
		/// Stop after this many frames (0: no limit; a replay ends with its recording anyway).
		unsigned long long frames = 0;
		/// Hash every hashEvery-th frame into the recording (0: none). A replay checks the
		/// hashes its recording has.
		unsigned long long hashEvery = 0;
		/// Save every screenshotEvery-th frame as screenshotDir/frame-NNNNNN.png (0: none).
		unsigned long long screenshotEvery = 0;
		std::string screenshotDir;
		/// Recording only, for runs made without a person (tests, tools). seed: the seed the run
		/// starts from instead of the wall clock's, the seeds drawn later following from it
		/// (seed + 1, seed + 2, ...); 0 keeps the wall clock. steadyClock: frame n's clock
		/// reads n / fps seconds (n × 1000 / fps ms, rounded down), however long the frames take
		/// to run, and frames are not paced.
		unsigned int seed = 0;
		bool steadyClock = false;
		/// The frame rate of the steady clock.
		int fps = 60;
	};

	/// A tape recording into path (created or emptied; empty: a tape that keeps nothing, for
	/// the frame limit and screenshots alone). Null, with one log line, when the file cannot
	/// be written.
	static SessionTape *record(const std::string &path, const Options &options);
	/// A tape replaying the recording in path. Null, with one log line naming the file, the
	/// line and the fault, when it cannot be read or is not a session recording.
	static SessionTape *replay(const std::string &path, const Options &options);
	/// A tape replaying a recording given as text; name stands for the file in log lines.
	static SessionTape *replayText(const std::string &text, const std::string &name, const Options &options);

	~SessionTape() override;
	SessionTape(const SessionTape &) = delete;
	SessionTape &operator=(const SessionTape &) = delete;

	Mode getMode() const { return mode; }
	/// A replay's recorded window size (0 by 0 when recording).
	int getWidth() const { return width; }
	int getHeight() const { return height; }

	/// Starts the session on a core whose window is open: seeds the generator (recording: from
	/// the wall clock, written down; replaying: the recorded seed) and becomes the core's frame
	/// tap. Call once, before the game builds its world.
	void begin(Kestrune::SDLCore *core);
	/// A seed the game draws from the wall clock: recording writes it down and returns it,
	/// replaying returns the recorded one instead.
	unsigned int drawSeed(unsigned int wallClockSeed);
	/// False once the frame limit is reached, or a replay has played every recorded frame: the
	/// game should end before stepping another frame.
	bool wantsFrame() const;
	/// Ends the session with the final world (may be null): recording writes it and the end
	/// line; a replay that played every recorded frame compares it. Detaches from the core.
	/// Later calls do nothing.
	void finish(b2World *world);

	/// 0 when all went well; 3 when a replay diverged from its recording; 1 when a recording
	/// could not be written.
	int status() const { return failure; }
	/// Frames stepped so far.
	unsigned long long framesPlayed() const { return played; }

	/// FNV-1a 64 of bytes.
	static unsigned long long hashBytes(const unsigned char *data, size_t size);
	/// The world's bodies, a "b x y angle" line each, in its list order.
	static std::vector<std::string> describeWorld(b2World *world);

	void takeFrame(unsigned long long frame, unsigned int &ticks, std::vector<Kestrune::HostEvent> &records) override;
	void frameDrawn(unsigned long long frame) override;
	bool paced() const override { return mode == RECORD && !options.steadyClock; }
	/// A replay takes its gamepad records from the recording and ignores live gamepads.
	bool takesLiveGamepadInput() const override { return mode == RECORD; }

private:
	struct Frame {
		unsigned int ticks = 0;
		std::vector<Kestrune::HostEvent> records;
	};
	struct Seed {
		unsigned long long frame = 0;
		unsigned int value = 0;
	};
	struct Hash {
		unsigned long long frame = 0;
		unsigned long long value = 0;
	};

	SessionTape(Mode mode, const Options &options);
	/// Parses a recording; false with the fault in `error` (and its line in `errorLine`).
	bool parse(const std::string &text, std::string &error, size_t &errorLine);
	void write(const char *format, ...) __attribute__((format(printf, 2, 3)));
	/// Logs the first divergence and marks the replay diverged.
	void diverged(const std::string &what);

	Mode mode;
	Options options;
	std::string name;
	Kestrune::SDLCore *core = nullptr; ///< Not owned.
	std::FILE *out = nullptr;          ///< The recording being written; owned.
	bool finished = false;
	int failure = 0;
	unsigned long long played = 0;

	int width = 0;
	int height = 0;
	unsigned int startSeed = 0;
	std::vector<Frame> frames;       ///< A replay's recorded frames, frame 1 first.
	std::vector<Seed> seeds;         ///< Seeds drawn, in order.
	size_t nextSeed = 0;
	unsigned long long seedsDrawn = 0; ///< Seeds a recording with a fixed seed has drawn.
	std::vector<Hash> hashes;        ///< Recorded frame hashes, by frame.
	size_t nextHash = 0;
	std::vector<std::string> world;  ///< The recorded final world.
	bool hasEnd = false;
	std::vector<unsigned char> pixels;
};
