#pragma once

#include "KesEventHandler.h"

namespace Kestrune {
class Core;
class Event;
struct JoystickInfo;
} // namespace Kestrune
class Player;
class Reticule;

/// The one controls layer between the host's input and the game: move, jump, fire and aim, fed
/// by the keyboard, the mouse and a gamepad of the standard layout alike.
///
/// Keyboard: A and D move, S is held as "down", W jumps (held longer, higher); mouse: any
/// button fires, the pointer aims (the reticule follows it); gamepad: the left stick or the
/// d-pad moves, the south button jumps, the right trigger fires and the right stick aims the
/// reticule around the hero.
///
/// The controls are read once at the start of every simulation step (step()), from what is
/// held then: the movement flags (moveLeft, moveRight, moveUp, moveDown) are written, the
/// weapons start or stop firing as the fire control changes, and a jump asked for since the
/// last step is made. A press of W is remembered from its key-down event until the next step,
/// so a tap shorter than a frame still jumps; the key downs of the key's auto-repeat are not
/// presses. While the window has no focus every control reads as released, so losing focus
/// stops the hero and the gun.
class Controls : public Kestrune::EventHandler {
public:
	/// Stick deflection below which a stick counts as centred.
	static constexpr double kStickDeadZone = 0.35;
	/// Trigger travel from which the trigger fires.
	static constexpr double kTriggerPoint = 0.5;
	/// Distance of the reticule from the hero while the right stick aims, in layer units.
	static constexpr double kAimDistance = 140.0;

	/// Listens to the core's input object (key downs) and to the core (focus). core: not owned;
	/// must outlive the controls.
	explicit Controls(Kestrune::Core *core);
	~Controls() override;

	Controls(const Controls &) = delete;
	Controls &operator=(const Controls &) = delete;

	/// The controls for one simulation step (see the class comment). player, aim: not owned;
	/// may be null (then only the flags are written).
	void step(Player *player, Reticule *aim);
	/// Forgets a jump asked for and the fire state (a new level starts with its weapons idle).
	void reset();

	/// Key downs of W (jump) and the core's focus changes.
	void handleEvent(Kestrune::Event *event) override;

	/// What the controls read at the last step.
	bool left = false;
	bool right = false;
	bool up = false;
	bool down = false;
	bool fire = false;

private:
	/// The first gamepad of the standard layout, or null.
	const Kestrune::JoystickInfo *pad() const;

	Kestrune::Core *core; ///< Not owned.
	bool focused = true;
	bool jumpAsked = false;
	/// The gamepad's jump button at the last step: its press jumps once.
	bool padJumpHeld = false;
};
