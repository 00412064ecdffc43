#include "KesFontManager.h"

#include "KesFont.h"
#include "KesLogger.h"

#include <algorithm>

namespace Kestrune {

FontManager::FontManager() {}

FontManager::~FontManager() {
	for (FontEntry *entry : entries) {
		delete entry->font;
		delete entry;
	}
	entries.clear();
}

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

void FontManager::removeFontEntry(FontEntry *entry, bool deleteFont) {
	auto it = std::find(entries.begin(), entries.end(), entry);
	if (it == entries.end()) return;
	entries.erase(it);
	if (deleteFont) delete entry->font;
	delete entry;
}

} // namespace Kestrune
