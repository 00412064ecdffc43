/*
 * Turns keyboard, mouse and gamepad input into per-step controls. handleEvent records focus
 * changes and fresh key-downs of W. Once per simulation step, step() merges held keys, mouse
 * buttons and pad readings into flags, makes the latched jump, and starts or stops every weapon
 * when the fire reading changes. When a gamepad is present, it also aims the reticule from the
 * right stick.
 */
#include "Controls.h"

#include "Globals.h"
#include "Player.h"
#include "Reticule.h"
#include "Weapon.h"

#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesInputEvent.h"
#include "KesScreenSprite.h"

#include <cmath>

using namespace Kestrune;

Controls::Controls(Core *core) : core(core) {
	core->getInput()->addEventListener(this, InputEvent::EVENT_KEYDOWN);
	core->addEventListener(this, Core::EVENT_LOST_FOCUS);
	core->addEventListener(this, Core::EVENT_GAINED_FOCUS);
}

Controls::~Controls() {
	core->getInput()->removeAllHandlersForListener(this);
	core->removeAllHandlersForListener(this);
}

void Controls::handleEvent(Event *event) {
	// The only core events listened to are focus changes; losing focus also drops a jump not yet
	// made.
	if (event->getDispatcher() == core) {
		focused = event->getEventCode() == Core::EVENT_GAINED_FOCUS;
		if (!focused)
			jumpAsked = false;
		return;
	}
	InputEvent *key = static_cast<InputEvent *>(event);
	// Auto-repeat key-downs are skipped, so holding W does not queue a jump on every repeat.
	if (event->getEventCode() == InputEvent::EVENT_KEYDOWN && key->keyCode == KEY_w && !key->repeat)
		jumpAsked = true;
}

const JoystickInfo *Controls::pad() const {
	return core->getInput()->getFirstGamepad();
}

void Controls::reset() {
	jumpAsked = false;
	fire = false;
}

void Controls::step(Player *player, Reticule *aim) {
	CoreInput *input = core->getInput();
	// Without focus the pad is ignored and keys are masked, so everything reads as released and a
	// firing weapon gets endFire.
	const JoystickInfo *gamepad = focused ? pad() : nullptr;
	bool padLeft = false, padRight = false, padJump = false, padFire = false;
	if (gamepad) {
		const double stickX = gamepad->standardAxes[GAMEPAD_AXIS_LEFT_X];
		padLeft = stickX < -kStickDeadZone || gamepad->standardButtons[GAMEPAD_BUTTON_DPAD_LEFT];
		padRight = stickX > kStickDeadZone || gamepad->standardButtons[GAMEPAD_BUTTON_DPAD_RIGHT];
		padJump = gamepad->standardButtons[GAMEPAD_BUTTON_SOUTH];
		padFire = gamepad->standardAxes[GAMEPAD_AXIS_TRIGGER_RIGHT] >= kTriggerPoint;
	}
	const bool keys = focused;
	left = (keys && input->getKeyState(KEY_a)) || padLeft;
	right = (keys && input->getKeyState(KEY_d)) || padRight;
	up = (keys && input->getKeyState(KEY_w)) || padJump;
	down = keys && input->getKeyState(KEY_s);
	const bool firing = (keys && (input->getMouseButtonState(0) || input->getMouseButtonState(1) ||
									 input->getMouseButtonState(2))) ||
		padFire;
	moveLeft = left ? 1 : 0;
	moveRight = right ? 1 : 0;
	moveUp = up ? 1 : 0;
	moveDown = down ? 1 : 0;

	// The pad button jumps only on the step where it goes down; held for three steps, it jumps on
	// the first.
	const bool jump = jumpAsked || (padJump && !padJumpHeld);
	jumpAsked = false;
	padJumpHeld = padJump;
	// Without a player, fire still records the reading, so a later step calls the weapons only on
	// a change after this one.
	if (!player) {
		fire = firing;
		return;
	}
	if (jump)
		player->jump();
	if (firing != fire) {
		for (Weapon *weapon : player->weapons) {
			if (firing)
				weapon->beginFire();
			else
				weapon->endFire();
		}
	}
	fire = firing;

	if (!gamepad || !aim)
		return;
	const double x = gamepad->standardAxes[GAMEPAD_AXIS_RIGHT_X];
	const double y = gamepad->standardAxes[GAMEPAD_AXIS_RIGHT_Y];
	const double length = std::sqrt(x * x + y * y);
	// For a right stick of (0.3, 0.4), the length is 0.5, at least 0.35, so the unit vector is
	// (0.6, 0.8) and the reticule sits 84 and 112 units from the origin.
	if (length < kStickDeadZone)
		return;
	// From where the hero's first weapon sits (the hero itself without weapons).
	ScreenEntity *from = !player->weapons.empty() ? static_cast<ScreenEntity *>(player->weapons.front())
	                                              : static_cast<ScreenEntity *>(player->heroSprite);
	if (!from)
		return;
	const Vector3 origin = from->getConcatenatedMatrix().getPosition();
	aim->holdAt(Vector2(origin.x + x / length * kAimDistance, origin.y + y / length * kAimDistance));
}
