#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <cstddef>
#include <vector>

// FreeType handle types, declared the way FreeType declares them, so that users of fonts need
// not include the FreeType headers.
typedef struct FT_FaceRec_ *FT_Face;
typedef struct FT_LibraryRec_ *FT_Library;
// HarfBuzz's font type, declared the way HarfBuzz declares it.
typedef struct hb_font_t hb_font_t;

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
	/// Releases the face, the FreeType library instance, the shaping font and the file block.
	virtual ~Font();
	Font(const Font &) = delete;
	Font &operator=(const Font &) = delete;

	/// True when FreeType accepted the face.
	bool isValid() const { return valid; }
	/// True when the file could be opened and read.
	bool isFileFound() const { return fileFound; }
	/// The face; null when the font is invalid. Owned by the font.
	FT_Face getFace() const { return face; }
	/// True when the font has a glyph for the code point (in its Unicode map).
	bool hasGlyph(unsigned int codePoint) const;
	/// True when the face has outlines and so draws at any size; false for a face that holds
	/// only bitmap strikes of fixed sizes (colour emoji fonts) or for an invalid font.
	bool isScalable() const;
	/// Sets the face's size for the next glyph loads: a scalable face to pixelSize; a face of
	/// bitmap strikes only to the strike whose size is nearest to it.
	/// @return the pixel height the glyphs will come in (pixelSize, or the strike's), 0 when the
	/// size cannot be set (invalid font, a size of 0 or less).
	int selectPixelSize(int pixelSize);
	/// The sizes of the face's bitmap strikes, as pixel sizes (their em squares, which a label's
	/// size also gives; the bitmaps may be taller). Empty for an outline-only face.
	std::vector<int> getStrikeSizes() const;
	/// HarfBuzz's view of this face at the size selectPixelSize last set (it calls it first),
	/// made on first use and kept; owned by the font. Null for an invalid font.
	hb_font_t *getShapingFont(int pixelSize);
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
	hb_font_t *shapingFont; ///< Owned; made on first use; null until then.
	int selectedSize;       ///< The pixel size selectPixelSize last set; 0 before.
	int shapingFontSize;    ///< The size shapingFont was last told of.
};

} // namespace Kestrune
