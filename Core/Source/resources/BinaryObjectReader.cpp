/*
 * Parses the little-endian KBOF binary format into an Object. The whole input is first copied into
 * a byte buffer, read from a file in chunks or taken from memory. Then a header of length-prefixed
 * key names is read, followed by entries read recursively, each naming its key by index. Every
 * read goes through readBytes, which refuses to pass the buffer's end, and counts are checked
 * against the bytes left before looping. success records whether the whole tree parsed.
 */
#include "KesObject.h"

#include "KesLogger.h"
#include "KesOSBasics.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace Kestrune {

namespace {

/// Largest binary object file read into memory, in bytes.
const size_t MAX_BINARY_FILE_SIZE = size_t(1) << 30;
/// Smallest possible records: a key (uint16 length) and an entry (key index, type, 4-byte
/// value, child count). Counts that would need more bytes than are left are rejected.
const size_t MIN_KEY_BYTES = 2;
// Key index 2, type 1, value 4 and child count 4 make 11 bytes, since even a string's value starts
// with a 4-byte length.
const size_t MIN_RECORD_BYTES = 2 + 1 + 4 + 4;

// NaN becomes 0 and values past the int range clamp to its ends (3e9 gives INT_MAX); others
// truncate toward zero, so -1.7 gives -1.
int truncateToInt(double value) {
	if (std::isnan(value)) return 0;
	if (value >= 2147483647.0) return INT_MAX;
	if (value <= -2147483648.0) return INT_MIN;
	return static_cast<int>(value);
}

} // namespace

BinaryObjectReader::BinaryObjectReader(const String &path, Object *target)
	: success(false), fileOpened(false), path(path), inFile(nullptr), target(target),
	  position(0), depth(0) {
	inFile = OSBasics::open(path, "rb");
	if (!inFile) {
		Logger::error("%s: %s", path.c_str(), OSBasics::openError(path).c_str());
		return;
	}
	fileOpened = true;
	bool read = readFile();
	OSBasics::close(inFile);
	inFile = nullptr;
	if (read) {
		success = parse();
	}
	// The bytes are not needed after parsing, so their memory is released.
	buffer.clear();
	buffer.shrink_to_fit();
}

BinaryObjectReader::BinaryObjectReader(const void *data, size_t size, Object *target)
	: success(false), fileOpened(true), inFile(nullptr), target(target), position(0), depth(0) {
	// Null with zero size parses an empty buffer, which then fails on the missing magic.
	if (!data && size > 0) {
		fail("no data");
		return;
	}
	const uint8_t *bytes = static_cast<const uint8_t *>(data);
	buffer.assign(bytes, bytes + size);
	success = parse();
	buffer.clear();
}

BinaryObjectReader::~BinaryObjectReader() {
	if (inFile) {
		OSBasics::close(inFile);
	}
}

// Logs with the file path, or as in-memory data when there is no path, and returns false so
// callers can write return fail(...).
bool BinaryObjectReader::fail(const char *why) {
	if (path.empty())
		Logger::error("Binary object data in memory: %s", why);
	else
		Logger::error("%s: unreadable binary object file (%s)", path.c_str(), why);
	return false;
}

bool BinaryObjectReader::readFile() {
	// Read in chunks up to the end instead of trusting a seek/tell length.
	buffer.clear();
	uint8_t chunk[65536];
	for (;;) {
		size_t got = OSBasics::read(chunk, 1, sizeof(chunk), inFile);
		if (got == 0) break;
		if (buffer.size() + got > MAX_BINARY_FILE_SIZE) {
			return fail("file too large");
		}
		buffer.insert(buffer.end(), chunk, chunk + got);
	}
	position = 0;
	return true;
}

bool BinaryObjectReader::readBytes(void *out, size_t count) {
	// Written as a subtraction: position never passes the buffer's size, so this cannot wrap,
	// whereas position + count could.
	if (count > buffer.size() - position) {
		return false;
	}
	if (count > 0) {
		memcpy(out, buffer.data() + position, count);
	}
	position += count;
	return true;
}

bool BinaryObjectReader::readUint32(uint32_t &value) {
	uint8_t b[4];
	if (!readBytes(b, 4)) return false;
	value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
	return true;
}

bool BinaryObjectReader::readUint16(uint16_t &value) {
	uint8_t b[2];
	if (!readBytes(b, 2)) return false;
	value = uint16_t(b[0] | (b[1] << 8));
	return true;
}

// An out-of-range index names the entry "nil" instead of failing the parse.
String BinaryObjectReader::getKeyByIndex(unsigned int index) const {
	if (index < keys.size()) {
		return keys[index];
	}
	return String("nil");
}

bool BinaryObjectReader::parse() {
	position = 0;
	depth = 0;
	keys.clear();

	char magic[4];
	if (!readBytes(magic, 4) || memcmp(magic, "KBOF", 4) != 0) {
		return fail("not a KBOF file");
	}
	uint32_t keyCount = 0;
	if (!readUint32(keyCount)) {
		return fail("file ends inside the header");
	}
	// Each key takes at least 2 bytes, so with 10 bytes left no more than 5 keys can fit; this
	// also bounds the reserve below.
	if (keyCount > (buffer.size() - position) / MIN_KEY_BYTES) {
		return fail("key count past the end of the file");
	}
	keys.reserve(keyCount);
	for (uint32_t i = 0; i < keyCount; i++) {
		uint16_t length = 0;
		if (!readUint16(length) || length > buffer.size() - position) {
			return fail("key past the end of the file");
		}
		keys.push_back(String(reinterpret_cast<const char *>(buffer.data() + position), length));
		position += length;
	}
	uint32_t entryCount = 0;
	if (!readUint32(entryCount)) {
		return fail("file ends before the entry count");
	}

	// Parse into a scratch entry so a bad file leaves the target untouched.
	ObjectEntry loaded;
	if (!parseEntryFromFile(&loaded)) {
		return false;
	}
	if (target) {
		target->root.swapContents(loaded);
	}
	return true;
}

bool BinaryObjectReader::parseEntryFromFile(ObjectEntry *entry) {
	// depth is this entry's nesting level, 0 for the root, so entries down to MAX_BINARY_DEPTH
	// levels are accepted and the recursion is bounded.
	if (depth > Object::MAX_BINARY_DEPTH) {
		return fail("entries nested too deeply");
	}
	uint16_t keyIndex = 0;
	uint8_t type = 0;
	if (!readUint16(keyIndex) || !readBytes(&type, 1)) {
		return fail("entry past the end of the file");
	}
	entry->name = getKeyByIndex(keyIndex);
	entry->type = type;

	switch (type) {
	case ObjectEntry::FLOAT_ENTRY: {
		uint32_t bits = 0;
		if (!readUint32(bits)) return fail("value past the end of the file");
		float value;
		memcpy(&value, &bits, sizeof(value));
		entry->numberValue = value;
		entry->intValue = truncateToInt(value);
		break;
	}
	case ObjectEntry::INT_ENTRY: {
		uint32_t bits = 0;
		if (!readUint32(bits)) return fail("value past the end of the file");
		int32_t value;
		memcpy(&value, &bits, sizeof(value));
		entry->intValue = value;
		entry->numberValue = value;
		break;
	}
	case ObjectEntry::BOOL_ENTRY: {
		uint32_t value = 0;
		if (!readUint32(value)) return fail("value past the end of the file");
		entry->boolValue = value != 0;
		entry->intValue = entry->boolValue ? 1 : 0;
		// numberValue keeps the raw word, so 5 gives true, intValue 1 and numberValue 5.
		entry->numberValue = value;
		break;
	}
	case ObjectEntry::STRING_ENTRY: {
		uint32_t length = 0;
		if (!readUint32(length) || length > buffer.size() - position) {
			return fail("string past the end of the file");
		}
		const char *text = reinterpret_cast<const char *>(buffer.data() + position);
		const void *nul = memchr(text, 0, length);
		// Text stops at the first NUL but the whole declared length is skipped: "ab\0c" with
		// length 4 stores "ab" and advances 4.
		size_t kept = nul ? size_t(static_cast<const char *>(nul) - text) : size_t(length);
		entry->stringValue = String(text, kept);
		position += length;
		break;
	}
	// Unknown types still carry a 4-byte value, which is skipped so that the child count after it
	// is read from the right place.
	default: {
		uint32_t unused = 0;
		if (!readUint32(unused)) return fail("value past the end of the file");
		break;
	}
	}

	uint32_t childCount = 0;
	if (!readUint32(childCount)) {
		return fail("child count past the end of the file");
	}
	// With 33 bytes left, at most 3 children of 11 bytes can fit.
	if (childCount > (buffer.size() - position) / MIN_RECORD_BYTES) {
		return fail("child count past the end of the file");
	}
	// No reserve: every level of a crafted file could claim the whole remainder.
	for (uint32_t i = 0; i < childCount; i++) {
		ObjectEntry *child = entry->addChild(String("nil"));
		depth++;
		bool ok = parseEntryFromFile(child);
		depth--;
		if (!ok) {
			return false;
		}
	}
	return true;
}

} // namespace Kestrune
