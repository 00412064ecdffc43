// The game at any frame rate, end to end: the real application in a 640 x 360 window on this
// test's own Xvfb, on a steady clock at the frame rate asked for, driven only by SDL events
// handed to the host view. The same simulated seconds give the same world at 30, 60 and 120
// frames a second; a held key acts once per press; losing focus lets go of every control.

#include "Controls.h"
#include "GameLoop.h"
#include "KestruneTemplateApp.h"
#include "KestruneView.h"
#include "SDLTestSupport.h"

#include "ActiveEntity.h"
#include "Enemy.h"
#include "Globals.h"
#include "Level.h"
#include "Player.h"
#include "SessionTape.h"
#include "VexmoorPhysicsScreen.h"
#include "Weapon.h"

#include "KesLogger.h"
#include "KesSDLCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class GameLoopEndToEnd : public ::testing::Test {
protected:
	static constexpr int kWidth = 640;
	static constexpr int kHeight = 360;

	void SetUp() override {
		ASSERT_EQ(KesTest::startPrivateDisplayWithVideo(), "");
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_WARNING);
	}
	void TearDown() override {
		stop();
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_INFO);
	}

	/// A fresh game at fps frames a second on a steady clock (frame n reads n / fps seconds),
	/// from a fixed seed.
	void start(int fps) {
		stop();
		ResetGlobals();
		SessionTape::Options options;
		options.steadyClock = true;
		options.fps = fps;
		options.seed = 3;
		tape.reset(SessionTape::record(std::string(), options));
		::testing::internal::CaptureStdout();
		app = std::make_unique<KestruneTemplateApp>(&view, kWidth, kHeight, false, KES_GAME_RUN_DIR, fps, tape.get());
		::testing::internal::GetCapturedStdout();
		ASSERT_NE(app->level, nullptr) << "no window or GL context";
		window = static_cast<Kestrune::SDLCore *>(core)->getWindow();
	}
	void stop() {
		::testing::internal::CaptureStdout();
		app.reset();
		::testing::internal::GetCapturedStdout();
		tape.reset();
	}

	/// Frames as the host's main loop runs them; false when the game asked to end.
	bool frames(int count) {
		for (int i = 0; i < count; i++) {
			::testing::internal::CaptureStdout();
			const bool running = app->Update();
			::testing::internal::GetCapturedStdout();
			if (!running)
				return false;
		}
		return true;
	}

	void keyEvent(bool down, SDL_Scancode scancode, bool repeat = false) {
		SDL_Event e;
		SDL_zero(e);
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.windowID = SDL_GetWindowID(window);
		e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.key.repeat = repeat ? 1 : 0;
		e.key.keysym.scancode = scancode;
		view.handleEvent(e);
	}
	void mouse(Uint32 type, int x, int y) {
		SDL_Event e;
		SDL_zero(e);
		e.type = type;
		if (type == SDL_MOUSEMOTION) {
			e.motion.windowID = SDL_GetWindowID(window);
			e.motion.x = x;
			e.motion.y = y;
		} else {
			e.button.windowID = SDL_GetWindowID(window);
			e.button.button = SDL_BUTTON_LEFT;
			e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
			e.button.x = x;
			e.button.y = y;
		}
		view.handleEvent(e);
	}
	void windowEvent(Uint8 kind) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_WINDOWEVENT;
		e.window.windowID = SDL_GetWindowID(window);
		e.window.event = kind;
		view.handleEvent(e);
	}

	/// The bullets in the game layer.
	std::vector<ActiveEntity *> bullets() const {
		std::vector<ActiveEntity *> found;
		for (Kestrune::Entity *child : app->level->gameScreen->getRootEntity()->children) {
			ActiveEntity *active = dynamic_cast<ActiveEntity *>(child);
			if (active && !dynamic_cast<Enemy *>(active))
				found.push_back(active);
		}
		return found;
	}
	Kestrune::ScreenEntity *hero() const { return app->level->player->getScreenEntity(); }

	KestruneView view;
	std::unique_ptr<SessionTape> tape; ///< Outlives the application.
	std::unique_ptr<KestruneTemplateApp> app;
	SDL_Window *window = nullptr;
};

TEST_F(GameLoopEndToEnd, TheSameSimulatedSecondsGiveTheSameWorldAt30And60And120FramesASecond) {
	struct Outcome {
		int fps;
		double worldOffset;
		Kestrune::Vector3 hero;
		double farthestBullet;
		int bullets;
		std::vector<std::string> world;
	};
	std::vector<Outcome> outcomes;
	for (int fps : {30, 60, 120}) {
		SCOPED_TRACE(fps);
		ASSERT_NO_FATAL_FAILURE(start(fps));
		// Everything held from the first frame on: D, and the button with the reticule ahead.
		keyEvent(true, SDL_SCANCODE_D);
		mouse(SDL_MOUSEMOTION, 620, 120);
		mouse(SDL_MOUSEBUTTONDOWN, 620, 120);
		// 1.5 simulated seconds: 90 steps.
		ASSERT_TRUE(frames(fps * 3 / 2));
		Outcome o;
		o.fps = fps;
		o.worldOffset = worldOffset.x;
		o.hero = hero()->getPosition();
		o.farthestBullet = -1e9;
		o.bullets = 0;
		for (ActiveEntity *bullet : bullets()) {
			o.farthestBullet = std::max(o.farthestBullet, bullet->position.x);
			o.bullets++;
		}
		o.world = SessionTape::describeWorld(app->level->gameScreen->getWorld());
		EXPECT_EQ(app->loop->clock.getStepCount(), 90u);
		outcomes.push_back(o);
	}
	ASSERT_EQ(outcomes.size(), 3u);
	EXPECT_DOUBLE_EQ(outcomes[1].worldOffset, -1.5 * 90) << "1.5 layer units per step";
	EXPECT_GT(outcomes[1].bullets, 4) << "the gun fired";
	EXPECT_GT(outcomes[1].farthestBullet, outcomes[1].hero.x + 200) << "and its bullets flew";
	for (const Outcome &o : {outcomes[0], outcomes[2]}) {
		SCOPED_TRACE(o.fps);
		EXPECT_EQ(o.worldOffset, outcomes[1].worldOffset);
		EXPECT_EQ(o.hero, outcomes[1].hero);
		EXPECT_EQ(o.farthestBullet, outcomes[1].farthestBullet);
		EXPECT_EQ(o.bullets, outcomes[1].bullets);
		EXPECT_EQ(o.world, outcomes[1].world);
	}
}

TEST_F(GameLoopEndToEnd, AFrameTooSlowForItsStepsSlowsTheGameDownAtFiveStepsAFrame) {
	// 10 frames a second would be 6 steps a frame: the game takes 5 and runs at 5/6 of its pace.
	ASSERT_NO_FATAL_FAILURE(start(10));
	ASSERT_TRUE(frames(12));
	EXPECT_EQ(app->loop->clock.getStepCount(), 60u);
	EXPECT_EQ(app->loop->stepsLastFrame, 5);
	EXPECT_DOUBLE_EQ(worldOffset.x, -1.5 * 60);
}

TEST_F(GameLoopEndToEnd, AHeldKeyActsOncePerPress) {
	ASSERT_NO_FATAL_FAILURE(start(60));
	ASSERT_TRUE(frames(5));
	// Each rebuild is told from the level before it by a mark on the level it replaced.
	int rebuilds = 0;
	auto mark = [&]() { app->level->midgroundNoiseAmount = -1; };
	auto play = [&](int count) {
		for (int i = 0; i < count; i++) {
			mark();
			ASSERT_TRUE(frames(1));
			rebuilds += app->level->midgroundNoiseAmount != -1 ? 1 : 0;
		}
	};
	// Backspace held for half a second: its auto-repeat sends a key-down every other frame.
	keyEvent(true, SDL_SCANCODE_BACKSPACE);
	for (int i = 0; i < 15; i++) {
		play(2);
		keyEvent(true, SDL_SCANCODE_BACKSPACE, true);
	}
	keyEvent(false, SDL_SCANCODE_BACKSPACE);
	play(2);
	EXPECT_EQ(rebuilds, 1) << "one press, one new level";

	// N held: the shaders flip once, and the level is built once.
	const bool shaders = screenShaders;
	rebuilds = 0;
	keyEvent(true, SDL_SCANCODE_N);
	for (int i = 0; i < 10; i++) {
		play(1);
		keyEvent(true, SDL_SCANCODE_N, true);
	}
	keyEvent(false, SDL_SCANCODE_N);
	play(2);
	EXPECT_EQ(rebuilds, 1);
	EXPECT_EQ(screenShaders, !shaders);

	// 1 held: autorun flips once.
	const bool running = autorun;
	keyEvent(true, SDL_SCANCODE_1);
	for (int i = 0; i < 10; i++) {
		play(1);
		keyEvent(true, SDL_SCANCODE_1, true);
	}
	keyEvent(false, SDL_SCANCODE_1);
	play(1);
	EXPECT_EQ(autorun, !running);
}

TEST_F(GameLoopEndToEnd, LosingFocusLetsGoOfTheHeldControls) {
	ASSERT_NO_FATAL_FAILURE(start(60));
	ASSERT_TRUE(frames(40)); // landed
	keyEvent(true, SDL_SCANCODE_D);
	mouse(SDL_MOUSEMOTION, 620, 150);
	mouse(SDL_MOUSEBUTTONDOWN, 620, 150);
	ASSERT_TRUE(frames(20));
	Weapon *weapon = app->level->player->weapons.front();
	ASSERT_EQ(moveRight, 1);
	ASSERT_TRUE(weapon->firing);

	// The window loses focus with D and the button still down (their releases go elsewhere).
	windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
	ASSERT_TRUE(frames(1));
	EXPECT_EQ(moveRight, 0) << "the hero stops running ahead";
	EXPECT_FALSE(weapon->firing) << "the gun stops";
	// No bullet fired from then on: 1.1 s of lifetime later, none is left.
	ASSERT_TRUE(frames(70));
	EXPECT_TRUE(bullets().empty()) << "a bullet fired without focus";

	// Focus back: nothing is held until it is pressed again.
	windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
	ASSERT_TRUE(frames(2));
	EXPECT_EQ(moveRight, 0);
	EXPECT_FALSE(weapon->firing);
	keyEvent(true, SDL_SCANCODE_D);
	ASSERT_TRUE(frames(1));
	EXPECT_EQ(moveRight, 1);
	keyEvent(false, SDL_SCANCODE_D);

	// A gamepad's stick and trigger held: the pad's state stays as it was while the window is
	// away, but the controls read nothing from it until the focus is back.
	KesTest::VirtualGamepad pad;
	ASSERT_TRUE(pad.ready()) << SDL_GetError();
	auto padFrames = [&](int count) {
		for (int i = 0; i < count; i++) {
			SDL_PumpEvents();
			ASSERT_TRUE(frames(1));
		}
	};
	pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
	pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
	padFrames(3);
	ASSERT_EQ(moveRight, 1);
	ASSERT_TRUE(weapon->firing);
	windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
	padFrames(2);
	EXPECT_EQ(moveRight, 0);
	EXPECT_FALSE(weapon->firing);
	windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
	padFrames(2);
	EXPECT_EQ(moveRight, 1) << "the stick is still held";
	EXPECT_TRUE(weapon->firing);
}

} // namespace
