#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Kestrune {

/// Appends the UTF-8 form of each unit of `in` to the cleared `out`.
/// Units above 0x10FFFF become "?"; a negative unit gives one byte, its low 8 bits.
void wstrToUtf8(std::string &out, const std::wstring &in);

/// Decodes the UTF-8 bytes of `in` into the cleared `out`, one unit per code point.
/// Malformed input yields the error unit `String::WIDE_ERROR_UNIT` (0xFFFFFFBD).
void utf8toWStr(std::wstring &out, const std::string &in);

/// The engine's text type: UTF-8 bytes, with a wide (one unit per code point) copy on request.
/// Lengths, positions and sizes are in bytes of the UTF-8 contents.
class String {
public:
	/// The only supported encoding code.
	static constexpr int ENCODING_UTF8 = 0;
	/// "Not found" for the search operations and "to the end" for `substr`.
	static constexpr size_t npos = std::string::npos;
	/// The unit the decoder writes for malformed input (-67 as a signed wchar_t).
	static constexpr wchar_t WIDE_ERROR_UNIT = static_cast<wchar_t>(0xFFFFFFBDu);

	String();
	/// Takes the bytes up to the NUL as UTF-8 without checking; null gives empty text.
	String(const char *s);
	/// Takes the first `n` bytes at `s`; null gives empty text.
	String(const char *s, size_t n);
	String(const std::string &s);
	/// Encodes `s` (up to its NUL) to UTF-8; null gives empty text.
	String(const wchar_t *s);
	String(const std::wstring &s);
	/// One character encoded to UTF-8.
	String(wchar_t c);

	/// Copies both the text and the wide copy.
	String(const String &other) = default;
	String(String &&other) = default;
	~String() = default;

	/// Replaces the text only; the wide copy stays stale until `getWDataWithEncoding`.
	String &operator=(const String &other);
	/// Appends to the text only; the wide copy stays stale until `getWDataWithEncoding`.
	String &operator+=(const String &other);

	String operator+(const String &other) const;
	String operator+(const char *other) const;

	/// Byte-wise comparisons of the text; the wide copy takes no part.
	friend bool operator==(const String &a, const String &b) { return a.contents == b.contents; }
	friend bool operator!=(const String &a, const String &b) { return a.contents != b.contents; }
	/// Byte-wise order, so a String can key an ordered container.
	friend bool operator<(const String &a, const String &b) { return a.contents < b.contents; }

	/// Number of bytes of the text.
	size_t length() const { return contents.size(); }
	size_t size() const { return contents.size(); }
	bool empty() const { return contents.empty(); }

	/// At most `len` bytes from `pos` (`npos` means to the end).
	/// @warning `pos` past the length throws std::out_of_range, like std::string::substr.
	String substr(size_t pos, size_t len = npos) const;
	/// Byte index of the first occurrence of `str` at or after `pos`, or `npos`.
	size_t find(const String &str, size_t pos = 0) const;
	/// Byte index of the last occurrence of `str` starting at or before `pos`, or `npos`.
	size_t rfind(const String &str, size_t pos = npos) const;
	/// Byte index of the last occurrence of `str`, or `npos` (same as `rfind`).
	size_t findLastOf(const String &str, size_t pos = npos) const { return rfind(str, pos); }

	/// Pieces between single-byte delimiters: n delimiters give n + 1 pieces, empty text gives none.
	std::vector<String> split(const String &delimiters) const;
	/// Every occurrence of `what` replaced, left to right; replaced text is not searched again.
	/// An empty `what` returns the text unchanged.
	String replace(const String &what, const String &with) const;
	/// ASCII letters mapped per byte; every other byte is kept.
	String toLowerCase() const;
	String toUpperCase() const;
	/// True when the text is non-empty and every byte is an ASCII digit 0-9.
	bool isNumber() const;

	/// Appends one byte.
	void append(char c);

	/// The NUL-terminated text; valid until the string is next changed or destroyed.
	const char *c_str() const { return contents.c_str(); }
	const std::string &getSTLString() const { return contents; }

	/// For ENCODING_UTF8 the same pointer as `c_str()`, else null.
	const char *getDataWithEncoding(int encoding) const;
	/// For ENCODING_UTF8 the byte length, else 0.
	size_t getDataSizeWithEncoding(int encoding) const;
	/// For ENCODING_UTF8 the text becomes the NUL-terminated bytes at `data` (empty for null);
	/// any other encoding leaves the text unchanged. `data` is copied, not kept.
	void setDataWithEncoding(const char *data, int encoding);
	/// For ENCODING_UTF8 re-decodes the whole text into the wide copy and returns its
	/// NUL-terminated units, valid until the string is next changed, destroyed or asked again;
	/// any other encoding gives null.
	const wchar_t *getWDataWithEncoding(int encoding);

	/// The number with exactly two decimals ("%.2f"): 1 gives "1.00", -0.5 gives "-0.50".
	static String NumberToString(double x);
	/// The number as "%d".
	static String IntToString(int n);

	std::string contents;      ///< The UTF-8 text; authoritative.
	std::wstring wideContents; ///< Cache of the decoded text; filled only by getWDataWithEncoding.
};

/// The NUL-terminated text followed by the String.
String operator+(const char *a, const String &b);

} // namespace Kestrune
