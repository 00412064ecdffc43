// vexmoor's long-run benchmarks, run by hand in a Release build under a display (Xvfb):
//
//   vexmoor-bench frametime [frames]   the real game at 1280 x 720 with the screen shaders on,
//                                      played by the scripted player; frame-time median and
//                                      99th percentile of the frames' own work (no cap sleep)
//   vexmoor-bench longrun [minutes]    game time at a fixed 1/60 s step without sleeping, fire
//                                      and particle bursts; resident memory at minute 5 and at
//                                      the end, and its growth
//   vexmoor-bench bot [seeds] [blocks] the scripted player over several seeds: how many blocks
//                                      it crosses before leaving the view (goal: 30 in a row)
//
// The scripted player fires at the nearest enemy in view, jumps where the ground ahead ends or
// rises, and holds D while it is over a gap.

#include "KestruneTemplateApp.h"
#include "KestruneView.h"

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
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kRunFolder = KES_GAME_RUN_DIR;

/// Resident set size in kB, from /proc.
long residentKb() {
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmRSS:", 0) == 0)
			return std::atol(line.c_str() + 6);
	}
	return -1;
}

/// Sends SDL events to the view as the host does; positions in window pixels.
class Driver {
public:
	Driver(KestruneView &view, SDL_Window *window) : view(view), window(window) {}
	void key(SDL_Scancode scancode, bool down) {
		if (held[scancode] == down)
			return;
		held[scancode] = down;
		SDL_Event e;
		SDL_zero(e);
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.windowID = SDL_GetWindowID(window);
		e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.key.keysym.scancode = scancode;
		view.handleEvent(e);
	}
	void button(bool down, int x, int y) {
		if (buttonHeld == down)
			return;
		buttonHeld = down;
		SDL_Event e;
		SDL_zero(e);
		e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		e.button.windowID = SDL_GetWindowID(window);
		e.button.button = SDL_BUTTON_LEFT;
		e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.button.x = x;
		e.button.y = y;
		view.handleEvent(e);
	}
	void move(int x, int y) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_MOUSEMOTION;
		e.motion.windowID = SDL_GetWindowID(window);
		e.motion.x = x;
		e.motion.y = y;
		view.handleEvent(e);
	}
	KestruneView &view;
	SDL_Window *window;
	bool held[SDL_NUM_SCANCODES] = {};
	bool buttonHeld = false;
};

/// The top of the static ground in the column x (layer units), or a large value for a gap.
double groundTop(b2World *world, double x, double fromY) {
	struct Hit : b2RayCastCallback {
		float fraction = 2;
		float ReportFixture(b2Fixture *fixture, const b2Vec2 &, const b2Vec2 &, float f) override {
			if (fixture->GetBody()->GetType() != b2_staticBody || fixture->IsSensor())
				return -1;
			fraction = std::min(fraction, f);
			return f;
		}
	} hit;
	const b2Vec2 from((float)(x / 10), (float)(fromY / 10)), to((float)(x / 10), 20.0f);
	world->RayCast(&hit, from, to);
	if (hit.fraction > 1)
		return 1e9;
	return (fromY + (200 - fromY) * hit.fraction);
}

/// The scripted player, one decision per frame.
class Bot {
public:
	Bot(Driver &driver, int width, int height) : driver(driver), width(width), height(height) {}
	void play(Level *level) {
		Kestrune::ScreenEntity *hero = level->player->getScreenEntity();
		const double hx = hero->position.x, hy = hero->position.y;
		const double feet = hy + 18;
		b2World *world = level->gameScreen->getWorld();
		// Ground ahead: a gap, or a rise higher than a small step.
		const double near = groundTop(world, hx + 30, feet - 100);
		const double ahead = groundTop(world, hx + 70, feet - 100);
		const bool gap = ahead > feet + 30 || near > feet + 30;
		const bool rise = ahead < feet - 12;
		driver.key(SDL_SCANCODE_D, gap || hx < -120);
		if ((gap || rise) && level->player->airTime < 0.05 && jumpCooldown <= 0) {
			driver.key(SDL_SCANCODE_W, true);
			jumpCooldown = 40;
		} else if (jumpCooldown < 25) {
			driver.key(SDL_SCANCODE_W, false);
		}
		jumpCooldown--;
		// Fire at the nearest enemy in view.
		Enemy *target = nullptr;
		double best = 1e9;
		for (Kestrune::Entity *child : level->gameScreen->getRootEntity()->children) {
			auto *e = dynamic_cast<Enemy *>(child);
			if (!e || std::fabs(e->position.x) > 300 || std::fabs(e->position.y) > 170)
				continue;
			const double d = std::hypot(e->position.x - hx, e->position.y - hy);
			if (d < best) {
				best = d;
				target = e;
			}
		}
		const double scale = height / 360.0;
		if (target) {
			const int mx = (int)(width / 2 + target->position.x * scale), my = (int)(height / 2 + target->position.y * scale);
			driver.move(mx, my);
			driver.button(true, mx, my);
		} else {
			driver.move(width - 40, height / 2);
			driver.button(false, width - 40, height / 2);
		}
	}
	/// The hero is in the view (with a margin for a jump's top).
	static bool heroInView(Level *level) {
		const Kestrune::Vector3 p = level->player->getScreenEntity()->position;
		return p.x > -330 && p.x < 330 && p.y < 200;
	}
	Driver &driver;
	int width, height;
	int jumpCooldown = 0;
};

std::unique_ptr<KestruneTemplateApp> makeApp(KestruneView &view, int width, int height, int frameRate) {
	auto app = std::make_unique<KestruneTemplateApp>(&view, width, height, false, kRunFolder, frameRate);
	if (!app->level) {
		fprintf(stderr, "no window or GL context (is DISPLAY set?)\n");
		return nullptr;
	}
	return app;
}

int frameTime(int frames) {
	KestruneView view;
	screenShaders = true;
	srand(7);
	auto app = makeApp(view, 1280, 720, 100000);
	if (!app)
		return 1;
	Driver driver(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
	Bot bot(driver, 1280, 720);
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
			driver.key(SDL_SCANCODE_BACKSPACE, true), driver.key(SDL_SCANCODE_BACKSPACE, false);
	}
	std::sort(ms.begin(), ms.end());
	if (ms.empty())
		return 1;
	printf("frame time over %zu frames at 1280x720, screen shaders on: median %.2f ms, 99th percentile %.2f ms, "
		   "worst %.2f ms\n",
		ms.size(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());
	return 0;
}

int bot(int seeds, int goal) {
	int total = 0;
	for (int seed = 1; seed <= seeds; seed++) {
		KestruneView view;
		screenShaders = false;
		worldSpeed = Kestrune::Vector2(-1.5, 0);
		worldOffset = Kestrune::Vector2(0, 0);
		autorun = true;
		forcedScroll = true;
		srand((unsigned)seed);
		auto app = makeApp(view, 640, 360, 100000);
		if (!app)
			return 1;
		Driver driver(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
		Bot player(driver, 640, 360);
		// Blocks crossed: continuation blocks attached while the hero stayed in view, less the
		// one being walked and the one ahead.
		Kestrune::Entity *current = app->level->currentBlock;
		int attached = 0;
		int frames = 0;
		while (attached < goal + 2 && frames < 60 * 60 * 10) {
			SDL_Event e;
			while (SDL_PollEvent(&e))
				view.handleEvent(e);
			player.play(app->level);
			app->Update();
			frames++;
			if (app->level->currentBlock != current) {
				current = app->level->currentBlock;
				attached++;
			}
			if (!Bot::heroInView(app->level))
				break;
		}
		const int crossed = std::max(0, attached - 2);
		printf("seed %d: %d blocks crossed in %.1f s%s\n", seed, crossed, frames / 60.0,
			crossed >= goal ? " (goal reached)" : " (left the view)");
		total += crossed >= goal ? 1 : 0;
		app.reset();
	}
	printf("%d of %d seeds crossed %d blocks\n", total, seeds, goal);
	return 0;
}

int longRun(int minutes) {
	KestruneView view;
	screenShaders = true;
	srand(3);
	auto app = makeApp(view, 640, 360, 100000);
	if (!app)
		return 1;
	Driver driver(view, static_cast<Kestrune::SDLCore *>(core)->getWindow());
	long atFive = -1;
	for (int second = 0; second < minutes * 60; second++) {
		for (int f = 0; f < 60; f++) {
			driver.button(f < 30, 600, 250);
			driver.key(SDL_SCANCODE_SPACE, second % 20 == 5);
			app->Update();
			// Fell off the view: start a new run as a player would.
			if (f == 0 && !Bot::heroInView(app->level) && app->level->player->getScreenEntity()->position.y > 400)
				driver.key(SDL_SCANCODE_BACKSPACE, true), driver.key(SDL_SCANCODE_BACKSPACE, false);
		}
		if (second % 60 == 59) {
			const long rss = residentKb();
			printf("minute %d: resident %ld kB, %d bodies, %zu blocks, %zu anchors\n", second / 60 + 1, rss,
				app->level->gameScreen->getWorld()->GetBodyCount(), app->level->placedBlocks.size(),
				app->level->anchors.size());
			fflush(stdout);
			if (second / 60 + 1 == 5)
				atFive = rss;
		}
	}
	const long end = residentKb();
	if (atFive > 0)
		printf("growth from minute 5 to minute %d: %.2f%%\n", minutes, 100.0 * (end - atFive) / atFive);
	return 0;
}

} // namespace

int main(int argc, char **argv) {
	const std::string mode = argc > 1 ? argv[1] : "frametime";
	// The frame-rate cap is lifted in every mode: frames run back to back. The world's scroll,
	// the physics step and the spawners advance by a fixed step per frame; timed things
	// (lifetimes, the burst timer) follow the core's real clock.
	if (mode == "frametime")
		return frameTime(argc > 2 ? std::atoi(argv[2]) : 3600);
	if (mode == "bot")
		return bot(argc > 2 ? std::atoi(argv[2]) : 5, argc > 3 ? std::atoi(argv[3]) : 30);
	if (mode == "longrun")
		return longRun(argc > 2 ? std::atoi(argv[2]) : 60);
	fprintf(stderr, "usage: vexmoor-bench frametime [frames] | bot [seeds] [blocks] | longrun [minutes]\n");
	return 2;
}
