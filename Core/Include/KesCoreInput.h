#pragma once

#include "KesEventDispatcher.h"
#include "KesInputEvent.h"
#include "KesInputKeys.h"
#include "KesVector2.h"

#include <memory>
#include <vector>

namespace Kestrune {

/// Axes of a gamepad with the standard layout (JoystickInfo::standardLayout): sticks from -1
/// to 1 (right and down positive), triggers from 0 (released) to 1.
enum GamepadAxis {
	GAMEPAD_AXIS_LEFT_X = 0,
	GAMEPAD_AXIS_LEFT_Y,
	GAMEPAD_AXIS_RIGHT_X,
	GAMEPAD_AXIS_RIGHT_Y,
	GAMEPAD_AXIS_TRIGGER_LEFT,
	GAMEPAD_AXIS_TRIGGER_RIGHT,
	GAMEPAD_AXIS_COUNT
};

/// Buttons of a gamepad with the standard layout, by position: south is the bottom face
/// button (A on an Xbox pad, cross on a PlayStation pad).
enum GamepadButton {
	GAMEPAD_BUTTON_SOUTH = 0,
	GAMEPAD_BUTTON_EAST,
	GAMEPAD_BUTTON_WEST,
	GAMEPAD_BUTTON_NORTH,
	GAMEPAD_BUTTON_BACK,
	GAMEPAD_BUTTON_GUIDE,
	GAMEPAD_BUTTON_START,
	GAMEPAD_BUTTON_LEFT_STICK,
	GAMEPAD_BUTTON_RIGHT_STICK,
	GAMEPAD_BUTTON_LEFT_SHOULDER,
	GAMEPAD_BUTTON_RIGHT_SHOULDER,
	GAMEPAD_BUTTON_DPAD_UP,
	GAMEPAD_BUTTON_DPAD_DOWN,
	GAMEPAD_BUTTON_DPAD_LEFT,
	GAMEPAD_BUTTON_DPAD_RIGHT,
	GAMEPAD_BUTTON_COUNT
};

/// State of one connected game controller: its raw axes and buttons as the device numbers
/// them, and, when the host knows the device's layout, the same controls by their standard
/// names.
struct JoystickInfo {
	static const unsigned int MAX_AXES = 32;
	static const unsigned int MAX_BUTTONS = 64;

	JoystickInfo();

	float axisValues[MAX_AXES];
	bool buttonStates[MAX_BUTTONS];
	unsigned int deviceId; ///< The host's identifier of the device.
	/// Whether the host knows which control is which on this device (a game controller in the
	/// host's mapping database); only then do the standard arrays below follow the device.
	bool standardLayout;
	float standardAxes[GAMEPAD_AXIS_COUNT];
	bool standardButtons[GAMEPAD_BUTTON_COUNT];
	/// Position in CoreInput's joystick list; refreshed by CoreInput::getJoystickInfoByID.
	unsigned int slot;
};

/// The engine's input state: keys, mouse, joysticks. The platform host calls the setters once
/// per host event, in arrival order; each setter stores the new state and dispatches an
/// InputEvent (deleted after dispatch) to the listeners of its code. Main thread only.
class CoreInput : public EventDispatcher {
public:
	static const int MAX_KEYS = 512;
	static const int MAX_MOUSE_BUTTONS = 3;

	CoreInput();
	virtual ~CoreInput();

	/// Stores the flag for key values 0-511 and dispatches code 13 (pressed) or 14 (released)
	/// for every key value, stored or not. repeat: a key-down of the host's auto-repeat for a key
	/// already held; it is dispatched with InputEvent::repeat set and is not a new press for
	/// wasKeyPressed.
	void setKeyState(KesKEY key, wchar_t character, bool pressed, int ticks, bool repeat = false);
	/// Dispatches code 0 or 1 first, then stores the flag: listeners polling
	/// getMouseButtonState see the state before the change. Buttons outside 0-2 are dispatched
	/// but not stored.
	void setMouseButtonState(int button, bool pressed, int ticks);
	/// Window pixels as the host reports them; dispatches code 2.
	void setMousePosition(int x, int y, int ticks);
	/// Stores the mouse delta only (sign as the host defines it); dispatches nothing.
	void setDeltaPosition(int dx, int dy);
	void mouseWheelUp(int ticks);
	void mouseWheelDown(int ticks);

	/// Appends a record (no check for an id already present) and dispatches code 18.
	void addJoystick(unsigned int deviceId);
	/// Removes the first record with that id and dispatches code 19; unknown ids are ignored.
	void removeJoystick(unsigned int deviceId);
	/// Unknown ids and axes above 31 are ignored.
	void joystickAxisMoved(unsigned int axisIndex, float value, unsigned int deviceId);
	/// Unknown ids and buttons above 63 are ignored.
	void joystickButtonDown(unsigned int buttonIndex, unsigned int deviceId);
	void joystickButtonUp(unsigned int buttonIndex, unsigned int deviceId);
	/// The host knows (or no longer knows) the device's standard layout; without it the
	/// standard axes and buttons are reset. Unknown ids are ignored.
	void setJoystickStandardLayout(unsigned int deviceId, bool known);
	/// Store a standard control of a device with the standard layout; nothing is dispatched (the
	/// raw axis and button calls above dispatch the device's own reports). Unknown ids, devices
	/// without the layout and values outside the enumerations are ignored.
	void gamepadAxisMoved(GamepadAxis axis, float value, unsigned int deviceId);
	void gamepadButtonChanged(GamepadButton button, bool pressed, unsigned int deviceId);

	void touchesBegan(TouchInfo touch, std::vector<TouchInfo> touches, int ticks);
	void touchesMoved(TouchInfo touch, std::vector<TouchInfo> touches, int ticks);
	void touchesEnded(TouchInfo touch, std::vector<TouchInfo> touches, int ticks);

	/// Clears every key and mouse button flag without dispatching anything (focus changes).
	void clearInput();

	/// Whether the key is held now. False for values outside 0-511. A tap shorter than a frame
	/// can come and go between two polls: `wasKeyPressed` sees it.
	bool getKeyState(KesKEY key) const;
	/// Whether the key went down (or up) at least once since the last frame began, however short
	/// it was held: a key pressed and released within one frame gives true for both, while
	/// `getKeyState` is already false again. False for values outside 0-511.
	bool wasKeyPressed(KesKEY key) const;
	bool wasKeyReleased(KesKEY key) const;
	/// Starts a new frame for `wasKeyPressed` and `wasKeyReleased`. The platform core calls it
	/// once per frame, just before it hands over that frame's host events.
	void beginFrame();
	/// False for buttons outside 0-2.
	bool getMouseButtonState(int button) const;
	Vector2 getMousePosition() const;
	Vector2 getMouseDelta() const;

	unsigned int getNumJoysticks() const;
	/// The record at that list position, or null past the end. Owned by CoreInput; valid until
	/// its device is removed.
	JoystickInfo *getJoystickInfoByIndex(unsigned int index);
	/// The first record with that id (its slot refreshed), or null. Owned by CoreInput.
	JoystickInfo *getJoystickInfoByID(unsigned int deviceId);
	/// The first connected device with the standard layout, or null. Owned by CoreInput.
	JoystickInfo *getFirstGamepad();

	/// When true, the left mouse button and mouse motion with it held are also reported as
	/// touch events (touch id 0 at the mouse position). False by default.
	bool simulateTouchWithMouse;

protected:
	void dispatchTouchEvent(int eventCode, const TouchInfo &touch,
		const std::vector<TouchInfo> &touches, int ticks);
	void dispatchMouseTouch(int eventCode, int ticks);

	bool keyboardState[MAX_KEYS];
	bool keysPressedThisFrame[MAX_KEYS];
	bool keysReleasedThisFrame[MAX_KEYS];
	bool mouseButtons[MAX_MOUSE_BUTTONS];
	Vector2 mousePosition;
	Vector2 deltaMousePosition;
	/// In the order the devices were added; owned.
	std::vector<std::unique_ptr<JoystickInfo>> joysticks;
};

} // namespace Kestrune
