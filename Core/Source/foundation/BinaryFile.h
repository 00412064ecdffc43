#pragma once
// Little-endian binary files read and written through OSBasics, for the engine's own binary
// formats (scene, skeleton and animation files). The reader never trusts the file: every read
// is checked against the bytes left, strings are bounded, and the first failure is kept so a
// loader can test once and log one line.

#include "KesOSBasics.h"
#include "KesString.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Kestrune {

class BinaryFileReader {
public:
	/// Strings of this many bytes or more are outside the formats.
	static constexpr uint32_t kMaxStringLength = 1023;

	explicit BinaryFileReader(OSFILE *file) : file(file) { measure(); }

	/// Counts the bytes left again, after something else has read from the file.
	void measure() {
		left = -1;
		const long start = OSBasics::tell(file);
		if (start >= 0 && OSBasics::seek(file, 0, SEEK_END) == 0) {
			const long end = OSBasics::tell(file);
			OSBasics::seek(file, start, SEEK_SET);
			if (end >= start)
				left = static_cast<long long>(end) - start;
		}
	}

	/// The first failure, or null while every read has succeeded.
	const char *failure() const { return failed; }
	bool ok() const { return failed == nullptr; }
	/// Bytes left in the file, or -1 when the file cannot tell.
	long long remaining() const { return left; }
	OSFILE *getFile() const { return file; }

	/// False (and a failure) when count records of at least recordSize bytes each cannot fit in
	/// what is left of the file.
	bool fits(unsigned long long count, unsigned long long recordSize, const char *why) {
		if (!ok())
			return false;
		if (left >= 0 && recordSize > 0 && count > static_cast<unsigned long long>(left) / recordSize)
			return fail(why);
		return true;
	}

	bool bytes(void *buffer, size_t size) {
		if (!ok())
			return false;
		if (size == 0)
			return true;
		if ((left >= 0 && static_cast<long long>(size) > left) || OSBasics::read(buffer, size, 1, file) != 1)
			return fail("the file ends early");
		if (left >= 0)
			left -= static_cast<long long>(size);
		return true;
	}
	uint32_t u32() {
		unsigned char b[4] = {0, 0, 0, 0};
		bytes(b, 4);
		return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
			static_cast<uint32_t>(b[3]) << 24;
	}
	int32_t i32() { return static_cast<int32_t>(u32()); }
	float f32() {
		const uint32_t u = u32();
		float f;
		std::memcpy(&f, &u, sizeof(f));
		return f;
	}
	double f64() {
		unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
		bytes(b, 8);
		uint64_t u = 0;
		for (int i = 7; i >= 0; i--)
			u = u << 8 | b[i];
		double d;
		std::memcpy(&d, &u, sizeof(d));
		return d;
	}
	/// A 4-byte length and that many bytes, no terminator.
	String string() {
		const uint32_t length = u32();
		if (!ok())
			return String();
		if (length > kMaxStringLength) {
			fail("a string is 1024 bytes or longer");
			return String();
		}
		std::string text(length, '\0');
		if (!bytes(&text[0], length))
			return String();
		return String(text.data(), text.size());
	}

	bool fail(const char *why) {
		if (!failed)
			failed = why;
		return false;
	}

private:
	OSFILE *file;
	long long left = -1;
	const char *failed = nullptr;
};

class BinaryFileWriter {
public:
	explicit BinaryFileWriter(OSFILE *file) : file(file) {}
	bool ok() const { return good; }

	void bytes(const void *data, size_t size) {
		if (good && size > 0 && OSBasics::write(data, size, 1, file) != 1)
			good = false;
	}
	void u32(uint32_t value) {
		const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
			static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
		bytes(b, 4);
	}
	void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
	void f32(float value) {
		uint32_t u;
		std::memcpy(&u, &value, sizeof(u));
		u32(u);
	}
	void f64(double value) {
		uint64_t u;
		std::memcpy(&u, &value, sizeof(u));
		unsigned char b[8];
		for (int i = 0; i < 8; i++)
			b[i] = static_cast<unsigned char>(u >> (8 * i));
		bytes(b, 8);
	}
	/// Strings longer than the readers accept are cut to that length.
	void string(const String &text) {
		const size_t length = std::min<size_t>(text.length(), BinaryFileReader::kMaxStringLength);
		u32(static_cast<uint32_t>(length));
		bytes(text.c_str(), length);
	}

private:
	OSFILE *file;
	bool good = true;
};

} // namespace Kestrune
