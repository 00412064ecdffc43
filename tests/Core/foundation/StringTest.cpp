/*
 * Tests Kestrune::String, which holds UTF-8 bytes, together with the free converters wstrToUtf8
 * and utf8toWStr. Wide input is encoded when a String is built, while char input is copied byte
 * for byte without any check. The wide copy, wideContents, is rebuilt only when
 * getWDataWithEncoding is asked for it, so assignment and += leave it holding older text until the
 * next request. Length, substr, find, split, replace and case mapping all work on bytes, so a
 * two-byte character counts as two and only ASCII letters change case.
 */
#include "Kestrune.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using Kestrune::String;

namespace {

// The unit the decoder emits for a bad or unfinished sequence, as the decode cases expect. It is
// cast through an unsigned value, so where wchar_t is a signed 32-bit type it is negative, which
// the encoder case relies on.
const wchar_t ERR = static_cast<wchar_t>(0xFFFFFFBDu);

// Builds a std::string from unsigned byte values, so cases can list bytes above 0x7F without
// narrowing casts to char.
std::string bytes(std::initializer_list<unsigned char> list) {
	return std::string(list.begin(), list.end());
}

// Turns split pieces into std::string so EXPECT_EQ can compare them with a vector of literals and
// print both sides on failure.
std::vector<std::string> texts(const std::vector<String> &pieces) {
	std::vector<std::string> out;
	for (const String &p : pieces)
		out.push_back(p.getSTLString());
	return out;
}

} // namespace

// ---- Encoder -------------------------------------------------------------------------------

struct EncodeCase {
	std::wstring units;
	std::string utf8;
};

// The cases sit on each length boundary: 0x7F is the last one-byte unit, 0x7FF the last two-byte,
// 0xFFFF the last three-byte and 0x10FFFF the last four-byte, and anything above becomes '?'.
// Worked: 0xE9 splits into the eleven bits 00011 101001, giving 110 00011 = C3 and 10 101001 = A9.
TEST(Utf8Encode, UnitsEncodeToTheirByteForms) {
	const EncodeCase cases[] = {
		{L"", ""},
		{L"A", "A"},
		{std::wstring(1, 0x7F), bytes({0x7F})},
		{std::wstring(1, 0x80), bytes({0xC2, 0x80})},
		{std::wstring(1, 0xE9), bytes({0xC3, 0xA9})},
		{std::wstring(1, 0x7FF), bytes({0xDF, 0xBF})},
		{std::wstring(1, 0x800), bytes({0xE0, 0xA0, 0x80})},
		{std::wstring(1, 0x20AC), bytes({0xE2, 0x82, 0xAC})},
		{std::wstring(1, 0xD800), bytes({0xED, 0xA0, 0x80})}, // surrogates are not rejected
		{std::wstring(1, 0xFFFF), bytes({0xEF, 0xBF, 0xBF})},
		{std::wstring(1, 0x1F600), bytes({0xF0, 0x9F, 0x98, 0x80})},
		{std::wstring(1, 0x10FFFF), bytes({0xF4, 0x8F, 0xBF, 0xBF})},
		{std::wstring(1, 0x110000), "?"},
		{std::wstring(1, 0x7FFFFFFF), "?"},
		{std::wstring(1, ERR), bytes({0xBD})}, // a negative unit keeps its low byte
		{std::wstring(1, static_cast<wchar_t>(-1)), bytes({0xFF})},
		{std::wstring{L'a', 0xE9, 0x110000, L'z'}, bytes({'a', 0xC3, 0xA9, '?', 'z'})},
	};
	for (const EncodeCase &c : cases) {
		// Starting from "stale" shows that the converter replaces its target rather than appending
		// to it.
		std::string out = "stale";
		Kestrune::wstrToUtf8(out, c.units);
		// The first unit is printed in hex, or 0 for the empty case, so a failure names its case.
		EXPECT_EQ(c.utf8, out) << "first unit " << std::hex
			<< (c.units.empty() ? 0u : static_cast<unsigned>(c.units[0]));
	}
}

// ---- Decoder -------------------------------------------------------------------------------

struct DecodeCase {
	const char *name;
	std::string utf8;
	std::wstring units;
};

// A lead byte whose continuations never arrive gives one ERR. In "lead drops unfinished", E2 82
// still needs a byte when C3 starts a new sequence, so the unfinished one vanishes without an ERR
// and C3 A9 decodes to 0xE9. Overlong forms and surrogates decode as they are instead of being
// rejected.
TEST(Utf8Decode, BytesDecodeToUnitsWithErrorUnits) {
	const DecodeCase cases[] = {
		{"empty", "", L""},
		{"ascii", "Ab1", L"Ab1"},
		{"two bytes", bytes({0xC3, 0xA9}), std::wstring(1, 0xE9)},
		{"three bytes", bytes({0xE2, 0x82, 0xAC}), std::wstring(1, 0x20AC)},
		{"four bytes", bytes({0xF0, 0x9F, 0x98, 0x80}), std::wstring(1, 0x1F600)},
		{"truncated at end", bytes({0x41, 0xC3}), std::wstring{0x41, ERR}},
		{"lead then ascii", bytes({0xC3, 0x41}), std::wstring{ERR, 0x41}},
		{"lone continuation", bytes({0x80}), std::wstring{ERR}},
		{"lead drops unfinished", bytes({0xE2, 0x82, 0xC3, 0xA9}), std::wstring{0xE9}},
		{"byte F8 and above", bytes({0xF8, 0x41, 0xFF}), std::wstring{ERR, 0x41, ERR}},
		{"F8 cancels pending", bytes({0xC3, 0xF8, 0x41}), std::wstring{ERR, 0x41}},
		{"overlong kept", bytes({0xC0, 0x80}), std::wstring{0x00}},
		{"surrogate kept", bytes({0xED, 0xA0, 0x80}), std::wstring{0xD800}},
		{"two continuations extra", bytes({0xC3, 0xA9, 0xA9}), std::wstring{0xE9, ERR}},
	};
	for (const DecodeCase &c : cases) {
		// As in the encoder test, a non-empty target proves the output is replaced.
		std::wstring out = L"stale";
		Kestrune::utf8toWStr(out, c.utf8);
		EXPECT_EQ(c.units, out) << c.name;
	}
}

TEST(Utf8Decode, EveryUnitUpTo10FFFFRoundTrips) {
	std::wstring all;
	// The step is 1 up to 0x3000 and 97 beyond it, which keeps the string short while still
	// covering every byte length; unit 0 and the surrogates are included, and neither converter
	// rejects them.
	for (wchar_t c = 0; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 97))
		all.push_back(c);
	std::string utf8;
	std::wstring back;
	Kestrune::wstrToUtf8(utf8, all);
	Kestrune::utf8toWStr(back, utf8);
	EXPECT_EQ(all, back);
}

// ---- Construction and the wide copy --------------------------------------------------------

TEST(String, ConstructorsTakeBytesOrEncodeWideText) {
	// Null pointers give an empty string, even when a length is given.
	EXPECT_EQ("", String(static_cast<const char *>(nullptr)).getSTLString());
	EXPECT_EQ("", String(static_cast<const wchar_t *>(nullptr)).getSTLString());
	EXPECT_EQ("", String(static_cast<const char *>(nullptr), 5).getSTLString());
	EXPECT_EQ("abc", String("abc").getSTLString());
	EXPECT_EQ("ab", String("abcdef", 2).getSTLString());
	// With an explicit length the embedded NUL is kept, because the length and not the terminator
	// bounds the copy.
	EXPECT_EQ(std::string("a\0b", 3), String("a\0bc", 3).getSTLString());
	EXPECT_EQ("xyz", String(std::string("xyz")).getSTLString());
	EXPECT_EQ(bytes({'h', 0xC3, 0xA9}), String(L"h\u00e9").getSTLString());
	EXPECT_EQ(bytes({'h', 0xC3, 0xA9}), String(std::wstring(L"h\u00e9")).getSTLString());
	EXPECT_EQ(bytes({0xF0, 0x9F, 0x98, 0x80}), String(static_cast<wchar_t>(0x1F600)).getSTLString());
	EXPECT_EQ("?", String(static_cast<wchar_t>(0x110000)).getSTLString());
	// Building from wide text fills only the bytes; the wide copy is still empty until someone
	// asks for it.
	EXPECT_TRUE(String(L"abc").wideContents.empty());
	// Bytes are taken unchecked: an invalid sequence survives construction as it is.
	EXPECT_EQ(bytes({0xFF, 0x80}), String(bytes({0xFF, 0x80}).c_str()).getSTLString());
}

TEST(String, WideCopyIsRebuiltOnEveryRequestOnly) {
	String a("x");
	String b(bytes({'n', 0xC3, 0xA9}).c_str());
	// The request decodes the current bytes into wideContents and returns a pointer into it.
	EXPECT_STREQ(L"x", a.getWDataWithEncoding(0));

	a = b; // assignment changes only the text; the wide copy stays stale
	EXPECT_EQ(L"x", a.wideContents);
	EXPECT_EQ(std::wstring(L"n\u00e9"), std::wstring(a.getWDataWithEncoding(0)));

	a += String("!");
	EXPECT_EQ(std::wstring(L"n\u00e9"), a.wideContents);
	EXPECT_EQ(std::wstring(L"n\u00e9!"), std::wstring(a.getWDataWithEncoding(0)));

	// Unlike assignment, copying also takes over the wide copy.
	String copy(a); // copy construction copies the wide copy too
	EXPECT_EQ(a.wideContents, copy.wideContents);

	// Any encoding other than 0 yields null.
	EXPECT_EQ(nullptr, a.getWDataWithEncoding(1));
	EXPECT_EQ(nullptr, a.getWDataWithEncoding(-1));
	// Comparison ignores the wide copy.
	EXPECT_EQ(String(a.getSTLString()), a);
}

TEST(String, EncodingAccessorsOnlyHonourUtf8) {
	String s("hello");
	EXPECT_EQ(s.c_str(), s.getDataWithEncoding(0));
	EXPECT_EQ(nullptr, s.getDataWithEncoding(1));
	// The size counts bytes without the terminator.
	EXPECT_EQ(5u, s.getDataSizeWithEncoding(0));
	EXPECT_EQ(0u, s.getDataSizeWithEncoding(1));

	char other[] = "other";
	// Encoding 1 is ignored and leaves the text as it was.
	s.setDataWithEncoding(other, 1);
	EXPECT_EQ("hello", s.getSTLString());
	s.setDataWithEncoding(other, 0);
	EXPECT_EQ("other", s.getSTLString());
	other[0] = 'X'; // the bytes are copied, not kept
	EXPECT_EQ("other", s.getSTLString());
	// A null pointer clears the text.
	s.setDataWithEncoding(nullptr, 0);
	EXPECT_EQ("", s.getSTLString());
}

// ---- Operators -----------------------------------------------------------------------------

TEST(String, ConcatenationAndComparisonAreByteWise) {
	const String a("ab");
	EXPECT_EQ("abcd", (a + String("cd")).getSTLString());
	EXPECT_EQ("abcd", (a + "cd").getSTLString());
	EXPECT_EQ("xyab", ("xy" + a).getSTLString());
	// Appending a null char pointer adds nothing, and operator+ never changes a.
	EXPECT_EQ("ab", (a + static_cast<const char *>(nullptr)).getSTLString());
	EXPECT_EQ("ab", a.getSTLString());

	String s;
	s += "x";
	s += String(L"\u00e9");
	s.append('!');
	EXPECT_EQ(bytes({'x', 0xC3, 0xA9, '!'}), s.getSTLString());
	// Four bytes: 'x', the two bytes of é, and '!'.
	EXPECT_EQ(4u, s.length());

	EXPECT_TRUE(String("ab") == String("ab"));
	EXPECT_TRUE(String("ab") != String("aB"));
	// Equality compares full byte lengths, so an embedded NUL still counts.
	EXPECT_TRUE(String(std::string("a\0b", 3)) != String("a"));
	// A precomposed and a decomposed e-acute are different bytes.
	EXPECT_TRUE(String(L"\u00e9") != String(L"e\u0301"));
}

TEST(String, SubstrAndSearchUseByteIndices) {
	// Bytes are a(0) C3 A9(1, 2) b(3) C3 A9(4, 5), six in total. substr at index 6 gives an empty
	// string, while index 7 is past the end and throws std::out_of_range.
	const String s(L"a\u00e9b\u00e9");
	EXPECT_EQ(6u, s.length());
	EXPECT_EQ("b", s.substr(3, 1).getSTLString());
	EXPECT_EQ(bytes({'b', 0xC3, 0xA9}), s.substr(3).getSTLString());
	EXPECT_EQ(bytes({'b', 0xC3, 0xA9}), s.substr(3, String::npos).getSTLString());
	EXPECT_EQ("", s.substr(6, 2).getSTLString());
	EXPECT_THROW(s.substr(7, 1), std::out_of_range);

	const String e(L"\u00e9");
	EXPECT_EQ(1u, s.find(e));
	// Starting at 2 skips the é at 1 and finds the one at 4.
	EXPECT_EQ(4u, s.find(e, 2));
	EXPECT_EQ(String::npos, s.find("z"));
	EXPECT_EQ(4u, s.rfind(e));
	EXPECT_EQ(4u, s.findLastOf(e));
	EXPECT_EQ(String::npos, s.rfind("z"));
}

// ---- split / replace / case / isNumber -----------------------------------------------------

struct SplitCase {
	const char *text;
	const char *delimiters;
	std::vector<std::string> pieces;
};

// Each byte of the delimiter string cuts on its own. n cuts give n + 1 pieces, with empty pieces
// kept at either end or between adjacent delimiters, and empty text gives no pieces at all.
TEST(String, SplitCutsAtEverySingleByteDelimiter) {
	const SplitCase cases[] = {
		{"", ",", {}},
		{"a,,b", ",", {"a", "", "b"}},
		{"x", ",", {"x"}},
		{"a;b,c", ",;", {"a", "b", "c"}},
		{"/a/b", "/", {"", "a", "b"}},
		{"a/b/", "/", {"a", "b", ""}},
		{",", ",", {"", ""}},
		{"a,b", "", {"a,b"}},
		{"a::b", "::", {"a", "", "b"}}, // a set of bytes, not a separator
	};
	for (const SplitCase &c : cases)
		EXPECT_EQ(c.pieces, texts(String(c.text).split(c.delimiters)))
			<< "'" << c.text << "' at '" << c.delimiters << "'";
}

struct ReplaceCase {
	const char *text, *what, *with, *result;
};

// Matches are taken left to right without overlap, and the scan resumes after the inserted text.
// So "aaa" with a→aa gives six a's instead of growing forever, and "aaaa" with aa→a matches at 0
// and 2, giving "aa".
TEST(String, ReplaceScansLeftToRightOnce) {
	const ReplaceCase cases[] = {
		{"aaa", "a", "aa", "aaaaaa"},
		{"a.b.c", ".", "/", "a/b/c"},
		{"abcabc", "bc", "", "aa"},
		{"aaaa", "aa", "a", "aa"},
		{"hello", "x", "y", "hello"},
		{"", "a", "b", ""},
		{"abc", "", "X", "abc"}, // an empty pattern changes nothing
	};
	for (const ReplaceCase &c : cases) {
		const String s(c.text);
		EXPECT_EQ(c.result, s.replace(c.what, c.with).getSTLString())
			<< c.text << " / " << c.what << " -> " << c.with;
		// replace returns a new String and leaves the source unchanged.
		EXPECT_EQ(c.text, s.getSTLString());
	}
}

TEST(String, CaseMappingTouchesOnlyAsciiLetters) {
	const String s(L"Ab\u00c9z-9\u00e9");
	const std::string tail = String(L"\u00c9").getSTLString();
	EXPECT_EQ("ab" + tail + "z-9" + String(L"\u00e9").getSTLString(), s.toLowerCase().getSTLString());
	EXPECT_EQ("AB" + tail + "Z-9" + String(L"\u00e9").getSTLString(), s.toUpperCase().getSTLString());
	// Bytes outside ASCII, here the two bytes of É and the invalid FF 80, pass through unchanged.
	EXPECT_EQ(bytes({0xFF, 0x80, 'a'}), String(bytes({0xFF, 0x80, 'A'}).c_str()).toLowerCase().getSTLString());
}

TEST(String, IsNumberAcceptsOnlyAsciiDigits) {
	const struct {
		const char *text;
		bool number;
	} cases[] = {
		{"", false}, {"0123", true}, {"7", true}, {"-1", false}, {"1.5", false},
		{" 1", false}, {"1 ", false}, {"+1", false}, {"1e3", false}, {"0x1", false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.number, String(c.text).isNumber()) << "'" << c.text << "'";
	EXPECT_FALSE(String(L"\u0663").isNumber()); // Arabic-Indic three is not an ASCII digit
}

// ---- Number formatting ---------------------------------------------------------------------

TEST(String, NumberToStringAlwaysHasTwoDecimals) {
	const struct {
		double value;
		const char *text;
	} cases[] = {
		{1, "1.00"},
		{-0.5, "-0.50"},
		{0, "0.00"},
		{1.257, "1.26"},
		{1e20, "100000000000000000000.00"},
		{-123456.789, "-123456.79"},
	};
	// The output follows "%.2f": two decimals, rounded, with a leading minus for negatives.
	for (const auto &c : cases)
		EXPECT_EQ(c.text, String::NumberToString(c.value).getSTLString()) << c.value;
}

TEST(String, NumberToStringHandlesHugeMagnitudes) {
	// From about 1e125 on, the text no longer fits 128 bytes; it must still come out whole.
	const struct {
		double value;
		size_t length;
	} cases[] = {
		{1e124, 127}, {1e125, 128}, {1e200, 203}, {-1e300, 305}, {1.7976931348623157e308, 312},
	};
	for (const auto &c : cases) {
		// 400 bytes holds the longest case (312 characters plus its NUL), so snprintf gives the
		// full reference text.
		char expected[400];
		std::snprintf(expected, sizeof(expected), "%.2f", c.value);
		const String text = String::NumberToString(c.value);
		EXPECT_EQ(c.length, text.length()) << c.value;
		EXPECT_EQ(expected, text.getSTLString()) << c.value;
		EXPECT_EQ(".00", text.substr(text.length() - 3).getSTLString());
		// strtod must read back exactly the same double, so no digit may be lost or truncated.
		EXPECT_EQ(c.value, std::strtod(text.c_str(), nullptr));
	}
	EXPECT_EQ("-1000", String::NumberToString(-1e300).substr(0, 5).getSTLString());
}

TEST(String, IntToStringFormatsDecimal) {
	EXPECT_EQ("-7", String::IntToString(-7).getSTLString());
	EXPECT_EQ("0", String::IntToString(0).getSTLString());
	EXPECT_EQ("2147483647", String::IntToString(2147483647).getSTLString());
	// Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
	EXPECT_EQ("-2147483648", String::IntToString(-2147483647 - 1).getSTLString());
}
