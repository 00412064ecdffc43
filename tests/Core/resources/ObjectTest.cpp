/*
 * Tests the tree of typed `ObjectEntry` nodes held by `Object`, and its XML and binary forms.
 * Child entries are built with `addChild`, and type tags carried in names are parsed by
 * `setTypedName` and written back by `getTypedName`. XML loading infers types from attribute and
 * element text, and writing turns leaf children into attributes. The binary form is written as a
 * key table of names followed by a depth-first list of entries. Both readers are checked against
 * malformed, truncated and overly deep input, which must fail and leave the previous root
 * untouched.
 */
#include "LogLines.h"
#include "TestFiles.h"

#include "KesObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

/// A file of this process's scratch folder (removed at exit).
std::string tempPath(const char *name) {
	// The folder is a function-local static, so it is made on the first call and every later path
	// shares it.
	static const KesTest::ScratchFolder scratch("object");
	return scratch / name;
}

using KesTest::readBytes;
using KesTest::writeBytes;

// Linear search that returns the first child with a matching name, or nullptr when none matches;
// an empty name finds the unnamed child.
ObjectEntry *childNamed(ObjectEntry &entry, const char *name) {
	for (ObjectEntry *child : entry.children)
		if (child->name == String(name)) return child;
	return nullptr;
}

// Writes little-endian, low byte first, so 2 becomes the bytes 02 00 00 00.
void appendU32(std::vector<uint8_t> &out, uint32_t v) {
	for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}
// Two little-endian bytes, matching the width of key lengths and key indexes in the binary form.
void appendU16(std::vector<uint8_t> &out, uint16_t v) {
	out.push_back(uint8_t(v));
	out.push_back(uint8_t(v >> 8));
}

/// The file of a root "root" with one int child "x" = 5, laid out by hand.
std::vector<uint8_t> rootWithIntChildBytes() {
	// Layout: four-byte magic, u32 key count, then each key as a u16 length and its bytes, then a
	// u32 entry count and the entries depth-first, each as u16 key index, u8 type, u32 value and
	// u32 child count.
	std::vector<uint8_t> b = {'K', 'B', 'O', 'F'};
	// Two keys follow: index 0 is "root" and index 1 is "x".
	appendU32(b, 2);
	appendU16(b, 4);
	b.insert(b.end(), {'r', 'o', 'o', 't'});
	appendU16(b, 1);
	b.push_back('x');
	appendU32(b, 2); // entry count
	appendU16(b, 0); // root: key 0
	b.push_back(5);  // container
	appendU32(b, 0); // no value
	appendU32(b, 1); // one child
	appendU16(b, 1); // child: key 1
	b.push_back(1);  // int
	// The value field holds 5, and the final zero is the child's child count.
	appendU32(b, 5);
	appendU32(b, 0);
	return b;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Entries and typed names

TEST(ObjectEntryTest, AddChildCreatesCountedContainers) {
	// A fresh root has type -1, which matches none of the tag types 0 to 5 used in TypedNames.
	Object object;
	EXPECT_EQ(object.root.type, -1);
	EXPECT_TRUE(object.root.children.empty());
	// Each `addChild` call raises `childCount`, so after two calls it is 2, and the children keep
	// their call order.
	ObjectEntry *a = object.root.addChild("a");
	ObjectEntry *b = object.root.addChild("b");
	EXPECT_EQ(a->type, ObjectEntry::CONTAINER_ENTRY);
	EXPECT_EQ(object.root.childCount, 2);
	ASSERT_EQ(object.root.children.size(), 2u);
	EXPECT_EQ(object.root.children[1], b);
	EXPECT_EQ(a->intValue, 0);
	EXPECT_EQ(a->numberValue, 0.0);
	EXPECT_TRUE(a->stringValue.empty());
	// The grandchildren only show that `Clear` on the root succeeds while nested entries are
	// present; after it, only the root's count and list are checked.
	a->addChild("deep")->addChild("deeper");
	object.root.Clear();
	EXPECT_EQ(object.root.childCount, 0);
	EXPECT_TRUE(object.root.children.empty());
}

TEST(ObjectEntryTest, TypedNames) {
	struct Case {
		const char *text;
		int typeBefore;
		const char *name;
		int typeAfter;
	};
	// The tags map to types as follows: kesfloat 0, kesint 1, kesbool 2, kesarray 3, kesstring 4
	// and kescontainer 5. The literal name "nil" stands for the empty name, whether or not a tag
	// comes before it.
	const Case cases[] = {
		{"plain", 5, "plain", 5},
		{"kesfloat:speed", 5, "speed", 0},
		{"kesint:n", 4, "n", 1},
		{"kesbool:on", 5, "on", 2},
		{"kesarray:items", 5, "items", 3},
		{"kesstring:label", 1, "label", 4},
		{"kescontainer:box", 3, "box", 5},
		{"other:thing", 1, "thing", 1}, // unknown tag: type unchanged
		{"nil", 5, "", 5},
		{"kesint:nil", 5, "", 1},
		{"a:b:c", 5, "b:c", 5}, // split at the first colon
	};
	// Each case uses a new entry with a preset type, so a missing or unknown tag can be seen to
	// leave that type as it was.
	for (const Case &c : cases) {
		ObjectEntry entry;
		entry.type = c.typeBefore;
		entry.setTypedName(c.text);
		EXPECT_EQ(entry.name, String(c.name)) << c.text;
		EXPECT_EQ(entry.type, c.typeAfter) << c.text;
	}

	// With no name, the typed name is "nil". A string only gets its tag while its value is empty,
	// because text that is not empty can be typed again on load.
	ObjectEntry entry;
	EXPECT_EQ(entry.getTypedName(), String("nil"));
	entry.name = "items";
	entry.type = ObjectEntry::ARRAY_ENTRY;
	EXPECT_EQ(entry.getTypedName(), String("kesarray:items"));
	entry.type = ObjectEntry::STRING_ENTRY;
	EXPECT_EQ(entry.getTypedName(), String("kesstring:items"));
	entry.stringValue = "x";
	EXPECT_EQ(entry.getTypedName(), String("items"));
}

// ---------------------------------------------------------------------------------------
// XML reading

TEST(ObjectXmlTest, AttributeTypeInference) {
	Object object;
	// Attribute names carry the type tags. A tag at the start of a value, as in forced, is kept as
	// plain text.
	ASSERT_TRUE(object.loadFromXMLString("<data speed=\"2.5\" count=\"3\" name=\"abc\" on=\"true\" off=\"false\""
	                                     " big=\"1e5\" mixed=\"12abc\" half=\".5\" forced=\"kesint:7\""
	                                     " kesstring:num=\"42\" kesfloat:f=\"4\" neg=\"-3\"/>"));
	ObjectEntry &root = object.root;
	EXPECT_EQ(root.name, String("data"));
	EXPECT_EQ(root.type, ObjectEntry::CONTAINER_ENTRY);
	EXPECT_EQ(root.childCount, 0); // attributes are not counted
	ASSERT_EQ(root.children.size(), 12u);
	EXPECT_EQ(root.children[0]->name, String("speed")); // document order

	struct Case {
		const char *name;
		int type;
		int intValue;
		double numberValue;
		const char *stringValue;
	};
	// Attributes with a leading integer, such as 12abc, become ints. Element text like 7x becomes
	// a string in ElementTextInference, but both still fill `intValue` and `numberValue` from the
	// leading digits.
	const Case cases[] = {
		{"speed", 0, 2, 2.5, "2.5"},
		{"count", 1, 3, 3.0, "3"},
		{"name", 4, 0, 0.0, "abc"},
		{"on", 2, 1, 1.0, "true"},
		{"off", 2, 0, 0.0, "false"},
		{"big", 1, 1, 1.0, "1e5"},       // no '.', so the integer query stops at 'e'
		{"mixed", 1, 12, 12.0, "12abc"}, // leading integer
		{"half", 0, 0, 0.5, ".5"},
		{"forced", 4, 0, 0.0, "kesint:7"}, // tags live in names, not values
		{"num", 4, 42, 42.0, "42"},       // the tag in the name wins
		{"f", 0, 4, 4.0, "4"},
		{"neg", 1, -3, -3.0, "-3"},
	};
	for (const Case &c : cases) {
		ObjectEntry *e = childNamed(root, c.name);
		ASSERT_NE(e, nullptr) << c.name;
		EXPECT_EQ(e->type, c.type) << c.name;
		EXPECT_EQ(e->intValue, c.intValue) << c.name;
		EXPECT_DOUBLE_EQ(e->numberValue, c.numberValue) << c.name;
		EXPECT_EQ(e->stringValue, String(c.stringValue)) << c.name;
	}
	EXPECT_TRUE(childNamed(root, "on")->boolValue);
	EXPECT_FALSE(childNamed(root, "off")->boolValue);
}

TEST(ObjectXmlTest, ElementTextInference) {
	struct Case {
		const char *xml;
		int type;
		int intValue;
		double numberValue;
		bool boolValue;
		const char *stringValue;
	};
	// For numeric text, `boolValue` follows whether the value is nonzero. For "true" and "false",
	// only the flag and type are set, and the numbers stay 0.
	const Case cases[] = {
		{"<v>7</v>", 1, 7, 7.0, true, "7"},
		{"<v>0</v>", 1, 0, 0.0, false, "0"},
		{"<v>7.5</v>", 0, 7, 7.5, true, "7.5"},
		{"<v>-2.75</v>", 0, -2, -2.75, true, "-2.75"},
		{"<v>7x</v>", 4, 7, 7.0, true, "7x"},
		{"<v>hello</v>", 4, 0, 0.0, false, "hello"},
		{"<v>true</v>", 2, 0, 0.0, true, "true"}, // only the flag and the type change
		{"<v>false</v>", 2, 0, 0.0, false, "false"},
		{"<kesstring:v>12</kesstring:v>", 4, 12, 12.0, true, "12"},
		{"<v a=\"1\">3<child/></v>", 1, 3, 3.0, true, "3"},
	};
	for (const Case &c : cases) {
		Object object;
		ASSERT_TRUE(object.loadFromXMLString(c.xml)) << c.xml;
		const ObjectEntry &e = object.root;
		EXPECT_EQ(e.name, String("v")) << c.xml;
		EXPECT_EQ(e.type, c.type) << c.xml;
		EXPECT_EQ(e.intValue, c.intValue) << c.xml;
		EXPECT_DOUBLE_EQ(e.numberValue, c.numberValue) << c.xml;
		EXPECT_EQ(e.boolValue, c.boolValue) << c.xml;
		EXPECT_EQ(e.stringValue, String(c.stringValue)) << c.xml;
	}
	// An element with text ignores its child elements but keeps its attributes.
	Object object;
	ASSERT_TRUE(object.loadFromXMLString("<v a=\"1\">3<child/></v>"));
	ASSERT_EQ(object.root.children.size(), 1u);
	EXPECT_EQ(object.root.children[0]->name, String("a"));
	EXPECT_EQ(object.root.childCount, 0);
}

TEST(ObjectXmlTest, ArraysAndContainers) {
	struct Case {
		const char *xml;
		int type;
		const char *name;
	};
	// By these cases, an element becomes an array once a child element has the same name as the
	// one before it, with the empty name counting as the name before the first child. So a,b gives
	// a container and a,b,b gives an array, and XML comments and whitespace are skipped.
	const Case cases[] = {
		{"<list><i>1</i><i>2</i></list>", 3, "list"},
		{"<list><i>1</i></list>", 5, "list"},
		{"<kesarray:list><i>1</i></kesarray:list>", 3, "list"},
		{"<list><a>1</a><b>2</b></list>", 5, "list"},
		{"<list><a>1</a><b>2</b><b>3</b></list>", 3, "list"},
		{"<list><nil>1</nil></list>", 3, "list"}, // the first child is compared with the empty name
		{"<list>  <!-- note --><i>1</i><i>2</i></list>", 3, "list"},
	};
	for (const Case &c : cases) {
		Object object;
		ASSERT_TRUE(object.loadFromXMLString(c.xml)) << c.xml;
		EXPECT_EQ(object.root.type, c.type) << c.xml;
		EXPECT_EQ(object.root.name, String(c.name)) << c.xml;
	}

	Object object;
	ASSERT_TRUE(object.loadFromXMLString("<root id=\"4\" tag=\"x\"><a>1</a><b><c>2</c></b></root>"));
	EXPECT_EQ(object.root.childCount, 2); // child elements only
	ASSERT_EQ(object.root.children.size(), 4u);
	EXPECT_EQ(object.root.children[0]->name, String("id"));
	EXPECT_EQ(object.root.children[1]->name, String("tag"));
	EXPECT_EQ(object.root.children[2]->name, String("a"));
	EXPECT_EQ(object.root.children[3]->children[0]->intValue, 2);
}

TEST(ObjectXmlTest, BadXmlLeavesRootUnchanged) {
	Object object;
	ASSERT_TRUE(object.loadFromXMLString("<keep a=\"1\"/>"));
	// Each input is either malformed or has no root element. The earlier successful load must
	// survive every failure.
	const char *bad[] = {"<a><b></a>", "<a", "not xml at all", "<?xml version=\"1.0\"?>", "x"};
	for (const char *text : bad) {
		EXPECT_FALSE(object.loadFromXMLString(text)) << text;
		EXPECT_EQ(object.root.name, String("keep")) << text;
		EXPECT_EQ(object.root.children.size(), 1u) << text;
	}
	EXPECT_FALSE(object.loadFromXML(tempPath("does_not_exist.xml").c_str()));
	EXPECT_EQ(object.root.name, String("keep"));
}

TEST(ObjectXmlTest, DeepNestingFailsCleanly) {
	// The string holds levels + 1 elements, so the outermost element is the root and `levels` more
	// are nested beneath it.
	auto nested = [](int levels) {
		std::string text;
		for (int i = 0; i <= levels; i++) text += "<a>";
		for (int i = 0; i <= levels; i++) text += "</a>";
		return text;
	};
	Object object;
	// Exactly `MAX_BINARY_DEPTH` levels below the root are accepted, and one more is refused. The
	// XML reader shares the binary reader's cap.
	EXPECT_TRUE(object.loadFromXMLString(nested(Object::MAX_BINARY_DEPTH).c_str()));
	object.root.name = "keep";
	EXPECT_FALSE(object.loadFromXMLString(nested(Object::MAX_BINARY_DEPTH + 1).c_str()));
	EXPECT_FALSE(object.loadFromXMLString(nested(3000).c_str()));
	EXPECT_EQ(object.root.name, String("keep"));

	// Far deeper than TinyXML's recursive parser survives: refused before it is parsed, from
	// memory and from a file, with one error line.
	std::string crafted = nested(200000);
	// `LogLines` captures log output, so the test can require exactly one error line for the
	// rejected string and another for the rejected file.
	KesTest::LogLines log;
	EXPECT_FALSE(object.loadFromXMLString(crafted));
	EXPECT_EQ(log.at(Logger::LEVEL_ERROR),
		std::vector<std::string>{"kestrune: error: Error loading xml string: Error parsing Element."});
	std::string path = tempPath("deep.xml");
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(crafted.data(), 1, crafted.size(), f);
	fclose(f);
	log.clear();
	EXPECT_FALSE(object.loadFromXML(path.c_str()));
	EXPECT_EQ(log.at(Logger::LEVEL_ERROR),
		std::vector<std::string>{"kestrune: error: " + path + ": not valid XML: Error parsing Element."});
	EXPECT_EQ(object.root.name, String("keep"));
	remove(path.c_str());
}

// The second load must drop the first tree's attributes, not merge with them.
TEST(ObjectXmlTest, LoadingReplacesThePreviousTree) {
	Object object;
	ASSERT_TRUE(object.loadFromXMLString("<first a=\"1\" b=\"2\"/>"));
	ASSERT_TRUE(object.loadFromXMLString("<second c=\"3\"/>"));
	EXPECT_EQ(object.root.name, String("second"));
	ASSERT_EQ(object.root.children.size(), 1u);
	EXPECT_EQ(object.root.children[0]->name, String("c"));
}

// ---------------------------------------------------------------------------------------
// XML writing

TEST(ObjectXmlTest, WritesTypedNamesAttributesAndFormats) {
	Object object;
	object.root.name = "doc";
	object.root.type = ObjectEntry::CONTAINER_ENTRY;
	ObjectEntry *f = object.root.addChild("f");
	f->type = ObjectEntry::FLOAT_ENTRY;
	// Floats are written with six significant digits, so 1234567.0 becomes 1.23457e+06 while 0.5
	// stays 0.5.
	f->numberValue = 1234567.0;
	ObjectEntry *half = object.root.addChild("half");
	half->type = ObjectEntry::FLOAT_ENTRY;
	half->numberValue = 0.5;
	ObjectEntry *n = object.root.addChild("n");
	n->type = ObjectEntry::INT_ENTRY;
	n->intValue = -12;
	ObjectEntry *on = object.root.addChild("on");
	on->type = ObjectEntry::BOOL_ENTRY;
	on->boolValue = true;
	ObjectEntry *empty = object.root.addChild("label");
	empty->type = ObjectEntry::STRING_ENTRY;
	ObjectEntry *list = object.root.addChild("items");
	list->type = ObjectEntry::ARRAY_ENTRY;
	ObjectEntry *item = list->addChild("i");
	item->type = ObjectEntry::INT_ENTRY;
	item->intValue = 9;
	// An entry with an empty name is written under the name "nil" and reads back with the empty
	// name.
	ObjectEntry *unnamed = object.root.addChild("");
	unnamed->type = ObjectEntry::STRING_ENTRY;
	unnamed->stringValue = "text";

	// `saveToXMLString` returns a `String`, whose `contents` are compared as a `std::string`.
	std::string xml = object.saveToXMLString().contents;
	EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" ?>", 0), 0u) << xml;
	EXPECT_NE(xml.find("<doc f=\"1.23457e+06\" half=\"0.5\" n=\"-12\" on=\"true\" kesstring:label=\"\" nil=\"text\">"),
		std::string::npos) << xml;
	EXPECT_NE(xml.find("<kesarray:items>"), std::string::npos) << xml;
	EXPECT_NE(xml.find("<i>9</i>"), std::string::npos) << xml; // array children are elements

	// The file form is the same document.
	std::string path = tempPath("written.xml");
	ASSERT_TRUE(object.saveToXML(path.c_str()));
	std::vector<uint8_t> file = readBytes(path);
	// The file must match the in-memory text byte for byte.
	EXPECT_EQ(std::string(file.begin(), file.end()), xml);

	Object back;
	ASSERT_TRUE(back.loadFromXML(path.c_str()));
	EXPECT_EQ(back.root.name, String("doc"));
	EXPECT_EQ(childNamed(back.root, "label")->type, ObjectEntry::STRING_ENTRY);
	EXPECT_TRUE(childNamed(back.root, "label")->stringValue.empty());
	EXPECT_EQ(childNamed(back.root, "items")->type, ObjectEntry::ARRAY_ENTRY);
	EXPECT_EQ(childNamed(back.root, "items")->children.size(), 1u);
	EXPECT_EQ(childNamed(back.root, "")->stringValue, String("text"));
	EXPECT_EQ(childNamed(back.root, "on")->type, ObjectEntry::BOOL_ENTRY);
}

TEST(ObjectXmlTest, RoundTripChangesOnlyWhatTheFormCannotHold) {
	Object object;
	object.root.name = "r";
	object.root.type = ObjectEntry::CONTAINER_ENTRY;
	// Each value's XML text is inferred again on load: "2" reads as an int and "true" as a bool,
	// so the original types are lost.
	ObjectEntry *two = object.root.addChild("two");
	two->type = ObjectEntry::FLOAT_ENTRY;
	two->numberValue = 2.0;
	ObjectEntry *word = object.root.addChild("word");
	word->type = ObjectEntry::STRING_ENTRY;
	word->stringValue = "true";

	Object back;
	ASSERT_TRUE(back.loadFromXMLString(object.saveToXMLString()));
	EXPECT_EQ(childNamed(back.root, "two")->type, ObjectEntry::INT_ENTRY); // 2.0 is written "2"
	EXPECT_EQ(childNamed(back.root, "two")->intValue, 2);
	EXPECT_EQ(childNamed(back.root, "word")->type, ObjectEntry::BOOL_ENTRY);
	EXPECT_TRUE(childNamed(back.root, "word")->boolValue);
}

TEST(ObjectXmlTest, DuplicateLeafNamesAreNotLost) {
	Object object;
	object.root.name = "r";
	object.root.type = ObjectEntry::CONTAINER_ENTRY;
	// Two attributes with the same name on one element are not well-formed XML, so this checks
	// that both values come back, in their original order.
	for (int v : {1, 2}) {
		ObjectEntry *x = object.root.addChild("x");
		x->type = ObjectEntry::INT_ENTRY;
		x->intValue = v;
	}
	Object back;
	ASSERT_TRUE(back.loadFromXMLString(object.saveToXMLString()));
	ASSERT_EQ(back.root.children.size(), 2u);
	EXPECT_EQ(back.root.children[0]->intValue, 1);
	EXPECT_EQ(back.root.children[1]->intValue, 2);
}

TEST(ObjectXmlTest, SaveToUnwritablePathFails) {
	Object object;
	object.root.name = "r";
	// The directory does not exist, so opening the output fails and the save reports false.
	EXPECT_FALSE(object.saveToXML(tempPath("no_such_dir/out.xml").c_str()));
}

// ---------------------------------------------------------------------------------------
// Binary form

TEST(ObjectBinaryTest, RootWithOneIntChildBytes) {
	Object object;
	object.root.name = "root";
	object.root.type = ObjectEntry::CONTAINER_ENTRY;
	ObjectEntry *x = object.root.addChild("x");
	x->type = ObjectEntry::INT_ENTRY;
	x->intValue = 5;
	// `numberValue` is set as well because the reader fills it for ints, and the check on the
	// read-back value expects 5.0.
	x->numberValue = 5;

	std::string path = tempPath("root_x.entity");
	ASSERT_TRUE(object.saveToBinary(path.c_str()));
	// File and memory writers must produce the same bytes, and both must match the hand-built
	// layout exactly.
	EXPECT_EQ(readBytes(path), rootWithIntChildBytes());

	std::vector<uint8_t> inMemory;
	ASSERT_TRUE(object.saveToBinaryData(inMemory));
	EXPECT_EQ(inMemory, rootWithIntChildBytes());

	Object back;
	ASSERT_TRUE(back.loadFromBinary(path.c_str()));
	EXPECT_EQ(back.root.name, String("root"));
	EXPECT_EQ(back.root.type, ObjectEntry::CONTAINER_ENTRY);
	ASSERT_EQ(back.root.children.size(), 1u);
	EXPECT_EQ(back.root.childCount, 1);
	EXPECT_EQ(back.root.children[0]->name, String("x"));
	EXPECT_EQ(back.root.children[0]->type, ObjectEntry::INT_ENTRY);
	EXPECT_EQ(back.root.children[0]->intValue, 5);
	EXPECT_EQ(back.root.children[0]->numberValue, 5.0);
}

TEST(ObjectBinaryTest, RoundTripKeepsTypesNamesAndSinglePrecision) {
	Object object;
	ASSERT_TRUE(object.loadFromXMLString(
		"<entity kind=\"enemy\" health=\"3\" alive=\"true\" speed=\"0.1\" neg=\"-1.75\">"
		"<kesarray:points><p x=\"1\" y=\"2\"/><p x=\"3\" y=\"4\"/></kesarray:points>"
		"<label>hello world</label><kesstring:empty></kesstring:empty><nil>unnamed</nil>"
		"<dead>false</dead></entity>"));
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(object.saveToBinaryData(bytes));
	Object back;
	ASSERT_TRUE(back.loadFromBinaryData(bytes.data(), bytes.size()));

	struct Walk {
		static void compare(const ObjectEntry &a, const ObjectEntry &b, const std::string &where) {
			EXPECT_EQ(a.name, b.name) << where;
			EXPECT_EQ(a.type, b.type) << where;
			switch (a.type) {
			case ObjectEntry::FLOAT_ENTRY:
				// Floats are stored in single precision, so the read-back value equals the source
				// rounded through `float`, not the source itself.
				EXPECT_EQ(b.numberValue, double(float(a.numberValue))) << where;
				break;
			case ObjectEntry::INT_ENTRY: EXPECT_EQ(a.intValue, b.intValue) << where; break;
			case ObjectEntry::BOOL_ENTRY: EXPECT_EQ(a.boolValue, b.boolValue) << where; break;
			case ObjectEntry::STRING_ENTRY: EXPECT_EQ(a.stringValue, b.stringValue) << where; break;
			default: break;
			}
			ASSERT_EQ(a.children.size(), b.children.size()) << where;
			for (size_t i = 0; i < a.children.size(); i++)
				compare(*a.children[i], *b.children[i], where + "/" + a.children[i]->name.contents);
		}
	};
	Walk::compare(object.root, back.root, "entity");

	ObjectEntry *speed = childNamed(back.root, "speed");
	ASSERT_NE(speed, nullptr);
	// 0.1 has no exact float form; the nearest float widens to 0.10000000149011612.
	EXPECT_EQ(speed->numberValue, 0.10000000149011612);
	// A float read back also fills `intValue` by truncating toward zero, so -1.75 gives -1.
	EXPECT_EQ(childNamed(back.root, "neg")->intValue, -1);
	EXPECT_EQ(childNamed(back.root, "alive")->intValue, 1);
	EXPECT_EQ(childNamed(back.root, "alive")->numberValue, 1.0);
	EXPECT_EQ(childNamed(back.root, "")->stringValue, String("unnamed"));
}

TEST(ObjectBinaryTest, ReaderEdgeValues) {
	// An unknown key index reads as "nil"; a string is cut at a NUL; other types skip 4 bytes;
	// a bool keeps its raw value as the number.
	std::vector<uint8_t> b = {'K', 'B', 'O', 'F'};
	// One key, "k". The entry-count field that follows is 0, yet three entries are still read.
	appendU32(b, 1);
	appendU16(b, 1);
	b.push_back('k');
	appendU32(b, 0);
	appendU16(b, 0);
	// Type 9 is outside 0 to 5. It is kept as the root's type, and its 4-byte value is skipped.
	b.push_back(9); // unknown type
	appendU32(b, 0xDEADBEEF);
	appendU32(b, 2);
	appendU16(b, 7); // key index past the table
	// For a string, the value field is its byte length, 5, and the 5 bytes follow. Only "ab",
	// before the NUL, is kept.
	b.push_back(4);
	appendU32(b, 5);
	b.insert(b.end(), {'a', 'b', 0, 'c', 'd'});
	appendU32(b, 0);
	appendU16(b, 0);
	b.push_back(2);
	// A bool stores its raw value, 7, so the entry reads back as true with `intValue` 1 and
	// `numberValue` 7.0.
	appendU32(b, 7);
	appendU32(b, 0);

	Object object;
	ASSERT_TRUE(object.loadFromBinaryData(b.data(), b.size()));
	EXPECT_EQ(object.root.type, 9);
	EXPECT_EQ(object.root.name, String("k"));
	ASSERT_EQ(object.root.children.size(), 2u);
	EXPECT_EQ(object.root.children[0]->name, String("nil"));
	EXPECT_EQ(object.root.children[0]->stringValue, String("ab"));
	EXPECT_TRUE(object.root.children[1]->boolValue);
	EXPECT_EQ(object.root.children[1]->intValue, 1);
	EXPECT_EQ(object.root.children[1]->numberValue, 7.0);
}

TEST(ObjectBinaryTest, EveryTruncationFailsCleanly) {
	Object source;
	ASSERT_TRUE(source.loadFromXMLString(
		"<e name=\"crate\" w=\"2.5\" n=\"3\" on=\"true\"><kesarray:l><i>1</i><i>2</i></kesarray:l></e>"));
	std::vector<uint8_t> full;
	ASSERT_TRUE(source.saveToBinaryData(full));

	Object target;
	ASSERT_TRUE(target.loadFromXMLString("<keep/>"));
	// Every proper prefix, including zero length, must fail, so each field's read checks the
	// remaining length.
	for (size_t length = 0; length < full.size(); length++) {
		std::vector<uint8_t> cut(full.begin(), full.begin() + length);
		EXPECT_FALSE(target.loadFromBinaryData(cut.data(), cut.size())) << "length " << length;
		EXPECT_EQ(target.root.name, String("keep")) << "length " << length;
		EXPECT_TRUE(target.root.children.empty()) << "length " << length;
	}
	// Through a real file as well.
	std::string path = tempPath("truncated.entity");
	writeBytes(path, std::vector<uint8_t>(full.begin(), full.end() - 3));
	EXPECT_FALSE(target.loadFromBinary(path.c_str()));
	EXPECT_EQ(target.root.name, String("keep"));
	// The complete bytes still load, which shows that the failures above came only from the cut.
	EXPECT_TRUE(target.loadFromBinaryData(full.data(), full.size()));
}

TEST(ObjectBinaryTest, CorruptFilesFailCleanly) {
	struct Case {
		const char *what;
		std::vector<uint8_t> bytes;
	};
	std::vector<Case> cases;
	{
		std::vector<uint8_t> b = rootWithIntChildBytes();
		b[0] = 'X';
		cases.push_back({"wrong magic", b});
	}
	{
		std::vector<uint8_t> b = {'K', 'B', 'O', 'F'};
		appendU32(b, 0xFFFFFFFFu);
		cases.push_back({"absurd key count", b});
	}
	{
		std::vector<uint8_t> b = {'K', 'B', 'O', 'F'};
		appendU32(b, 1);
		appendU16(b, 0xFFFF);
		b.insert(b.end(), {'a', 'b'});
		cases.push_back({"key length past the end", b});
	}
	{
		std::vector<uint8_t> b = rootWithIntChildBytes();
		// The root's child count (after key 0, type, value) claims four billion children.
		size_t rootRecord = 4 + 4 + 6 + 3 + 4;
		// Skipping the root's u16 key, u8 type and u32 value gives 21 + 7 = 28, the offset of its
		// u32 child count.
		size_t childCountAt = rootRecord + 2 + 1 + 4;
		b[childCountAt] = b[childCountAt + 1] = b[childCountAt + 2] = b[childCountAt + 3] = 0xFF;
		cases.push_back({"absurd child count", b});
	}
	{
		// No keys, then the entry count. The single entry is a string claiming 0x7FFFFFFF bytes
		// while only five follow.
		std::vector<uint8_t> b = {'K', 'B', 'O', 'F'};
		appendU32(b, 0);
		appendU32(b, 1);
		appendU16(b, 0);
		b.push_back(4);
		appendU32(b, 0x7FFFFFFF);
		b.insert(b.end(), {'s', 'h', 'o', 'r', 't'});
		cases.push_back({"string length past the end", b});
	}
	cases.push_back({"empty file", {}});

	// Each case is run once from memory and once from a file, and both paths must keep the preset
	// name.
	for (const Case &c : cases) {
		Object object;
		object.root.name = "keep";
		EXPECT_FALSE(object.loadFromBinaryData(c.bytes.data(), c.bytes.size())) << c.what;
		EXPECT_EQ(object.root.name, String("keep")) << c.what;
		std::string path = tempPath("corrupt.entity");
		writeBytes(path, c.bytes);
		EXPECT_FALSE(object.loadFromBinary(path.c_str())) << c.what;
		EXPECT_EQ(object.root.name, String("keep")) << c.what;
	}

	Object object;
	EXPECT_FALSE(object.loadFromBinary(tempPath("missing.entity").c_str()));
}

namespace {

/// A chain of `levels` containers, each the only child of the one above, below a root.
std::vector<uint8_t> nestedChainBytes(size_t levels) {
	// One key, "n". The entry count is `levels + 1` because the root is written as the first entry
	// of the chain.
	std::vector<uint8_t> b = {'K', 'B', 'O', 'F'};
	appendU32(b, 1);
	appendU16(b, 1);
	b.push_back('n');
	appendU32(b, uint32_t(levels + 1));
	for (size_t i = 0; i <= levels; i++) {
		appendU16(b, 0);
		b.push_back(5);
		appendU32(b, 0);
		// Each entry has one child except the last. So `levels` = 2 writes three entries with
		// child counts 1, 1 and 0.
		appendU32(b, i < levels ? 1 : 0);
	}
	return b;
}

} // namespace

TEST(ObjectBinaryTest, NestingIsCappedInsteadOfExhaustingTheStack) {
	Object object;
	std::vector<uint8_t> ok = nestedChainBytes(Object::MAX_BINARY_DEPTH);
	ASSERT_TRUE(object.loadFromBinaryData(ok.data(), ok.size()));
	size_t depth = 0;
	// The loop counts parent-to-child steps from the root down to the leaf, so it matches
	// `levels`.
	for (ObjectEntry *e = &object.root; !e->children.empty(); e = e->children[0]) depth++;
	EXPECT_EQ(depth, size_t(Object::MAX_BINARY_DEPTH));

	std::vector<uint8_t> tooDeep = nestedChainBytes(Object::MAX_BINARY_DEPTH + 1);
	// The earlier successful load remains in `object`, which is why the root name is expected to
	// stay "n" after each refusal.
	EXPECT_FALSE(object.loadFromBinaryData(tooDeep.data(), tooDeep.size()));

	// A crafted file 200000 levels deep fails quickly and leaves the object as it was.
	std::vector<uint8_t> crafted = nestedChainBytes(200000);
	std::string path = tempPath("deep.entity");
	writeBytes(path, crafted);
	EXPECT_FALSE(object.loadFromBinary(path.c_str()));
	EXPECT_EQ(object.root.name, String("n"));

	// The writer refuses a tree the reader would reject.
	Object deep;
	deep.root.name = "n";
	ObjectEntry *e = &deep.root;
	// The loop runs `MAX_BINARY_DEPTH + 1` times, making the tree one level deeper than the reader
	// accepts.
	for (int i = 0; i <= Object::MAX_BINARY_DEPTH; i++) e = e->addChild("n");
	std::vector<uint8_t> out;
	EXPECT_FALSE(deep.saveToBinaryData(out));
	EXPECT_FALSE(deep.saveToBinary(tempPath("deep_out.entity").c_str()));
}

TEST(ObjectBinaryTest, NamesTooLongForTheFormAreRefused) {
	Object object;
	// 70000 bytes cannot fit in the u16 key-length field, whose largest value is 65535.
	object.root.name = std::string(70000, 'k');
	std::string path = tempPath("long_name.entity");
	// The path is removed first, so any bytes read afterwards could only have come from this save.
	std::remove(path.c_str());
	EXPECT_FALSE(object.saveToBinary(path.c_str()));
	EXPECT_TRUE(readBytes(path).empty()); // nothing written
	EXPECT_FALSE(object.saveToBinary(tempPath("no_such_dir/x.entity").c_str()));
}
