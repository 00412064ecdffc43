/*
 * Turns SDL events for the view's window into HostEvent records queued on the attached core, which
 * applies them at the next frame step. handleEvent is the entry point: mouse, wheel, key, focus
 * and size events become records, SDL_QUIT or the window's close sets closeRequested, and text
 * input becomes the character of the key-down record queued just before it. Nothing is queued
 * until setCore attaches a core, and once setWindow gives a window, events of other windows are
 * ignored. Each scancode's last character is remembered so the matching key-up carries it too.
 */
#include "KestruneView.h"

#include "KesInputKeys.h"

#include <SDL.h>

#include <cstring>

using Kestrune::HostEvent;

namespace {

// One row of the physical-key table: an SDL scancode and the engine key it becomes.
struct KeyEntry {
	SDL_Scancode scancode;
	int key;
};

// By physical key, so W, A, S and D sit where they sit on any layout. Keys that the engine
// does not know stay 0. The function (fn) modifier has no scancode: keyboards handle it
// themselves. The key beside the navigation block (Insert; Help on some keyboards) gives help.
const KeyEntry kKeyTable[] = {
	// Letters
	{SDL_SCANCODE_A, Kestrune::KEY_a}, {SDL_SCANCODE_B, Kestrune::KEY_b}, {SDL_SCANCODE_C, Kestrune::KEY_c},
	{SDL_SCANCODE_D, Kestrune::KEY_d}, {SDL_SCANCODE_E, Kestrune::KEY_e}, {SDL_SCANCODE_F, Kestrune::KEY_f},
	{SDL_SCANCODE_G, Kestrune::KEY_g}, {SDL_SCANCODE_H, Kestrune::KEY_h}, {SDL_SCANCODE_I, Kestrune::KEY_i},
	{SDL_SCANCODE_J, Kestrune::KEY_j}, {SDL_SCANCODE_K, Kestrune::KEY_k}, {SDL_SCANCODE_L, Kestrune::KEY_l},
	{SDL_SCANCODE_M, Kestrune::KEY_m}, {SDL_SCANCODE_N, Kestrune::KEY_n}, {SDL_SCANCODE_O, Kestrune::KEY_o},
	{SDL_SCANCODE_P, Kestrune::KEY_p}, {SDL_SCANCODE_Q, Kestrune::KEY_q}, {SDL_SCANCODE_R, Kestrune::KEY_r},
	{SDL_SCANCODE_S, Kestrune::KEY_s}, {SDL_SCANCODE_T, Kestrune::KEY_t}, {SDL_SCANCODE_U, Kestrune::KEY_u},
	{SDL_SCANCODE_V, Kestrune::KEY_v}, {SDL_SCANCODE_W, Kestrune::KEY_w}, {SDL_SCANCODE_X, Kestrune::KEY_x},
	{SDL_SCANCODE_Y, Kestrune::KEY_y}, {SDL_SCANCODE_Z, Kestrune::KEY_z},
	// Digits
	{SDL_SCANCODE_1, Kestrune::KEY_1}, {SDL_SCANCODE_2, Kestrune::KEY_2}, {SDL_SCANCODE_3, Kestrune::KEY_3},
	{SDL_SCANCODE_4, Kestrune::KEY_4}, {SDL_SCANCODE_5, Kestrune::KEY_5}, {SDL_SCANCODE_6, Kestrune::KEY_6},
	{SDL_SCANCODE_7, Kestrune::KEY_7}, {SDL_SCANCODE_8, Kestrune::KEY_8}, {SDL_SCANCODE_9, Kestrune::KEY_9},
	{SDL_SCANCODE_0, Kestrune::KEY_0},
	// Punctuation
	{SDL_SCANCODE_EQUALS, Kestrune::KEY_EQUALS}, {SDL_SCANCODE_MINUS, Kestrune::KEY_MINUS},
	{SDL_SCANCODE_RIGHTBRACKET, Kestrune::KEY_RIGHTBRACKET}, {SDL_SCANCODE_LEFTBRACKET, Kestrune::KEY_LEFTBRACKET},
	{SDL_SCANCODE_APOSTROPHE, Kestrune::KEY_QUOTE}, {SDL_SCANCODE_SEMICOLON, Kestrune::KEY_SEMICOLON},
	{SDL_SCANCODE_BACKSLASH, Kestrune::KEY_BACKSLASH}, {SDL_SCANCODE_COMMA, Kestrune::KEY_COMMA},
	{SDL_SCANCODE_SLASH, Kestrune::KEY_SLASH}, {SDL_SCANCODE_PERIOD, Kestrune::KEY_PERIOD},
	// Editing and whitespace
	{SDL_SCANCODE_RETURN, Kestrune::KEY_RETURN}, {SDL_SCANCODE_TAB, Kestrune::KEY_TAB},
	{SDL_SCANCODE_SPACE, Kestrune::KEY_SPACE}, {SDL_SCANCODE_BACKSPACE, Kestrune::KEY_BACKSPACE},
	{SDL_SCANCODE_ESCAPE, Kestrune::KEY_ESCAPE}, {SDL_SCANCODE_DELETE, Kestrune::KEY_DELETE},
	// Modifiers
	{SDL_SCANCODE_LGUI, Kestrune::KEY_LSUPER}, {SDL_SCANCODE_RGUI, Kestrune::KEY_RSUPER},
	{SDL_SCANCODE_LSHIFT, Kestrune::KEY_LSHIFT}, {SDL_SCANCODE_RSHIFT, Kestrune::KEY_RSHIFT},
	{SDL_SCANCODE_CAPSLOCK, Kestrune::KEY_CAPSLOCK}, {SDL_SCANCODE_LALT, Kestrune::KEY_LALT},
	{SDL_SCANCODE_RALT, Kestrune::KEY_RALT}, {SDL_SCANCODE_LCTRL, Kestrune::KEY_LCTRL},
	{SDL_SCANCODE_RCTRL, Kestrune::KEY_RCTRL},
	// Keypad
	{SDL_SCANCODE_KP_0, Kestrune::KEY_KP0}, {SDL_SCANCODE_KP_1, Kestrune::KEY_KP1},
	{SDL_SCANCODE_KP_2, Kestrune::KEY_KP2}, {SDL_SCANCODE_KP_3, Kestrune::KEY_KP3},
	{SDL_SCANCODE_KP_4, Kestrune::KEY_KP4}, {SDL_SCANCODE_KP_5, Kestrune::KEY_KP5},
	{SDL_SCANCODE_KP_6, Kestrune::KEY_KP6}, {SDL_SCANCODE_KP_7, Kestrune::KEY_KP7},
	{SDL_SCANCODE_KP_8, Kestrune::KEY_KP8}, {SDL_SCANCODE_KP_9, Kestrune::KEY_KP9},
	{SDL_SCANCODE_KP_PERIOD, Kestrune::KEY_KP_PERIOD}, {SDL_SCANCODE_KP_DIVIDE, Kestrune::KEY_KP_DIVIDE},
	{SDL_SCANCODE_KP_MULTIPLY, Kestrune::KEY_KP_MULTIPLY}, {SDL_SCANCODE_KP_MINUS, Kestrune::KEY_KP_MINUS},
	{SDL_SCANCODE_KP_PLUS, Kestrune::KEY_KP_PLUS}, {SDL_SCANCODE_KP_ENTER, Kestrune::KEY_KP_ENTER},
	{SDL_SCANCODE_KP_EQUALS, Kestrune::KEY_KP_EQUALS},
	// Arrows
	{SDL_SCANCODE_UP, Kestrune::KEY_UP}, {SDL_SCANCODE_DOWN, Kestrune::KEY_DOWN},
	{SDL_SCANCODE_RIGHT, Kestrune::KEY_RIGHT}, {SDL_SCANCODE_LEFT, Kestrune::KEY_LEFT},
	// Navigation
	{SDL_SCANCODE_HOME, Kestrune::KEY_HOME}, {SDL_SCANCODE_END, Kestrune::KEY_END},
	{SDL_SCANCODE_PAGEUP, Kestrune::KEY_PAGEUP}, {SDL_SCANCODE_PAGEDOWN, Kestrune::KEY_PAGEDOWN},
	{SDL_SCANCODE_INSERT, Kestrune::KEY_HELP},
	// Function keys
	{SDL_SCANCODE_F1, Kestrune::KEY_F1}, {SDL_SCANCODE_F2, Kestrune::KEY_F2}, {SDL_SCANCODE_F3, Kestrune::KEY_F3},
	{SDL_SCANCODE_F4, Kestrune::KEY_F4}, {SDL_SCANCODE_F5, Kestrune::KEY_F5}, {SDL_SCANCODE_F6, Kestrune::KEY_F6},
	{SDL_SCANCODE_F7, Kestrune::KEY_F7}, {SDL_SCANCODE_F8, Kestrune::KEY_F8}, {SDL_SCANCODE_F9, Kestrune::KEY_F9},
	{SDL_SCANCODE_F10, Kestrune::KEY_F10}, {SDL_SCANCODE_F11, Kestrune::KEY_F11},
	{SDL_SCANCODE_F12, Kestrune::KEY_F12}, {SDL_SCANCODE_F13, Kestrune::KEY_F13},
	{SDL_SCANCODE_F14, Kestrune::KEY_F14}, {SDL_SCANCODE_F15, Kestrune::KEY_F15},
};

/// The first code point of UTF-8 text, 0 for empty or malformed text.
int firstCodePoint(const char *text) {
	// Read as unsigned so lead bytes of 0x80 and above compare as large values.
	const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
	if (!s[0]) {
		return 0;
	}
	if (s[0] < 0x80) {
		return s[0];
	}
	// The lead byte gives the length: 110xxxxx is 2 bytes, 1110xxxx is 3, 11110xxx is 4; a
	// continuation byte or 0xF8 and above gives 0.
	int length = (s[0] & 0xE0) == 0xC0 ? 2 : (s[0] & 0xF0) == 0xE0 ? 3 : (s[0] & 0xF8) == 0xF0 ? 4 : 0;
	if (!length) {
		return 0;
	}
	// The mask keeps the lead byte's payload bits: length 2 gives 0x7F >> 2 = 0x1F. Example: "é"
	// is C3 A9, so 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 233.
	int codePoint = s[0] & (0x7F >> length);
	for (int i = 1; i < length; i++) {
		// A missing continuation byte, including the terminating 0 of short text, returns 0, so
		// reading stops at the text's end.
		if ((s[i] & 0xC0) != 0x80) {
			return 0;
		}
		codePoint = (codePoint << 6) | (s[i] & 0x3F);
	}
	return codePoint;
}

} // namespace

KestruneView::KestruneView() {
	// Zeroed so unmapped scancodes yield key 0 and no character until the key map is filled.
	memset(keymap, 0, sizeof(keymap));
	memset(charForScancode, 0, sizeof(charForScancode));
}

KestruneView::~KestruneView() {}

void KestruneView::initKeymap() {
	// Cleared first so only the table's keys are set; each entry's scancode indexes keymap
	// directly.
	memset(keymap, 0, sizeof(keymap));
	for (const KeyEntry &entry : kKeyTable) {
		keymap[entry.scancode] = entry.key;
	}
}

void KestruneView::setCore(Kestrune::SDLCore *newCore) {
	// The key map is filled before the core is attached, in the order SDLHostView::setCore
	// describes.
	initKeymap();
	core = newCore;
	pendingKeyDown = -1;
}

void KestruneView::setWindow(SDL_Window *newWindow) {
	window = newWindow;
	// With no window the id is 0, and handleEvent then skips its window-id filter.
	windowId = window ? SDL_GetWindowID(window) : 0;
	viewReady = window != nullptr;
	if (window) {
		// The drawable size stored here is the baseline checkSize compares against, so the
		// window's first size queues no resize record.
		SDL_GL_GetDrawableSize(window, &glSizeX, &glSizeY);
	}
}

void KestruneView::queue(const HostEvent &record) {
	// Without a core, records are dropped.
	if (!core) {
		return;
	}
	unsigned long long ticket = core->queueHostEvent(record);
	// True only while the latest queued record is a key-down, so any record queued after it stops
	// text from attaching to that key.
	hasPendingKeyDown = record.eventGroup == HostEvent::GROUP_INPUT && record.eventCode == HostEvent::KEY_DOWN;
	pendingKeyDown = ticket;
}

void KestruneView::queueMouse(int code, int x, int y, int button) {
	HostEvent record;
	record.eventGroup = HostEvent::GROUP_INPUT;
	record.eventCode = code;
	record.mouseX = x;
	record.mouseY = y;
	record.mouseButton = (unsigned char)button;
	queue(record);
}

void KestruneView::queueKey(int code, int scancode, bool repeat) {
	// Scancodes outside the map arrays get keyCode 0 and no character.
	bool known = scancode >= 0 && scancode < KEYMAP_SIZE;
	HostEvent record;
	record.eventGroup = HostEvent::GROUP_INPUT;
	record.eventCode = code;
	record.repeat = code == HostEvent::KEY_DOWN && repeat;
	record.keyCode = known ? keymap[scancode] : 0;
	// A key-up carries the character its key-down last received. Example: A pressed, text "a"
	// arrives, so 97 is stored for A's scancode and the key-up record gets 97.
	if (code == HostEvent::KEY_UP && known) {
		record.unicodeChar = charForScancode[scancode];
	}
	// Cleared on each key-down so a key that produces no text does not reuse an older character.
	if (code == HostEvent::KEY_DOWN && known) {
		charForScancode[scancode] = 0;
	}
	queue(record);
	// Set after queuing so attachText knows which scancode the pending key-down came from.
	pendingScancode = scancode;
}

void KestruneView::attachText(const char *utf8) {
	// Text with no key-down still last in the queue (for instance after a mouse move) is dropped.
	if (!core || !hasPendingKeyDown) {
		return;
	}
	int character = firstCodePoint(utf8);
	// Only while the record is still queued (no frame has drained it) and still the last one.
	core->setQueuedCharacter(pendingKeyDown, character);
	if (pendingScancode >= 0 && pendingScancode < KEYMAP_SIZE) {
		charForScancode[pendingScancode] = character;
	}
	// One text event per key-down; later text for the same press is dropped.
	hasPendingKeyDown = false;
}

void KestruneView::checkSize() {
	if (!window) {
		return;
	}
	int width = 0;
	int height = 0;
	SDL_GL_GetDrawableSize(window, &width, &height);
	// Only a change is queued: a drawable going from 1280×720 to 2560×1440 queues one record with
	// mouseX 2560 and mouseY 1440.
	if (width != glSizeX || height != glSizeY) {
		glSizeX = width;
		glSizeY = height;
		HostEvent record;
		record.eventGroup = HostEvent::GROUP_FOCUS;
		record.eventCode = HostEvent::WINDOW_RESIZED;
		record.mouseX = width;
		record.mouseY = height;
		queue(record);
	}
}

void KestruneView::handleEvent(const SDL_Event &event) {
	switch (event.type) {
	case SDL_QUIT:
		closeRequested = true;
		return;
	case SDL_WINDOWEVENT:
		// Events of other windows are ignored once a window is set.
		if (window && event.window.windowID != windowId) {
			return;
		}
		switch (event.window.event) {
		case SDL_WINDOWEVENT_CLOSE:
			closeRequested = true;
			return;
		case SDL_WINDOWEVENT_FOCUS_LOST:
		case SDL_WINDOWEVENT_FOCUS_GAINED: {
			HostEvent record;
			record.eventGroup = HostEvent::GROUP_FOCUS;
			record.eventCode = event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ? HostEvent::FOCUS_LOST
			                                                                    : HostEvent::FOCUS_GAINED;
			queue(record);
			return;
		}
		case SDL_WINDOWEVENT_SIZE_CHANGED:
		case SDL_WINDOWEVENT_RESIZED:
		case SDL_WINDOWEVENT_EXPOSED:
			// Expose events also check the size, so a size change seen then is reported as well.
			checkSize();
			return;
		default:
			return;
		}
	case SDL_MOUSEMOTION:
		if (window && event.motion.windowID != windowId) {
			return;
		}
		// Remembered because wheel records take the last pointer position.
		mouseX = event.motion.x;
		mouseY = event.motion.y;
		queueMouse(HostEvent::MOUSE_MOVE, event.motion.x, event.motion.y, 0);
		return;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP: {
		if (window && event.button.windowID != windowId) {
			return;
		}
		// Left becomes 0, right 1, and every other button 2.
		int button = event.button.button == SDL_BUTTON_LEFT ? 0 : (event.button.button == SDL_BUTTON_RIGHT ? 1 : 2);
		mouseX = event.button.x;
		mouseY = event.button.y;
		queueMouse(event.type == SDL_MOUSEBUTTONDOWN ? HostEvent::MOUSE_DOWN : HostEvent::MOUSE_UP, event.button.x,
			event.button.y, button);
		return;
	}
	case SDL_MOUSEWHEEL: {
		if (window && event.wheel.windowID != windowId) {
			return;
		}
		int vertical = event.wheel.y;
		// Negated for flipped wheels so that a positive value always means wheel up.
		if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
			vertical = -vertical;
		}
		// Horizontal scrolling is not reported.
		if (vertical > 0) {
			// One record per SDL event whatever its amount: y = 3 queues a single WHEEL_UP.
			queueMouse(HostEvent::MOUSE_WHEEL_UP, mouseX, mouseY, 0);
		} else if (vertical < 0) {
			queueMouse(HostEvent::MOUSE_WHEEL_DOWN, mouseX, mouseY, 0);
		}
		return;
	}
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		if (window && event.key.windowID != windowId) {
			return;
		}
		// The physical scancode is passed on; queueKey maps it to the engine key.
		queueKey(event.type == SDL_KEYDOWN ? HostEvent::KEY_DOWN : HostEvent::KEY_UP, event.key.keysym.scancode,
			event.key.repeat != 0);
		return;
	case SDL_TEXTINPUT:
		if (window && event.text.windowID != windowId) {
			return;
		}
		// Text events carry no key; attachText gives their first code point to the pending
		// key-down.
		attachText(event.text.text);
		return;
	default:
		return;
	}
}
