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

	/// Loads the file as a font and appends it under fontName when the file could be read,
	/// even when FreeType rejected it (the font is then registered but invalid). A missing
	/// file registers nothing.
	void registerFont(const String &fontName, const String &fileName);
	/// The font of the first entry with exactly that name; else the first registered font;
	/// null only when no font is registered. Owned by the manager. A name asked for and not
	/// registered gets one warning, the first time.
	Font *getFontByName(const String &fontName) const;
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
};

} // namespace Kestrune
