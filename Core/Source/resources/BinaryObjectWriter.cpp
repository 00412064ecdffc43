/*
 * Serialises an Object into the KBOF format that BinaryObjectReader reads. Distinct entry names
 * are gathered depth-first into a key table, checked against the format's limits and written
 * length-prefixed after the magic. The entry tree is then written depth-first into an in-memory
 * buffer whose entry count is patched in at the end. writeToFile builds the whole buffer before
 * opening the file, so a tree that breaks a limit leaves any existing file untouched.
 */
#include "KesObject.h"

#include "KesLogger.h"
#include "KesOSBasics.h"

#include <cstring>

namespace Kestrune {

namespace {

/// Names are stored with a uint16 length and referenced by a uint16 index.
const size_t MAX_KEY_LENGTH = 0xFFFF;
// Indices 0 to 0xFFFF fit a uint16, which allows at most 0x10000 distinct names.
const size_t MAX_KEY_COUNT = 0x10000;

/// Levels of nesting below `entry`; the walk stops one level past `limit`.
int treeDepth(const ObjectEntry *entry, int limit) {
	// Depth up to limit is exact. Once a branch goes past limit, the walk returns early with a
	// count above limit, so limit 1 gives 1 for a root with a leaf child but 3 for a two-level
	// chain.
	if (limit < 0) return 1;
	int deepest = 0;
	for (const ObjectEntry *child : entry->children) {
		int d = 1 + treeDepth(child, limit - 1);
		if (d > deepest) deepest = d;
	}
	return deepest;
}

} // namespace

BinaryObjectWriter::BinaryObjectWriter(Object *source) : source(source), numEntriesWritten(0) {
	if (source) {
		parseKeysFromObjectEntry(&source->root);
	}
}

BinaryObjectWriter::~BinaryObjectWriter() {}

void BinaryObjectWriter::parseKeysFromObjectEntry(ObjectEntry *entry) {
	addKey(entry->name);
	for (ObjectEntry *child : entry->children) {
		parseKeysFromObjectEntry(child);
	}
}

void BinaryObjectWriter::addKey(const String &key) {
	// Only the first occurrence is kept, so a name's index is its position in pre-order; the
	// lookup is linear.
	if (getKeyIndex(key) < 0) {
		keys.push_back(key);
	}
}

int BinaryObjectWriter::getKeyIndex(const String &key) const {
	for (size_t i = 0; i < keys.size(); i++) {
		if (keys[i] == key) {
			return static_cast<int>(i);
		}
	}
	return -1;
}

void BinaryObjectWriter::putUint32(uint32_t value) {
	output.push_back(uint8_t(value & 0xFF));
	output.push_back(uint8_t((value >> 8) & 0xFF));
	output.push_back(uint8_t((value >> 16) & 0xFF));
	output.push_back(uint8_t((value >> 24) & 0xFF));
}

void BinaryObjectWriter::putUint16(uint16_t value) {
	output.push_back(uint8_t(value & 0xFF));
	output.push_back(uint8_t((value >> 8) & 0xFF));
}

void BinaryObjectWriter::writeEntryToFile(ObjectEntry *entry) {
	// The name was gathered into keys before writing, so its index is found, and it fits in 16
	// bits after the count check.
	putUint16(static_cast<uint16_t>(getKeyIndex(entry->name)));
	output.push_back(static_cast<uint8_t>(entry->type & 0xFF));
	switch (entry->type) {
	case ObjectEntry::FLOAT_ENTRY: {
		float value = static_cast<float>(entry->numberValue);
		uint32_t bits;
		memcpy(&bits, &value, sizeof(bits));
		putUint32(bits);
		break;
	}
	case ObjectEntry::INT_ENTRY: {
		int32_t value = entry->intValue;
		uint32_t bits;
		memcpy(&bits, &value, sizeof(bits));
		putUint32(bits);
		break;
	}
	case ObjectEntry::BOOL_ENTRY: putUint32(entry->boolValue ? 1 : 0); break;
	case ObjectEntry::STRING_ENTRY: {
		const std::string &text = entry->stringValue.contents;
		putUint32(static_cast<uint32_t>(text.size()));
		output.insert(output.end(), text.begin(), text.end());
		break;
	}
	// Other types get a zero word, matching the 4-byte value the reader skips.
	default: putUint32(0); break;
	}
	// Every child in the list is written, attribute entries of XML-read trees included.
	putUint32(static_cast<uint32_t>(entry->children.size()));
	numEntriesWritten++;
	for (ObjectEntry *child : entry->children) {
		writeEntryToFile(child);
	}
}

bool BinaryObjectWriter::writeToData(std::vector<uint8_t> &out) {
	output.clear();
	numEntriesWritten = 0;
	if (!source) {
		return false;
	}
	// The tree may have changed since construction.
	keys.clear();
	parseKeysFromObjectEntry(&source->root);

	if (keys.size() > MAX_KEY_COUNT) {
		Logger::error("Error writing binary object: %u distinct names, at most %u fit",
			(unsigned)keys.size(), (unsigned)MAX_KEY_COUNT);
		return false;
	}
	for (const String &key : keys) {
		if (key.length() > MAX_KEY_LENGTH) {
			Logger::error("Error writing binary object: a name of %u bytes, at most %u fit",
				(unsigned)key.length(), (unsigned)MAX_KEY_LENGTH);
			return false;
		}
	}
	// Rejects any entry more than MAX_BINARY_DEPTH levels below the root, the same bound the
	// reader's depth check applies.
	if (treeDepth(&source->root, Object::MAX_BINARY_DEPTH) > Object::MAX_BINARY_DEPTH) {
		Logger::error("Error writing binary object: entries nested deeper than %d levels",
			Object::MAX_BINARY_DEPTH);
		return false;
	}

	output.insert(output.end(), {'K', 'B', 'O', 'F'});
	putUint32(static_cast<uint32_t>(keys.size()));
	for (const String &key : keys) {
		putUint16(static_cast<uint16_t>(key.length()));
		output.insert(output.end(), key.contents.begin(), key.contents.end());
	}
	size_t entryCountPosition = output.size();
	// Placeholder for the entry count, which is known only after the tree is written and is then
	// stored little-endian byte by byte.
	putUint32(0);
	writeEntryToFile(&source->root);
	for (int i = 0; i < 4; i++) {
		output[entryCountPosition + i] = uint8_t((numEntriesWritten >> (8 * i)) & 0xFF);
	}
	// Swap hands the buffer over without copying and leaves output empty for the next call.
	out.swap(output);
	output.clear();
	return true;
}

bool BinaryObjectWriter::writeToFile(const String &path) {
	std::vector<uint8_t> data;
	if (!writeToData(data)) {
		return false;
	}
	OSFILE *file = OSBasics::open(path, "wb");
	if (!file) {
		Logger::error("%s: cannot be opened for writing", path.c_str());
		return false;
	}
	size_t written = OSBasics::write(data.data(), 1, data.size(), file);
	// The close result is checked as well, because buffered data may fail to reach the file only
	// when it is flushed.
	int closed = OSBasics::close(file);
	if (written != data.size() || closed != 0) {
		Logger::error("%s: cannot be written whole", path.c_str());
		return false;
	}
	return true;
}

} // namespace Kestrune
