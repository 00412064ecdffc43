#pragma once

#include "KesEvent.h"
#include "KesInputKeys.h"
#include "KesVector2.h"

#include <vector>

namespace Kestrune {

/// One touch point of a touch event.
struct TouchInfo {
	TouchInfo() : touchId(0), location() {}
	TouchInfo(int touchId, const Vector2 &location) : touchId(touchId), location(location) {}

	int touchId;
	Vector2 location; ///< Window pixels, top-left origin.
};

/// Input announcement from CoreInput (codes below) and from screen entities (pointer codes).
/// Its event type is "InputEvent". Fields not named for a code stay zero or empty.
///
/// Codes: 0 mouse button pressed, 1 released, 2 mouse moved, 3 pointer entered an entity,
/// 4 pointer left an entity, 5 double click, 6 button released outside the entity,
/// 7 wheel up, 8 wheel down, 13 key pressed, 14 key released, 15 joystick button pressed,
/// 16 joystick button released, 17 joystick axis moved, 18 joystick added,
/// 19 joystick removed, 20 touches began, 21 touches moved, 22 touches ended.
class InputEvent : public Event {
public:
	enum {
		EVENT_MOUSEDOWN = 0,
		EVENT_MOUSEUP = 1,
		EVENT_MOUSEMOVE = 2,
		EVENT_MOUSEOVER = 3,
		EVENT_MOUSEOUT = 4,
		EVENT_DOUBLECLICK = 5,
		EVENT_MOUSEUP_OUTSIDE = 6,
		EVENT_MOUSEWHEEL_UP = 7,
		EVENT_MOUSEWHEEL_DOWN = 8,
		EVENT_KEYDOWN = 13,
		EVENT_KEYUP = 14,
		EVENT_JOYBUTTON_DOWN = 15,
		EVENT_JOYBUTTON_UP = 16,
		EVENT_JOYAXIS_MOVED = 17,
		EVENT_JOYDEVICE_ATTACHED = 18,
		EVENT_JOYDEVICE_DETACHED = 19,
		EVENT_TOUCHES_BEGAN = 20,
		EVENT_TOUCHES_MOVED = 21,
		EVENT_TOUCHES_ENDED = 22
	};

	InputEvent();
	/// A pointer event; position in window pixels, ticks in milliseconds of the core clock.
	InputEvent(Vector2 position, int ticks);
	/// A key event; character is the character the key produced, 0 when none.
	InputEvent(KesKEY key, wchar_t character, int ticks);
	virtual ~InputEvent();

	int buttonCode; ///< Mouse button: 0 left, 1 right, 2 any other.
	Vector2 position;
	KesKEY keyCode;
	wchar_t character;
	/// A key-down that the host's auto-repeat made while the key was already held (not a new
	/// press): text input takes it, one-shot commands ignore it.
	bool repeat;
	int ticks; ///< Milliseconds of the core clock when the host handed the event in.

	std::vector<TouchInfo> touchList; ///< Every current touch.
	TouchInfo touchPoint; ///< The touch that changed.

	unsigned int deviceId; ///< The host's joystick device id.
	float axisValue;
	unsigned int buttonIndex;
	unsigned int axisIndex;
	unsigned int joystickSlot; ///< Position of the joystick's record in CoreInput's list.
};

} // namespace Kestrune
