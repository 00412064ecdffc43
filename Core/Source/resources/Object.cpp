#include "KesObject.h"

#include "KesLogger.h"
#include "KesOSBasics.h"
#include "XMLNesting.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tinyxml.h>

namespace Kestrune {

namespace {

/// Truncation toward zero that stays defined for NaN (0) and values past the int range (clamped).
int truncateToInt(double value) {
	if (std::isnan(value)) return 0;
	if (value >= 2147483647.0) return INT_MAX;
	if (value <= -2147483648.0) return INT_MIN;
	return static_cast<int>(value);
}

/// Text of a leaf value as the XML form writes it.
std::string formatValue(const ObjectEntry *entry) {
	switch (entry->type) {
	case ObjectEntry::FLOAT_ENTRY: {
		// The standard stream formatting of a double: 6 significant digits, exponent form
		// for very large or small values.
		std::ostringstream stream;
		stream << entry->numberValue;
		return stream.str();
	}
	case ObjectEntry::INT_ENTRY: return std::to_string(entry->intValue);
	case ObjectEntry::BOOL_ENTRY: return entry->boolValue ? "true" : "false";
	case ObjectEntry::STRING_ENTRY: return entry->stringValue.contents;
	default: return std::string();
	}
}

void setBoolFromAttribute(ObjectEntry *entry, const char *text) {
	if (strcmp(text, "true") == 0) {
		entry->boolValue = true;
		entry->intValue = 1;
		entry->numberValue = 1.0;
		entry->type = ObjectEntry::BOOL_ENTRY;
	} else if (strcmp(text, "false") == 0) {
		entry->boolValue = false;
		entry->intValue = 0;
		entry->numberValue = 0.0;
		entry->type = ObjectEntry::BOOL_ENTRY;
	}
}

/// One attribute into one entry: ints, then floats (scanf-style, leading number), then the
/// exact words "true" and "false"; a type tag in the attribute name wins over all of them.
void readAttribute(const TiXmlAttribute *attribute, ObjectEntry *entry) {
	const char *value = attribute->Value();
	entry->type = ObjectEntry::STRING_ENTRY;
	entry->stringValue = String(value);

	bool isInt = false;
	if (strchr(value, '.') == nullptr) {
		int number = 0;
		if (attribute->QueryIntValue(&number) == TIXML_SUCCESS) {
			entry->intValue = number;
			entry->numberValue = number;
			entry->type = ObjectEntry::INT_ENTRY;
			isInt = true;
		}
	}
	if (!isInt) {
		double number = 0.0;
		if (attribute->QueryDoubleValue(&number) == TIXML_SUCCESS) {
			entry->numberValue = number;
			entry->intValue = truncateToInt(number);
			entry->type = ObjectEntry::FLOAT_ENTRY;
		}
	}
	setBoolFromAttribute(entry, value);
	entry->setTypedName(String(attribute->Name()));
}

/// The text of an element: an int when strtol takes all of it, a float when strtod does,
/// a bool for exactly "true" / "false", otherwise a string.
void readElementText(const char *text, ObjectEntry *entry) {
	entry->stringValue = String(text);
	entry->type = ObjectEntry::STRING_ENTRY;

	char *end = nullptr;
	errno = 0;
	long whole = strtol(text, &end, 10);
	if (whole > INT_MAX) whole = INT_MAX;
	if (whole < INT_MIN) whole = INT_MIN;
	entry->intValue = static_cast<int>(whole);
	if (end != text && *end == '\0') {
		entry->type = ObjectEntry::INT_ENTRY;
		entry->numberValue = entry->intValue;
		entry->boolValue = entry->intValue != 0;
	} else {
		entry->numberValue = strtod(text, &end);
		entry->intValue = truncateToInt(entry->numberValue);
		entry->boolValue = entry->numberValue != 0.0;
		if (end != text && *end == '\0') {
			entry->type = ObjectEntry::FLOAT_ENTRY;
		}
	}
	if (strcmp(text, "true") == 0) {
		entry->boolValue = true;
		entry->type = ObjectEntry::BOOL_ENTRY;
	} else if (strcmp(text, "false") == 0) {
		entry->boolValue = false;
		entry->type = ObjectEntry::BOOL_ENTRY;
	}
}

/// One element into one entry. Attributes come first in the children list and are not
/// counted in `childCount`; an element with text ignores its child elements.
/// @return false when elements nest deeper than Object::MAX_BINARY_DEPTH below the root.
bool readElement(const TiXmlElement *element, ObjectEntry *entry, int depth) {
	if (depth > Object::MAX_BINARY_DEPTH) {
		return false;
	}
	entry->type = ObjectEntry::CONTAINER_ENTRY;

	for (const TiXmlAttribute *attribute = element->FirstAttribute(); attribute;
	     attribute = attribute->Next()) {
		ObjectEntry *child = new ObjectEntry();
		entry->children.push_back(child);
		readAttribute(attribute, child);
	}

	const TiXmlNode *first = element->FirstChild();
	if (first && first->ToText()) {
		readElementText(first->Value(), entry);
	} else {
		// A child named like the one before it makes this an array; the first child is
		// compared with the empty name.
		String previousName;
		int elementCount = 0;
		for (const TiXmlNode *node = element->FirstChild(); node; node = node->NextSibling()) {
			const TiXmlElement *childElement = node->ToElement();
			if (!childElement) continue;
			ObjectEntry *child = new ObjectEntry();
			entry->children.push_back(child);
			if (!readElement(childElement, child, depth + 1)) {
				return false;
			}
			if (child->name == previousName) {
				entry->type = ObjectEntry::ARRAY_ENTRY;
			}
			previousName = child->name;
			elementCount++;
		}
		entry->childCount = elementCount;
	}

	entry->setTypedName(String(element->Value()));
	return true;
}

bool isLeafValue(const ObjectEntry *entry) {
	return entry->children.empty() &&
	       (entry->type == ObjectEntry::FLOAT_ENTRY || entry->type == ObjectEntry::INT_ENTRY ||
	        entry->type == ObjectEntry::BOOL_ENTRY || entry->type == ObjectEntry::STRING_ENTRY);
}

void writeElement(const ObjectEntry *entry, TiXmlElement *element) {
	std::string text = formatValue(entry);
	if (!text.empty()) {
		element->LinkEndChild(new TiXmlText(text));
	}

	// Leaf children of a non-array become attributes. An attribute name can appear only once
	// in an element, so a second leaf with the same typed name is written as a child element
	// rather than overwriting the first.
	std::set<std::string> attributeNames;
	for (const ObjectEntry *child : entry->children) {
		std::string childName = child->getTypedName().contents;
		if (entry->type != ObjectEntry::ARRAY_ENTRY && isLeafValue(child) &&
		    attributeNames.insert(childName).second) {
			if (child->type == ObjectEntry::INT_ENTRY) {
				element->SetAttribute(childName, child->intValue);
			} else {
				element->SetAttribute(childName, formatValue(child));
			}
			continue;
		}
		TiXmlElement *childElement = new TiXmlElement(childName);
		element->LinkEndChild(childElement);
		writeElement(child, childElement);
	}
}

void buildDocument(const ObjectEntry &root, TiXmlDocument &document) {
	document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
	TiXmlElement *element = new TiXmlElement(root.getTypedName().contents);
	document.LinkEndChild(element);
	writeElement(&root, element);
}

} // namespace

Object::Object() {}

Object::~Object() {}

bool Object::loadFromXML(const String &path) {
	TiXmlDocument document;
	String why;
	if (!OSBasics::loadXMLDocument(&document, path, &why)) {
		Logger::error("%s: %s", path.c_str(), why.c_str());
		return false;
	}
	const TiXmlElement *element = document.RootElement();
	if (!element) {
		Logger::error("%s: the document has no element", path.c_str());
		return false;
	}
	ObjectEntry loaded;
	if (!readElement(element, &loaded, 0)) {
		Logger::error("%s: elements nested too deeply", path.c_str());
		return false;
	}
	root.swapContents(loaded);
	return true;
}

bool Object::loadFromXMLString(const String &text) {
	if (text.length() < 2) {
		return false;
	}
	TiXmlDocument document;
	std::vector<char> padded = paddedXMLText(text.c_str(), text.length());
	if (!parseXMLText(&document, padded.data(), TIXML_ENCODING_UTF8)) {
		Logger::error("Error loading xml string: %s", document.ErrorDesc());
		return false;
	}
	const TiXmlElement *element = document.RootElement();
	if (!element) {
		Logger::error("Error loading xml string: %s", "the document has no element");
		return false;
	}
	ObjectEntry loaded;
	if (!readElement(element, &loaded, 0)) {
		Logger::error("Error loading xml string: %s", "elements nested too deeply");
		return false;
	}
	root.swapContents(loaded);
	return true;
}

bool Object::saveToXML(const String &path) {
	TiXmlDocument document;
	buildDocument(root, document);
	if (!OSBasics::saveXMLDocument(&document, path)) {
		Logger::error("%s: cannot be written as XML", path.c_str());
		return false;
	}
	return true;
}

String Object::saveToXMLString() {
	TiXmlDocument document;
	buildDocument(root, document);
	TiXmlPrinter printer;
	document.Accept(&printer);
	return String(printer.Str());
}

bool Object::loadFromBinary(const String &path) {
	BinaryObjectReader reader(path, this);
	return reader.success;
}

bool Object::loadFromBinaryData(const void *data, size_t size) {
	BinaryObjectReader reader(data, size, this);
	return reader.success;
}

bool Object::saveToBinary(const String &path) {
	BinaryObjectWriter writer(this);
	return writer.writeToFile(path);
}

bool Object::saveToBinaryData(std::vector<uint8_t> &out) {
	BinaryObjectWriter writer(this);
	return writer.writeToData(out);
}

} // namespace Kestrune
