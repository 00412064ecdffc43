// vexmoor's long-run benchmarks, run by hand in a Release build under a display (Xvfb):
//
//   vexmoor-bench frametime [frames] [on|off] [width height]
//                                      the real game at 1280 x 720 with the screen shaders on,
//                                      played by the scripted player; frame-time median and
//                                      99th percentile of the frames' own work (no cap sleep)
//   vexmoor-bench longrun [minutes] [width height]
//                                      game time at a fixed 1/60 s step without sleeping, fire
//                                      and particle bursts; resident memory at minute 5 and at
//                                      the end, and its growth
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
#include "peers/PeerBench.h"

#include "Enemy.h"
#include "Globals.h"
#include "Level.h"
#include "Player.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesSDLCore.h"
#include "KesScreenEntity.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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

int frameTime(int frames, bool shaders, int width, int height) {
	KestruneView view;
	screenShaders = shaders;
	auto app = makeApp(view, width, height, 100000);
	if (!app)
		return 1;
	srand(7);
	Driver driver(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
	Bot bot(driver, width, height);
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
	printf("\nframe time over %zu frames at %dx%d, screen shaders %s: median %.2f ms, 99th percentile %.2f ms, "
		   "worst %.2f ms\n",
		ms.size(), width, height, shaders ? "on" : "off", ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());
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
	// The frame-rate cap is lifted in every mode: frames run back to back. The world's scroll,
	// the physics step and the spawners advance by a fixed step per frame; timed things
	// (lifetimes, the burst timer) follow the core's real clock.
	if (mode == "frametime")
		return frameTime(argc > 2 ? std::atoi(argv[2]) : 3600, argc > 3 ? std::string(argv[3]) != "off" : true,
			argc > 4 ? std::atoi(argv[4]) : 1280, argc > 5 ? std::atoi(argv[5]) : 720);
	if (mode == "bot")
		return bot(argc > 2 ? std::atoi(argv[2]) : 5, argc > 3 ? std::atoi(argv[3]) : 30, argc > 4 ? std::atoi(argv[4]) : 640,
			argc > 5 ? std::atoi(argv[5]) : 360, argc > 6 ? std::atoi(argv[6]) : 1, argc > 7 ? argv[7] : "");
	if (mode == "longrun")
		return longRun(argc > 2 ? std::atoi(argv[2]) : 60, argc > 3 ? std::atoi(argv[3]) : 640,
			argc > 4 ? std::atoi(argv[4]) : 360);
	fprintf(stderr, "usage: vexmoor-bench frametime [frames] [on|off] [width height] | bot [seeds] [blocks] [width height] [first seed] [only block] | longrun [minutes] [width height]\n");
	return 2;
}
