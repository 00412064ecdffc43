#include "KesFont.h"

#include "KesLogger.h"
#include "KesOSBasics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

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
	  face(nullptr), library(nullptr), shapingFont(nullptr), selectedSize(0), shapingFontSize(0) {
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
	if (shapingFont) hb_font_destroy(shapingFont);
	if (face) FT_Done_Face(face);
	if (library) FT_Done_FreeType(library);
	free(fontData);
}

bool Font::hasGlyph(unsigned int codePoint) const { return face && FT_Get_Char_Index(face, FT_ULong(codePoint)) != 0; }

bool Font::isScalable() const { return face && FT_IS_SCALABLE(face); }

namespace {

/// A strike's size as FreeType's pixel size (its em square in pixels, rounded), which is what a
/// label's size means; a strike's bitmaps may be taller than that.
int strikePixels(const FT_Bitmap_Size &strike) {
	return strike.y_ppem > 0 ? int((strike.y_ppem + 32) >> 6) : int(strike.height);
}

} // namespace

std::vector<int> Font::getStrikeSizes() const {
	std::vector<int> sizes;
	if (face)
		for (int i = 0; i < face->num_fixed_sizes; i++)
			sizes.push_back(strikePixels(face->available_sizes[i]));
	return sizes;
}

int Font::selectPixelSize(int pixelSize) {
	if (!face || pixelSize <= 0) return 0;
	if (FT_IS_SCALABLE(face) || face->num_fixed_sizes == 0) {
		if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) return 0;
		selectedSize = pixelSize;
		return pixelSize;
	}
	// Only bitmap strikes: the one nearest in size, the larger on a tie.
	int best = 0;
	for (int i = 1; i < face->num_fixed_sizes; i++) {
		int size = strikePixels(face->available_sizes[i]), bestSize = strikePixels(face->available_sizes[best]);
		int distance = std::abs(size - pixelSize), bestDistance = std::abs(bestSize - pixelSize);
		if (distance < bestDistance || (distance == bestDistance && size > bestSize)) best = i;
	}
	if (FT_Select_Size(face, best) != 0) return 0;
	selectedSize = pixelSize;
	return strikePixels(face->available_sizes[best]);
}

hb_font_t *Font::getShapingFont(int pixelSize) {
	if (!face) return nullptr;
	if (selectPixelSize(pixelSize) == 0) return nullptr;
	if (!shapingFont) {
		shapingFont = hb_ft_font_create_referenced(face);
	} else if (shapingFontSize != pixelSize) {
		hb_ft_font_changed(shapingFont);
	}
	shapingFontSize = pixelSize;
	return shapingFont;
}

} // namespace Kestrune
