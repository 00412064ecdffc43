#include "KesLabel.h"

#include "KesFont.h"
#include "KesLogger.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <cstdint>
#include <cstdlib>

#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include <hb-ft.h>
#include <hb.h>

namespace Kestrune {

namespace {

bool isGrayMode(int mode) { return mode == Label::AA_GRAY || mode == Label::AA_GRAY_BOOSTED; }

FT_Int32 loadFlagsForMode(int mode) { return isGrayMode(mode) ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT; }

/// The load flags for a face: those of the mode, and colour for a face of colour bitmap strikes
/// (emoji), whose glyphs are otherwise not loaded at all.
FT_Int32 loadFlagsForFace(FT_Face face, int mode) {
	FT_Int32 flags = loadFlagsForMode(mode);
	if (!FT_IS_SCALABLE(face) && FT_HAS_COLOR(face)) flags |= FT_LOAD_COLOR;
	return flags;
}

/// Characters the direct path draws as the shaped path would: scripts that neither join,
/// reorder, combine nor run right to left (Latin, Greek, Cyrillic), with punctuation and
/// symbols. Combining marks, bidi controls and joiners are left out.
bool isSimpleCodePoint(uint32_t c) {
	if (c < 0x0300) return true;                   // Latin, IPA, spacing modifiers
	if (c >= 0x0370 && c <= 0x0482) return true;   // Greek and Coptic, Cyrillic
	if (c >= 0x048A && c <= 0x052F) return true;   // Cyrillic and its supplement
	if (c >= 0x1E00 && c <= 0x1FFF) return true;   // Latin Extended Additional, Greek Extended
	if (c >= 0x2000 && c <= 0x200B) return true;   // spaces
	if (c >= 0x2010 && c <= 0x2027) return true;   // dashes, quotes, bullets
	if (c >= 0x2030 && c <= 0x205E) return true;   // more punctuation
	if (c >= 0x2070 && c <= 0x20CF) return true;   // super- and subscripts, currency
	if (c >= 0x2100 && c <= 0x2BFF) return true;   // letterlike, arrows, maths, shapes, symbols
	return false;
}

/// Combining marks, joiners and variation selectors belong to the character before them.
bool attachesToPrevious(hb_unicode_funcs_t *unicode, uint32_t c) {
	switch (hb_unicode_general_category(unicode, c)) {
	case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
	case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
	case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
	default: break;
	}
	return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool isRealScript(hb_script_t script) {
	return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

/// 26.6 fixed point to whole pixels, rounded to nearest.
long long roundPixels(long long value) { return (value + 32) >> 6; }

/// A stretch of the text shaped at once: one bidi level, one script, one font.
struct ShapingRun {
	size_t start, end; ///< Code point indices, end exclusive.
	int level;
	hb_script_t script;
	Font *font;
};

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

/// One pixel of a colour bitmap (premultiplied BGRA, as FreeType gives emoji) laid over an
/// RGBA pixel: its own colours tinted by color. In mono mode the pixel is either the bitmap's
/// colour or left as it was.
void drawColourPixel(unsigned char *pixel, const unsigned char *bgra, Color color, bool gray, bool premultiplied) {
	unsigned int alpha = bgra[3];
	if (alpha == 0) return;
	double source[3] = {bgra[2] * 255.0 / alpha, bgra[1] * 255.0 / alpha, bgra[0] * 255.0 / alpha};
	double tint[3] = {color.r, color.g, color.b};
	if (!gray && alpha < 128) return;
	double a = gray ? alpha / 255.0 : 1.0;
	double below = pixel[3] / 255.0;
	double outAlpha = a + below * (1.0 - a);
	for (int c = 0; c < 3; c++) {
		double over = std::min(255.0, std::max(0.0, source[c] * tint[c]));
		double under = premultiplied && pixel[3] ? pixel[c] * 255.0 / pixel[3] : pixel[c];
		double mixed = outAlpha > 0 ? (over * a + under * below * (1.0 - a)) / outAlpha : 0.0;
		if (premultiplied) mixed *= outAlpha;
		pixel[c] = (unsigned char)std::min(255.0, mixed + 0.5);
	}
	pixel[3] = (unsigned char)std::min(255.0, outAlpha * 255.0 + 0.5);
}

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

GlyphData::GlyphData() : numGlyphs(0), trailingAdvance(0), shaped(false), glyphSize(0) {}

GlyphData::~GlyphData() { clear(); }

void GlyphData::clear() {
	for (int i = 0; i < numGlyphs; i++)
		if (glyphs[i]) FT_Done_Glyph(glyphs[i]);
	glyphs.clear();
	positions.clear();
	glyphIndices.clear();
	glyphFonts.clear();
	numGlyphs = 0;
	trailingAdvance = 0;
	shaped = false;
	glyphSize = 0;
}

Label::Label(Font *font, const String &text, int size, int antialiasMode, bool premultiplyAlpha)
	: Label(font, std::vector<Font *>(), text, size, antialiasMode, premultiplyAlpha) {}

Label::Label(Font *font, const std::vector<Font *> &fallbackFonts, const String &text, int size, int antialiasMode,
	bool premultiplyAlpha)
	: Image(), fallbackFonts(fallbackFonts), alwaysShape(false), font(font), yOffset(0), xOffset(0),
	  baselineAdjust(0), premultiplyColors(premultiplyAlpha), antialiasMode(antialiasMode), size(size) {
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
	text.getWDataWithEncoding(String::ENCODING_UTF8);
	const std::wstring &codes = text.wideContents;

	bool shape = alwaysShape;
	for (size_t i = 0; i < codes.size() && !shape; i++) {
		uint32_t c = uint32_t(codes[i]);
		if (!isSimpleCodePoint(c)) {
			shape = true;
		} else if (c >= 32 && !font->hasGlyph(c)) {
			// A character the font lacks goes through the fallback fonts when one has it.
			for (Font *fallback : fallbackFonts)
				if (fallback && fallback != font && fallback->hasGlyph(c)) shape = true;
		}
	}
	if (shape)
		loadGlyphsShaped(codes, data);
	else
		loadGlyphsDirectly(codes, data);
}

void Label::loadGlyphsDirectly(const std::wstring &codes, GlyphData *data) {
	FT_Face face = font->getFace();
	size_t n = codes.size();
	data->glyphs.assign(n, nullptr);
	data->positions.assign(n, GlyphPosition{0, 0});
	data->glyphIndices.assign(n, 0);
	data->glyphFonts.assign(n, nullptr);

	data->glyphSize = font->selectPixelSize(size);
	if (data->glyphSize == 0) return;
	bool kerning = FT_HAS_KERNING(face);
	FT_Int32 loadFlags = loadFlagsForFace(face, antialiasMode);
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
		data->glyphIndices[slot] = index;
		data->glyphFonts[slot] = font;
		data->numGlyphs++;
		pen = clampedPen(pen + advance);
		previous = index;
	}
}

void Label::loadGlyphsShaped(const std::wstring &codes, GlyphData *data) {
	data->shaped = true;
	const size_t n = codes.size();
	data->glyphSize = font->selectPixelSize(size);
	if (data->glyphSize == 0 || n == 0) return;
	const int glyphSize = data->glyphSize;

	// Tabs are shaped as spaces four times as wide, as on the direct path.
	std::vector<uint32_t> text(n);
	std::vector<int> multiplier(n, 1);
	for (size_t i = 0; i < n; i++) {
		text[i] = uint32_t(codes[i]);
		if (text[i] == 9) {
			text[i] = 32;
			multiplier[i] = 4;
		}
	}

	// The fonts a character may come from: the label's, then the fallbacks that draw at this
	// size (a font of fixed bitmap strikes only when a strike is exactly this size).
	std::vector<Font *> fonts(1, font);
	for (Font *fallback : fallbackFonts) {
		if (!fallback || !fallback->isValid() || std::find(fonts.begin(), fonts.end(), fallback) != fonts.end())
			continue;
		if (!fallback->isScalable() && fallback->selectPixelSize(glyphSize) != glyphSize) continue;
		fonts.push_back(fallback);
	}
	hb_unicode_funcs_t *unicode = hb_unicode_funcs_get_default();
	std::vector<size_t> fontOf(n, 0);
	std::vector<hb_script_t> scripts(n);
	for (size_t i = 0; i < n; i++) {
		uint32_t c = text[i];
		scripts[i] = hb_unicode_script(unicode, c);
		if (i > 0 && attachesToPrevious(unicode, c)) {
			fontOf[i] = fontOf[i - 1];
			continue;
		}
		// Spaces, digits and punctuation stay in the font of the text before them when it has them.
		if (i > 0 && !isRealScript(scripts[i]) && fonts[fontOf[i - 1]]->hasGlyph(c)) {
			fontOf[i] = fontOf[i - 1];
			continue;
		}
		size_t chosen = 0; // no font has it: the label's font draws its missing-glyph box
		for (size_t k = 0; k < fonts.size(); k++)
			if (fonts[k]->hasGlyph(c)) {
				chosen = k;
				break;
			}
		fontOf[i] = chosen;
	}
	// Characters of no script of their own (spaces, punctuation, marks) take the script around them.
	hb_script_t current = HB_SCRIPT_COMMON;
	for (size_t i = 0; i < n; i++) {
		if (isRealScript(scripts[i]))
			current = scripts[i];
		else
			scripts[i] = current;
	}
	current = HB_SCRIPT_COMMON;
	for (size_t i = n; i-- > 0;) {
		if (isRealScript(scripts[i]))
			current = scripts[i];
		else
			scripts[i] = current;
	}

	// Bidi levels of the paragraph (its direction from its first strong character), with
	// trailing white space at the paragraph's level.
	std::vector<FriBidiCharType> types(n);
	std::vector<FriBidiBracketType> brackets(n);
	std::vector<FriBidiLevel> levels(n, 0);
	const FriBidiChar *bidiText = reinterpret_cast<const FriBidiChar *>(text.data());
	fribidi_get_bidi_types(bidiText, FriBidiStrIndex(n), types.data());
	fribidi_get_bracket_types(bidiText, FriBidiStrIndex(n), types.data(), brackets.data());
	FriBidiParType direction = FRIBIDI_PAR_ON;
	if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(n), &direction,
		    levels.data()) == 0 ||
	    fribidi_reorder_line(0, types.data(), FriBidiStrIndex(n), 0, direction, levels.data(), nullptr, nullptr) == 0)
		std::fill(levels.begin(), levels.end(), FriBidiLevel(0));

	std::vector<ShapingRun> runs;
	for (size_t i = 0; i < n; i++) {
		Font *runFont = fonts[fontOf[i]];
		if (!runs.empty() && runs.back().level == levels[i] && runs.back().script == scripts[i] &&
		    runs.back().font == runFont) {
			runs.back().end = i + 1;
		} else {
			runs.push_back(ShapingRun{i, i + 1, int(levels[i]), scripts[i], runFont});
		}
	}
	// Runs in visual order: from the highest level down to the lowest odd one, every stretch of
	// runs at that level or above is reversed.
	std::vector<size_t> order(runs.size());
	int highest = 0, lowestOdd = 1000;
	for (size_t r = 0; r < runs.size(); r++) {
		order[r] = r;
		highest = std::max(highest, runs[r].level);
		if (runs[r].level % 2) lowestOdd = std::min(lowestOdd, runs[r].level);
	}
	for (int level = highest; level >= lowestOdd; level--) {
		for (size_t r = 0; r < order.size();) {
			if (runs[order[r]].level < level) {
				r++;
				continue;
			}
			size_t stretchEnd = r;
			while (stretchEnd < order.size() && runs[order[stretchEnd]].level >= level) stretchEnd++;
			std::reverse(order.begin() + long(r), order.begin() + long(stretchEnd));
			r = stretchEnd;
		}
	}

	hb_buffer_t *buffer = hb_buffer_create();
	long long pen = 0; // 26.6 pixels
	uint32_t lastCharacter = 0;
	long long lastAdvance = 0;
	for (size_t r : order) {
		const ShapingRun &run = runs[r];
		hb_font_t *shaper = run.font->getShapingFont(glyphSize);
		if (!shaper) continue;
		FT_Face face = run.font->getFace();
		FT_Int32 loadFlags = loadFlagsForFace(face, antialiasMode);
		hb_ft_font_set_load_flags(shaper, loadFlags);
		hb_buffer_clear_contents(buffer);
		// The whole text goes in as context, so letters join across the run's ends.
		hb_buffer_add_utf32(buffer, text.data(), int(n), unsigned(run.start), int(run.end - run.start));
		hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
		hb_buffer_set_script(buffer, run.script);
		hb_buffer_set_language(buffer, hb_language_get_default());
		hb_shape(shaper, buffer, nullptr, 0);
		unsigned int count = 0;
		hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
		hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
		for (unsigned int g = 0; g < count; g++) {
			size_t cluster = std::min<size_t>(infos[g].cluster, n - 1);
			long long advance = (long long)positions[g].x_advance * multiplier[cluster];
			long long x = roundPixels(pen + positions[g].x_offset);
			long long y = roundPixels(positions[g].y_offset);
			pen = std::max(-(kMaxPenPixels << 6), std::min(kMaxPenPixels << 6, pen + advance));
			lastCharacter = text[cluster];
			lastAdvance = advance;
			FT_Glyph glyph = nullptr;
			if (FT_Load_Glyph(face, infos[g].codepoint, loadFlags) != 0) continue;
			if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
			data->glyphs.push_back(glyph);
			data->positions.push_back(GlyphPosition{clampedPen(x), clampedPen(y)});
			data->glyphIndices.push_back(infos[g].codepoint);
			data->glyphFonts.push_back(run.font);
			data->numGlyphs++;
		}
	}
	hb_buffer_destroy(buffer);
	if (lastCharacter == 32) data->trailingAdvance = clampedPen(roundPixels(lastAdvance));
}

void Label::computeStringBbox(GlyphData *data, FT_BBox *box) {
	long long xMin, yMin, xMax, yMax;
	glyphBox(data, &xMin, &yMin, &xMax, &yMax);
	box->xMin = xMin;
	box->yMin = yMin;
	box->xMax = xMax + (data->numGlyphs ? data->trailingAdvance : 0);
	box->yMax = yMax;
}

namespace {

/// Pixels of glyphs loaded at glyphSize, as drawn at size.
long long scaledPixels(long long pixels, int glyphSize, int size) {
	if (glyphSize <= 0 || glyphSize == size) return pixels;
	return (long long)std::llround(double(pixels) * size / glyphSize);
}

} // namespace

int Label::getTextWidthForString(const String &text) {
	GlyphData data;
	precacheGlyphs(text, &data);
	FT_BBox box;
	computeStringBbox(&data, &box);
	return int(std::min<long long>(scaledPixels(box.xMax - box.xMin, data.glyphSize, size), INT_MAX));
}

int Label::getTextHeightForString(const String &text) {
	GlyphData data;
	precacheGlyphs(text, &data);
	FT_BBox box;
	computeStringBbox(&data, &box);
	return int(std::min<long long>(scaledPixels(box.yMax - box.yMin, data.glyphSize, size), INT_MAX));
}

void Label::setText(const String &newText) {
	if (!font || !font->isValid()) return;
	text = newText;
	precacheGlyphs(text, &glyphData);
	if (glyphData.glyphSize == 0 && size > 0) {
		String strikes;
		for (int strike : font->getStrikeSizes())
			strikes += (strikes.length() ? ", " : "") + String::IntToString(strike);
		Logger::error("%s: cannot draw text at %d pixels (the font's sizes: %s)", font->getFontPath().c_str(), size,
			strikes.length() ? strikes.c_str() : "none");
	}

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
	if (glyphData.glyphSize > 0 && glyphData.glyphSize != size) scaleToSize(glyphData.glyphSize);
}

void Label::scaleToSize(int glyphSize) {
	const double factor = double(size) / glyphSize;
	const unsigned int fromWidth = width, fromHeight = height;
	const unsigned int toWidth = std::max(1u, unsigned(std::lround(fromWidth * factor)));
	const unsigned int toHeight = std::max(1u, unsigned(std::lround(fromHeight * factor)));
	std::vector<unsigned char> from(reinterpret_cast<unsigned char *>(pixels),
		reinterpret_cast<unsigned char *>(pixels) + size_t(fromWidth) * fromHeight * 4);
	createEmpty(toWidth, toHeight);
	if (!pixels) return;
	// Each new pixel is the area-weighted mean of the old pixels it covers, colours weighted by
	// their alpha so that transparent pixels leave no dark fringe.
	unsigned char *to = reinterpret_cast<unsigned char *>(pixels);
	const double stepX = double(fromWidth) / toWidth, stepY = double(fromHeight) / toHeight;
	for (unsigned int y = 0; y < toHeight; y++) {
		double y0 = y * stepY, y1 = std::min<double>(fromHeight, y0 + stepY);
		for (unsigned int x = 0; x < toWidth; x++) {
			double x0 = x * stepX, x1 = std::min<double>(fromWidth, x0 + stepX);
			double sum[4] = {0, 0, 0, 0}, area = 0;
			for (unsigned int sy = unsigned(y0); sy < fromHeight && sy < y1; sy++) {
				double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
				for (unsigned int sx = unsigned(x0); sx < fromWidth && sx < x1; sx++) {
					double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
					if (w <= 0) continue;
					const unsigned char *p = &from[(size_t(sy) * fromWidth + sx) * 4];
					double alpha = p[3] * w;
					sum[0] += p[0] * alpha;
					sum[1] += p[1] * alpha;
					sum[2] += p[2] * alpha;
					sum[3] += alpha;
					area += w;
				}
			}
			unsigned char *q = to + (size_t(y) * toWidth + x) * 4;
			if (area <= 0 || sum[3] <= 0) continue;
			for (int c = 0; c < 3; c++) q[c] = (unsigned char)std::min(255.0, sum[c] / sum[3] + 0.5);
			q[3] = (unsigned char)std::min(255.0, sum[3] / area + 0.5);
		}
	}
	xOffset = int(std::lround(xOffset * factor));
	yOffset = int(std::lround(yOffset * factor));
	baselineAdjust = int(std::lround(baselineAdjust * factor));
}

void Label::drawBitmap(const FT_Bitmap *bitmap, int x, int topRow, Color color) {
	if (!pixels || !bitmap || !bitmap->buffer) return;
	bool mono = bitmap->pixel_mode == FT_PIXEL_MODE_MONO;
	bool bgra = bitmap->pixel_mode == FT_PIXEL_MODE_BGRA;
	if (!mono && !bgra && bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) return;
	bool gray = isGrayMode(antialiasMode);
	if (!gray && antialiasMode != AA_MONO) return;

	int rows = int(bitmap->rows);
	int pitch = bitmap->pitch;
	long rowBytes = pitch < 0 ? -long(pitch) : long(pitch);
	// Never read past a row: a pitch narrower than the width limits the columns.
	long columns = long(bitmap->width);
	columns = std::min(columns, mono ? rowBytes * 8 : bgra ? rowBytes / 4 : rowBytes);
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
			if (bgra) {
				unsigned char *pixel = block + (size_t(row) * size_t(width) + size_t(column)) * 4;
				drawColourPixel(pixel, source + c * 4, color, gray, premultiplyColors);
				continue;
			}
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
