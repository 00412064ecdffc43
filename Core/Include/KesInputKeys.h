#pragma once

namespace Kestrune {

/// Engine key values, 0-511, as the platform host reports them. Printable keys carry their
/// ASCII value; letters always carry the lower-case value whatever the shift state.
enum KesKEY : int {
	KEY_UNKNOWN = 0,

	KEY_BACKSPACE = 8,
	KEY_TAB = 9,
	KEY_RETURN = 13,
	KEY_ESCAPE = 27,
	KEY_SPACE = 32,
	KEY_QUOTE = 39,
	KEY_COMMA = 44,
	KEY_MINUS = 45,
	KEY_PERIOD = 46,
	KEY_SLASH = 47,
	KEY_0 = 48,
	KEY_1 = 49,
	KEY_2 = 50,
	KEY_3 = 51,
	KEY_4 = 52,
	KEY_5 = 53,
	KEY_6 = 54,
	KEY_7 = 55,
	KEY_8 = 56,
	KEY_9 = 57,
	KEY_SEMICOLON = 59,
	KEY_EQUALS = 61,
	KEY_LEFTBRACKET = 91,
	KEY_BACKSLASH = 92,
	KEY_RIGHTBRACKET = 93,

	/// Letters: the lower-case ASCII values 97-122.
	KEY_a = 97,
	KEY_b = 98,
	KEY_c = 99,
	KEY_d = 100,
	KEY_e = 101,
	KEY_f = 102,
	KEY_g = 103,
	KEY_h = 104,
	KEY_i = 105,
	KEY_j = 106,
	KEY_k = 107,
	KEY_l = 108,
	KEY_m = 109,
	KEY_n = 110,
	KEY_o = 111,
	KEY_p = 112,
	KEY_q = 113,
	KEY_r = 114,
	KEY_s = 115,
	KEY_t = 116,
	KEY_u = 117,
	KEY_v = 118,
	KEY_w = 119,
	KEY_x = 120,
	KEY_y = 121,
	KEY_z = 122,

	KEY_DELETE = 127,

	KEY_KP0 = 256,
	KEY_KP1 = 257,
	KEY_KP2 = 258,
	KEY_KP3 = 259,
	KEY_KP4 = 260,
	KEY_KP5 = 261,
	KEY_KP6 = 262,
	KEY_KP7 = 263,
	KEY_KP8 = 264,
	KEY_KP9 = 265,
	KEY_KP_PERIOD = 266,
	KEY_KP_DIVIDE = 267,
	KEY_KP_MULTIPLY = 268,
	KEY_KP_MINUS = 269,
	KEY_KP_PLUS = 270,
	KEY_KP_ENTER = 271,
	KEY_KP_EQUALS = 272,

	KEY_UP = 273,
	KEY_DOWN = 274,
	KEY_RIGHT = 275,
	KEY_LEFT = 276,
	KEY_INSERT = 277,
	KEY_HOME = 278,
	KEY_END = 279,
	KEY_PAGEUP = 280,
	KEY_PAGEDOWN = 281,

	KEY_F1 = 282,
	KEY_F2 = 283,
	KEY_F3 = 284,
	KEY_F4 = 285,
	KEY_F5 = 286,
	KEY_F6 = 287,
	KEY_F7 = 288,
	KEY_F8 = 289,
	KEY_F9 = 290,
	KEY_F10 = 291,
	KEY_F11 = 292,
	KEY_F12 = 293,
	KEY_F13 = 294,
	KEY_F14 = 295,
	KEY_F15 = 296,

	KEY_CAPSLOCK = 301,
	KEY_RSHIFT = 303,
	KEY_LSHIFT = 304,
	KEY_RCTRL = 305,
	KEY_LCTRL = 306,
	KEY_RALT = 307, ///< Right alt (option).
	KEY_LALT = 308, ///< Left alt (option).
	KEY_LSUPER = 311, ///< Left command (system) key.
	KEY_RSUPER = 312, ///< Right command (system) key.
	KEY_FN = 314, ///< The function (fn) modifier key.
	KEY_HELP = 315,

	/// Size of the key state table: values above KEY_LAST are dispatched but never stored.
	KEY_LAST = 511
};

} // namespace Kestrune
