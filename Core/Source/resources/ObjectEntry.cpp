/*
 * Tree node for the data an Object holds: a type, a name, number, int, bool and string values, and
 * heap-allocated children that the entry owns and deletes in Clear, which the destructor calls.
 * Names can carry a "tag:" prefix in the XML form, which setTypedName turns back into a type and
 * getTypedName writes out again.
 */
#include "KesObject.h"

#include <utility>

namespace Kestrune {

namespace {

struct TypeTag {
	const char *tag;
	int type;
};

// Prefixes setTypedName recognizes; with an unknown prefix the prefix is still stripped from the
// name, but the type stays as it was.
const TypeTag TYPE_TAGS[] = {
	{"kesfloat", ObjectEntry::FLOAT_ENTRY},
	{"kesint", ObjectEntry::INT_ENTRY},
	{"kesbool", ObjectEntry::BOOL_ENTRY},
	{"kesarray", ObjectEntry::ARRAY_ENTRY},
	{"kesstring", ObjectEntry::STRING_ENTRY},
	{"kescontainer", ObjectEntry::CONTAINER_ENTRY},
};

} // namespace

ObjectEntry::ObjectEntry()
	: type(UNSET_ENTRY), numberValue(0.0), intValue(0), boolValue(false), childCount(0) {}

ObjectEntry::~ObjectEntry() { Clear(); }

ObjectEntry *ObjectEntry::addChild(const String &childName) {
	ObjectEntry *child = new ObjectEntry();
	child->type = CONTAINER_ENTRY;
	child->name = childName;
	children.push_back(child);
	// Here childCount equals the full child list size, whereas the XML reader counts only element
	// children and leaves attributes out.
	childCount = static_cast<int>(children.size());
	return child;
}

void ObjectEntry::Clear() {
	// Detach first so a child's destructor never sees a half-emptied parent list.
	std::vector<ObjectEntry *> old;
	old.swap(children);
	for (ObjectEntry *child : old) {
		delete child;
	}
	childCount = 0;
}

// The tag keeps the type in the XML form. For example, an array "items" gives "kesarray:items",
// and a string "label" with an empty value gives "kesstring:label", because no text would
// otherwise mark it as a string.
String ObjectEntry::getTypedName() const {
	if (name.empty()) {
		return String("nil");
	}
	if (type == ARRAY_ENTRY) {
		return String("kesarray:") + name;
	}
	if (type == STRING_ENTRY && stringValue.empty()) {
		return String("kesstring:") + name;
	}
	return name;
}

void ObjectEntry::setTypedName(const String &text) {
	// Only the first colon splits: "a:b:c" gives the tag "a" and the name "b:c".
	size_t colon = text.find(String(":"));
	if (colon == String::npos) {
		name = text;
	} else {
		String tag = text.substr(0, colon);
		name = text.substr(colon + 1);
		for (const TypeTag &known : TYPE_TAGS) {
			if (tag == String(known.tag)) {
				type = known.type;
				break;
			}
		}
	}
	if (name == String("nil")) {
		name = String();
	}
}

// Children swap too, so each entry leaves with the other's child pointers and deletes those when
// destroyed.
void ObjectEntry::swapContents(ObjectEntry &other) {
	std::swap(type, other.type);
	std::swap(name.contents, other.name.contents);
	std::swap(numberValue, other.numberValue);
	std::swap(intValue, other.intValue);
	std::swap(stringValue.contents, other.stringValue.contents);
	std::swap(boolValue, other.boolValue);
	std::swap(childCount, other.childCount);
	children.swap(other.children);
}

} // namespace Kestrune
