#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <cstddef>
#include <cstdio>
#include <vector>

struct PHYSFS_File;
class TiXmlDocument;

namespace Kestrune {

/// An open file: a plain file of the operating system, a file inside the PhysicsFS virtual
/// file system, or one of the few files the engine carries inside its library. Returned by `OSBasics::open`; owned by the caller until
/// `OSBasics::close`, which closes the underlying handle and deletes this object.
class OSFILE : public KesBase {
public:
	static constexpr int TYPE_FILE = 0;         ///< plain file; `file` is set
	static constexpr int TYPE_ARCHIVE_FILE = 1; ///< virtual file; `physFSFile` is set
	static constexpr int TYPE_BUILTIN_FILE = 2; ///< a file of the engine's own, read-only; `builtinData` is set

	OSFILE();

	/// Writes the whole file to standard output byte by byte from its start, then returns to
	/// the position it had.
	void debugDump();

	int fileType;
	FILE *file;              ///< Owned; closed by `OSBasics::close`. Used when fileType is TYPE_FILE.
	PHYSFS_File *physFSFile; ///< Owned; closed by `OSBasics::close`. Used when fileType is TYPE_ARCHIVE_FILE.
	const unsigned char *builtinData; ///< Not owned (lives as long as the program). TYPE_BUILTIN_FILE.
	size_t builtinSize;     ///< Bytes of builtinData.
	size_t builtinPosition; ///< The read position in builtinData.
};

/// One entry of a listed folder, in either world. A plain value.
class OSFileEntry : public KesBase {
public:
	static constexpr int TYPE_FILE = 0;
	static constexpr int TYPE_FOLDER = 1;

	OSFileEntry();
	/// @param folderPath the folder the entry was listed from, kept unchanged.
	OSFileEntry(const String &folderPath, const String &name, int type);
	/// Splits `wholePath` at its slashes: the last piece is the name, the pieces before it
	/// are the folder path. Text without a slash becomes the name with an empty folder path.
	OSFileEntry(const String &wholePath, int type);

	String name;       ///< e.g. "player.png"
	String extension;  ///< text after the last "." of name ("png"); empty without a "."
	String stem;       ///< text before the last "." of name ("player"); all of name without a "."
	String folderPath; ///< the folder the entry was listed from
	String wholePath;  ///< folderPath + "/" + name; "/" + name when folderPath is "/"; name when it is empty
	int type;          ///< TYPE_FILE or TYPE_FOLDER

private:
	void init(const String &folderPath, const String &name, int type);
};

/// The engine's only way to read, write and list files. Every operation first asks the
/// PhysicsFS virtual file system (archives and folders mounted by the resource manager), then
/// the operating system's file system. Stateless; all operations are static.
class OSBasics {
public:
	/// Opens `path`. A path that exists in the virtual file system as a file is opened there
	/// whatever the mode ("a" appends, "w" writes, anything else reads; writing needs a
	/// PhysicsFS write folder) and the plain file system is then not tried. Otherwise `fopen`
	/// with `mode` unchanged. When neither has the file and the mode reads, the engine's own
	/// files are the last resort: "default/default.wav" (a short blip) and
	/// "default/DejaVuSans.ttf" (the default font) are always found.
	/// @return a new handle owned by the caller (release with `close`), or null on failure.
	static OSFILE *open(const String &path, const String &mode);
	/// Closes the handle and deletes it. Null is ignored.
	/// @return 0 on success, non-zero on failure, in both worlds.
	static int close(OSFILE *file);
	/// Reads up to `count` objects of `size` bytes.
	/// @return the number of whole objects read; fewer than `count` at the end of the file.
	static size_t read(void *buffer, size_t size, size_t count, OSFILE *file);
	/// Writes `count` objects of `size` bytes.
	/// @return the number of whole objects written.
	static size_t write(const void *data, size_t size, size_t count, OSFILE *file);
	/// Moves the position; `whence` is SEEK_SET (0), SEEK_CUR (1) or SEEK_END (2).
	/// @return 0 on success and -1 on failure, in both worlds (as `fseek`).
	static int seek(OSFILE *file, long offset, int whence);
	/// @return the position in bytes from the start, or -1 on failure.
	static long tell(OSFILE *file);

	/// Lists a folder: from the virtual file system when `path` is not "/", is shorter than
	/// 128 bytes and is a virtual folder; otherwise from the operating system. Entries whose
	/// name begins with "." are skipped unless `includeHidden` is set.
	/// @return the entries in listing order; empty when the folder cannot be listed.
	static std::vector<OSFileEntry> parseFolder(const String &path, bool includeHidden);
	/// The virtual-file-system half of `parseFolder`; ".." is never listed.
	static std::vector<OSFileEntry> parsePhysFSFolder(const String &path, bool includeHidden);
	/// True when the operating system can open `path` as a directory; the virtual file system
	/// is not asked.
	static bool isFolder(const String &path);
	/// What `path` names, the virtual file system asked first and then the operating system:
	/// OSFileEntry::TYPE_FOLDER, OSFileEntry::TYPE_FILE (anything else that exists), or -1
	/// when there is nothing of that name.
	static int itemType(const String &path);
	/// `mkdir(path, 0775)` in the operating system's file system; returns its result.
	static int createFolder(const String &path);
	/// `remove(path)` (a file or an empty folder) in the operating system's file system;
	/// returns its result.
	static int removeItem(const String &path);

	/// Why `path` cannot be opened for reading, in a few words for a log line: "no such file",
	/// "a folder, not a file", "not a regular file" or the system's reason ("permission
	/// denied"). The virtual file system is asked first, as `open` does.
	static String openError(const String &path);

	/// Loads an XML document through `open` (so archives are searched too): logs "Reading xml
	/// from <path>" (info), reads the whole file and parses it. An unopenable or empty file is
	/// a load error. TinyXML never opens files itself. A file nesting elements more than 1024
	/// levels deep is refused before TinyXML's (recursive) parser sees it, with the error
	/// TIXML_ERROR_PARSING_ELEMENT.
	/// @param why when not null, receives the cause of a failure for the caller's log line:
	/// `openError`, "empty file", or TinyXML's description with the line it stopped at.
	/// @return false on error; `doc->ErrorDesc()` then describes it.
	static bool loadXMLDocument(TiXmlDocument *doc, const String &path, String *why = nullptr);
	/// Prints the document to a plain file opened with `open(path, "w")`. Files inside the
	/// virtual file system cannot be saved.
	/// @return false when the file cannot be opened as a plain file or written.
	static bool saveXMLDocument(const TiXmlDocument *doc, const String &path);
};

} // namespace Kestrune
