/*
 * Keeps named fonts loaded from files, a default font loaded on first request, and an ordered list
 * of fallback names. It owns every font it creates and deletes them with itself. A name lookup
 * returns the first matching entry, and otherwise another font. It logs each missing name once,
 * with label lookups and direct lookups keeping separate lists.
 */
#include "KesFontManager.h"

#include "KesFont.h"
#include "KesLogger.h"

#include <algorithm>

namespace Kestrune {

const char *const FontManager::DEFAULT_FONT_NAME = "DejaVu Sans";
const char *const FontManager::DEFAULT_FONT_FILE = "default/DejaVuSans.ttf";

FontManager::FontManager() : defaultFont(nullptr) {}

FontManager::~FontManager() {
	for (FontEntry *entry : entries) {
		delete entry->font;
		delete entry;
	}
	entries.clear();
	delete defaultFont;
}

// The default font is created on the first call, even though the method is const. Unlike in
// registerFont, it is kept and returned even when its file was not found.
Font *FontManager::getDefaultFont() const {
	if (!defaultFont) {
		defaultFont = new Font(DEFAULT_FONT_FILE);
		defaultFont->setFontName(DEFAULT_FONT_NAME);
	}
	return defaultFont;
}

Font *FontManager::getFontForLabel(const String &fontName) const {
	for (FontEntry *entry : entries)
		if (entry->fontName == fontName) return entry->font;
	// Empty names and the default's own name fall back without a warning.
	if (fontName.length() > 0 && fontName != DEFAULT_FONT_NAME &&
	    std::find(missingLabelNames.begin(), missingLabelNames.end(), fontName) == missingLabelNames.end()) {
		missingLabelNames.push_back(fontName);
		Logger::warning("No font named %s; labels asking for it use the default font, %s", fontName.c_str(),
			DEFAULT_FONT_NAME);
	}
	return getDefaultFont();
}

// A name is accepted only if it is registered at this moment, so registerFont must come first.
// Duplicate names are not checked.
void FontManager::addFallbackFont(const String &fontName) {
	for (FontEntry *entry : entries) {
		if (entry->fontName == fontName) {
			fallbackNames.push_back(fontName);
			return;
		}
	}
	Logger::warning("No font named %s to fall back to; register it first", fontName.c_str());
}

void FontManager::clearFallbackFonts() { fallbackNames.clear(); }

// Names are looked up at call time, and the default font is always last. With fallbacks A and B,
// and B removed since, the result is A's font, then the default.
std::vector<Font *> FontManager::getFallbackFonts() const {
	std::vector<Font *> fonts;
	for (const String &name : fallbackNames)
		for (FontEntry *entry : entries)
			if (entry->fontName == name) {
				fonts.push_back(entry->font);
				break;
			}
	fonts.push_back(getDefaultFont());
	return fonts;
}

// Only a missing file drops the font; a file that FreeType cannot read is still registered.
void FontManager::registerFont(const String &fontName, const String &fileName) {
	Font *font = new Font(fileName);
	if (!font->isFileFound()) {
		delete font;
		return;
	}
	font->setFontName(fontName);
	FontEntry *entry = new FontEntry();
	entry->fontName = fontName;
	entry->font = font;
	entries.push_back(entry);
}

Font *FontManager::getFontByName(const String &fontName) const {
	for (FontEntry *entry : entries)
		if (entry->fontName == fontName) return entry->font;
	if (std::find(missingNames.begin(), missingNames.end(), fontName) == missingNames.end()) {
		missingNames.push_back(fontName);
		if (entries.empty())
			Logger::warning("No font named %s, and no font registered", fontName.c_str());
		else
			Logger::warning("No font named %s; using %s", fontName.c_str(), entries[0]->fontName.c_str());
	}
	// Falls back to the first registered font, or null when there is none.
	return entries.empty() ? nullptr : entries[0]->font;
}

FontEntry *FontManager::getFontEntryByIndex(unsigned int index) const {
	return index < entries.size() ? entries[index] : nullptr;
}

FontEntry *FontManager::getFontEntryByFontPath(const String &path) const {
	for (FontEntry *entry : entries)
		if (entry->font && entry->font->getFontPath() == path) return entry;
	return nullptr;
}

// An entry not in the list is left alone. With deleteFont false, the caller keeps the font.
void FontManager::removeFontEntry(FontEntry *entry, bool deleteFont) {
	auto it = std::find(entries.begin(), entries.end(), entry);
	if (it == entries.end()) return;
	entries.erase(it);
	if (deleteFont) delete entry->font;
	delete entry;
}

} // namespace Kestrune
