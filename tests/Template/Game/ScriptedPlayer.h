#pragma once
// A scripted player for vexmoor: it reads where things are in the game layer (the hero, the
// ground ahead, the enemies) and plays only through host events handed to the view, as a person
// at the keyboard and mouse would. It fires at the nearest enemy in the open, jumps where the
// ground ahead ends or rises, and holds D over gaps and whenever it falls behind.

#include "KestruneView.h"

#include "KesInputKeys.h"
#include "KesScreenEntityInstance.h"

#include "Enemy.h"
#include "Level.h"
#include "Player.h"
#include "VexmoorPhysicsScreen.h"

#include <SDL.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace VexmoorPlay {

/// The player's hands: keys (the engine's key codes) and the mouse (window pixels). Only
/// changes are passed on, so holding a key is one key-down.
class Controls {
public:
	virtual ~Controls() = default;
	void key(Kestrune::KesKEY keyCode, bool down) {
		bool &state = held[keyCode & kKeyMask];
		if (state == down)
			return;
		state = down;
		sendKey(keyCode, down);
	}
	void press(Kestrune::KesKEY keyCode) {
		key(keyCode, true);
		key(keyCode, false);
	}
	void button(bool down, int x, int y) {
		if (buttonHeld == down)
			return;
		buttonHeld = down;
		sendButton(down, x, y);
	}
	void move(int x, int y) { sendMove(x, y); }
	/// Lets go of every key and the button.
	void releaseAll() {
		for (int k = 0; k <= kKeyMask; k++)
			key((Kestrune::KesKEY)k, false);
		button(false, 0, 0);
	}

protected:
	virtual void sendKey(Kestrune::KesKEY keyCode, bool down) = 0;
	virtual void sendButton(bool down, int x, int y) = 0;
	virtual void sendMove(int x, int y) = 0;

private:
	static constexpr int kKeyMask = 511;
	bool held[kKeyMask + 1] = {};
	bool buttonHeld = false;
};

/// Controls as the host's user: SDL events handed to the view, which queues host event records
/// for the platform core. The engine's key codes for letters, digits, space and backspace are
/// SDL's key codes.
class Driver : public Controls {
public:
	Driver(KestruneView &view, SDL_Window *window) : view(view), window(window) {}

protected:
	void sendKey(Kestrune::KesKEY keyCode, bool down) override {
		SDL_Event e;
		SDL_zero(e);
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.windowID = SDL_GetWindowID(window);
		e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.key.keysym.sym = (SDL_Keycode)keyCode;
		e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
		view.handleEvent(e);
	}
	void sendButton(bool down, int x, int y) override {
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
	void sendMove(int x, int y) override {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_MOUSEMOTION;
		e.motion.windowID = SDL_GetWindowID(window);
		e.motion.x = x;
		e.motion.y = y;
		view.handleEvent(e);
	}

private:
	KestruneView &view;
	SDL_Window *window;
};

/// What the layer's world holds between two points (layer units), seen by a ray.
class Sight {
public:
	explicit Sight(Level *level) : level(level) {}

	/// The top of what the hero can stand on (static ground, crates, planks; not the hero, not
	/// bullets or enemies) in the column x, searched downwards from fromY; kNoGround when there
	/// is nothing within depth units.
	double groundTop(double x, double fromY, double depth) const {
		struct Hit : b2RayCastCallback {
			const Player *hero = nullptr;
			float fraction = 2;
			float ReportFixture(b2Fixture *fixture, const b2Vec2 &, const b2Vec2 &, float f) override {
				if (!standsOn(fixture, hero))
					return -1;
				fraction = std::min(fraction, f);
				return f;
			}
		} hit;
		hit.hero = level->player;
		cast(&hit, x, fromY, x, fromY + depth);
		return hit.fraction > 1 ? kNoGround : fromY + depth * hit.fraction;
	}

	/// No ground between a and b: shots from a towards b are not taken by terrain on the way.
	bool inTheOpen(double ax, double ay, double bx, double by) const {
		struct Hit : b2RayCastCallback {
			bool hit = false;
			float ReportFixture(b2Fixture *fixture, const b2Vec2 &, const b2Vec2 &, float) override {
				if (fixture->GetBody()->GetType() != b2_staticBody)
					return -1;
				hit = true;
				return 0;
			}
		} terrain;
		if (std::hypot(bx - ax, by - ay) < 1)
			return true;
		cast(&terrain, ax, ay, bx, by);
		return !terrain.hit;
	}

	static constexpr double kNoGround = 1e9;

private:
	/// Ground is anything in collision group 0 or below (terrain, crates, chain and bridge links)
	/// that is not a sensor and not one of the hero's bodies; bullets and enemies have groups of
	/// their own.
	static bool standsOn(b2Fixture *fixture, const Player *hero) {
		if (fixture->IsSensor() || fixture->GetFilterData().groupIndex > 0)
			return false;
		return !hero || (fixture->GetBody() != hero->body && fixture->GetBody() != hero->wheelBody);
	}
	void cast(b2RayCastCallback *callback, double ax, double ay, double bx, double by) const {
		const double s = level->gameScreen->getWorldScale();
		level->gameScreen->getWorld()->RayCast(callback, b2Vec2((float)(ax / s), (float)(ay / s)),
			b2Vec2((float)(bx / s), (float)(by / s)));
	}
	Level *level;
};

/// The scripted player: call play once before each frame.
class Bot {
public:
	/// width, height: the window in pixels (the layers are 360 units tall, centred).
	Bot(Controls &controls, int width, int height) : controls(controls), width(width), height(height) {}

	void play(Level *level) {
		const Sight sight(level);
		Player *player = level->player;
		const Kestrune::Vector3 hero = player->getScreenEntity()->position;
		const double hx = hero.x;
		const double feet = hero.y + kFeetBelowHero;
		const bool onGround = player->airTime < 0.05f;

		// The ground ahead, column by column: the first rise above a small step, or a drop.
		bool rise = false, drop = false;
		for (double d = 12; d <= 84 && !rise && !drop; d += 12) {
			const double top = sight.groundTop(hx + d, feet - 110, 220);
			rise = top < feet - kSmallStep;
			drop = top > feet + kSmallStep;
		}
		// Pushed back by something it cannot climb: the hero loses ground against the scroll.
		history[frame % kHistory] = hx;
		const double before = history[(frame + 1) % kHistory];
		const bool losingGround = frame >= kHistory && hx < before - 8;
		frame++;

		if (onGround && jumpHeld == 0 && (rise || drop || losingGround)) {
			controls.key(Kestrune::KEY_w, true);
			jumpHeld = kJumpFrames;
			runOn = kRunOnFrames;
		} else if (jumpHeld > 0 && --jumpHeld == 0) {
			controls.key(Kestrune::KEY_w, false);
		}
		if (runOn > 0)
			runOn--;
		// D across a gap and up a rise, and whenever the hero has fallen behind; never so far
		// ahead that the next jump starts at the view's right edge.
		controls.key(Kestrune::KEY_d, hx < kRightLimit && (runOn > 0 || drop || hx < kBehind));

		aim(level, sight, hx, hero.y);
	}

	/// The hero is in the view (with a margin for a jump's top).
	static bool heroInView(Level *level) {
		const Kestrune::Vector3 p = level->player->getScreenEntity()->position;
		return p.x > -330 && p.x < 330 && p.y < 200;
	}

private:
	/// Fires without pause: at the nearest enemy in the view that the shots can reach, else
	/// straight ahead.
	void aim(Level *level, const Sight &sight, double hx, double hy) {
		Enemy *target = nullptr;
		double best = 1e9;
		const double gunY = hy - 10;
		for (Kestrune::Entity *child : level->gameScreen->getRootEntity()->children) {
			auto *e = dynamic_cast<Enemy *>(child);
			if (!e)
				continue;
			const Kestrune::Vector3 p = e->position;
			if (p.x < hx + 30 || p.x > 310 || std::fabs(p.y) > 170 || !sight.inTheOpen(hx, gunY, p.x, p.y - 4))
				continue;
			const double d = std::hypot(p.x - hx, p.y - hy);
			if (d < best) {
				best = d;
				target = e;
			}
		}
		const double scale = height / 360.0;
		const double ax = target ? target->position.x : hx + 240;
		const double ay = target ? target->position.y - 4 : gunY;
		const int mx = (int)std::lround(width / 2 + ax * scale), my = (int)std::lround(height / 2 + ay * scale);
		controls.move(mx, my);
		controls.button(true, mx, my);
	}

	/// The hero's position is its hips: the wheel's bottom is 18 units lower.
	static constexpr double kFeetBelowHero = 18;
	/// Rises and drops smaller than this are run over.
	static constexpr double kSmallStep = 12;
	static constexpr int kJumpFrames = 24;
	static constexpr int kRunOnFrames = 50;
	static constexpr double kBehind = -80;
	static constexpr double kRightLimit = 100;
	static constexpr int kHistory = 20;

	Controls &controls;
	int width, height;
	int jumpHeld = 0;
	int runOn = 0;
	long frame = 0;
	double history[kHistory] = {};
};

/// How far a run has got: the level attaches a block ahead of the view's right edge whenever the
/// last one is about to come in, so the blocks crossed are those attached, less the one being
/// walked and the one ahead. Call update once after each frame.
class BlockCounter {
public:
	explicit BlockCounter(Level *level) : level(level), current(level->currentBlock) {}
	/// True when a block was attached in the last frame.
	bool update() {
		if (level->currentBlock == current)
			return false;
		current = level->currentBlock;
		attached++;
		recent.push_back(nameOf(current));
		if (recent.size() > 3)
			recent.erase(recent.begin());
		return true;
	}
	int crossed() const { return std::max(0, attached - 2); }
	/// The file of the block attached last.
	std::string newest() const { return recent.empty() ? std::string() : recent.back(); }
	int attachedCount() const { return attached; }
	/// The files of the last three blocks attached, oldest first, separated by spaces: the hero
	/// is on one of the blocks before the newest.
	std::string lastAttached() const {
		std::string names;
		for (const std::string &name : recent)
			names += (names.empty() ? "" : " ") + name;
		return names;
	}

private:
	static std::string nameOf(Kestrune::Entity *block) {
		auto *instance = dynamic_cast<Kestrune::ScreenEntityInstance *>(block);
		return instance ? instance->getFileName().c_str() : "?";
	}
	Level *level;
	Kestrune::Entity *current;
	int attached = 0;
	std::vector<std::string> recent;
};

} // namespace VexmoorPlay
