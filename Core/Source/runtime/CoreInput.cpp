/*
 * Tracks keyboard, mouse, joystick and touch state, and turns each platform report into an
 * InputEvent that dispatchEvent deletes after its listeners run. Held state lives in fixed arrays
 * bounded by MAX_KEYS and MAX_MOUSE_BUTTONS; out-of-range codes still produce events but change no
 * state. setKeyState sets the per-frame pressed and released flags and beginFrame clears them, so
 * wasKeyPressed reports presses since the last beginFrame call. Joysticks are owned in a vector
 * whose position is their slot.
 */
#include "KesCoreInput.h"

#include <algorithm>

namespace Kestrune {

// All axes and buttons start at rest, and the standard layout stays off until
// setJoystickStandardLayout turns it on.
JoystickInfo::JoystickInfo() : deviceId(0), standardLayout(false), slot(0) {
	std::fill(axisValues, axisValues + MAX_AXES, 0.0f);
	std::fill(buttonStates, buttonStates + MAX_BUTTONS, false);
	std::fill(standardAxes, standardAxes + GAMEPAD_AXIS_COUNT, 0.0f);
	std::fill(standardButtons, standardButtons + GAMEPAD_BUTTON_COUNT, false);
}

// clearInput clears the held state and beginFrame the per-frame flags, so every array starts
// false.
CoreInput::CoreInput() : simulateTouchWithMouse(false), mousePosition(), deltaMousePosition() {
	clearInput();
	beginFrame();
}

void CoreInput::beginFrame() {
	std::fill(keysPressedThisFrame, keysPressedThisFrame + MAX_KEYS, false);
	std::fill(keysReleasedThisFrame, keysReleasedThisFrame + MAX_KEYS, false);
}

bool CoreInput::wasKeyPressed(KesKEY key) const {
	return key >= 0 && key < MAX_KEYS && keysPressedThisFrame[key];
}

bool CoreInput::wasKeyReleased(KesKEY key) const {
	return key >= 0 && key < MAX_KEYS && keysReleasedThisFrame[key];
}

CoreInput::~CoreInput() {}

void CoreInput::setKeyState(KesKEY key, wchar_t character, bool pressed, int ticks, bool repeat) {
	InputEvent *event = new InputEvent(key, character, ticks);
	// Only a held key can repeat, so a release that arrives with repeat set still counts as a real
	// release.
	event->repeat = pressed && repeat;
	if (key >= 0 && key < MAX_KEYS) {
		keyboardState[key] = pressed;
		// Repeats update keyboardState but never the per-frame flags, so wasKeyPressed fires once
		// per physical press.
		if (!event->repeat)
			(pressed ? keysPressedThisFrame : keysReleasedThisFrame)[key] = true;
	}
	dispatchEvent(event, pressed ? InputEvent::EVENT_KEYDOWN : InputEvent::EVENT_KEYUP);
}

void CoreInput::setMouseButtonState(int button, bool pressed, int ticks) {
	InputEvent *event = new InputEvent(mousePosition, ticks);
	event->buttonCode = button;
	// The event goes out before mouseButtons changes, so a listener calling getMouseButtonState
	// sees the state from before this press or release.
	dispatchEvent(event, pressed ? InputEvent::EVENT_MOUSEDOWN : InputEvent::EVENT_MOUSEUP);

	if (button >= 0 && button < MAX_MOUSE_BUTTONS) {
		mouseButtons[button] = pressed;
	}
	// Only button 0 simulates touch, and it does so at the current mouse position.
	if (simulateTouchWithMouse && button == 0) {
		dispatchMouseTouch(pressed ? InputEvent::EVENT_TOUCHES_BEGAN
			: InputEvent::EVENT_TOUCHES_ENDED, ticks);
	}
}

void CoreInput::setMousePosition(int x, int y, int ticks) {
	mousePosition.set(x, y);
	dispatchEvent(new InputEvent(mousePosition, ticks), InputEvent::EVENT_MOUSEMOVE);
	// Read after the dispatch: a listener may have changed the setting or the button state.
	if (simulateTouchWithMouse && mouseButtons[0]) {
		dispatchMouseTouch(InputEvent::EVENT_TOUCHES_MOVED, ticks);
	}
}

void CoreInput::setDeltaPosition(int dx, int dy) {
	deltaMousePosition.set(dx, dy);
}

void CoreInput::mouseWheelUp(int ticks) {
	dispatchEvent(new InputEvent(mousePosition, ticks), InputEvent::EVENT_MOUSEWHEEL_UP);
}

void CoreInput::mouseWheelDown(int ticks) {
	dispatchEvent(new InputEvent(mousePosition, ticks), InputEvent::EVENT_MOUSEWHEEL_DOWN);
}

void CoreInput::addJoystick(unsigned int deviceId) {
	std::unique_ptr<JoystickInfo> info(new JoystickInfo());
	info->deviceId = deviceId;
	// The slot is the size before push_back; for example, with two joysticks attached, a third
	// gets slot 2. A deviceId already present is added again, and lookups by ID then find only the
	// first entry.
	info->slot = static_cast<unsigned int>(joysticks.size());
	joysticks.push_back(std::move(info));

	InputEvent *event = new InputEvent();
	event->deviceId = deviceId;
	event->joystickSlot = static_cast<unsigned int>(joysticks.size() - 1);
	dispatchEvent(event, InputEvent::EVENT_JOYDEVICE_ATTACHED);
}

void CoreInput::removeJoystick(unsigned int deviceId) {
	for (size_t i = 0; i < joysticks.size(); i++) {
		if (joysticks[i]->deviceId == deviceId) {
			// Erasing shifts later joysticks down by one; their stored slot is corrected by the
			// next getJoystickInfoByID. The event reports the position the removed device held.
			joysticks.erase(joysticks.begin() + i);
			InputEvent *event = new InputEvent();
			event->deviceId = deviceId;
			event->joystickSlot = static_cast<unsigned int>(i);
			dispatchEvent(event, InputEvent::EVENT_JOYDEVICE_DETACHED);
			return;
		}
	}
}

void CoreInput::joystickAxisMoved(unsigned int axisIndex, float value, unsigned int deviceId) {
	JoystickInfo *info = getJoystickInfoByID(deviceId);
	// Reports for unknown devices or out-of-range axes are dropped without an event.
	if (!info || axisIndex >= JoystickInfo::MAX_AXES) {
		return;
	}
	info->axisValues[axisIndex] = value;
	InputEvent *event = new InputEvent();
	event->deviceId = deviceId;
	event->axisIndex = axisIndex;
	event->axisValue = value;
	event->joystickSlot = info->slot;
	dispatchEvent(event, InputEvent::EVENT_JOYAXIS_MOVED);
}

void CoreInput::setJoystickStandardLayout(unsigned int deviceId, bool known) {
	JoystickInfo *info = getJoystickInfoByID(deviceId);
	if (!info) {
		return;
	}
	info->standardLayout = known;
	// Switching the layout either way resets the standard axes and buttons to rest.
	std::fill(info->standardAxes, info->standardAxes + GAMEPAD_AXIS_COUNT, 0.0f);
	std::fill(info->standardButtons, info->standardButtons + GAMEPAD_BUTTON_COUNT, false);
}

void CoreInput::gamepadAxisMoved(GamepadAxis axis, float value, unsigned int deviceId) {
	JoystickInfo *info = getJoystickInfoByID(deviceId);
	// Standard gamepad changes only update state and dispatch no event; devices without the
	// standard layout ignore them.
	if (info && info->standardLayout && axis >= 0 && axis < GAMEPAD_AXIS_COUNT) {
		info->standardAxes[axis] = value;
	}
}

void CoreInput::gamepadButtonChanged(GamepadButton button, bool pressed, unsigned int deviceId) {
	JoystickInfo *info = getJoystickInfoByID(deviceId);
	if (info && info->standardLayout && button >= 0 && button < GAMEPAD_BUTTON_COUNT) {
		info->standardButtons[button] = pressed;
	}
}

JoystickInfo *CoreInput::getFirstGamepad() {
	for (const std::unique_ptr<JoystickInfo> &info : joysticks) {
		if (info->standardLayout) {
			// Looking the device up again by ID refreshes its slot before it is returned.
			return getJoystickInfoByID(info->deviceId);
		}
	}
	return nullptr;
}

void CoreInput::joystickButtonDown(unsigned int buttonIndex, unsigned int deviceId) {
	JoystickInfo *info = getJoystickInfoByID(deviceId);
	if (!info || buttonIndex >= JoystickInfo::MAX_BUTTONS) {
		return;
	}
	info->buttonStates[buttonIndex] = true;
	InputEvent *event = new InputEvent();
	event->deviceId = deviceId;
	event->buttonIndex = buttonIndex;
	event->joystickSlot = info->slot;
	dispatchEvent(event, InputEvent::EVENT_JOYBUTTON_DOWN);
}

void CoreInput::joystickButtonUp(unsigned int buttonIndex, unsigned int deviceId) {
	JoystickInfo *info = getJoystickInfoByID(deviceId);
	if (!info || buttonIndex >= JoystickInfo::MAX_BUTTONS) {
		return;
	}
	info->buttonStates[buttonIndex] = false;
	InputEvent *event = new InputEvent();
	event->deviceId = deviceId;
	event->buttonIndex = buttonIndex;
	event->joystickSlot = info->slot;
	dispatchEvent(event, InputEvent::EVENT_JOYBUTTON_UP);
}

void CoreInput::touchesBegan(TouchInfo touch, std::vector<TouchInfo> touches, int ticks) {
	dispatchTouchEvent(InputEvent::EVENT_TOUCHES_BEGAN, touch, touches, ticks);
}

void CoreInput::touchesMoved(TouchInfo touch, std::vector<TouchInfo> touches, int ticks) {
	dispatchTouchEvent(InputEvent::EVENT_TOUCHES_MOVED, touch, touches, ticks);
}

void CoreInput::touchesEnded(TouchInfo touch, std::vector<TouchInfo> touches, int ticks) {
	dispatchTouchEvent(InputEvent::EVENT_TOUCHES_ENDED, touch, touches, ticks);
}

void CoreInput::dispatchTouchEvent(int eventCode, const TouchInfo &touch,
	const std::vector<TouchInfo> &touches, int ticks) {
	InputEvent *event = new InputEvent();
	event->touchPoint = touch;
	event->touchList = touches;
	event->ticks = ticks;
	dispatchEvent(event, eventCode);
}

void CoreInput::dispatchMouseTouch(int eventCode, int ticks) {
	// The mouse acts as touch id 0, and the list holds only that touch.
	TouchInfo touch(0, mousePosition);
	dispatchTouchEvent(eventCode, touch, std::vector<TouchInfo>(1, touch), ticks);
}

// Per-frame flags, joysticks and positions are left as they are; only held keys and mouse buttons
// are released.
void CoreInput::clearInput() {
	std::fill(keyboardState, keyboardState + MAX_KEYS, false);
	std::fill(mouseButtons, mouseButtons + MAX_MOUSE_BUTTONS, false);
}

bool CoreInput::getKeyState(KesKEY key) const {
	if (key < 0 || key >= MAX_KEYS) {
		return false;
	}
	return keyboardState[key];
}

bool CoreInput::getMouseButtonState(int button) const {
	if (button < 0 || button >= MAX_MOUSE_BUTTONS) {
		return false;
	}
	return mouseButtons[button];
}

Vector2 CoreInput::getMousePosition() const {
	return mousePosition;
}

Vector2 CoreInput::getMouseDelta() const {
	return deltaMousePosition;
}

unsigned int CoreInput::getNumJoysticks() const {
	return static_cast<unsigned int>(joysticks.size());
}

JoystickInfo *CoreInput::getJoystickInfoByIndex(unsigned int index) {
	if (index >= joysticks.size()) {
		return nullptr;
	}
	return joysticks[index].get();
}

JoystickInfo *CoreInput::getJoystickInfoByID(unsigned int deviceId) {
	for (size_t i = 0; i < joysticks.size(); i++) {
		if (joysticks[i]->deviceId == deviceId) {
			// Keeps slot equal to the current position, since removeJoystick shifts entries
			// without updating them; for example, after slot 0 of two devices is removed, the
			// remaining device is found at 0 and its slot becomes 0.
			joysticks[i]->slot = static_cast<unsigned int>(i);
			return joysticks[i].get();
		}
	}
	return nullptr;
}

} // namespace Kestrune
