/*
 * One event type for keys, mouse, touch and joysticks; each constructor delegates to the default
 * one, which zeroes every field and names the type, and then fills only its own fields.
 */
#include "KesInputEvent.h"

namespace Kestrune {

InputEvent::InputEvent()
	: Event(), buttonCode(0), position(), keyCode(KEY_UNKNOWN), character(0), repeat(false), ticks(0),
	  touchList(), touchPoint(), deviceId(0), axisValue(0.0f), buttonIndex(0), axisIndex(0),
	  joystickSlot(0) {
	eventType = "InputEvent";
}

InputEvent::InputEvent(Vector2 position, int ticks) : InputEvent() {
	this->position = position;
	this->ticks = ticks;
}

InputEvent::InputEvent(KesKEY key, wchar_t character, int ticks) : InputEvent() {
	keyCode = key;
	this->character = character;
	this->ticks = ticks;
}

InputEvent::~InputEvent() {}

} // namespace Kestrune
