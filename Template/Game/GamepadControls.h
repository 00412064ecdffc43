#pragma once

#include "KesVector2.h"

namespace Kestrune {
class CoreInput;
struct JoystickInfo;
} // namespace Kestrune
class Player;
class Reticule;

/// Plays vexmoor with a gamepad of the standard layout, alongside the keyboard and mouse: the
/// left stick or the d-pad moves (as A and D), the south button jumps (as W), the right trigger
/// fires (as the left mouse button) and the right stick aims the reticule around the hero.
///
/// The pad's changes are handed to the input object as the keys and button they stand for, so
/// the level and the hero see one set of controls. Only changes are handed over: a key held on
/// the keyboard is not released by the pad standing still.
class GamepadControls {
public:
	/// Stick deflection below which a stick counts as centred.
	static constexpr double kStickDeadZone = 0.35;
	/// Trigger travel from which the trigger fires.
	static constexpr double kTriggerPoint = 0.5;
	/// Distance of the reticule from the hero while the right stick aims, in layer units.
	static constexpr double kAimDistance = 140.0;

	/// @param input Not owned.
	explicit GamepadControls(Kestrune::CoreInput *input);

	/// Reads the first gamepad and hands what changed since the last call to the input object;
	/// with the right stick out of its dead zone, holds the reticule on the line from the hero.
	/// Without a gamepad, a pad unplugged while a control was held releases it.
	/// @param player, aim Not owned; may be null.
	void update(Player *player, Reticule *aim);

private:
	struct Controls {
		bool left = false;
		bool right = false;
		bool jump = false;
		bool fire = false;
	};
	/// What the pad asks for now (all off without a pad).
	static Controls read(const Kestrune::JoystickInfo *pad);

	Kestrune::CoreInput *input;
	Controls held;
};
