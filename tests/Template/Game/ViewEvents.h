#pragma once

// SDL events as the window system delivers them to the host view of the game's window: what the
// end-to-end tests play with, so the game sees them exactly as it sees a person's.

#include "KestruneView.h"

#include <SDL.h>

namespace VexmoorTest {

/// A key down (SDL_KEYDOWN, marked as the key's auto-repeat when repeat is set) or up.
inline void sendKey(KestruneView &view, SDL_Window *window, Uint32 type, SDL_Scancode scancode, bool repeat = false) {
	SDL_Event e;
	SDL_zero(e);
	e.type = type;
	e.key.windowID = SDL_GetWindowID(window);
	e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	e.key.repeat = (type == SDL_KEYDOWN && repeat) ? 1 : 0;
	e.key.keysym.scancode = scancode;
	e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
	view.handleEvent(e);
}

/// A move (SDL_MOUSEMOTION) or a left-button press or release, at window pixels (x, y).
inline void sendMouse(KestruneView &view, SDL_Window *window, Uint32 type, int x, int y) {
	SDL_Event e;
	SDL_zero(e);
	e.type = type;
	if (type == SDL_MOUSEMOTION) {
		e.motion.windowID = SDL_GetWindowID(window);
		e.motion.x = x;
		e.motion.y = y;
	} else {
		e.button.windowID = SDL_GetWindowID(window);
		e.button.button = SDL_BUTTON_LEFT;
		e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
		e.button.x = x;
		e.button.y = y;
	}
	view.handleEvent(e);
}

/// A window event (SDL_WINDOWEVENT_FOCUS_LOST, ...).
inline void sendWindowEvent(KestruneView &view, SDL_Window *window, Uint8 kind) {
	SDL_Event e;
	SDL_zero(e);
	e.type = SDL_WINDOWEVENT;
	e.window.windowID = SDL_GetWindowID(window);
	e.window.event = kind;
	view.handleEvent(e);
}

} // namespace VexmoorTest
