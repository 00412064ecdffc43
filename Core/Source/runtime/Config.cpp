/*
 * Keeps configuration values as heap-allocated entries keyed by namespace and key; Config owns
 * them and frees them in its destructor. loadConfig reads each child element of an XML file's root
 * into an entry as text and also parses a number from it. saveConfig writes every entry of one
 * namespace back as child elements of a KesConfig root. Every getter and setter goes through
 * getEntry, which creates a missing entry, so reading an unknown key adds an entry instead of
 * failing.
 */
#include "KesConfig.h"

#include "KesLogger.h"
#include "KesOSBasics.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace Kestrune {

Config::Config() {}

Config::~Config() {
	for (ConfigEntry *entry : entries)
		delete entry;
}

void Config::loadConfig(const String &ns, const String &fileName) {
	Logger::info("Loading config: %s", fileName.c_str());

	TiXmlDocument doc;
	String why;
	if (!OSBasics::loadXMLDocument(&doc, fileName, &why)) {
		Logger::error("%s: %s", fileName.c_str(), why.c_str());
		return;
	}
	TiXmlElement *root = doc.RootElement();
	if (!root) {
		Logger::error("%s: not a configuration file (no root element)", fileName.c_str());
		return;
	}
	for (TiXmlElement *element = root->FirstChildElement(); element;
		 element = element->NextSiblingElement()) {
		ConfigEntry *entry = getEntry(ns, element->Value());
		const char *text = element->GetText();
		// An element without text loads as the empty string, and its number as 0.
		entry->stringVal = text ? text : "";
		entry->numVal = std::atof(entry->stringVal.c_str());
		// Loaded entries are marked as strings, so saving writes back the text exactly as read,
		// not the parsed number.
		entry->isString = true;
	}
}

// True when `key` can be written as an element name and read back: a letter, "_" or a
// UTF-8 byte first, then letters, digits, UTF-8 bytes, "_", "-", "." or ":".
static bool isElementName(const String &key) {
	const std::string &name = key.getSTLString();
	if (name.empty())
		return false;
	for (size_t i = 0; i < name.size(); i++) {
		const unsigned char c = static_cast<unsigned char>(name[i]);
		const bool letter = c >= 0x80 || std::isalpha(c) || c == '_';
		const bool other = std::isdigit(c) || c == '-' || c == '.' || c == ':';
		// A byte passes if it can start a name, or, past the first position, if it is one of the
		// other allowed characters; for example "2x" fails at index 0 and "x-2" passes.
		if (!letter && (i == 0 || !other))
			return false;
	}
	return true;
}

void Config::saveConfig(const String &ns, const String &fileName) {
	TiXmlDocument doc;
	doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
	TiXmlElement *root = new TiXmlElement("KesConfig");
	doc.LinkEndChild(root);

	for (const ConfigEntry *entry : entries) {
		if (entry->configNamespace != ns)
			continue;
		// One malformed element name would make the whole file unreadable.
		if (!isElementName(entry->key)) {
			Logger::warning("Config entry \"%s\" not saved: not a valid element name", entry->key.c_str());
			continue;
		}
		TiXmlElement *element = new TiXmlElement(entry->key.c_str());
		// Numeric entries are saved as text, so loading them back marks them as strings, with
		// numVal parsed from that text.
		const String value = entry->isString ? entry->stringVal : String::NumberToString(entry->numVal);
		element->LinkEndChild(new TiXmlText(value.c_str()));
		root->LinkEndChild(element);
	}

	if (!OSBasics::saveXMLDocument(&doc, fileName))
		Logger::error("%s: the configuration cannot be written", fileName.c_str());
}

// Each (namespace, key) pair has at most one entry, because entries are created only here and only
// after this search fails.
ConfigEntry *Config::getEntry(const String &ns, const String &key) {
	for (ConfigEntry *entry : entries) {
		if (entry->configNamespace == ns && entry->key == key)
			return entry;
	}
	ConfigEntry *entry = new ConfigEntry();
	entry->key = key;
	entry->configNamespace = ns;
	entries.push_back(entry);
	return entry;
}

void Config::setStringValue(const String &ns, const String &key, const String &value) {
	ConfigEntry *entry = getEntry(ns, key);
	entry->stringVal = value;
	entry->isString = true;
}

void Config::setNumericValue(const String &ns, const String &key, double value) {
	ConfigEntry *entry = getEntry(ns, key);
	entry->numVal = value;
	entry->isString = false;
}

double Config::getNumericValue(const String &ns, const String &key) {
	return getEntry(ns, key)->numVal;
}

// The reference stays valid while the Config lives, since entries are heap objects that are
// removed only by the destructor.
const String &Config::getStringValue(const String &ns, const String &key) {
	return getEntry(ns, key)->stringVal;
}

} // namespace Kestrune
