// vexmoor's long-run benchmarks, run by hand in a Release build under a display (Xvfb):
//
//   vexmoor-bench frametime [frames] [on|off|low] [width height]
//                                      the real game at 1280 x 720 with the screen shaders on,
//                                      played by the scripted player; frame-time median and
//                                      99th percentile of the frames' own work (no cap sleep);
//                                      low: shaders on, drawn at the low resolution (--low-res)
//   vexmoor-bench longrun [minutes] [width height]
//                                      game time at a fixed 1/60 s step without sleeping, fire
//                                      and particle bursts; resident memory at minute 5 and at
//                                      the end, and its growth
//   vexmoor-bench floor [width height] [rounds] [frames]
//                                      the game beside its floor (vexmoor-floor: the same
//                                      picture drawn the cheapest way, no engine): records 10
//                                      frames of play, then runs the game (frametime, shaders on)
//                                      and the floor in turn, A B A B, rounds times (5), frames
//                                      timed frames each (600); prints each round, the load, the
//                                      frames' counts and `game/floor WxH: R`, the ratio of the
//                                      medians of the rounds' medians
//   vexmoor-bench bot [seeds] [blocks] [width height] [first seed] [only block]
//                                      the scripted player over several seeds: how many blocks
//                                      it crosses before leaving the view (goal: 30 in a row);
//                                      with a block's name (e.g. screen2) every block after the
//                                      first is that one
//
// The scripted player (tests/Template/Game/ScriptedPlayer.h) fires at the nearest enemy in the
// open, jumps where the ground ahead ends or rises, and holds D over gaps and when behind.

#include "KestruneTemplateApp.h"
#include "KestruneView.h"
#include "ScriptedPlayer.h"
#include "floor/FloorCapture.h"
#include "peers/PeerBench.h"

#include "Enemy.h"
#include "Globals.h"
#include "Level.h"
#include "Player.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesOpenGLTexture.h"
#include "KesRenderer.h"
#include "KesSDLCore.h"
#include "KesScreen.h"
#include "KesScreenEntity.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *const kRunFolder = KES_GAME_RUN_DIR;

using PeerBench::residentKb;

using VexmoorPlay::Bot;
using VexmoorPlay::Driver;

std::unique_ptr<KestruneTemplateApp> makeApp(KestruneView &view, int width, int height, int frameRate) {
	auto app = std::make_unique<KestruneTemplateApp>(&view, width, height, false, kRunFolder, frameRate);
	if (!app->level) {
		fprintf(stderr, "no window or GL context (is DISPLAY set?)\n");
		return nullptr;
	}
	return app;
}

/// A steady clock for timed runs: frame n reads n/60 s, so every frame runs exactly one
/// simulation step of the game loop however long it takes to draw, and the frames' work is the
/// same at every speed. Reads the frame back before the buffers are swapped, when asked to.
struct BenchTap : Kestrune::SDLFrameTap {
	explicit BenchTap(Kestrune::SDLCore *sdlCore) : sdlCore(sdlCore) { sdlCore->setFrameTap(this); }
	~BenchTap() override { sdlCore->setFrameTap(nullptr); }
	void takeFrame(unsigned long long frame, unsigned int &ticks, std::vector<Kestrune::HostEvent> &) override {
		ticks = (unsigned int)(frame * 1000 / 60);
	}
	void frameDrawn(unsigned long long) override {
		int w = 0, h = 0;
		if (into)
			sdlCore->readFrame(*into, w, h);
	}
	bool paced() const override { return false; }

	Kestrune::SDLCore *sdlCore; ///< Not owned.
	std::vector<unsigned char> *into = nullptr; ///< Not owned; null: nothing is read.
};

int frameTime(int frames, const std::string &mode, int width, int height) {
	KestruneView view;
	const bool shaders = mode != "off";
	screenShaders = shaders;
	lowResolution = mode == "low";
	auto app = makeApp(view, width, height, 100000);
	if (!app)
		return 1;
	srand(7);
	Driver driver(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
	Bot bot(driver, width, height);
	BenchTap tap(static_cast<Kestrune::SDLCore *>(core));
	std::vector<double> ms;
	for (int i = 0; i < frames; i++) {
		SDL_Event e;
		while (SDL_PollEvent(&e))
			view.handleEvent(e);
		bot.play(app->level);
		const auto t0 = std::chrono::steady_clock::now();
		if (!app->Update())
			break;
		const auto t1 = std::chrono::steady_clock::now();
		if (i >= 60)
			ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
		if (!Bot::heroInView(app->level))
			driver.press(Kestrune::KEY_BACKSPACE);
	}
	std::sort(ms.begin(), ms.end());
	if (ms.empty())
		return 1;
	// The game prints progress lines of its own, some without an end of line: start on a new one.
	printf("\nframe time over %zu frames at %dx%d%s, screen shaders %s: median %.2f ms, 99th percentile %.2f ms, "
		   "worst %.2f ms\n",
		ms.size(), width, height, lowResolution ? " (drawn 360 lines tall)" : "", shaders ? "on" : "off",
		ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());
	return 0;
}

/// The picture a layer's screen shader samples (the screen keeps it for its subclasses).
Kestrune::Texture *sceneTextureOf(Kestrune::Screen *layer) {
	struct Access : Kestrune::Screen {
		static Kestrune::Texture *Kestrune::Screen::*member() { return &Access::sceneTexture; }
	};
	return layer->*Access::member();
}

/// Builds the recorded frames from the batches the renderer reports.
struct Recorder {
	FloorCapture::Capture capture;
	FloorCapture::Frame *frame = nullptr;
	std::map<Kestrune::Texture *, int> pictures;
	Kestrune::Renderer *renderer = nullptr;
	Kestrune::Texture *midgroundPicture = nullptr;
	Kestrune::Texture *gamePicture = nullptr;
	double midgroundAmount = 0.0;
	double gameAmount = 0.0;
	Kestrune::Texture *lastTarget = nullptr;
	int unknownTargets = 0;

	int pictureOf(Kestrune::Texture *texture) {
		if (!texture)
			return -1;
		auto known = pictures.find(texture);
		if (known != pictures.end())
			return known->second;
		FloorCapture::Picture picture;
		picture.width = texture->getWidth();
		picture.height = texture->getHeight();
		const Kestrune::OpenGLTexture *gl = static_cast<Kestrune::OpenGLTexture *>(texture);
		picture.nearest = gl->getFilteringMode() == Kestrune::Renderer::FILTER_NEAREST;
		picture.clamp = texture->isClamped();
		const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
		picture.rgba.resize(pixels * 4, 255);
		const unsigned char *data = reinterpret_cast<const unsigned char *>(texture->getTextureData());
		const int size = texture->getPixelSize();
		for (size_t i = 0; i < pixels; i++) {
			for (int c = 0; c < 4; c++) {
				if (size == 16)
					picture.rgba[i * 4 + c] = static_cast<unsigned char>(
						std::lround(std::min(1.0f, std::max(0.0f, reinterpret_cast<const float *>(data)[i * 4 + c])) * 255));
				else if (c < size)
					picture.rgba[i * 4 + c] = data[i * size + c];
			}
		}
		capture.pictures.push_back(std::move(picture));
		pictures[texture] = static_cast<int>(capture.pictures.size()) - 1;
		return pictures[texture];
	}

	static void batchDrawn(const Kestrune::Renderer::DrawnBatch &batch, void *user) {
		Recorder *self = static_cast<Recorder *>(user);
		if (!self->frame)
			return;
		int kind = 0;
		double amount = 0.0;
		if (batch.target == self->midgroundPicture) {
			kind = 1;
			amount = self->midgroundAmount;
		} else if (batch.target == self->gamePicture) {
			kind = 1;
			amount = self->gameAmount;
		} else if (batch.target) {
			self->unknownTargets++;
			return;
		}
		std::vector<FloorCapture::Segment> &segments = self->frame->segments;
		if (segments.empty() || batch.target != self->lastTarget) {
			segments.emplace_back();
			segments.back().kind = kind;
			segments.back().amount = static_cast<float>(amount);
		}
		self->lastTarget = batch.target;
		FloorCapture::Draw draw;
		draw.picture = self->pictureOf(batch.texture);
		draw.blendMode = batch.blendingMode;
		draw.blended = batch.blended;
		draw.alphaTest = batch.alphaTest;
		const Kestrune::Matrix4 projection = self->renderer->getProjectionMatrix();
		std::copy(projection.ml, projection.ml + 16, draw.projection);
		draw.vertices.assign(batch.vertices, batch.vertices + batch.vertexCount * 9);
		draw.indices.assign(batch.indices, batch.indices + batch.indexCount);
		segments.back().draws.push_back(std::move(draw));
	}
};


/// Plays the game as `frametime` does and records every 60th frame from frame 60 to 600.
int recordFrames(int width, int height, const std::string &path, FloorCapture::Capture &out) {
	KestruneView view;
	screenShaders = true;
	auto app = makeApp(view, width, height, 100000);
	if (!app)
		return 1;
	srand(7);
	Driver driver(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
	Bot bot(driver, width, height);
	Kestrune::Renderer *renderer = Kestrune::CoreServices::getInstance()->getRenderer();
	BenchTap grab(static_cast<Kestrune::SDLCore *>(core));
	Recorder recorder;
	recorder.renderer = renderer;
	recorder.capture.width = width;
	recorder.capture.height = height;
	recorder.capture.clear[0] = static_cast<float>(renderer->clearColor.r);
	recorder.capture.clear[1] = static_cast<float>(renderer->clearColor.g);
	recorder.capture.clear[2] = static_cast<float>(renderer->clearColor.b);
	recorder.capture.clear[3] = static_cast<float>(renderer->clearColor.a);
	for (int i = 1; i <= 600; i++) {
		SDL_Event e;
		while (SDL_PollEvent(&e))
			view.handleEvent(e);
		bot.play(app->level);
		const bool record = i % 60 == 0;
		Level *level = app->level;
		if (record) {
			recorder.capture.frames.emplace_back();
			recorder.frame = &recorder.capture.frames.back();
			recorder.midgroundPicture = level->midgroundLayer->hasFilterShader() ? sceneTextureOf(level->midgroundLayer) : nullptr;
			recorder.gamePicture = level->gameScreen->hasFilterShader() ? sceneTextureOf(level->gameScreen) : nullptr;
			recorder.midgroundAmount = level->midgroundNoiseAmount;
			recorder.gameAmount = level->gameNoiseAmount;
			recorder.lastTarget = nullptr;
			renderer->setBatchObserver(&Recorder::batchDrawn, &recorder);
			grab.into = &recorder.frame->gamePixels;
		}
		if (!app->Update())
			return 1;
		if (record) {
			// The noise time the frame was drawn with: the frame's steps ran before its drawing.
			recorder.frame->seed = static_cast<float>(app->level->noiseTime);
			renderer->setBatchObserver(nullptr, nullptr);
			const Kestrune::Renderer::FrameCounts counts = renderer->getFrameCounts();
			recorder.frame->counts = {counts.drawCalls, counts.textureBinds, counts.targetBinds, counts.screenQuads};
			grab.into = nullptr;
			recorder.frame = nullptr;
		}
		if (!Bot::heroInView(app->level))
			driver.press(Kestrune::KEY_BACKSPACE);
	}
	if (recorder.unknownTargets > 0)
		printf("\n%d batches went into render targets other than the noise layers' (left out of the floor)\n",
			recorder.unknownTargets);
	out = recorder.capture;
	return FloorCapture::write(path, recorder.capture) ? 0 : 1;
}

/// Runs a command and returns what it printed.
std::string runCommand(const std::string &command) {
	std::string output;
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		return output;
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
		output.append(buffer, got);
	pclose(pipe);
	return output;
}

/// The number after key in text, or -1.
double numberAfter(const std::string &text, const std::string &key) {
	const size_t at = text.rfind(key);
	return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size());
}

std::string loadAverage() {
	std::ifstream in("/proc/loadavg");
	std::string one, five, fifteen;
	in >> one >> five >> fifteen;
	return one + " " + five + " " + fifteen;
}

double medianOf(std::vector<double> values) {
	std::sort(values.begin(), values.end());
	return values.empty() ? 0.0 : values[values.size() / 2];
}

int floorRun(const char *invokedAs, int width, int height, int rounds, int frames) {
	// The game changes into its run folder, so a relative invocation no longer names this program.
	char exe[4096];
	const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
	std::string selfPath = invokedAs;
	if (length > 0)
		selfPath.assign(exe, static_cast<size_t>(length));
	const char *self = selfPath.c_str();
	const std::string path = "/tmp/vexmoor-floor-" + std::to_string(getpid()) + ".frames";
	FloorCapture::Capture capture;
	if (recordFrames(width, height, path, capture) != 0) {
		fprintf(stderr, "could not record the game's frames\n");
		return 1;
	}
	// The game's counts over the recorded frames, and the pixels it filled.
	double draws = 0, binds = 0, targets = 0, quads = 0, covered = 0;
	for (const FloorCapture::Frame &frame : capture.frames) {
		draws += frame.counts.drawCalls;
		binds += frame.counts.textureBinds;
		targets += frame.counts.targetBinds;
		quads += frame.counts.screenQuads;
		covered += static_cast<double>(frame.counts.screenQuads) * width * height;
		for (const FloorCapture::Segment &segment : frame.segments) {
			for (const FloorCapture::Draw &draw : segment.draws)
				covered += FloorCapture::coveredPixels(draw, width, height);
		}
	}
	const double n = static_cast<double>(capture.frames.size());
	std::string folder = self;
	folder = folder.find('/') == std::string::npos ? "." : folder.substr(0, folder.rfind('/'));
	const std::string quiet = " 2>/dev/null";
	const std::string gameCommand = std::string(self) + " frametime " + std::to_string(frames + 60) + " on " +
		std::to_string(width) + " " + std::to_string(height) + quiet;
	const std::string floorCommand = folder + "/vexmoor-floor " + path + " '" + kRunFolder + "' " +
		std::to_string(frames) + quiet;
	printf("\nload before: %s\n", loadAverage().c_str());
	std::vector<double> game, floor;
	std::string floorLine;
	for (int round = 1; round <= rounds; round++) {
		const std::string a = runCommand(gameCommand);
		const std::string b = runCommand(floorCommand);
		const double gameMs = numberAfter(a, "median ");
		const double floorMs = numberAfter(b, "median_ms=");
		if (gameMs <= 0 || floorMs <= 0) {
			fprintf(stderr, "round %d failed:\n%s\n%s\n", round, a.c_str(), b.c_str());
			return 1;
		}
		game.push_back(gameMs);
		floor.push_back(floorMs);
		floorLine = b.substr(b.rfind("floor "));
		printf("round %d: game %.2f ms, floor %.2f ms (load %s)\n", round, gameMs, floorMs, loadAverage().c_str());
		fflush(stdout);
	}
	if (!getenv("VEXMOOR_FLOOR_KEEP"))
		unlink(path.c_str());
	printf("game  per frame: draws=%.1f binds=%.1f targets=%.1f quads=%.1f covered=%.2f screens\n", draws / n,
		binds / n, targets / n, quads / n, covered / n / (static_cast<double>(width) * height));
	printf("%s", floorLine.c_str());
	printf("load after: %s\n", loadAverage().c_str());
	printf("game/floor %dx%d: %.2f\n", width, height, medianOf(game) / medianOf(floor));
	return 0;
}

int bot(int seeds, int goal, int width, int height, int firstSeed, const std::string &only) {
	int total = 0;
	for (int seed = firstSeed; seed < firstSeed + seeds; seed++) {
		KestruneView view;
		screenShaders = false;
		worldSpeed = Kestrune::Vector2(-1.5, 0);
		worldOffset = Kestrune::Vector2(0, 0);
		autorun = true;
		forcedScroll = true;
		auto app = makeApp(view, width, height, 100000);
		if (!app)
			return 1;
		// Every block after the first drawn from one template: the level draws from the second
		// template on. The level owns the templates, so the full list goes back before it ends.
		std::vector<Kestrune::ScreenEntityInstance *> &templates = app->level->blockTemplates;
		const std::vector<Kestrune::ScreenEntityInstance *> allTemplates = templates;
		if (!only.empty()) {
			const auto named = std::find_if(templates.begin(), templates.end(), [&](Kestrune::ScreenEntityInstance *t) {
				return std::string(t->getFileName().c_str()).find("/" + only + ".") != std::string::npos;
			});
			if (named == templates.end()) {
				fprintf(stderr, "no block template named %s\n", only.c_str());
				return 1;
			}
			templates = {templates.front(), *named};
		}
		// After the build: the hero's weapon seeds the generator from the wall clock.
		srand((unsigned)seed);
		Driver driver(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
		Bot player(driver, width, height);
		const bool trace = getenv("VEXMOOR_BOT_TRACE") != nullptr;
		VexmoorPlay::BlockCounter blocks(app->level);
		int frames = 0;
		while (blocks.crossed() < goal && frames < 60 * 60 * 10) {
			SDL_Event e;
			while (SDL_PollEvent(&e))
				view.handleEvent(e);
			player.play(app->level);
			app->Update();
			frames++;
			if (blocks.update() && trace)
				printf("  block %d: %s\n", blocks.attachedCount(), blocks.newest().c_str());
			if (trace && frames % 30 == 0) {
				const Kestrune::Vector3 h = app->level->player->getScreenEntity()->position;
				printf("    frame %d hero %.0f, %.0f\n", frames, h.x, h.y);
			}
			if (!Bot::heroInView(app->level))
				break;
		}
		const int crossed = blocks.crossed();
		const std::string where =
			crossed >= goal ? " (goal reached)" : " (left the view; last blocks attached: " + blocks.lastAttached() + ")";
		printf("\nseed %d: %d blocks crossed in %.1f s%s\n", seed, crossed, frames / 60.0, where.c_str());
		fflush(stdout);
		total += crossed >= goal ? 1 : 0;
		templates = allTemplates;
		app.reset();
	}
	printf("%d of %d seeds crossed %d blocks\n", total, seeds, goal);
	return 0;
}

int longRun(int minutes, int width, int height) {
	KestruneView view;
	screenShaders = true;
	auto app = makeApp(view, width, height, 100000);
	if (!app)
		return 1;
	srand(3);
	Driver driver(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
	Bot player(driver, width, height);
	long atFive = -1;
	int restarts = 0;
	for (int second = 0; second < minutes * 60; second++) {
		for (int f = 0; f < 60; f++) {
			player.play(app->level);
			// Every twentieth second the space bar is held for a second of particle bursts.
			driver.key(Kestrune::KEY_SPACE, second % 20 == 5);
			app->Update();
			// Lost off the view: a new run, as a player would start one.
			if (!Bot::heroInView(app->level)) {
				driver.press(Kestrune::KEY_BACKSPACE);
				restarts++;
			}
		}
		if (second % 60 == 59) {
			const long rss = residentKb();
			printf("\nminute %d: resident %ld kB, %d bodies, %zu blocks, %zu anchors, %d new runs\n", second / 60 + 1, rss,
				app->level->gameScreen->getWorld()->GetBodyCount(), app->level->placedBlocks.size(),
				app->level->anchors.size(), restarts);
			fflush(stdout);
			if (second / 60 + 1 == 5)
				atFive = rss;
		}
	}
	const long end = residentKb();
	if (atFive > 0)
		printf("\ngrowth from minute 5 to minute %d: %.2f%%\n", minutes, 100.0 * (end - atFive) / atFive);
	return 0;
}

} // namespace

int main(int argc, char **argv) {
	const std::string mode = argc > 1 ? argv[1] : "frametime";
	// The frame-rate cap is lifted in every mode: frames run back to back. In frametime and floor
	// a steady clock gives every frame one simulation step (see BenchTap); bot and longrun run
	// on the core's real clock.
	if (mode == "frametime")
		return frameTime(argc > 2 ? std::atoi(argv[2]) : 3600, argc > 3 ? std::string(argv[3]) : "on",
			argc > 4 ? std::atoi(argv[4]) : 1280, argc > 5 ? std::atoi(argv[5]) : 720);
	if (mode == "floor")
		return floorRun(argv[0], argc > 3 ? std::atoi(argv[2]) : 1280, argc > 3 ? std::atoi(argv[3]) : 720,
			argc > 4 ? std::atoi(argv[4]) : 5, argc > 5 ? std::atoi(argv[5]) : 600);
	if (mode == "bot")
		return bot(argc > 2 ? std::atoi(argv[2]) : 5, argc > 3 ? std::atoi(argv[3]) : 30, argc > 4 ? std::atoi(argv[4]) : 640,
			argc > 5 ? std::atoi(argv[5]) : 360, argc > 6 ? std::atoi(argv[6]) : 1, argc > 7 ? argv[7] : "");
	if (mode == "longrun")
		return longRun(argc > 2 ? std::atoi(argv[2]) : 60, argc > 3 ? std::atoi(argv[3]) : 640,
			argc > 4 ? std::atoi(argv[4]) : 360);
	fprintf(stderr, "usage: vexmoor-bench frametime [frames] [on|off|low] [width height] | floor [width height] [rounds] [frames] | bot [seeds] [blocks] [width height] [first seed] [only block] | longrun [minutes] [width height]\n");
	return 2;
}
