#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <cstddef>

// FreeType handle types, declared the way FreeType declares them, so that users of fonts need
// not include the FreeType headers.
typedef struct FT_FaceRec_ *FT_Face;
typedef struct FT_LibraryRec_ *FT_Library;

namespace Kestrune {

/// One font file held whole in memory with its FreeType face. Created and owned by the font
/// manager; labels refer to it without owning it.
class Font : public KesBase {
public:
	/// Reads the whole file through OSBasics (so archives are searched) and opens a FreeType
	/// face on it. A file that cannot be opened logs "<file>: <cause>" ("no such file", "a
	/// folder, not a file") and leaves the font not found and invalid; an empty file or one
	/// FreeType rejects logs "<file>: empty file" or "<file>: not a font file FreeType can read
	/// (<reason>)" and leaves it found but invalid (no face: labels using it stay empty).
	explicit Font(const String &fileName);
	/// Releases the face, the FreeType library instance and the file block.
	virtual ~Font();
	Font(const Font &) = delete;
	Font &operator=(const Font &) = delete;

	/// True when FreeType accepted the face.
	bool isValid() const { return valid; }
	/// True when the file could be opened and read.
	bool isFileFound() const { return fileFound; }
	/// The face; null when the font is invalid. Owned by the font.
	FT_Face getFace() const { return face; }
	String getFontPath() const { return fontPath; }
	String getFontName() const { return fontName; }
	void setFontName(const String &name) { fontName = name; }

	String fontPath; ///< The file it was loaded from.
	String fontName; ///< Set by the font manager.

protected:
	bool fileFound;
	unsigned char *fontData; ///< The whole file; owned; must outlive the face. Null when not found.
	size_t fontDataSize;     ///< Bytes of fontData.
	bool valid;
	FT_Face face;       ///< Owned; null when FreeType rejected the file.
	FT_Library library; ///< This font's own FreeType instance; owned.
};

} // namespace Kestrune
