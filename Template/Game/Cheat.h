#pragma once

namespace Kestrune {
class Event;
class PhysicsScreen;
class ScreenLabel;
class Tween;
}
class ActiveEntity;
class Level;

/// The level's developer overlay: the title, an optional frames-per-second and body-count
/// readout, a blur screen shader on the effect layer, and developer keys: crates (E, R), the
/// scroll modes (1, 2), the scroll speed (=, -, 0), the readout (F) and, while the space bar is
/// held, bursts of small red physics particles drawn blurred behind the game layer.
///
/// Driven by its level: Update() once per simulation step, ReceivedInput() for every input event
/// (a key's auto-repeat is not a press). The held keys (space, =, -, 0) act once per step.
class Cheat {
public:
	/// Builds the labels on the level's overlay layer, the particle template and the blur.
	explicit Cheat(Level *level);
	/// Ends the title's fade tween and frees the particle template; the labels belong to the
	/// overlay layer.
	~Cheat();

	Cheat(const Cheat &) = delete;
	Cheat &operator=(const Cheat &) = delete;

	/// Readout, title fade, particle bursts and the held speed keys.
	void Update();
	/// The key-down table (1, 2, E, R, F).
	void ReceivedInput(Kestrune::Event *event);

	/// Not owned.
	Level *level;
	/// The level's game layer; not owned.
	Kestrune::PhysicsScreen *physicsLayer;
	/// Owned by the overlay layer.
	Kestrune::ScreenLabel *readoutLabel;
	bool readoutVisible;
	/// Cloned for every particle; owned.
	ActiveEntity *particleTemplate;
	int particlesPerBurst;
	/// Seconds between bursts while the space bar is held.
	double burstInterval;
	double burstTimer;
	/// Bound to the blur shader's "blurSize" of both passes.
	double blurSize;
	/// Owned by the overlay layer.
	Kestrune::ScreenLabel *titleLabel;
	/// The title's fade-out; owned, null until the first shot.
	Kestrune::Tween *titleFade;

private:
	void burst();
	void dropCrate(bool big);
};
