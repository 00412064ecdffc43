#include "KesLabel.h"

#include "KesFont.h"
#include "KesLogger.h"

#include <algorithm>
#include <climits>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

namespace Kestrune {

namespace {

bool isGrayMode(int mode) { return mode == Label::AA_GRAY || mode == Label::AA_GRAY_BOOSTED; }

FT_Int32 loadFlagsForMode(int mode) { return isGrayMode(mode) ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT; }

FT_Render_Mode renderModeForMode(int mode) {
	return isGrayMode(mode) ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_MONO;
}

/// A colour channel (nominally 0-1) as a byte, truncated and clamped.
unsigned int channelByte(double value) {
	double v = value * 255.0;
	if (!(v > 0.0)) return 0;
	if (v >= 255.0) return 255;
	return (unsigned int)v;
}

/// channel × 255 × alpha / 255, truncated and clamped to a byte.
unsigned int premultipliedByte(double value, unsigned int alpha) {
	double v = value * 255.0 * alpha / 255.0;
	if (!(v > 0.0)) return 0;
	if (v >= 255.0) return 255;
	return (unsigned int)v;
}

/// Pen positions are kept within this many pixels of the origin; a font's advances and glyph
/// boxes (a few million pixels at most) then add up without overflowing.
const long long kMaxPenPixels = 1LL << 30;

/// Largest label image side, in pixels: the largest image the engine makes a texture of. A
/// font whose boxes or advances would need more is refused rather than allocated.
const long long kMaxLabelSide = Image::MAX_PNG_SIDE;

/// Largest label image, in pixels (4096 × 1024, 16 MB of RGBA), far beyond any line of text: a
/// broken font can scale a handful of glyphs to thousands of pixels each, which would take
/// seconds to draw.
const long long kMaxLabelPixels = 1LL << 22;

int clampedPen(long long pen) { return int(std::max(-kMaxPenPixels, std::min(kMaxPenPixels, pen))); }

/// The pixel box of the shaped glyphs (y up from the baseline), without the trailing advance.
/// All 0 when there are no glyphs.
void glyphBox(const GlyphData *data, long long *xMin, long long *yMin, long long *xMax, long long *yMax) {
	long long x0 = 32000, y0 = 32000, x1 = -32000, y1 = -32000;
	for (int i = 0; i < data->numGlyphs; i++) {
		FT_BBox box;
		FT_Glyph_Get_CBox(data->glyphs[i], FT_GLYPH_BBOX_PIXELS, &box);
		long long px = data->positions[i].x, py = data->positions[i].y;
		x0 = std::min(x0, (long long)box.xMin + px);
		y0 = std::min(y0, (long long)box.yMin + py);
		x1 = std::max(x1, (long long)box.xMax + px);
		y1 = std::max(y1, (long long)box.yMax + py);
	}
	if (data->numGlyphs == 0 || x1 < x0) x0 = y0 = x1 = y1 = 0;
	*xMin = x0;
	*yMin = y0;
	*xMax = x1;
	*yMax = y1;
}

} // namespace

GlyphData::GlyphData() : numGlyphs(0), trailingAdvance(0) {}

GlyphData::~GlyphData() { clear(); }

void GlyphData::clear() {
	for (int i = 0; i < numGlyphs; i++)
		if (glyphs[i]) FT_Done_Glyph(glyphs[i]);
	glyphs.clear();
	positions.clear();
	numGlyphs = 0;
	trailingAdvance = 0;
}

Label::Label(Font *font, const String &text, int size, int antialiasMode, bool premultiplyAlpha)
	: Image(), font(font), yOffset(0), xOffset(0), baselineAdjust(0), premultiplyColors(premultiplyAlpha),
	  antialiasMode(antialiasMode), size(size) {
	setPixelType(IMAGE_RGBA);
	setText(text);
}

Label::~Label() {}

void Label::setFont(Font *newFont) {
	if (newFont) font = newFont;
}

void Label::setColorForRange(Color color, unsigned int rangeStart, unsigned int rangeEnd) {
	colorRanges.push_back(ColorRange(color, rangeStart, rangeEnd));
}

void Label::clearColors() { colorRanges.clear(); }

Color Label::getColorForIndex(unsigned int index) const {
	for (const ColorRange &range : colorRanges)
		if (range.rangeStart <= index && index <= range.rangeEnd) return range.color;
	return Color(1.0, 1.0, 1.0, 1.0);
}

void Label::precacheGlyphs(String text, GlyphData *data) {
	data->clear();
	if (!font || !font->isValid() || size <= 0) return;
	FT_Face face = font->getFace();

	text.getWDataWithEncoding(String::ENCODING_UTF8);
	const std::wstring &codes = text.wideContents;
	size_t n = codes.size();
	data->glyphs.assign(n, nullptr);
	data->positions.assign(n, GlyphPosition{0, 0});

	FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
	bool kerning = FT_HAS_KERNING(face);
	FT_Int32 loadFlags = loadFlagsForMode(antialiasMode);
	long long pen = 0;
	FT_UInt previous = 0;
	for (size_t i = 0; i < n; i++) {
		FT_ULong code = FT_ULong(uint32_t(codes[i]));
		int multiplier = 1;
		if (code == 9) {
			code = 32;
			multiplier = 4;
		}
		FT_UInt index = FT_Get_Char_Index(face, code);
		if (kerning && previous && index) {
			FT_Vector delta;
			if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
				pen = clampedPen(pen + (delta.x >> 6));
		}
		int slot = data->numGlyphs;
		data->positions[slot] = GlyphPosition{int(pen), 0};
		FT_Glyph glyph = nullptr;
		if (FT_Load_Glyph(face, index, loadFlags) != 0) continue;
		if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
		long long advance = (long long)(face->glyph->advance.x >> 6) * multiplier;
		if (i + 1 == n && code == 32) data->trailingAdvance = clampedPen(advance);
		data->glyphs[slot] = glyph;
		data->numGlyphs++;
		pen = clampedPen(pen + advance);
		previous = index;
	}
}

void Label::computeStringBbox(GlyphData *data, FT_BBox *box) {
	long long xMin, yMin, xMax, yMax;
	glyphBox(data, &xMin, &yMin, &xMax, &yMax);
	box->xMin = xMin;
	box->yMin = yMin;
	box->xMax = xMax + (data->numGlyphs ? data->trailingAdvance : 0);
	box->yMax = yMax;
}

int Label::getTextWidthForString(const String &text) {
	GlyphData data;
	precacheGlyphs(text, &data);
	FT_BBox box;
	computeStringBbox(&data, &box);
	return int(std::min<long long>(box.xMax - box.xMin, INT_MAX));
}

int Label::getTextHeightForString(const String &text) {
	GlyphData data;
	precacheGlyphs(text, &data);
	FT_BBox box;
	computeStringBbox(&data, &box);
	return int(std::min<long long>(box.yMax - box.yMin, INT_MAX));
}

void Label::setText(const String &newText) {
	if (!font || !font->isValid()) return;
	text = newText;
	precacheGlyphs(text, &glyphData);

	long long xMin, yMin, xMax, yMax;
	glyphBox(&glyphData, &xMin, &yMin, &xMax, &yMax);
	long long imageWidth = xMax + glyphData.trailingAdvance - xMin + 1;
	long long imageHeight = yMax - yMin + 1;
	if (imageWidth > kMaxLabelSide || imageHeight > kMaxLabelSide || imageWidth * imageHeight > kMaxLabelPixels) {
		Logger::error("Text of %lld x %lld pixels is too large for a label (font %s)", imageWidth,
			imageHeight, font->getFontPath().c_str());
		xOffset = yOffset = baselineAdjust = 0;
		createEmpty(0, 0);
		return;
	}
	xOffset = int(xMin);
	yOffset = int(yMin);
	baselineAdjust = int(yMax);
	createEmpty(unsigned(imageWidth), unsigned(imageHeight));
	if (!pixels) return;

	FT_Render_Mode renderMode = renderModeForMode(antialiasMode);
	bool draws = isGrayMode(antialiasMode) || antialiasMode == AA_MONO;
	for (int j = 0; j < glyphData.numGlyphs; j++) {
		Color color = colorRanges.empty() ? Color(1.0, 1.0, 1.0, 1.0) : getColorForIndex(unsigned(j));
		FT_Glyph glyph = glyphData.glyphs[j];
		const GlyphPosition &position = glyphData.positions[j];
		FT_Glyph copy = glyph;
		FT_Vector origin;
		origin.x = FT_Pos(position.x) * 64;
		origin.y = FT_Pos(position.y) * 64;
		if (FT_Glyph_To_Bitmap(&copy, renderMode, &origin, 0) != 0) continue;
		FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(copy);
		int left = bitmapGlyph->left;
		int top = bitmapGlyph->top;
		// A glyph that already was a bitmap (an embedded strike) comes back as itself, neither
		// copied nor moved to its pen position.
		bool inPlace = copy == glyph;
		if (inPlace) {
			left += position.x;
			top += position.y;
		}
		if (draws) drawBitmap(&bitmapGlyph->bitmap, left - xOffset, top - yOffset, color);
		if (!inPlace) FT_Done_Glyph(copy);
	}
}

void Label::drawBitmap(const FT_Bitmap *bitmap, int x, int topRow, Color color) {
	if (!pixels || !bitmap || !bitmap->buffer) return;
	bool mono = bitmap->pixel_mode == FT_PIXEL_MODE_MONO;
	if (!mono && bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) return;
	bool gray = isGrayMode(antialiasMode);
	if (!gray && antialiasMode != AA_MONO) return;

	int rows = int(bitmap->rows);
	int pitch = bitmap->pitch;
	long rowBytes = pitch < 0 ? -long(pitch) : long(pitch);
	// Never read past a row: a pitch narrower than the width limits the columns.
	long columns = long(bitmap->width);
	columns = std::min(columns, mono ? rowBytes * 8 : rowBytes);
	const unsigned char *firstRow = bitmap->buffer + (pitch < 0 ? rowBytes * (rows - 1) : 0);
	double factor = antialiasMode == AA_GRAY_BOOSTED ? 1.2 : 1.0;
	unsigned int red = channelByte(color.r), green = channelByte(color.g), blue = channelByte(color.b);

	unsigned char *block = reinterpret_cast<unsigned char *>(pixels);
	// Only the part of the glyph that lands on the canvas is visited: a broken font can give a
	// glyph far larger than the label, placed far outside it.
	const long firstK = std::max(0L, long(topRow) - long(height) + 1);
	const long lastK = std::min(long(rows) - 1, long(topRow));
	const long firstC = std::max(0L, -long(x));
	const long endC = std::min(columns, long(width) - long(x));
	for (long k = firstK; k <= lastK; k++) {
		long row = long(topRow) - k;
		const unsigned char *source = firstRow + k * pitch;
		for (long c = firstC; c < endC; c++) {
			long column = long(x) + c;
			unsigned int coverage =
				mono ? (((source[c >> 3] >> (7 - (c & 7))) & 1) ? 255u : 0u) : unsigned(source[c]);
			unsigned char *pixel = block + (size_t(row) * size_t(width) + size_t(column)) * 4;
			if (gray) {
				unsigned int alpha = std::min(255u, unsigned(pixel[3]) + unsigned(coverage * factor));
				pixel[3] = (unsigned char)alpha;
				if (premultiplyColors) {
					pixel[0] = (unsigned char)premultipliedByte(color.r, alpha);
					pixel[1] = (unsigned char)premultipliedByte(color.g, alpha);
					pixel[2] = (unsigned char)premultipliedByte(color.b, alpha);
				} else {
					pixel[0] = (unsigned char)red;
					pixel[1] = (unsigned char)green;
					pixel[2] = (unsigned char)blue;
				}
			} else {
				pixel[3] = coverage >= 128 ? 255 : 0;
				pixel[0] = (unsigned char)red;
				pixel[1] = (unsigned char)green;
				pixel[2] = (unsigned char)blue;
			}
		}
	}
}

} // namespace Kestrune
