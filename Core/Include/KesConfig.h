#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <vector>

namespace Kestrune {

/// One named setting: a number and a text under a key and a namespace.
class ConfigEntry : public KesBase {
public:
	String key;
	String configNamespace;
	double numVal = 0.0;
	String stringVal;
	bool isString = false; ///< Which value `Config::saveConfig` writes: the text when set, else the number.
};

/// A store of named settings grouped by namespace, filled from and saved to flat XML files
/// whose root element holds one child element per key. Entries are never removed.
class Config : public KesBase {
public:
	Config();
	virtual ~Config();

	/// Reads every child element of the file's root element into namespace `ns`: the entry
	/// named by the element gets the element's text and that text read as a number, and is
	/// marked as text. The file is read through OSBasics, so mounted archives are searched.
	/// A missing, empty or unparsable file (or one without a root element) changes nothing
	/// and logs why.
	void loadConfig(const String &ns, const String &fileName);
	/// Writes every entry of namespace `ns`, in creation order, under a root "KesConfig"
	/// to the plain file `fileName`. Numbers keep two decimals ("%.2f"). Logs on failure.
	/// An entry whose key is not a valid XML element name is left out with a log line.
	void saveConfig(const String &ns, const String &fileName);

	/// The entry with this key in this namespace; a missing one is created (number 0, empty
	/// text, not text) and kept. Owned by the config; valid as long as the config lives.
	ConfigEntry *getEntry(const String &ns, const String &key);

	void setStringValue(const String &ns, const String &key, const String &value);
	void setNumericValue(const String &ns, const String &key, double value);
	/// Creates the entry when missing (so a later save writes it) and returns 0 for it.
	double getNumericValue(const String &ns, const String &key);
	/// Creates the entry when missing (so a later save writes it) and returns the empty text.
	/// The reference is valid as long as the config lives.
	const String &getStringValue(const String &ns, const String &key);

	/// Owned; deleted with the config. In creation order.
	std::vector<ConfigEntry *> entries;
};

} // namespace Kestrune
