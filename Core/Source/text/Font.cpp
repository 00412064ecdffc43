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

} // namespace

Font::Font(const String &fileName)
	: fontPath(fileName), fileFound(false), fontData(nullptr), fontDataSize(0), valid(false),
	  face(nullptr), library(nullptr) {
	if (FT_Init_FreeType(&library) != 0) {
		library = nullptr;
		Logger::log("Error loading font %s\n", fileName.c_str());
		return;
	}
	OSFILE *file = OSBasics::open(fileName, "rb");
	if (!file) {
		Logger::log("Invalid font file specified (%s)\n", fileName.c_str());
		return;
	}
	fontData = readWholeFile(file, &fontDataSize);
	OSBasics::close(file);

	valid = true;
	if (!fontData || fontDataSize == 0 ||
	    FT_New_Memory_Face(library, fontData, FT_Long(fontDataSize), 0, &face) != 0) {
		Logger::log("Error loading font %s\n", fileName.c_str());
		face = nullptr;
		valid = false;
	} else if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
		// Code points are then looked up in whatever map the face selected itself.
		printf("Warning font does not support unicode (%s)\n", fileName.c_str());
	}
	fileFound = true;
}

Font::~Font() {
	if (face) FT_Done_Face(face);
	if (library) FT_Done_FreeType(library);
	free(fontData);
}

} // namespace Kestrune
