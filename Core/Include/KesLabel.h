#pragma once

#include "KesColor.h"
#include "KesImage.h"
#include "KesString.h"

#include <vector>

// FreeType types, declared the way FreeType declares them, so that users of labels need not
// include the FreeType headers.
typedef struct FT_GlyphRec_ *FT_Glyph;
typedef struct FT_BBox_ FT_BBox;
typedef struct FT_Bitmap_ FT_Bitmap;

namespace Kestrune {

class Font;

/// A pen position of one shaped glyph, in whole pixels from the start of the text.
struct GlyphPosition {
	int x;
	int y;
};

/// The shaped glyphs of one string, in visual order (left to right as drawn).
class GlyphData {
public:
	GlyphData();
	/// Releases the glyphs.
	~GlyphData();
	GlyphData(const GlyphData &) = delete;
	GlyphData &operator=(const GlyphData &) = delete;
	/// Releases the glyphs and empties the set.
	void clear();

	std::vector<FT_Glyph> glyphs;          ///< Owned; numGlyphs of them are used.
	std::vector<GlyphPosition> positions;  ///< One per glyph.
	std::vector<unsigned int> glyphIndices; ///< One per glyph: its index in its font.
	std::vector<Font *> glyphFonts;         ///< One per glyph: the font it came from; not owned.
	int numGlyphs;
	int trailingAdvance; ///< Pixels: the advance of a space or tab that ends the string.
	/// True when the text went through HarfBuzz (bidi runs, joining, reordering, fallback
	/// fonts); false when it took the direct path of one glyph per character.
	bool shaped;
	/// The pixel height the glyphs were loaded at: the label's size, or the nearest strike of a
	/// font of fixed bitmap sizes (the label then scales its image to its size).
	int glyphSize;
};

/// A colour for the glyphs rangeStart to rangeEnd (inclusive glyph indices).
class ColorRange {
public:
	ColorRange(Color color, unsigned int rangeStart, unsigned int rangeEnd)
		: color(color), rangeStart(rangeStart), rangeEnd(rangeEnd) {}
	Color color;
	unsigned int rangeStart;
	unsigned int rangeEnd;
};

/// A line of text rasterised with FreeType into an RGBA image, in one font at one pixel size.
/// The image is exactly as large as the glyph boxes of the text (plus a trailing space's
/// advance); it is redrawn only by setText.
///
/// Text that needs shaping (right-to-left or joining scripts such as Arabic and Hebrew, scripts
/// whose letters combine or reorder such as Devanagari, combining marks, or a character the
/// font lacks) is shaped with HarfBuzz in bidi runs (FriBidi), and each character the font has
/// no glyph for comes from the first fallback font that has one. Other text (Latin, Greek,
/// Cyrillic, punctuation and symbols, all in the font) takes a faster direct path: one glyph
/// per character with the font's kerning table, as before shaping existed.
class Label : public Image {
public:
	static constexpr int AA_GRAY = 0;         ///< 8-bit coverage, light hinting
	static constexpr int AA_MONO = 1;         ///< 1 bit per pixel: alpha 0 or 255 only
	static constexpr int AA_GRAY_BOOSTED = 2; ///< as AA_GRAY with coverage × 1.2

	/// @param font not owned; may be null or invalid (the label then stays an empty image).
	/// @param size pixel height handed to FreeType.
	Label(Font *font, const String &text, int size, int antialiasMode, bool premultiplyAlpha);
	/// As above, with the fonts asked for characters the font has no glyph for, in order
	/// (not owned; they must outlive the label).
	Label(Font *font, const std::vector<Font *> &fallbackFonts, const String &text, int size, int antialiasMode,
		bool premultiplyAlpha);
	/// Releases the glyphs.
	virtual ~Label();

	/// Shapes and rasterises the text into the image. With no font or an invalid one nothing
	/// changes (not even the stored text). Text whose image would be wider or taller than
	/// Image::MAX_PNG_SIDE pixels, or larger than 4,194,304 pixels in all (4096 × 1024; a font
	/// with absurd boxes or advances), logs one line and leaves the image empty.
	void setText(const String &text);
	const String &getText() const { return text; }
	Font *getFont() const { return font; }
	/// Not owned; null is ignored. Takes effect at the next setText.
	void setFont(Font *newFont);
	/// The fonts asked, in order, for a character the font lacks (not owned; they must outlive
	/// the label). Takes effect at the next setText.
	void setFallbackFonts(const std::vector<Font *> &fonts) { fallbackFonts = fonts; }
	const std::vector<Font *> &getFallbackFonts() const { return fallbackFonts; }
	/// When set, every text is shaped with HarfBuzz, so OpenType kerning and ligatures apply to
	/// Latin text too; off by default (the direct path is faster and draws such text as it
	/// always has). Takes effect at the next setText.
	void setAlwaysShape(bool always) { alwaysShape = always; }
	bool getAlwaysShape() const { return alwaysShape; }
	/// The glyphs of the current text, in visual order.
	const GlyphData &getGlyphData() const { return glyphData; }
	int getSize() const { return size; }
	/// Takes effect at the next setText.
	void setSize(int newSize) { size = newSize; }
	int getAntialiasMode() const { return antialiasMode; }
	/// Takes effect at the next setText.
	void setAntialiasMode(int newMode) { antialiasMode = newMode; }

	/// The image width and height, in pixels.
	int getTextWidth() const { return getWidth(); }
	int getTextHeight() const { return getHeight(); }
	/// Pixels from the baseline to the top of the image (the largest glyph-box y of the text).
	int getBaselineAdjust() const { return baselineAdjust; }
	/// The width and height the text would have, in pixels, without touching the label.
	/// 0 with no valid font or no glyphs.
	int getTextWidthForString(const String &text);
	int getTextHeightForString(const String &text);

	/// Shapes text into data (released and refilled) with the label's font, fallback fonts,
	/// size and mode.
	void precacheGlyphs(String text, GlyphData *data);
	/// xMin, yMin, xMax + trailing advance, yMax of the glyph boxes in pixels (y up from the
	/// baseline); all 0 for an empty set.
	void computeStringBbox(GlyphData *data, FT_BBox *box);

	/// Appends a range; ranges take effect at the next setText. The first matching range wins.
	void setColorForRange(Color color, unsigned int rangeStart, unsigned int rangeEnd);
	void clearColors();
	/// The colour of the first range holding index, else opaque white.
	Color getColorForIndex(unsigned int index) const;

	/// Draws one glyph bitmap in the label's anti-alias mode: its top row goes to the stored
	/// image row topRow (rows are stored bottom-up, so later bitmap rows go to lower stored
	/// rows) and its left column to image column x. Honours the bitmap's pixel mode (8-bit
	/// grey or 1-bit mono, as embedded bitmap strikes give in any mode; colour BGRA strikes of
	/// emoji fonts keep their own colours, tinted by color) and its pitch (a negative pitch
	/// means the rows are stored bottom-up); every write is clipped to the image.
	void drawBitmap(const FT_Bitmap *bitmap, int x, int topRow, Color color);

protected:
	/// The direct path: one glyph per character of the label's font, with its kerning table.
	void loadGlyphsDirectly(const std::wstring &codes, GlyphData *data);
	/// The shaped path: bidi runs, fallback fonts and HarfBuzz.
	void loadGlyphsShaped(const std::wstring &codes, GlyphData *data);
	/// Scales the image drawn at the strike size glyphSize of a bitmap font to the label's size.
	void scaleToSize(int glyphSize);

	GlyphData glyphData;
	std::vector<Font *> fallbackFonts; ///< Not owned.
	bool alwaysShape;
	std::vector<ColorRange> colorRanges;
	String text;
	Font *font; ///< Not owned.
	int yOffset;        ///< Smallest glyph-box y of the text, pixels from the pen origin.
	int xOffset;        ///< Smallest glyph-box x of the text, pixels from the pen origin.
	int baselineAdjust; ///< Largest glyph-box y of the text.
	bool premultiplyColors; ///< Colour channels scaled by the new alpha when drawing.
	int antialiasMode;
	int size; ///< Pixel height handed to FreeType.
};

} // namespace Kestrune
