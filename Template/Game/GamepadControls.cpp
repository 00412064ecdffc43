/*
 * Feeds the first gamepad into the core input as if keys and the mouse were used. update()
 * compares the pad's reading with the last one kept in held. Only where a control changed does it
 * write the matching key state (A, D, W) or mouse button 0, so readers of the keyboard and mouse
 * see presses and releases. It also aims the reticule from the right stick.
 */
#include "GamepadControls.h"

#include "Player.h"
#include "Reticule.h"
#include "Weapon.h"

#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesScreenSprite.h"

#include "Globals.h"

#include <cmath>

using namespace Kestrune;

GamepadControls::GamepadControls(CoreInput *input) : input(input) {}

GamepadControls::Controls GamepadControls::read(const JoystickInfo *pad) {
	Controls now;
	// With no pad every control reads false, so a pad that goes away releases whatever it held.
	if (!pad)
		return now;
	const double stickX = pad->standardAxes[GAMEPAD_AXIS_LEFT_X];
	now.left = stickX < -kStickDeadZone || pad->standardButtons[GAMEPAD_BUTTON_DPAD_LEFT];
	now.right = stickX > kStickDeadZone || pad->standardButtons[GAMEPAD_BUTTON_DPAD_RIGHT];
	now.jump = pad->standardButtons[GAMEPAD_BUTTON_SOUTH];
	now.fire = pad->standardAxes[GAMEPAD_AXIS_TRIGGER_RIGHT] >= kTriggerPoint;
	return now;
}

void GamepadControls::update(Player *player, Reticule *aim) {
	if (!input)
		return;
	JoystickInfo *pad = input->getFirstGamepad();
	const Controls now = read(pad);
	const int ticks = core ? (int)core->getTicks() : 0;
	// Writing only on a change leaves input states alone while the pad's reading stays the same.
	auto key = [&](bool was, bool is, KesKEY code, wchar_t character) {
		if (was != is)
			input->setKeyState(code, character, is, ticks);
	};
	key(held.left, now.left, KEY_a, L'a');
	key(held.right, now.right, KEY_d, L'd');
	key(held.jump, now.jump, KEY_w, L'w');
	if (held.fire != now.fire)
		input->setMouseButtonState(0, now.fire, ticks);
	held = now;

	if (!pad || !aim || !player)
		return;
	const double x = pad->standardAxes[GAMEPAD_AXIS_RIGHT_X];
	const double y = pad->standardAxes[GAMEPAD_AXIS_RIGHT_Y];
	const double length = std::sqrt(x * x + y * y);
	// Below the dead zone the reticule is left where it is.
	if (length < kStickDeadZone)
		return;
	// From where the hero's first weapon sits (the hero itself without weapons).
	ScreenEntity *from = !player->weapons.empty() ? static_cast<ScreenEntity *>(player->weapons.front())
	                                              : static_cast<ScreenEntity *>(player->heroSprite);
	if (!from)
		return;
	// The origin is the world position from the entity's concatenated matrix.
	const Vector3 origin = from->getConcatenatedMatrix().getPosition();
	aim->holdAt(Vector2(origin.x + x / length * kAimDistance, origin.y + y / length * kAimDistance));
}
