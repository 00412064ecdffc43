/*
 * Wraps a UTF-8 std::string, contents, and adds wide-string conversion, search, splitting,
 * replacement, byte-wise case changes and number formatting. Wide input is encoded into contents
 * by wstrToUtf8. Wide output is decoded on demand by utf8toWStr into wideContents. The encoding
 * accessors accept only ENCODING_UTF8; any other encoding gives null, 0 or no change.
 */
#include "KesString.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace Kestrune {

static_assert(sizeof(wchar_t) == 4, "the wide copy holds one 32-bit unit per code point");

// Encodes each 32-bit unit in one to four bytes; example: U+00E9 becomes 0xC3 0xA9.
void wstrToUtf8(std::string &out, const std::wstring &in) {
	out.clear();
	out.reserve(in.size());
	for (wchar_t unit : in) {
		// Compared as a signed 32-bit value: a negative unit falls into the one-byte case.
		const int32_t c = static_cast<int32_t>(unit);
		if (c <= 0x7F) {
			out.push_back(static_cast<char>(c & 0xFF));
		} else if (c <= 0x7FF) {
			out.push_back(static_cast<char>(0xC0 | ((c >> 6) & 0x1F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		} else if (c <= 0xFFFF) {
			out.push_back(static_cast<char>(0xE0 | ((c >> 12) & 0x0F)));
			out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		} else if (c <= 0x10FFFF) {
			out.push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
			out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		} else {
			// Values above 0x10FFFF have no UTF-8 form and become "?".
			out.push_back('?');
		}
	}
}

// Rebuilds each code point from a lead byte's payload and six bits per continuation byte: "C3 A9"
// gives 3, then (3 << 6) | 0x29 = 0xE9.
void utf8toWStr(std::wstring &out, const std::string &in) {
	out.clear();
	out.reserve(in.size());
	int pending = 0;        // continuation bytes still expected
	uint32_t accumulator = 0;
	for (char ch : in) {
		const unsigned char b = static_cast<unsigned char>(ch);
		if (b < 0x80) {
			// An ASCII byte cuts off an unfinished sequence, giving one error unit before the
			// byte.
			if (pending != 0)
				out.push_back(String::WIDE_ERROR_UNIT);
			out.push_back(static_cast<wchar_t>(b));
			pending = 0;
		} else if (b <= 0xBF) {
			// A continuation byte with no lead byte becomes one error unit.
			if (pending == 0) {
				out.push_back(String::WIDE_ERROR_UNIT);
			} else {
				accumulator = (accumulator << 6) | (b & 0x3F);
				if (--pending == 0)
					out.push_back(static_cast<wchar_t>(accumulator));
			}
		} else if (b <= 0xDF) {
			// A lead byte drops any unfinished sequence without an error unit.
			accumulator = b & 0x1F;
			pending = 1;
		} else if (b <= 0xEF) {
			accumulator = b & 0x0F;
			pending = 2;
		} else if (b <= 0xF7) {
			accumulator = b & 0x07;
			pending = 3;
		} else {
			// Bytes 0xF8 to 0xFF never start a sequence.
			out.push_back(String::WIDE_ERROR_UNIT);
			pending = 0;
		}
	}
	// Input that ends inside a sequence adds a final error unit.
	if (pending != 0)
		out.push_back(String::WIDE_ERROR_UNIT);
}

String::String() {}

// A null pointer gives an empty string.
String::String(const char *s) {
	if (s)
		contents = s;
}

String::String(const char *s, size_t n) {
	if (s)
		contents.assign(s, n);
}

String::String(const std::string &s) : contents(s) {}

String::String(const wchar_t *s) {
	if (s)
		wstrToUtf8(contents, std::wstring(s));
}

String::String(const std::wstring &s) {
	wstrToUtf8(contents, s);
}

String::String(wchar_t c) {
	wstrToUtf8(contents, std::wstring(1, c));
}

String &String::operator=(const String &other) {
	contents = other.contents;
	return *this;
}

String &String::operator+=(const String &other) {
	contents += other.contents;
	return *this;
}

String String::operator+(const String &other) const {
	return String(contents + other.contents);
}

String String::operator+(const char *other) const {
	return *this + String(other);
}

String operator+(const char *a, const String &b) {
	return String(a) + b;
}

String String::substr(size_t pos, size_t len) const {
	return String(contents.substr(pos, len));
}

size_t String::find(const String &str, size_t pos) const {
	return contents.find(str.contents, pos);
}

size_t String::rfind(const String &str, size_t pos) const {
	return contents.rfind(str.contents, pos);
}

// Each character of delimiters splits the text, and empty pieces are kept: "a//b/" gives "a", "",
// "b", "". Empty text gives no pieces.
std::vector<String> String::split(const String &delimiters) const {
	std::vector<String> pieces;
	if (contents.empty())
		return pieces;
	size_t start = 0;
	for (;;) {
		// Empty delimiters give the whole text as a single piece.
		const size_t p = delimiters.contents.empty() ? std::string::npos
			: contents.find_first_of(delimiters.contents, start);
		if (p == std::string::npos) {
			pieces.push_back(String(contents.substr(start)));
			return pieces;
		}
		pieces.push_back(String(contents.substr(start, p - start)));
		start = p + 1;
	}
}

String String::replace(const String &what, const String &with) const {
	// An empty pattern would match at every position without advancing.
	if (what.contents.empty())
		return String(contents);
	std::string result = contents;
	size_t pos = 0;
	while ((pos = result.find(what.contents, pos)) != std::string::npos) {
		result.replace(pos, what.contents.size(), with.contents);
		// The search resumes after the inserted text, so a replacement that contains the pattern
		// does not match again: "a" replaced with "aa" in "aa" gives "aaaa".
		pos += with.contents.size();
	}
	return String(result);
}

String String::toLowerCase() const {
	std::string result = contents;
	// Works byte by byte through the C library's tolower.
	for (char &c : result)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return String(result);
}

String String::toUpperCase() const {
	std::string result = contents;
	for (char &c : result)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	return String(result);
}

// Only ASCII digits pass, so "-1", "1.5" and "" all return false.
bool String::isNumber() const {
	if (contents.empty())
		return false;
	for (char c : contents) {
		if (c < '0' || c > '9')
			return false;
	}
	return true;
}

void String::append(char c) {
	contents.push_back(c);
}

const char *String::getDataWithEncoding(int encoding) const {
	return encoding == ENCODING_UTF8 ? contents.c_str() : nullptr;
}

size_t String::getDataSizeWithEncoding(int encoding) const {
	return encoding == ENCODING_UTF8 ? contents.size() : 0;
}

void String::setDataWithEncoding(const char *data, int encoding) {
	if (encoding != ENCODING_UTF8)
		return;
	if (data)
		contents = data;
	else
		contents.clear();
}

// Decodes again on each call into wideContents, so the pointer reflects only the text as it was at
// the latest call.
const wchar_t *String::getWDataWithEncoding(int encoding) {
	if (encoding != ENCODING_UTF8)
		return nullptr;
	utf8toWStr(wideContents, contents);
	return wideContents.c_str();
}

// Formats through snprintf sized by a first measuring call, so no magnitude can overflow
// a fixed buffer ("%.2f" of 1e300 is over 300 characters).
static String formatted(const char *format, double x) {
	char small[128];
	// The first call formats into small and returns the full length needed; a negative result
	// means a formatting error.
	const int needed = std::snprintf(small, sizeof(small), format, x);
	if (needed < 0)
		return String();
	if (static_cast<size_t>(needed) < sizeof(small))
		return String(small, static_cast<size_t>(needed));
	// One more byte for the terminating NUL, which resize then removes.
	std::string big(static_cast<size_t>(needed) + 1, '\0');
	std::snprintf(&big[0], big.size(), format, x);
	big.resize(static_cast<size_t>(needed));
	return String(big);
}

String String::NumberToString(double x) {
	// Two decimals, as printf rounds them: 3.14159 gives "3.14".
	return formatted("%.2f", x);
}

String String::IntToString(int n) {
	// An int never needs more than 11 characters; the bounded call keeps it safe regardless.
	char buffer[32];
	const int written = std::snprintf(buffer, sizeof(buffer), "%d", n);
	return written > 0 ? String(buffer, static_cast<size_t>(written)) : String();
}

} // namespace Kestrune
