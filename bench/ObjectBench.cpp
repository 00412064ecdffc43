// The "KBOF" binary reader on a mid-sized entity document.
//
// Target: entity files are read in their binary form only, whole, and parsed from memory with
// every length checked against the bytes left. They are loaded when a level block is placed
// and again whenever a reloading entity instance is cloned (a bullet per shot), so reading one
// happens during frames: the cost must stay linear in the file, reported here in bytes and
// entries per second.

#include "KesObject.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace Kestrune;

namespace {

ObjectEntry *addNumber(ObjectEntry *parent, const char *name, double value) {
	ObjectEntry *e = parent->addChild(name);
	e->type = ObjectEntry::FLOAT_ENTRY;
	e->numberValue = value;
	return e;
}

ObjectEntry *addInt(ObjectEntry *parent, const char *name, int value) {
	ObjectEntry *e = parent->addChild(name);
	e->type = ObjectEntry::INT_ENTRY;
	e->intValue = value;
	e->numberValue = value;
	return e;
}

ObjectEntry *addString(ObjectEntry *parent, const char *name, const String &value) {
	ObjectEntry *e = parent->addChild(name);
	e->type = ObjectEntry::STRING_ENTRY;
	e->stringValue = value;
	return e;
}

/// One entity entry with the keys entity files carry, plus one free property.
ObjectEntry *addEntity(ObjectEntry *parent, const char *name, int index) {
	ObjectEntry *e = parent->addChild(name);
	addString(e, "type", index % 3 == 0 ? "ScreenImage" : "ScreenEntity");
	addInt(e, "positionMode", 1);
	addNumber(e, "colorR", 1.0);
	addNumber(e, "colorG", 0.5 + (index % 5) * 0.1);
	addNumber(e, "colorB", 0.25);
	addNumber(e, "colorA", 1.0);
	addInt(e, "blendMode", 0);
	addNumber(e, "scaleX", 1.0);
	addNumber(e, "scaleY", 1.0);
	addNumber(e, "posX", index * 12.5);
	addNumber(e, "posY", -index * 3.25);
	addNumber(e, "rotation", index % 360);
	addString(e, "id", String("crate") + String::IntToString(index));
	addString(e, "tags", index % 4 == 0 ? "enemy,spawn" : "");
	if (index % 3 == 0) {
		ObjectEntry *image = e->addChild("ScreenImage");
		addString(image, "filePath", "data/pictures/crate.png");
	}
	ObjectEntry *prop = e->addChild("props")->addChild("prop");
	addString(prop, "name", "health");
	addString(prop, "value", String::IntToString(10 + index % 7));
	return e;
}

/// A level block: a root entity with `groups` children of 10 entities each.
void buildDocument(Object &object, int groups, std::vector<uint8_t> &bytes, int &entries) {
	ObjectEntry *root = addEntity(&object.root, "root", 0);
	ObjectEntry *children = root->addChild("children");
	int index = 1;
	for (int g = 0; g < groups; g++) {
		ObjectEntry *group = addEntity(children, "child", index++);
		ObjectEntry *groupChildren = group->addChild("children");
		for (int c = 0; c < 10; c++)
			addEntity(groupChildren, "child", index++);
	}
	entries = 0;
	std::vector<const ObjectEntry *> pending{&object.root};
	while (!pending.empty()) {
		const ObjectEntry *e = pending.back();
		pending.pop_back();
		entries++;
		for (const ObjectEntry *child : e->children)
			pending.push_back(child);
	}
	object.saveToBinaryData(bytes);
}

void BM_ObjectLoadFromBinaryData(benchmark::State &state) {
	Object source;
	std::vector<uint8_t> bytes;
	int entries = 0;
	buildDocument(source, static_cast<int>(state.range(0)), bytes, entries);
	Object target;
	if (!target.loadFromBinaryData(bytes.data(), bytes.size())) {
		state.SkipWithError("the document did not load");
		return;
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(target.loadFromBinaryData(bytes.data(), bytes.size()));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * entries);
	state.counters["fileBytes"] = static_cast<double>(bytes.size());
	state.counters["entries"] = entries;
}
// 10 groups: ~110 entities (a level block); 40 groups: ~440 entities.
BENCHMARK(BM_ObjectLoadFromBinaryData)->Arg(10)->Arg(40);

void BM_ObjectSaveToBinaryData(benchmark::State &state) {
	Object source;
	std::vector<uint8_t> bytes;
	int entries = 0;
	buildDocument(source, static_cast<int>(state.range(0)), bytes, entries);
	for (auto _ : state) {
		benchmark::DoNotOptimize(source.saveToBinaryData(bytes));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
	state.counters["fileBytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ObjectSaveToBinaryData)->Arg(10);

} // namespace
