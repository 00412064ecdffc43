#include "KesFont.h"

#include "KesLogger.h"
#include "KesOSBasics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kestrune {

namespace {

/// Reads the whole of an open file into a new zeroed block (owned by the caller, released
/// with free). Returns null when the size cannot be found, is 0 or cannot be allocated.
unsigned char *readWholeFile(OSFILE *file, size_t *size) {
	*size = 0;
	if (OSBasics::seek(file, 0, SEEK_END) != 0) return nullptr;
	long length = OSBasics::tell(file);
	if (length <= 0 || OSBasics::seek(file, 0, SEEK_SET) != 0) return nullptr;
	unsigned char *block = static_cast<unsigned char *>(calloc(size_t(length), 1));
	if (!block) return nullptr;
	// A file that shrank since tell() is taken as far as it reads.
	*size = OSBasics::read(block, 1, size_t(length), file);
	return block;
}

/// FreeType's reason for refusing a face, in a few words for the log line.
String faceError(FT_Error status) {
	switch (status) {
	case FT_Err_Unknown_File_Format: return "unknown file format";
	case FT_Err_Invalid_File_Format: return "invalid file format";
	case FT_Err_Invalid_Stream_Operation:
	case FT_Err_Invalid_Stream_Read:
	case FT_Err_Invalid_Stream_Seek: return "the file ends too early";
	case FT_Err_Invalid_Table:
	case FT_Err_Table_Missing: return "a table is damaged or missing";
	case FT_Err_Out_Of_Memory: return "out of memory";
	default: return "FreeType error " + String::IntToString(int(status));
	}
}

} // namespace

Font::Font(const String &fileName)
	: fontPath(fileName), fileFound(false), fontData(nullptr), fontDataSize(0), valid(false),
	  face(nullptr), library(nullptr) {
	if (FT_Init_FreeType(&library) != 0) {
		library = nullptr;
		Logger::error("%s: FreeType cannot be started to read it", fileName.c_str());
		return;
	}
	OSFILE *file = OSBasics::open(fileName, "rb");
	if (!file) {
		Logger::error("%s: %s", fileName.c_str(), OSBasics::openError(fileName).c_str());
		return;
	}
	fontData = readWholeFile(file, &fontDataSize);
	OSBasics::close(file);

	valid = true;
	FT_Error status = FT_Err_Ok;
	if (!fontData || fontDataSize == 0) {
		Logger::error("%s: empty file", fileName.c_str());
		valid = false;
	} else if ((status = FT_New_Memory_Face(library, fontData, FT_Long(fontDataSize), 0, &face)) != 0) {
		Logger::error("%s: not a font file FreeType can read (%s)", fileName.c_str(), faceError(status).c_str());
		face = nullptr;
		valid = false;
	} else if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
		// Code points are then looked up in whatever map the face selected itself.
		Logger::warning("%s: the font has no Unicode character map; text may show the wrong glyphs",
			fileName.c_str());
	}
	fileFound = true;
}

Font::~Font() {
	if (face) FT_Done_Face(face);
	if (library) FT_Done_FreeType(library);
	free(fontData);
}

} // namespace Kestrune
