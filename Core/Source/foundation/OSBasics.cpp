/*
 * Gives the engine one file handle, OSFILE, over three sources that open tries in order: a path
 * PhysFS already knows, a file on disk, and, for reads only, the engine's built-in files. read,
 * write, seek, tell and close dispatch on the handle's fileType, so a handle must come from open
 * and be released only through close. Folder listing, type queries and error text check the
 * archive before the disk in the same way. loadXMLDocument and saveXMLDocument are built on these
 * handles.
 */
#include "KesOSBasics.h"

#include "KesLogger.h"
#include "BuiltinFiles.h"
#include "XMLNesting.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <physfs.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <tinyxml.h>

namespace Kestrune {

namespace {

/// Longest path, in bytes, that `parseFolder` lists from the virtual file system.
const size_t kMaxVirtualFolderPath = 128;

// Returns false before PhysFS is initialised, so every archive lookup here falls through to the
// disk.
bool physFSStat(const String &path, PHYSFS_Stat *stat) {
	if (!PHYSFS_isInit()) return false;
	return PHYSFS_stat(path.c_str(), stat) != 0;
}

/// The system's text for `code`, lower case first ("permission denied").
String systemError(int code) {
	// The first letter is lowered so the text reads well after a path, as in "x.xml: permission
	// denied".
	std::string text = strerror(code);
	if (!text.empty()) text[0] = static_cast<char>(tolower(static_cast<unsigned char>(text[0])));
	return text;
}

} // namespace

// --- OSFILE -------------------------------------------------------------------------------

OSFILE::OSFILE()
	: fileType(TYPE_FILE), file(nullptr), physFSFile(nullptr), builtinData(nullptr), builtinSize(0),
	  builtinPosition(0) {}

// Writes every byte to stdout, then restores the old position; if tell failed (−1), the handle is
// left at the end.
void OSFILE::debugDump() {
	long position = OSBasics::tell(this);
	OSBasics::seek(this, 0, SEEK_SET);
	char c;
	while (OSBasics::read(&c, 1, 1, this) == 1) fputc(c, stdout);
	fflush(stdout);
	if (position >= 0) OSBasics::seek(this, position, SEEK_SET);
}

// --- OSFileEntry --------------------------------------------------------------------------

OSFileEntry::OSFileEntry() : type(TYPE_FILE) {}

OSFileEntry::OSFileEntry(const String &folderPath, const String &name, int type) {
	init(folderPath, name, type);
}

// Splits on "/": "maps/level1.xml" gives folder "maps" and name "level1.xml". A name without "/"
// keeps an empty folder.
OSFileEntry::OSFileEntry(const String &wholePath, int type) {
	std::vector<String> pieces = wholePath.split("/");
	if (pieces.size() <= 1) {
		init("", wholePath, type);
		return;
	}
	String folder;
	for (size_t i = 0; i + 1 < pieces.size(); i++) {
		if (i > 0) folder += "/";
		folder += pieces[i];
	}
	init(folder, pieces.back(), type);
}

// "/" as folder gives "/name", an empty folder gives the bare name, and any other folder is joined
// with one "/".
void OSFileEntry::init(const String &folderPath, const String &name, int type) {
	this->folderPath = folderPath;
	this->name = name;
	this->type = type;
	if (folderPath == "/")
		wholePath = "/" + name;
	else if (folderPath.length() == 0)
		wholePath = name; // a relative name stays relative
	else
		wholePath = folderPath + "/" + name;

	// The extension follows the last dot: "a.tar.gz" gives extension "gz" and stem "a.tar". A name
	// without a dot has an empty extension.
	size_t dot = name.rfind(".");
	if (dot == String::npos) {
		extension = "";
		stem = name;
	} else {
		extension = name.substr(dot + 1);
		stem = name.substr(0, dot);
	}
}

// --- OSBasics: handles --------------------------------------------------------------------

OSFILE *OSBasics::open(const String &path, const String &mode) {
	PHYSFS_Stat stat;
	// The archive is used only for a path that PhysFS already finds and that is not a folder, so a
	// file not yet in the archive is opened on disk.
	if (physFSStat(path, &stat) && stat.filetype != PHYSFS_FILETYPE_DIRECTORY) {
		PHYSFS_File *handle;
		// Append is checked before write, so a mode containing both letters appends.
		if (mode.find("a") != String::npos)
			handle = PHYSFS_openAppend(path.c_str());
		else if (mode.find("w") != String::npos)
			handle = PHYSFS_openWrite(path.c_str());
		else
			handle = PHYSFS_openRead(path.c_str());
		if (!handle) {
			// PhysFS may return no text for the error code, hence the fallback wording.
			const char *reason = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
			Logger::error("%s: cannot be opened in the archive (%s)", path.c_str(), reason ? reason : "unknown error");
			return nullptr;
		}
		OSFILE *file = new OSFILE();
		file->fileType = OSFILE::TYPE_ARCHIVE_FILE;
		file->physFSFile = handle;
		return file;
	}

	// Only regular files are read from disk: a folder opens with fopen on this system and
	// reports a meaningless length.
	struct stat diskStat;
	// The check applies only to read modes, and only when stat succeeds; otherwise fopen decides.
	if (mode.find("w") == String::npos && mode.find("a") == String::npos &&
	    ::stat(path.c_str(), &diskStat) == 0 && !S_ISREG(diskStat.st_mode))
		return nullptr;
	FILE *stream = fopen(path.c_str(), mode.c_str());
	if (!stream) {
		// The engine's own files are the last resort, for reading only.
		const BuiltinFile *builtin = mode.find("w") == String::npos && mode.find("a") == String::npos &&
		                                    mode.find("+") == String::npos
		                                ? findBuiltinFile(path)
		                                : nullptr;
		// Built-in files are searched only for modes without "w", "a" or "+".
		if (!builtin) return nullptr;
		OSFILE *file = new OSFILE();
		file->fileType = OSFILE::TYPE_BUILTIN_FILE;
		file->builtinData = builtin->data;
		file->builtinSize = builtin->size;
		return file;
	}
	OSFILE *file = new OSFILE();
	file->fileType = OSFILE::TYPE_FILE;
	file->file = stream;
	return file;
}

// A null handle gives 0, and a failed archive close gives EOF as fclose would. The OSFILE is
// deleted in every case, so it must not be used again.
int OSBasics::close(OSFILE *file) {
	if (!file) return 0;
	int result = 0;
	if (file->fileType == OSFILE::TYPE_ARCHIVE_FILE) {
		if (file->physFSFile) result = PHYSFS_close(file->physFSFile) ? 0 : EOF;
	} else if (file->fileType == OSFILE::TYPE_BUILTIN_FILE) {
		// Nothing to release: the bytes live as long as the program.
	} else if (file->file) {
		result = fclose(file->file);
	}
	delete file;
	return result;
}

size_t OSBasics::read(void *buffer, size_t size, size_t count, OSFILE *file) {
	if (!file || size == 0 || count == 0) return 0;
	if (file->fileType == OSFILE::TYPE_ARCHIVE_FILE) {
		// Refuses a size * count that would wrap before it is handed to PhysFS as a byte count.
		if (count > (size_t)-1 / size) return 0;
		PHYSFS_sint64 bytes = PHYSFS_readBytes(file->physFSFile, buffer, (PHYSFS_uint64)(size * count));
		if (bytes <= 0) return 0;
		// Bytes of a partial last item are consumed but not counted: with size 4, reading 10 bytes
		// returns 2.
		return (size_t)bytes / size;
	}
	if (file->fileType == OSFILE::TYPE_BUILTIN_FILE) {
		// Only whole items are copied: with 10 bytes left and size 4, 2 items (8 bytes) are read
		// and 2 bytes remain for the next call.
		size_t whole = std::min(count, (file->builtinSize - file->builtinPosition) / size);
		memcpy(buffer, file->builtinData + file->builtinPosition, whole * size);
		file->builtinPosition += whole * size;
		return whole;
	}
	return fread(buffer, size, count, file->file);
}

size_t OSBasics::write(const void *data, size_t size, size_t count, OSFILE *file) {
	if (!file || size == 0 || count == 0) return 0;
	if (file->fileType == OSFILE::TYPE_ARCHIVE_FILE) {
		if (count > (size_t)-1 / size) return 0;
		PHYSFS_sint64 bytes = PHYSFS_writeBytes(file->physFSFile, data, (PHYSFS_uint64)(size * count));
		if (bytes <= 0) return 0;
		return (size_t)bytes / size;
	}
	// Built-in files take no writes.
	if (file->fileType == OSFILE::TYPE_BUILTIN_FILE) return 0;
	return fwrite(data, size, count, file->file);
}

int OSBasics::seek(OSFILE *file, long offset, int whence) {
	if (!file) return -1;
	if (file->fileType == OSFILE::TYPE_FILE) return fseek(file->file, offset, whence) == 0 ? 0 : -1;
	if (file->fileType == OSFILE::TYPE_BUILTIN_FILE) {
		// An unknown whence gives base −1 and fails. Targets past the end are refused, so
		// builtinPosition never exceeds builtinSize, which the subtraction in read relies on.
		long long base = whence == SEEK_SET ? 0
		                 : whence == SEEK_CUR ? (long long)file->builtinPosition
		                 : whence == SEEK_END ? (long long)file->builtinSize
		                                      : -1;
		long long target = base + offset;
		if (base < 0 || target < 0 || target > (long long)file->builtinSize) return -1;
		file->builtinPosition = (size_t)target;
		return 0;
	}

	// PHYSFS_seek takes only an absolute offset, so SEEK_CUR and SEEK_END are resolved to one
	// here.
	PHYSFS_sint64 base;
	switch (whence) {
	case SEEK_SET: base = 0; break;
	case SEEK_CUR: base = PHYSFS_tell(file->physFSFile); break;
	case SEEK_END: base = PHYSFS_fileLength(file->physFSFile); break;
	default: return -1;
	}
	// A failed PHYSFS_tell or PHYSFS_fileLength returns a negative value and ends the seek here.
	if (base < 0) return -1;
	PHYSFS_sint64 target = base + offset;
	if (target < 0) return -1;
	return PHYSFS_seek(file->physFSFile, (PHYSFS_uint64)target) ? 0 : -1;
}

long OSBasics::tell(OSFILE *file) {
	if (!file) return -1;
	// Each source reports its own position; a disk handle uses ftell.
	if (file->fileType == OSFILE::TYPE_ARCHIVE_FILE) return (long)PHYSFS_tell(file->physFSFile);
	if (file->fileType == OSFILE::TYPE_BUILTIN_FILE) return (long)file->builtinPosition;
	return ftell(file->file);
}

// --- OSBasics: folders --------------------------------------------------------------------

std::vector<OSFileEntry> OSBasics::parseFolder(const String &path, bool includeHidden) {
	PHYSFS_Stat stat;
	// The archive is listed only for a path other than "/", shorter than kMaxVirtualFolderPath
	// bytes, that PhysFS reports as a folder. Any other path is read from disk.
	if (path != "/" && path.length() < kMaxVirtualFolderPath && physFSStat(path, &stat) &&
	    stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
		return parsePhysFSFolder(path, includeHidden);

	std::vector<OSFileEntry> entries;
	DIR *dir = opendir(path.c_str());
	if (!dir) return entries;
	while (struct dirent *entry = readdir(dir)) {
		// A leading dot marks a hidden name. Unless includeHidden is set, this also drops "." and
		// ".."; with it set, both are listed.
		if (entry->d_name[0] == '.' && !includeHidden) continue;
		bool folder = entry->d_type == DT_DIR;
		if (entry->d_type == DT_UNKNOWN) {
			// Some file systems leave the type out of directory entries: ask the entry itself.
			struct stat info;
			// Joining onto "/" avoids producing "//name".
			String entryPath = path == "/" ? "/" + String(entry->d_name) : path + "/" + entry->d_name;
			folder = lstat(entryPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
		}
		int type = folder ? OSFileEntry::TYPE_FOLDER : OSFileEntry::TYPE_FILE;
		entries.push_back(OSFileEntry(path, entry->d_name, type));
	}
	closedir(dir);
	return entries;
}

std::vector<OSFileEntry> OSBasics::parsePhysFSFolder(const String &path, bool includeHidden) {
	std::vector<OSFileEntry> entries;
	if (!PHYSFS_isInit()) return entries;
	char **names = PHYSFS_enumerateFiles(path.c_str());
	if (!names) return entries;
	for (char **name = names; *name; name++) {
		// ".." is skipped even when hidden names are wanted.
		if (strcmp(*name, "..") == 0) continue;
		if ((*name)[0] == '.' && !includeHidden) continue;
		PHYSFS_Stat stat;
		int type = OSFileEntry::TYPE_FILE;
		// Each entry is checked with its own stat, because enumeration gives names only.
		if (physFSStat(path + "/" + *name, &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
			type = OSFileEntry::TYPE_FOLDER;
		entries.push_back(OSFileEntry(path, *name, type));
	}
	PHYSFS_freeList(names);
	return entries;
}

// Explains why open failed, checking in open's order: archive first, then disk. The final probe
// brings out permission errors, which stat alone does not show.
String OSBasics::openError(const String &path) {
	if (path.length() == 0) return "no file name given";
	PHYSFS_Stat stat;
	if (physFSStat(path, &stat)) {
		if (stat.filetype == PHYSFS_FILETYPE_DIRECTORY) return "a folder, not a file";
		return "cannot be read from the archive";
	}
	struct stat diskStat;
	if (::stat(path.c_str(), &diskStat) != 0)
		return errno == ENOENT || errno == ENOTDIR ? String("no such file") : systemError(errno);
	if (S_ISDIR(diskStat.st_mode)) return "a folder, not a file";
	if (!S_ISREG(diskStat.st_mode)) return "not a regular file";
	FILE *probe = fopen(path.c_str(), "rb");
	if (!probe) return systemError(errno);
	fclose(probe);
	return "cannot be opened";
}

// Checks the disk only; archive folders are not seen here.
bool OSBasics::isFolder(const String &path) {
	DIR *dir = opendir(path.c_str());
	if (!dir) return false;
	closedir(dir);
	return true;
}

// Returns −1 when neither PhysFS nor the disk knows the path.
int OSBasics::itemType(const String &path) {
	PHYSFS_Stat stat;
	if (physFSStat(path, &stat))
		return stat.filetype == PHYSFS_FILETYPE_DIRECTORY ? OSFileEntry::TYPE_FOLDER : OSFileEntry::TYPE_FILE;
	struct stat diskStat;
	if (path.length() == 0 || ::stat(path.c_str(), &diskStat) != 0) return -1;
	return S_ISDIR(diskStat.st_mode) ? OSFileEntry::TYPE_FOLDER : OSFileEntry::TYPE_FILE;
}

// Returns 0 on success and −1 on failure, like mkdir; the 0775 mode is still reduced by the
// process umask.
int OSBasics::createFolder(const String &path) { return mkdir(path.c_str(), 0775); }

int OSBasics::removeItem(const String &path) { return remove(path.c_str()); }

// --- OSBasics: XML documents --------------------------------------------------------------

bool OSBasics::loadXMLDocument(TiXmlDocument *doc, const String &path, String *why) {
	Logger::info("Reading xml from %s", path.c_str());
	// Cleared first, so a failed load leaves no earlier content in doc.
	doc->Clear();

	OSFILE *file = open(path, "rb");
	if (!file) {
		doc->SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
		if (why) *why = openError(path);
		return false;
	}
	long length = -1;
	// The length is found by seeking to the end, which works for all three handle kinds. A failed
	// seek leaves length at −1.
	if (seek(file, 0, SEEK_END) == 0) length = tell(file);
	seek(file, 0, SEEK_SET);
	if (length <= 0) {
		close(file);
		doc->SetError(length == 0 ? TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY : TiXmlBase::TIXML_ERROR_OPENING_FILE,
		              nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
		if (why) *why = length == 0 ? "empty file" : "the file's length cannot be read";
		return false;
	}

	// Padded with NULs: see XML_TEXT_PADDING.
	std::vector<char> buffer((size_t)length + XML_TEXT_PADDING, '\0');
	// got may be less than length; only got bytes are processed below.
	size_t got = read(buffer.data(), 1, (size_t)length, file);
	close(file);
	if (got == 0) {
		doc->SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
		if (why) *why = "the file cannot be read";
		return false;
	}

	// Line ends become "\n" as TinyXML's own file loader does: "\r\n" and a lone "\r" alike.
	size_t out = 0;
	for (size_t in = 0; in < got; in++) {
		char c = buffer[in];
		if (c == '\r') {
			if (in + 1 < got && buffer[in + 1] == '\n') in++;
			c = '\n';
		}
		buffer[out++] = c;
	}
	// Clears the bytes freed by the shortening, so the text ends in NULs.
	std::fill(buffer.begin() + out, buffer.end(), '\0');

	if (parseXMLText(doc, buffer.data(), TIXML_DEFAULT_ENCODING)) return true;
	if (why) {
		*why = "not valid XML: ";
		*why += doc->ErrorDesc();
		// The row is added only when the parser set one.
		if (doc->ErrorRow() > 0) *why += " (line " + String::IntToString(doc->ErrorRow()) + ")";
	}
	return false;
}

bool OSBasics::saveXMLDocument(const TiXmlDocument *doc, const String &path) {
	// "w" truncates any existing disk file before the document is written.
	OSFILE *file = open(path, "w");
	if (!file) return false;
	// SaveFile needs a FILE*, so a handle into the archive is closed and the save fails.
	if (file->fileType != OSFILE::TYPE_FILE) {
		close(file);
		return false;
	}
	bool written = doc->SaveFile(file->file);
	int closed = close(file);
	// A failed close counts as a failed save, since buffered data may not have reached the disk.
	return written && closed == 0;
}

} // namespace Kestrune
