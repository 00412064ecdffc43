#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <vector>

namespace Kestrune {

class Font;

/// A registered font and the name it is looked up by.
class FontEntry {
public:
	String fontName;
	Font *font; ///< Owned by the font manager.
};

/// The registry of fonts by name, in registration order. Owned by the core services.
class FontManager : public KesBase {
public:
	FontManager();
	/// Deletes every registered font.
	virtual ~FontManager();
	FontManager(const FontManager &) = delete;
	FontManager &operator=(const FontManager &) = delete;

	/// The name the built-in default font answers to in getFontForLabel.
	static const char *const DEFAULT_FONT_NAME;
	/// The file of the built-in default font: DejaVu Sans, carried inside the engine's library
	/// (a file of that path in the data tree or the working folder takes its place).
	static const char *const DEFAULT_FONT_FILE;

	/// Loads the file as a font and appends it under fontName when the file could be read,
	/// even when FreeType rejected it (the font is then registered but invalid). A missing
	/// file registers nothing.
	void registerFont(const String &fontName, const String &fileName);
	/// The font of the first entry with exactly that name; else the first registered font;
	/// null only when no font is registered. Owned by the manager. A name asked for and not
	/// registered gets one warning, the first time.
	Font *getFontByName(const String &fontName) const;
	/// The engine's default font, DejaVu Sans (DEFAULT_FONT_FILE): loaded on first use and kept
	/// by the manager, outside the registered entries. Owned by the manager.
	Font *getDefaultFont() const;
	/// The font a label asks for by name: the registered font of exactly that name; the default
	/// font for an empty name or DEFAULT_FONT_NAME; for any other name the default font too,
	/// with one warning line for each such name. Owned by the manager; never null.
	Font *getFontForLabel(const String &fontName) const;
	/// Appends a registered font to the fallback list: when a label's font has no glyph for a
	/// character, the fallback fonts are asked in the order they were added, and the default
	/// font last. A name not registered logs a warning and adds nothing.
	void addFallbackFont(const String &fontName);
	/// Empties the fallback list (the default font stays the last fallback).
	void clearFallbackFonts();
	/// The fonts a label falls back to, in order: the fallback list, then the default font.
	/// Owned by the manager.
	std::vector<Font *> getFallbackFonts() const;
	unsigned int getNumFonts() const { return (unsigned int)entries.size(); }
	/// The entry at index, or null past the end. Valid until the entry is removed.
	FontEntry *getFontEntryByIndex(unsigned int index) const;
	/// The first entry whose font was loaded from exactly that path, or null.
	FontEntry *getFontEntryByFontPath(const String &path) const;
	/// Removes the entry (and deletes its font when deleteFont is set; otherwise the caller
	/// now owns it). The entry pointer is invalid afterwards. Unknown entries are ignored.
	void removeFontEntry(FontEntry *entry, bool deleteFont);

protected:
	std::vector<FontEntry *> entries; ///< Owned, with their fonts; registration order.
	mutable std::vector<String> missingNames; ///< Names asked for and not registered, warned of.
	mutable std::vector<String> missingLabelNames; ///< Likewise for getFontForLabel.
	std::vector<String> fallbackNames; ///< Registered font names, in fallback order.
	mutable Font *defaultFont; ///< Owned; loaded on first use.
};

} // namespace Kestrune
