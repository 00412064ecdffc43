#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrune {

class OSFILE;

/// One node of a data-object tree: a named, typed value with owned children.
class ObjectEntry {
public:
	static constexpr int UNSET_ENTRY = -1;
	static constexpr int FLOAT_ENTRY = 0;
	static constexpr int INT_ENTRY = 1;
	static constexpr int BOOL_ENTRY = 2;
	static constexpr int ARRAY_ENTRY = 3;
	static constexpr int STRING_ENTRY = 4;
	static constexpr int CONTAINER_ENTRY = 5;

	ObjectEntry();
	/// Destroys every child, recursively.
	~ObjectEntry();
	ObjectEntry(const ObjectEntry &) = delete;
	ObjectEntry &operator=(const ObjectEntry &) = delete;

	/// Appends a new container child with that name and counts it in `childCount`.
	/// @return the child; owned by this entry.
	ObjectEntry *addChild(const String &name);
	/// Destroys all children (recursively), empties the list and zeroes `childCount`.
	void Clear();

	/// The name as written to XML: "nil" for an empty name, "kesarray:" before array names,
	/// "kesstring:" before the names of strings whose value is empty, otherwise the name.
	String getTypedName() const;
	/// Reads a name that may carry a type tag before its first ":" ("kesfloat", "kesint",
	/// "kesbool", "kesarray", "kesstring", "kescontainer"); a known tag sets the type, other
	/// tags leave it. The name "nil" becomes the empty name.
	void setTypedName(const String &text);

	/// Exchanges the whole contents (values and children) of two entries.
	void swapContents(ObjectEntry &other);

	int type;           ///< UNSET_ENTRY .. CONTAINER_ENTRY; other values may come from binary files
	String name;        ///< the entry's key
	double numberValue; ///< floats; ints and bools keep their value here too
	int intValue;       ///< ints; floats keep their value truncated toward zero
	String stringValue; ///< strings; for entries read from XML, the raw text
	bool boolValue;
	/// Children as `addChild` counts them. The XML reader counts child elements only, so the
	/// attribute entries (which come first in `children`) are not included.
	int childCount;
	std::vector<ObjectEntry *> children; ///< Owned; destroyed with this entry. In file order.
};

/// A typed document: a tree of `ObjectEntry` nodes read from and written to its XML form or
/// its binary "KBOF" form. Each loader calls the reader of the one form it expects.
class Object : public KesBase {
public:
	/// Deepest nesting below the root that the readers accept (and the binary writer writes);
	/// deeper files fail to load.
	static constexpr int MAX_BINARY_DEPTH = 256;

	Object();
	virtual ~Object();
	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

	/// Loads the XML form through `OSBasics` (archives are searched too). On success the root
	/// is replaced by the document's first element; on failure it is left unchanged and one
	/// error line names the file and the cause ("no such file", "not valid XML: ..."). Elements
	/// nested deeper than MAX_BINARY_DEPTH below the root fail the load.
	bool loadFromXML(const String &path);
	/// As `loadFromXML` from UTF-8 text. Text shorter than 2 bytes fails without a message.
	bool loadFromXMLString(const String &text);
	/// Writes the XML form to a plain file. @return false (nothing written) when it cannot
	/// be opened or written.
	bool saveToXML(const String &path);
	/// The XML form as text, exactly as `saveToXML` writes it.
	String saveToXMLString();

	/// Loads the binary form through `OSBasics`. A file that cannot be opened, wrong magic, a
	/// truncated or corrupt file, or nesting deeper than MAX_BINARY_DEPTH fail, leave the root
	/// unchanged and log one error line naming the file and the cause.
	bool loadFromBinary(const String &path);
	/// Loads the binary form from memory; the same checks as `loadFromBinary`. `data` is not kept.
	bool loadFromBinaryData(const void *data, size_t size);
	/// Writes the binary form. @return false (nothing written) when a name cannot be stored
	/// (longer than 65535 bytes, or more than 65536 distinct names) or the file cannot be
	/// opened for writing.
	bool saveToBinary(const String &path);
	/// The binary form in memory. @return false when a name cannot be stored (see saveToBinary).
	bool saveToBinaryData(std::vector<uint8_t> &out);

	ObjectEntry root; ///< The whole tree; owned.
};

/// Reads a "KBOF" file into an object while it is constructed. The file is read whole and
/// parsed from memory with every length checked against the bytes left.
class BinaryObjectReader : public KesBase {
public:
	/// Reads `path` into `target` (not owned). `success` tells whether the load worked; on
	/// failure the target's root is unchanged.
	BinaryObjectReader(const String &path, Object *target);
	/// Parses `size` bytes at `data` (not kept) into `target` (not owned).
	BinaryObjectReader(const void *data, size_t size, Object *target);
	virtual ~BinaryObjectReader();

	/// Reads the whole open file into the buffer. @return false on a read error.
	bool readFile();
	/// Parses the magic, the key table and the root record. @return false on bad input.
	bool parse();
	/// Reads one record and its children into `entry`. @return false on bad input.
	bool parseEntryFromFile(ObjectEntry *entry);
	/// The key at `index`, or "nil" when the index is not below the key count.
	String getKeyByIndex(unsigned int index) const;

	bool success;     ///< true when the whole file was read into the target
	bool fileOpened;  ///< false when the path could not be opened
	String path;      ///< the path read, for messages; empty for memory input
	OSFILE *inFile;   ///< Owned while reading; closed in the constructor.
	Object *target;   ///< Not owned.

private:
	bool readBytes(void *out, size_t count);
	bool readUint32(uint32_t &value);
	bool readUint16(uint16_t &value);
	bool fail(const char *why);

	std::vector<uint8_t> buffer;
	size_t position;
	int depth;
	std::vector<String> keys;
};

/// Writes an object in its "KBOF" form. The key table is collected when constructed.
class BinaryObjectWriter : public KesBase {
public:
	/// @param source not owned; must outlive the writer.
	explicit BinaryObjectWriter(Object *source);
	virtual ~BinaryObjectWriter();

	/// Writes the whole file. @return false (and nothing is written) when a name cannot be
	/// stored or the file cannot be opened.
	bool writeToFile(const String &path);
	/// The whole file in memory. @return false when a name cannot be stored.
	bool writeToData(std::vector<uint8_t> &out);

	/// Adds the names of `entry` and its subtree, in pre-order, to the key table.
	void parseKeysFromObjectEntry(ObjectEntry *entry);
	/// Adds a key when it is not in the table yet (compared byte for byte).
	void addKey(const String &key);
	/// @return the index of the key, or -1 when it is not in the table.
	int getKeyIndex(const String &key) const;
	/// Appends the record of `entry` and its children to the output.
	void writeEntryToFile(ObjectEntry *entry);

	Object *source;           ///< Not owned.
	std::vector<String> keys; ///< in the order first met
	unsigned int numEntriesWritten;

private:
	void putUint32(uint32_t value);
	void putUint16(uint16_t value);
	std::vector<uint8_t> output;
};

} // namespace Kestrune
