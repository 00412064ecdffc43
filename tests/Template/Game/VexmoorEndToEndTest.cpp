// vexmoor end to end: the real application on the real data tree, in a 640 x 360 window on an
// Xvfb of this test process's own, driven only by SDL events handed to the host view (which
// queues host event records for the platform core, as the host's main loop does), the frames
// read back from the X server's copy of the window.

#include "KestruneTemplateApp.h"
#include "KestruneView.h"
#include "SDLTestSupport.h"
#include "WindowPicture.h"

#include "ActiveEntity.h"
#include "Enemy.h"
#include "Globals.h"
#include "Level.h"
#include "Player.h"
#include "PhysicsSprite.h"
#include "Reticule.h"
#include "SessionTape.h"
#include "Weapon.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCoreInput.h"
#include "KesLogger.h"
#include "KesSDLCore.h"

#include "ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using KesTest::Rgb;
using KesTest::WindowPicture;

class VexmoorEndToEnd : public ::testing::Test {
protected:
	static constexpr int kWidth = 640;
	static constexpr int kHeight = 360;
	static constexpr unsigned kSeed = 1;

	void SetUp() override {
		ASSERT_EQ(KesTest::startPrivateDisplayWithVideo(), "");
		ResetGlobals();
		// The engine's progress lines stay out of the test's output; warnings and errors show.
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_WARNING);
		// A steady clock: every frame is 1/60 s of play (one step), however long it takes here.
		SessionTape::Options steady;
		steady.steadyClock = true;
		steady.seed = kSeed;
		tape.reset(SessionTape::record(std::string(), steady));
		::testing::internal::CaptureStdout();
		app = std::make_unique<KestruneTemplateApp>(&view, kWidth, kHeight, false, KES_GAME_RUN_DIR, 60, tape.get());
		::testing::internal::GetCapturedStdout();
		// The hero's weapon seeds the generator from the wall clock while the level is built: seed
		// it again, so the blocks and waves that follow are the same in every run.
		srand(kSeed);
		ASSERT_NE(app->level, nullptr) << "no window or GL context";
		window = static_cast<Kestrune::SDLCore *>(core)->getWindow();
		ASSERT_NE(window, nullptr);
	}
	void TearDown() override {
		::testing::internal::CaptureStdout();
		app.reset();
		::testing::internal::GetCapturedStdout();
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_INFO);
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

	void send(const SDL_Event &event) { view.handleEvent(event); }
	void keyEvent(Uint32 type, SDL_Scancode scancode) {
		SDL_Event e;
		SDL_zero(e);
		e.type = type;
		e.key.windowID = SDL_GetWindowID(window);
		e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		e.key.keysym.scancode = scancode;
		e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
		send(e);
	}
	void press(SDL_Scancode scancode) {
		keyEvent(SDL_KEYDOWN, scancode);
		keyEvent(SDL_KEYUP, scancode);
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
		send(e);
	}

	/// Layer units (origin at the view's centre, 1 unit = 1 pixel at this size) to window pixels.
	static int px(double x) { return (int)(x + kWidth / 2); }
	static int py(double y) { return (int)(y + kHeight / 2); }

	Kestrune::ScreenEntity *hero() const { return app->level->player->getScreenEntity(); }

	KestruneView view;
	std::unique_ptr<SessionTape> tape; ///< Outlives the application.
	std::unique_ptr<KestruneTemplateApp> app;
	SDL_Window *window = nullptr;
};

TEST_F(VexmoorEndToEnd, TheTitleTheSkyAndTheHeroShowOnTheFirstFrames) {
	ASSERT_TRUE(frames(4));
	// The world stopped (the overlay's 0 key), so only the hero changes between two frames.
	keyEvent(SDL_KEYDOWN, SDL_SCANCODE_0);
	ASSERT_TRUE(frames(1));
	keyEvent(SDL_KEYUP, SDL_SCANCODE_0);
	WindowPicture first(window);
	ASSERT_EQ(first.width, kWidth);
	ASSERT_EQ(first.height, kHeight);
	// The dusk sky at the top edge.
	const Rgb sky = first.at(320, 1);
	EXPECT_NEAR(sky.r, 38, 14);
	EXPECT_NEAR(sky.g, 30, 14);
	EXPECT_NEAR(sky.b, 62, 14);
	// The title: large white letters from (70, 60) on.
	int white = 0;
	for (int y = 60; y < 220; y++)
		for (int x = 70; x < 640; x++) {
			Rgb p = first.at(x, y);
			white += (p.r > 215 && p.g > 215 && p.b > 215) ? 1 : 0;
		}
	EXPECT_GT(white, 3000);
	// Turf along the ground's top edge (y 20 in layer units): greener than the sky.
	int turf = 0;
	for (int x = 0; x < kWidth; x += 4) {
		Rgb p = first.at(x, py(24));
		turf += (p.g > p.b && p.g > 60) ? 1 : 0;
	}
	EXPECT_GT(turf, kWidth / 4 / 2);

	// The hero stands behind the 140-pixel title in a window this small: a click (the first shot)
	// fades the title out, then the hero's red scarf shows in its box and nowhere beside it.
	mouse(SDL_MOUSEMOTION, 600, 150);
	mouse(SDL_MOUSEBUTTONDOWN, 600, 150);
	ASSERT_TRUE(frames(3));
	mouse(SDL_MOUSEBUTTONUP, 600, 150);
	ASSERT_TRUE(frames(15));
	WindowPicture faded(window);
	const Kestrune::Vector3 at = hero()->getPosition();
	const int hx = px(at.x), hy = py(at.y);
	auto scarf = [&](int x0, int y0) {
		int n = 0;
		for (int y = y0; y < y0 + 40; y++)
			for (int x = x0; x < x0 + 40; x++) {
				Rgb p = faded.at(std::max(0, std::min(kWidth - 1, x)), std::max(0, std::min(kHeight - 1, y)));
				n += (p.r > 140 && p.g < 80 && p.b < 80) ? 1 : 0;
			}
		return n;
	};
	const int heroRed = scarf(hx - 20, hy - 24);
	EXPECT_GT(heroRed, 6) << "hero at window (" << hx << ", " << hy << ")";
	EXPECT_LT(scarf(hx - 140, hy - 24), heroRed / 3 + 1);
}

TEST_F(VexmoorEndToEnd, DMovesTheHeroAheadAndWJumps) {
	ASSERT_TRUE(frames(45)); // landed and running with the world
	const double startX = hero()->getPosition().x;
	const double groundY = hero()->getPosition().y;
	keyEvent(SDL_KEYDOWN, SDL_SCANCODE_D);
	ASSERT_TRUE(frames(40));
	keyEvent(SDL_KEYUP, SDL_SCANCODE_D);
	EXPECT_GT(hero()->getPosition().x, startX + 40) << "D runs ahead of the scroll";
	ASSERT_TRUE(frames(30));

	const double beforeJump = hero()->getPosition().y;
	EXPECT_NEAR(beforeJump, groundY, 40);
	keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W);
	double highest = beforeJump;
	for (int i = 0; i < 30; i++) {
		ASSERT_TRUE(frames(1));
		highest = std::min(highest, hero()->getPosition().y);
	}
	keyEvent(SDL_KEYUP, SDL_SCANCODE_W);
	EXPECT_LT(highest, beforeJump - 60) << "a held W jumps high";
	ASSERT_TRUE(frames(40));
	EXPECT_NEAR(hero()->getPosition().y, beforeJump, 40) << "and lands again";
}

// A pad SDL knows the layout of, made with SDL's virtual joystick and reached through the host's
// gamepad handling: the left stick runs, the south button jumps, the right stick aims the
// reticule and the right trigger fires; letting go gives the keyboard and mouse back.
TEST_F(VexmoorEndToEnd, AGamepadRunsJumpsAimsAndFires) {
	KesTest::VirtualGamepad pad;
	ASSERT_TRUE(pad.ready()) << SDL_GetError();
	// The main loop pumps SDL's events before every frame.
	auto padFrames = [&](int count) {
		for (int i = 0; i < count; i++) {
			SDL_PumpEvents();
			if (!frames(1))
				return false;
		}
		return true;
	};
	ASSERT_TRUE(padFrames(45)); // landed and running with the world
	ASSERT_NE(core->getInput()->getFirstGamepad(), nullptr);

	const double startX = hero()->getPosition().x;
	pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
	ASSERT_TRUE(padFrames(40));
	pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
	ASSERT_TRUE(padFrames(1));
	EXPECT_GT(hero()->getPosition().x, startX + 40) << "the left stick runs ahead of the scroll";
	EXPECT_EQ(moveRight, 0) << "and centred it lets go";
	ASSERT_TRUE(padFrames(30));

	const double beforeJump = hero()->getPosition().y;
	pad.button(SDL_CONTROLLER_BUTTON_A, true);
	double highest = beforeJump;
	for (int i = 0; i < 30; i++) {
		ASSERT_TRUE(padFrames(1));
		highest = std::min(highest, hero()->getPosition().y);
	}
	pad.button(SDL_CONTROLLER_BUTTON_A, false);
	EXPECT_LT(highest, beforeJump - 60) << "a held south button jumps high";
	ASSERT_TRUE(padFrames(40));

	// Right stick straight back: the reticule stands behind the hero's weapon.
	Weapon *weapon = app->level->player->weapons.front();
	pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, -32768);
	ASSERT_TRUE(padFrames(2));
	ASSERT_TRUE(reticule->isHeld());
	const Kestrune::Vector3 from = weapon->getConcatenatedMatrix().getPosition();
	const Kestrune::Vector3 aim = reticule->getConcatenatedMatrix().getPosition();
	EXPECT_LT(aim.x, from.x - 100);
	EXPECT_NEAR(aim.y, from.y, 20);

	pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
	ASSERT_TRUE(padFrames(10));
	EXPECT_TRUE(weapon->firing) << "the right trigger fires";
	pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
	ASSERT_TRUE(padFrames(2));
	EXPECT_FALSE(weapon->firing);

	// The mouse moving takes the reticule back.
	pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
	mouse(SDL_MOUSEMOTION, 600, 180);
	ASSERT_TRUE(padFrames(2));
	EXPECT_FALSE(reticule->isHeld());
	EXPECT_NEAR(reticule->position.x, 600 - kWidth / 2, 2);

}

TEST_F(VexmoorEndToEnd, HeldFireAtTheEnemiesKillsOne) {
	ASSERT_TRUE(frames(30));
	VexmoorPhysicsScreen *layer = app->level->gameScreen;
	/// The enemies in play, as last seen: one that leaves play after bullets hit it, in view and
	/// with life left, was shot to zero health.
	struct Seen {
		PlayRef ref;
		double health;
		double lifetime;
		double x;
	};
	std::vector<Seen> seen;
	int killed = 0;
	auto watch = [&]() {
		for (const Seen &s : seen)
			killed += (!s.ref && s.health < 6 && s.lifetime > 0.5 && s.x > -kWidth / 2 - 100) ? 1 : 0;
		seen.clear();
		for (Kestrune::Entity *child : layer->getRootEntity()->children)
			if (Enemy *enemy = dynamic_cast<Enemy *>(child))
				seen.push_back({layer->refTo(enemy), enemy->health, enemy->lifetime, enemy->position.x});
	};
	watch();

	// The scripted player holds the button down, with the reticule on the nearest enemy in the
	// open (ahead when there is none), and jumps what the ground puts in the hero's way.
	VexmoorPlay::Driver driver(view, window);
	VexmoorPlay::Bot bot(driver, kWidth, kHeight);
	int bulletsSeen = 0;
	for (int i = 0; i < 3600 && killed == 0; i++) {
		bot.play(app->level);
		ASSERT_TRUE(frames(1));
		watch();
		ASSERT_TRUE(VexmoorPlay::Bot::heroInView(app->level)) << "the hero left the view at frame " << i;
		int bullets = 0;
		for (Kestrune::Entity *child : layer->getRootEntity()->children)
			bullets += (dynamic_cast<ActiveEntity *>(child) && !dynamic_cast<Enemy *>(child)) ? 1 : 0;
		bulletsSeen = std::max(bulletsSeen, bullets);
	}
	driver.releaseAll();
	EXPECT_GT(bulletsSeen, 2) << "bullets fly while the button is held";
	EXPECT_GE(killed, 1) << "an enemy shot to zero health, not one that expired";
}

TEST_F(VexmoorEndToEnd, HeldFireAtACratePushesItAway) {
	ASSERT_TRUE(frames(30));
	VexmoorPhysicsScreen *layer = app->level->gameScreen;
	// The world stopped with the overlay's 0 key on the first block's flat ground; a crate thrown
	// in with E lands ahead of the hero.
	keyEvent(SDL_KEYDOWN, SDL_SCANCODE_0);
	ASSERT_TRUE(frames(1));
	keyEvent(SDL_KEYUP, SDL_SCANCODE_0);
	ASSERT_DOUBLE_EQ(worldSpeed.x, 0);
	press(SDL_SCANCODE_E);
	ASSERT_TRUE(frames(60));
	PhysicsSprite *crate = nullptr;
	for (Kestrune::Entity *child : layer->getRootEntity()->children)
		if (auto *c = dynamic_cast<PhysicsSprite *>(child))
			crate = c;
	ASSERT_NE(crate, nullptr);
	const double crateStart = crate->position.x;
	ASSERT_GT(crateStart, hero()->getPosition().x + 40) << "the crate lands ahead of the hero";
	ASSERT_TRUE(frames(20));
	EXPECT_NEAR(crate->position.x, crateStart, 2) << "at rest while nobody shoots";

	for (int i = 0; i < 60; i++) {
		mouse(SDL_MOUSEMOTION, px(crate->position.x), py(crate->position.y));
		if (i == 0)
			mouse(SDL_MOUSEBUTTONDOWN, px(crate->position.x), py(crate->position.y));
		ASSERT_TRUE(frames(1));
	}
	mouse(SDL_MOUSEBUTTONUP, 600, 180);
	EXPECT_GT(crate->position.x, crateStart + 10) << "the shots push the crate away";
}

TEST_F(VexmoorEndToEnd, NRebuildsWithoutAndWithTheNoiseAndBackspaceRebuilds) {
	ASSERT_TRUE(frames(3));
	EXPECT_TRUE(app->level->gameScreen->hasFilterShader());
	struct Step {
		SDL_Scancode key;
		bool shadersAfter;
	};
	const Step steps[] = {{SDL_SCANCODE_N, false}, {SDL_SCANCODE_N, true}, {SDL_SCANCODE_BACKSPACE, true}};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.key);
		ASSERT_TRUE(frames(20));
		const Level *old = app->level;
		const double heroRanX = hero()->getPosition().x;
		keyEvent(SDL_KEYDOWN, s.key);
		ASSERT_TRUE(frames(1));
		EXPECT_NE(app->level, old) << "rebuilt after the frame";
		EXPECT_EQ(screenShaders, s.shadersAfter);
		EXPECT_EQ(app->level->gameScreen->hasFilterShader(), s.shadersAfter);
		EXPECT_EQ(app->level->midgroundLayer->hasFilterShader(), s.shadersAfter);
		keyEvent(SDL_KEYUP, s.key);
		const Level *rebuilt = app->level;
		ASSERT_TRUE(frames(2));
		EXPECT_EQ(app->level, rebuilt) << "a key-up does nothing";
		(void)heroRanX;
	}
	// The new level draws: the title is back at full strength.
	WindowPicture picture(window);
	int white = 0;
	for (int y = 60; y < 220; y++)
		for (int x = 70; x < 640; x++) {
			Rgb p = picture.at(x, y);
			white += (p.r > 215 && p.g > 215 && p.b > 215) ? 1 : 0;
		}
	EXPECT_GT(white, 3000);
}

TEST_F(VexmoorEndToEnd, EscapeEndsTheGameAndClosingTheWindowAsksToEnd) {
	ASSERT_TRUE(frames(3));
	SDL_Event close;
	SDL_zero(close);
	close.type = SDL_WINDOWEVENT;
	close.window.windowID = SDL_GetWindowID(window);
	close.window.event = SDL_WINDOWEVENT_CLOSE;
	send(close);
	EXPECT_TRUE(view.closeRequested) << "the host loop ends and deletes the application";

	press(SDL_SCANCODE_ESCAPE);
	::testing::internal::CaptureStdout();
	const bool running = app->Update();
	::testing::internal::GetCapturedStdout();
	EXPECT_FALSE(running);
}

} // namespace
