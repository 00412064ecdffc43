// The view's key map: SDL scancodes (physical keys) to engine key values.

#include "KestruneView.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

namespace {

// One row of the expected map: a physical key's SDL scancode, the engine value the view's key map
// must hold at that scancode, and a label shown when the check fails.
struct KeyCase {
	// Used directly as an index into both view.keymap and the listed array, so every row's
	// scancode must be below KestruneView::KEYMAP_SIZE.
	int scancode;
	// The engine value expected at that index; for example, SDL_SCANCODE_A must give 97 and
	// SDL_SCANCODE_UP must give 273.
	int key;
	// Used only in failure messages.
	const char *name;
};

// Written out by value so the table checks the numbers the engine and the game rely on.
const KeyCase kKeys[] = {
	{SDL_SCANCODE_A, 97, "a"}, {SDL_SCANCODE_S, 115, "s"}, {SDL_SCANCODE_D, 100, "d"}, {SDL_SCANCODE_F, 102, "f"},
	{SDL_SCANCODE_H, 104, "h"}, {SDL_SCANCODE_G, 103, "g"}, {SDL_SCANCODE_Z, 122, "z"}, {SDL_SCANCODE_X, 120, "x"},
	{SDL_SCANCODE_C, 99, "c"}, {SDL_SCANCODE_V, 118, "v"}, {SDL_SCANCODE_B, 98, "b"}, {SDL_SCANCODE_Q, 113, "q"},
	{SDL_SCANCODE_W, 119, "w"}, {SDL_SCANCODE_E, 101, "e"}, {SDL_SCANCODE_R, 114, "r"}, {SDL_SCANCODE_Y, 121, "y"},
	{SDL_SCANCODE_T, 116, "t"}, {SDL_SCANCODE_O, 111, "o"}, {SDL_SCANCODE_U, 117, "u"}, {SDL_SCANCODE_I, 105, "i"},
	{SDL_SCANCODE_P, 112, "p"}, {SDL_SCANCODE_L, 108, "l"}, {SDL_SCANCODE_J, 106, "j"}, {SDL_SCANCODE_K, 107, "k"},
	{SDL_SCANCODE_N, 110, "n"}, {SDL_SCANCODE_M, 109, "m"},
	{SDL_SCANCODE_1, 49, "1"}, {SDL_SCANCODE_2, 50, "2"}, {SDL_SCANCODE_3, 51, "3"}, {SDL_SCANCODE_4, 52, "4"},
	{SDL_SCANCODE_5, 53, "5"}, {SDL_SCANCODE_6, 54, "6"}, {SDL_SCANCODE_7, 55, "7"}, {SDL_SCANCODE_8, 56, "8"},
	{SDL_SCANCODE_9, 57, "9"}, {SDL_SCANCODE_0, 48, "0"},
	{SDL_SCANCODE_EQUALS, 61, "="}, {SDL_SCANCODE_MINUS, 45, "-"}, {SDL_SCANCODE_RIGHTBRACKET, 93, "]"},
	{SDL_SCANCODE_LEFTBRACKET, 91, "["}, {SDL_SCANCODE_APOSTROPHE, 39, "'"}, {SDL_SCANCODE_SEMICOLON, 59, ";"},
	{SDL_SCANCODE_BACKSLASH, 92, "\\"}, {SDL_SCANCODE_COMMA, 44, ","}, {SDL_SCANCODE_SLASH, 47, "/"},
	{SDL_SCANCODE_PERIOD, 46, "."},
	{SDL_SCANCODE_RETURN, 13, "return"}, {SDL_SCANCODE_TAB, 9, "tab"}, {SDL_SCANCODE_SPACE, 32, "space"},
	{SDL_SCANCODE_BACKSPACE, 8, "backspace"}, {SDL_SCANCODE_ESCAPE, 27, "escape"},
	{SDL_SCANCODE_DELETE, 127, "forward delete"},
	{SDL_SCANCODE_LGUI, 311, "left super"}, {SDL_SCANCODE_RGUI, 312, "right super"},
	{SDL_SCANCODE_LSHIFT, 304, "left shift"}, {SDL_SCANCODE_RSHIFT, 303, "right shift"},
	{SDL_SCANCODE_CAPSLOCK, 301, "caps lock"}, {SDL_SCANCODE_LALT, 308, "left alt"},
	{SDL_SCANCODE_RALT, 307, "right alt"}, {SDL_SCANCODE_LCTRL, 306, "left control"},
	{SDL_SCANCODE_RCTRL, 305, "right control"},
	{SDL_SCANCODE_KP_0, 256, "keypad 0"}, {SDL_SCANCODE_KP_1, 257, "keypad 1"}, {SDL_SCANCODE_KP_2, 258, "keypad 2"},
	{SDL_SCANCODE_KP_3, 259, "keypad 3"}, {SDL_SCANCODE_KP_4, 260, "keypad 4"}, {SDL_SCANCODE_KP_5, 261, "keypad 5"},
	{SDL_SCANCODE_KP_6, 262, "keypad 6"}, {SDL_SCANCODE_KP_7, 263, "keypad 7"}, {SDL_SCANCODE_KP_8, 264, "keypad 8"},
	{SDL_SCANCODE_KP_9, 265, "keypad 9"}, {SDL_SCANCODE_KP_PERIOD, 266, "keypad ."},
	{SDL_SCANCODE_KP_DIVIDE, 267, "keypad /"}, {SDL_SCANCODE_KP_MULTIPLY, 268, "keypad *"},
	{SDL_SCANCODE_KP_MINUS, 269, "keypad -"}, {SDL_SCANCODE_KP_PLUS, 270, "keypad +"},
	{SDL_SCANCODE_KP_ENTER, 271, "keypad enter"}, {SDL_SCANCODE_KP_EQUALS, 272, "keypad ="},
	{SDL_SCANCODE_UP, 273, "up"}, {SDL_SCANCODE_DOWN, 274, "down"}, {SDL_SCANCODE_RIGHT, 275, "right"},
	{SDL_SCANCODE_LEFT, 276, "left"},
	{SDL_SCANCODE_HOME, 278, "home"}, {SDL_SCANCODE_END, 279, "end"}, {SDL_SCANCODE_PAGEUP, 280, "page up"},
	{SDL_SCANCODE_PAGEDOWN, 281, "page down"}, {SDL_SCANCODE_INSERT, 315, "help (insert)"},
	{SDL_SCANCODE_F1, 282, "F1"}, {SDL_SCANCODE_F2, 283, "F2"}, {SDL_SCANCODE_F3, 284, "F3"},
	{SDL_SCANCODE_F4, 285, "F4"}, {SDL_SCANCODE_F5, 286, "F5"}, {SDL_SCANCODE_F6, 287, "F6"},
	{SDL_SCANCODE_F7, 288, "F7"}, {SDL_SCANCODE_F8, 289, "F8"}, {SDL_SCANCODE_F9, 290, "F9"},
	{SDL_SCANCODE_F10, 291, "F10"}, {SDL_SCANCODE_F11, 292, "F11"}, {SDL_SCANCODE_F12, 293, "F12"},
	{SDL_SCANCODE_F13, 294, "F13"}, {SDL_SCANCODE_F14, 295, "F14"}, {SDL_SCANCODE_F15, 296, "F15"},
};

// Checks the map in both directions: each table row holds its value, and every scancode outside
// the table holds 0.
TEST(HostKeyMap, EveryMappedKeyGivesItsEngineValueAndNothingElseIsMapped) {
	KestruneView view;
	view.setCore(nullptr); // fills the key map
	// Starts all false, so any scancode that no table row touches is left for the zero check in
	// the second loop.
	bool listed[KestruneView::KEYMAP_SIZE] = {};
	for (const KeyCase &c : kKeys) {
		// A row that disagrees fails here with its name, and the loop goes on to the other rows.
		EXPECT_EQ(view.keymap[c.scancode], c.key) << c.name;
		listed[c.scancode] = true;
	}
	// Walks the whole map rather than the table, so a stray mapping at any scancode is caught, not
	// only one near a listed key.
	for (int scancode = 0; scancode < KestruneView::KEYMAP_SIZE; scancode++) {
		if (!listed[scancode]) {
			// 0 is the value an unmapped scancode must give; the event test shows a key outside
			// the map arriving as key 0.
			EXPECT_EQ(view.keymap[scancode], 0) << "scancode " << scancode;
		}
	}
	// Fixes the row count at 102, so adding or dropping a table row means changing this number as
	// well.
	EXPECT_EQ(sizeof(kKeys) / sizeof(kKeys[0]), 102u); // every key of the engine's table but fn
}

} // namespace
