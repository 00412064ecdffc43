#pragma once

// What the tests of the SDL host, the showcases and the game share: a display of the test
// process's own with SDL's video kept up, and a virtual game controller.

#include "PrivateDisplay.h"

#include <SDL.h>

#include <string>

namespace KesTest {

/// Starts the process's own Xvfb (once) and SDL's video (once, for the whole process, so Mesa's
/// libraries are never unloaded and their allocations at exit keep names the leak suppressions
/// can match). Returns an empty string on success, else what failed.
inline std::string startPrivateDisplayWithVideo() {
	static const std::string displayError = startPrivateDisplay();
	if (!displayError.empty())
		return "could not start a private Xvfb: " + displayError;
	static const bool videoKept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
	return videoKept ? std::string() : std::string("SDL video: ") + SDL_GetError();
}

/// Keeps SDL's video up for the whole process (once) on the display DISPLAY names, so Mesa's
/// libraries are not unloaded when a core shuts down: their allocations at exit keep names the
/// leak suppressions can match. For tests that open cores on the display they were given.
inline bool keepVideoOnTheGivenDisplay() {
	static const bool kept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
	return kept;
}

/// A game controller made with SDL's virtual joystick, in the standard layout (every axis, the
/// buttons up to the d-pad), attached and opened on construction and detached when it goes.
/// SDL reports its changes at the next event pump. SDL drops a pad's presses while no window of
/// the process has keyboard focus, and on a loaded Xvfb the window's focus can arrive late, so
/// the pad's events are let through whether or not the window has focus yet.
class VirtualGamepad {
public:
	VirtualGamepad() {
		SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
		SDL_VirtualJoystickDesc desc;
		SDL_zero(desc);
		desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
		desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
		desc.naxes = SDL_CONTROLLER_AXIS_MAX;
		desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
		desc.name = "virtual pad";
		index = SDL_JoystickAttachVirtualEx(&desc);
		if (index >= 0)
			device = SDL_JoystickOpen(index);
	}
	~VirtualGamepad() {
		if (device)
			SDL_JoystickClose(device);
		if (index >= 0)
			SDL_JoystickDetachVirtual(index);
	}
	VirtualGamepad(const VirtualGamepad &) = delete;
	VirtualGamepad &operator=(const VirtualGamepad &) = delete;

	bool ready() const { return device != nullptr; }
	void axis(SDL_GameControllerAxis which, Sint16 value) { SDL_JoystickSetVirtualAxis(device, which, value); }
	void button(SDL_GameControllerButton which, bool down) {
		SDL_JoystickSetVirtualButton(device, which, down ? SDL_PRESSED : SDL_RELEASED);
	}

	int index = -1;
	SDL_Joystick *device = nullptr;
};

} // namespace KesTest
