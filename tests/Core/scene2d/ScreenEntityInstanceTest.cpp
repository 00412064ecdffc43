#include "FontFiles.h"
#include "ScreenDrawFixture.h"

#include "KesBezierCurve.h"
#include "KesFontManager.h"
#include "KesObject.h"
#include "KesParticleEmitter.h"
#include "KesResourceManager.h"
#include "KesScreenEntityInstance.h"
#include "KesScreenImage.h"
#include "KesScreenLabel.h"
#include "KesScreenParticleEmitter.h"
#include "KesScreenShape.h"
#include "KesScreenSound.h"
#include "KesScreenSprite.h"
#include "KesSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

// Binary entity files keep numbers in single precision.
constexpr double kFloatTol = 1e-6;

/// Occurrences of needle in text.
int countOf(const std::string &text, const std::string &needle) {
	int n = 0;
	for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
		n++;
	return n;
}

int lineCount(const std::string &text) { return countOf(text, "\n"); }

std::vector<std::string> idsOfChildren(Entity *entity) {
	std::vector<std::string> ids;
	for (unsigned int i = 0; i < entity->getNumChildren(); i++)
		ids.push_back(entity->getChildAtIndex(i)->id.c_str());
	return ids;
}

std::vector<std::string> tagsOf(Entity *entity) {
	std::vector<std::string> tags;
	for (unsigned int i = 0; i < entity->getNumTags(); i++)
		tags.push_back(entity->getTagAtIndex(i).c_str());
	return tags;
}

/// A text picture of a tree: class, id, tags, properties, placement, colour and size of every
/// entity, children in order (particles, which are editor-only, left out).
void describe(Entity *entity, std::ostringstream &out, int depth = 0) {
	ScreenEntity *screenEntity = dynamic_cast<ScreenEntity *>(entity);
	out << std::string(depth * 2, ' ') << typeid(*entity).name() << " id=" << entity->id.c_str() << " tags=";
	for (const std::string &tag : tagsOf(entity))
		out << tag << ";";
	out << " props=";
	for (const EntityProp &prop : entity->entityProps)
		out << prop.propName.c_str() << "=" << prop.propValue.c_str() << ";";
	out << " pos=" << entity->position.x << "," << entity->position.y << " scale=" << entity->scale.x << ","
	    << entity->scale.y << " roll=" << entity->roll << " color=" << entity->color.r << "," << entity->color.g
	    << "," << entity->color.b << "," << entity->color.a << " blend=" << entity->blendingMode;
	if (screenEntity)
		out << " size=" << screenEntity->width << "x" << screenEntity->height;
	out << "\n";
	for (unsigned int i = 0; i < entity->getNumChildren(); i++) {
		Entity *child = entity->getChildAtIndex(i);
		if (!child->editorOnly)
			describe(child, out, depth + 1);
	}
}

std::string describe(Entity *entity) {
	std::ostringstream out;
	describe(entity, out);
	return out.str();
}

// Entries built in code, for the cases that are easier to state as data than as XML.

ObjectEntry *addNumber(ObjectEntry *parent, const char *name, double value) {
	ObjectEntry *e = parent->addChild(name);
	e->type = ObjectEntry::FLOAT_ENTRY;
	e->numberValue = value;
	e->intValue = std::isfinite(value) && std::fabs(value) < 1e9 ? static_cast<int>(value) : 0;
	return e;
}

ObjectEntry *addString(ObjectEntry *parent, const char *name, const char *value) {
	ObjectEntry *e = parent->addChild(name);
	e->type = ObjectEntry::STRING_ENTRY;
	e->stringValue = value;
	return e;
}

ObjectEntry *addBool(ObjectEntry *parent, const char *name, bool value) {
	ObjectEntry *e = parent->addChild(name);
	e->type = ObjectEntry::BOOL_ENTRY;
	e->boolValue = value;
	e->intValue = value ? 1 : 0;
	e->numberValue = e->intValue;
	return e;
}

/// The entries every entity entry needs.
void addCommonEntries(ObjectEntry *entity, const char *id) {
	for (const char *name : {"colorR", "colorG", "colorB", "colorA", "scaleX", "scaleY"})
		addNumber(entity, name, 1);
	for (const char *name : {"blendMode", "posX", "posY", "rotation"})
		addNumber(entity, name, 0);
	addString(entity, "id", id);
	addString(entity, "tags", "");
}

/// An emitter entity entry with every entry it needs and the given particle count.
void fillEmitterEntry(ObjectEntry *entity, double particleCount) {
	addString(entity, "type", "ScreenParticleEmitter");
	addCommonEntries(entity, "emitter");
	ObjectEntry *p = entity->addChild("ScreenParticleEmitter");
	addString(p, "texturePath", "entities/red16.png");
	addNumber(p, "lifespan", 1);
	addNumber(p, "particleCount", particleCount);
	for (const char *name : {"dirX", "dirY", "gravX", "gravY", "deviationX", "deviationY", "radiusX", "radiusY",
	         "brightnessDeviation", "perlinModSize", "rotationSpeed", "particleBlendMode"})
		addNumber(p, name, 0);
	addNumber(p, "particleSize", 4);
	addNumber(p, "particleSpeedMod", 1);
	for (const char *name : {"perlinEnabled", "rotationFollowsPath", "useScaleCurves", "useColorCurves"})
		addBool(p, name, false);
	for (const char *name : {"scaleCurve", "colorCurveR", "colorCurveG", "colorCurveB", "colorCurveA"})
		p->addChild(name);
}

/// Entity files loaded through the engine's data search path: the XML fixtures converted by
/// kes-object into the build tree, and the pictures, sheet and sound beside their XML sources
/// (both under "entities/"). Runs on a GL context with a test core (emitters need its clock).
class ScreenEntityInstanceTest : public KesTest::ScreenDrawTest {
protected:
	void SetUp() override {
		KesTest::ScreenDrawTest::SetUp();
		if (HasFatalFailure())
			return;
		startCore();
		core->setTicks(1000);
		services = CoreServices::getInstance();
		::testing::internal::CaptureStderr();
		services->getResourceManager()->addArchive(KES_ENTITY_FIXTURE_DIR);
		services->getResourceManager()->addArchive(KES_TEST_DATA_DIR);
		services->getFontManager()->registerFont("testFont", KesTest::kTinyBitmapFont.c_str());
		::testing::internal::GetCapturedStderr();
	}

	/// Loads a file into a new instance (owned by the test), keeping what it logs in `log`.
	ScreenEntityInstance *load(const std::string &path) {
		::testing::internal::CaptureStderr();
		auto *instance = new ScreenEntityInstance(String(path));
		log = ::testing::internal::GetCapturedStderr();
		instances.emplace_back(instance);
		return instance;
	}

	/// The bytes of a converted fixture file.
	static std::string fixtureBytes(const std::string &name) {
		return KesTest::readFile(std::string(KES_ENTITY_FIXTURE_DIR) + "/entities/" + name);
	}

	void TearDown() override {
		instances.clear();
		KesTest::ScreenDrawTest::TearDown();
	}

	std::string log;
	std::vector<std::unique_ptr<ScreenEntityInstance>> instances;
};

// Every class an entity file can describe, with its own settings, the common entries, tags,
// properties and children in file order.
TEST_F(ScreenEntityInstanceTest, LoadsEveryClassWithItsEntriesInFileOrder) {
	ScreenEntityInstance *instance = load("entities/tree.entity2d");
	EXPECT_EQ(countOf(log, "Error loading entity instance"), 0) << log;
	EXPECT_EQ(instance->getFileName(), String("entities/tree.entity2d"));
	EXPECT_FALSE(instance->cloneUsingReload);
	EXPECT_EQ(instance->getPositionMode(), ScreenEntity::POSITION_CENTER);
	ASSERT_EQ(instance->getNumChildren(), 1u);
	ScreenEntity *root = instance->getRootEntity();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(instance->getChildAtIndex(0), root);

	// The root: no "type" and no "positionMode": a plain screen entity in centre mode.
	EXPECT_EQ(typeid(*root), typeid(ScreenEntity));
	EXPECT_EQ(root->getPositionMode(), ScreenEntity::POSITION_CENTER);
	EXPECT_TRUE(root->ownsChildren);
	EXPECT_EQ(root->id, String("block"));
	EXPECT_EQ(tagsOf(root), (std::vector<std::string>{"level", "block"}));
	EXPECT_EQ(root->getEntityProp("leftPoint"), String("120"));
	EXPECT_EQ(root->getEntityProp("music"), String("calm"));
	EXPECT_EQ(root->getEntityProp("rightPoint"), String("null"));
	EXPECT_DOUBLE_EQ(root->position.x, 100);
	EXPECT_DOUBLE_EQ(root->position.y, 50);
	EXPECT_EQ(idsOfChildren(root),
		(std::vector<std::string>{"picture", "box", "walker", "nested", "hum", "title", "sparks", "group"}));

	// Image: the common entries override the constructor's top-left mode only when given.
	auto *picture = dynamic_cast<ScreenImage *>(root->getChildAtIndex(0));
	ASSERT_NE(picture, nullptr);
	EXPECT_NE(picture->getTexture(), nullptr);
	EXPECT_DOUBLE_EQ(picture->getImageWidth(), 16);
	EXPECT_EQ(picture->getPositionMode(), ScreenEntity::POSITION_TOPLEFT);
	EXPECT_NEAR(picture->color.r, 1.0, kFloatTol);
	EXPECT_NEAR(picture->color.g, 0.5, kFloatTol);
	EXPECT_NEAR(picture->color.b, 0.25, kFloatTol);
	EXPECT_NEAR(picture->color.a, 0.75, kFloatTol);
	EXPECT_EQ(picture->blendingMode, 1);
	EXPECT_NEAR(picture->scale.x, 2, kFloatTol);
	EXPECT_NEAR(picture->scale.y, 3, kFloatTol);
	EXPECT_NEAR(picture->position.x, -10.5, kFloatTol);
	EXPECT_NEAR(picture->position.y, 4, kFloatTol);
	EXPECT_NEAR(picture->getRotation(), 45, kFloatTol);
	EXPECT_EQ(tagsOf(picture), (std::vector<std::string>{"decor"}));
	EXPECT_EQ(picture->getEntityProp("leftPoint"), String("null"));

	auto *box = dynamic_cast<ScreenShape *>(root->getChildAtIndex(1));
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(typeid(*box), typeid(ScreenShape));
	EXPECT_EQ(box->getShapeType(), ScreenShape::SHAPE_RECT);
	EXPECT_DOUBLE_EQ(box->getWidth(), 20);
	EXPECT_DOUBLE_EQ(box->getHeight(), 10);
	EXPECT_DOUBLE_EQ(box->getHitbox().w, 20);
	EXPECT_TRUE(box->strokeEnabled);
	EXPECT_DOUBLE_EQ(box->strokeWidth, 2);
	EXPECT_NEAR(box->strokeColor.r, 1, kFloatTol);
	EXPECT_NEAR(box->strokeColor.a, 0.5, kFloatTol);
	EXPECT_EQ(box->getPositionMode(), ScreenEntity::POSITION_CENTER);
	EXPECT_EQ(tagsOf(box), (std::vector<std::string>{"staticRect"}));

	auto *walker = dynamic_cast<ScreenSprite *>(root->getChildAtIndex(2));
	ASSERT_NE(walker, nullptr);
	ASSERT_NE(walker->getCurrentAnimation(), nullptr);
	EXPECT_EQ(walker->getCurrentAnimation()->name, String("walk"));
	EXPECT_FALSE(walker->playingOnce);
	EXPECT_EQ(tagsOf(walker), (std::vector<std::string>{"enemy", "walker"}));

	// A nested file, loaded as a whole.
	auto *nested = dynamic_cast<ScreenEntityInstance *>(root->getChildAtIndex(3));
	ASSERT_NE(nested, nullptr);
	EXPECT_TRUE(tagsOf(nested).empty()) << "an empty tags text gives no tags";
	EXPECT_EQ(nested->getFileName(), String("entities/child.entity2d"));
	EXPECT_TRUE(nested->ownsChildren);
	ASSERT_NE(nested->getRootEntity(), nullptr);
	auto *childShape = dynamic_cast<ScreenShape *>(nested->getRootEntity());
	ASSERT_NE(childShape, nullptr);
	EXPECT_EQ(childShape->id, String("childShape"));
	EXPECT_EQ(childShape->getShapeType(), ScreenShape::SHAPE_CIRCLE);
	EXPECT_NEAR(nested->position.x, 30, kFloatTol);
	EXPECT_EQ(instance->getEntityById("childShape", true), childShape);
	std::vector<Entity *> enemies = instance->getEntitiesByTag("enemy", true);
	ASSERT_EQ(enemies.size(), 2u);
	EXPECT_EQ(enemies[0], walker);
	EXPECT_EQ(enemies[1], childShape);

	// A sound entity is 50 × 50 whatever the file says.
	auto *hum = dynamic_cast<ScreenSound *>(root->getChildAtIndex(4));
	ASSERT_NE(hum, nullptr);
	EXPECT_DOUBLE_EQ(hum->getWidth(), 50);
	EXPECT_DOUBLE_EQ(hum->getHeight(), 50);
	EXPECT_DOUBLE_EQ(hum->getHitbox().x, -25);
	EXPECT_DOUBLE_EQ(hum->getHitbox().y, -25);
	EXPECT_DOUBLE_EQ(hum->getHitbox().w, 50);
	EXPECT_DOUBLE_EQ(hum->getHitbox().h, 50);
	ASSERT_NE(hum->getSound(), nullptr);
	EXPECT_NEAR(hum->getSound()->getVolume(), 0.5, kFloatTol);
	EXPECT_NEAR(hum->getSound()->getPitch(), 1.5, kFloatTol);
	EXPECT_NEAR(hum->getSound()->getReferenceDistance(), 20, kFloatTol);
	EXPECT_NEAR(hum->getSound()->getMaxDistance(), 300, kFloatTol);

	auto *title = dynamic_cast<ScreenLabel *>(root->getChildAtIndex(5));
	ASSERT_NE(title, nullptr);
	EXPECT_EQ(title->getText(), String("AB"));
	EXPECT_FALSE(title->positionAtBaseline);
	EXPECT_EQ(title->getPositionMode(), ScreenEntity::POSITION_CENTER);

	auto *sparks = dynamic_cast<ScreenParticleEmitter *>(root->getChildAtIndex(6));
	ASSERT_NE(sparks, nullptr);
	EXPECT_NEAR(sparks->lifespan, 1.5, kFloatTol);
	EXPECT_EQ(sparks->getNumParticles(), 12u);
	EXPECT_EQ(sparks->emitterType, ParticleEmitter::CONTINUOUS_EMITTER);
	EXPECT_EQ(sparks->particleType, ParticleEmitter::PARTICLE_BILLBOARD);
	EXPECT_EQ(sparks->dirVector, Vector3(3, -4, 0));
	EXPECT_EQ(sparks->gravVector, Vector3(0.5, -0.25, 0));
	EXPECT_EQ(sparks->deviation, Vector3(1, 2, 0));
	EXPECT_EQ(sparks->emitterRadius, Vector3(40, 20, 0));
	EXPECT_NEAR(sparks->brightnessDeviation, 0.1, kFloatTol);
	EXPECT_NEAR(sparks->particleSize, 6, kFloatTol);
	EXPECT_NEAR(sparks->perlinModSize, 0.3, kFloatTol);
	EXPECT_TRUE(sparks->perlinEnabled);
	EXPECT_NEAR(sparks->particleSpeedMod, 1.25, kFloatTol);
	EXPECT_NEAR(sparks->rotationSpeed, 90, kFloatTol);
	EXPECT_FALSE(sparks->rotationFollowsPath);
	EXPECT_TRUE(sparks->useScaleCurves);
	EXPECT_FALSE(sparks->useColorCurves);
	EXPECT_EQ(sparks->getParticleBlendingMode(), 1);
	EXPECT_DOUBLE_EQ(sparks->getWidth(), 40);
	EXPECT_DOUBLE_EQ(sparks->getHeight(), 20);
	EXPECT_DOUBLE_EQ(sparks->getHitbox().x, -20);
	EXPECT_DOUBLE_EQ(sparks->getHitbox().y, -10);
	EXPECT_DOUBLE_EQ(sparks->getHitbox().w, 40);
	EXPECT_DOUBLE_EQ(sparks->getHitbox().h, 20);
	// The scale curve: two points; the second has no "pt3", which counts as (0, 0).
	ASSERT_EQ(sparks->scaleCurve.getNumControlPoints(), 2u);
	BezierPoint *first = sparks->scaleCurve.getControlPoint(0);
	EXPECT_EQ(first->handleIn, Vector3(-0.25, 0.5, 0));
	EXPECT_EQ(first->point, Vector3(0, 0.5, 0));
	EXPECT_EQ(first->handleOut, Vector3(0.25, 0.5, 0));
	BezierPoint *second = sparks->scaleCurve.getControlPoint(1);
	EXPECT_EQ(second->handleIn, Vector3(0.75, 1.5, 0));
	EXPECT_EQ(second->point, Vector3(1, 2, 0));
	EXPECT_EQ(second->handleOut, Vector3(0, 0, 0));
	EXPECT_NEAR(sparks->scaleCurve.getHeightAt(0), 0.5, 1e-3);
	// An empty curve container clears the emitter's default curve.
	EXPECT_EQ(sparks->colorCurveR.getNumControlPoints(), 0u);
	EXPECT_EQ(sparks->colorCurveA.getNumControlPoints(), 0u);

	// An unknown "type" gives a plain entity; grandchildren keep their order.
	Entity *group = root->getChildAtIndex(7);
	EXPECT_EQ(typeid(*group), typeid(ScreenEntity));
	EXPECT_EQ(idsOfChildren(group), (std::vector<std::string>{"first", "second", "third"}));
}

// A second file replaces the first tree (ASan reports the old tree if it leaks or is used).
TEST_F(ScreenEntityInstanceTest, LoadingAnotherFileReplacesTheTree) {
	ScreenEntityInstance *instance = load("entities/tree.entity2d");
	ASSERT_NE(instance->getRootEntity(), nullptr);
	::testing::internal::CaptureStderr();
	EXPECT_TRUE(instance->loadFromFile("entities/child.entity2d"));
	::testing::internal::GetCapturedStderr();
	ASSERT_EQ(instance->getNumChildren(), 1u);
	ASSERT_NE(instance->getRootEntity(), nullptr);
	EXPECT_EQ(instance->getRootEntity()->id, String("childShape"));
	EXPECT_EQ(instance->getFileName(), String("entities/child.entity2d"));
	EXPECT_EQ(instance->getEntityById("picture", true), nullptr);
}

// An instance loaded from a file is cloned by copying its tree; the copy (made by the default
// constructor) is cloned by reading the file again.
TEST_F(ScreenEntityInstanceTest, CloneByCopyAndByReloadGiveEqualTrees) {
	ScreenEntityInstance *source = load("entities/tree.entity2d");
	const std::string asLoaded = describe(source);
	ASSERT_NE(source->getRootEntity(), nullptr);

	::testing::internal::CaptureStderr();
	std::unique_ptr<ScreenEntityInstance> copy(static_cast<ScreenEntityInstance *>(source->Clone(true, false)));
	::testing::internal::GetCapturedStderr();
	EXPECT_TRUE(copy->cloneUsingReload);
	EXPECT_EQ(copy->getFileName(), source->getFileName());
	ASSERT_EQ(copy->getNumChildren(), 1u);
	EXPECT_EQ(copy->getRootEntity(), copy->getChildAtIndex(0));
	EXPECT_NE(copy->getRootEntity(), source->getRootEntity());
	EXPECT_EQ(describe(copy.get()), asLoaded);

	// Copying: a change made to the source in memory is in the copy.
	source->getEntityById("box", true)->id = "moved";
	source->getEntityById("group", true)->setPosition(5, 6, 0);
	::testing::internal::CaptureStderr();
	std::unique_ptr<ScreenEntityInstance> copyOfChanged(static_cast<ScreenEntityInstance *>(source->Clone(true, false)));
	::testing::internal::GetCapturedStderr();
	EXPECT_NE(copyOfChanged->getEntityById("moved", true), nullptr);
	EXPECT_EQ(describe(copyOfChanged.get()), describe(source));
	EXPECT_NE(describe(copyOfChanged.get()), asLoaded);

	// Reloading: the clone of the copy is read from the file, so the change is gone.
	::testing::internal::CaptureStderr();
	std::unique_ptr<ScreenEntityInstance> reloaded(
		static_cast<ScreenEntityInstance *>(copyOfChanged->Clone(true, false)));
	::testing::internal::GetCapturedStderr();
	EXPECT_FALSE(reloaded->cloneUsingReload);
	ASSERT_NE(reloaded->getRootEntity(), nullptr);
	EXPECT_EQ(reloaded->getNumChildren(), 1u) << "the reloaded tree only; the source's children are not copied";
	EXPECT_EQ(reloaded->getEntityById("moved", true), nullptr);
	EXPECT_EQ(describe(reloaded.get()), asLoaded);

	// The copies own their own trees: they outlive the source.
	instances.clear();
	EXPECT_EQ(describe(copy.get()), asLoaded);
	EXPECT_NE(copy->getEntityById("childShape", true), nullptr);
}

// Bad files leave a usable, empty instance and say so once.
TEST_F(ScreenEntityInstanceTest, BadFilesLeaveAnEmptyInstanceWithOneLine) {
	KesTest::writeFile(scratch / "truncated.entity2d", fixtureBytes("tree.entity2d").substr(0, 200));
	KesTest::writeFile(scratch / "notkbof.entity2d", "<entity2d><root/></entity2d>");
	struct Case {
		std::string path;
		const char *cause; ///< What the one line says after the file name.
	} cases[] = {
		{"entities/none.entity2d", "no such file"},
		{scratch / "truncated.entity2d", "unreadable binary object file (key past the end of the file)"},
		{scratch / "notkbof.entity2d", "unreadable binary object file (not a KBOF file)"},
		{"entities/missing.entity2d", "missing entry \"posY\" in \"entity\""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ScreenEntityInstance *instance = load(c.path);
		EXPECT_EQ(log, "kestrune: error: " + c.path + ": " + c.cause + "\n");
		EXPECT_EQ(instance->getRootEntity(), nullptr);
		EXPECT_EQ(instance->getNumChildren(), 0u);
		EXPECT_EQ(instance->getFileName(), String(c.path));
		// Still usable: it clones, draws and loads a good file.
		std::unique_ptr<Entity> clone(instance->Clone(true, false));
		EXPECT_EQ(clone->getNumChildren(), 0u);
		screen->addChild(instance);
		drawFrame();
		screen->removeChild(instance);
		::testing::internal::CaptureStderr();
		instance->loadFromFile("entities/child.entity2d");
		::testing::internal::GetCapturedStderr();
		ASSERT_NE(instance->getRootEntity(), nullptr);
	}
}

// Every cut of a real entity file fails cleanly (ASan checks that nothing reads past the data).
TEST_F(ScreenEntityInstanceTest, EveryTruncationOfAFileFailsCleanly) {
	const std::string bytes = fixtureBytes("child.entity2d");
	ASSERT_GT(bytes.size(), 100u);
	const std::string path = scratch / "cut.entity2d";
	for (size_t size = 0; size < bytes.size(); size++) {
		KesTest::writeFile(path, bytes.substr(0, size));
		ScreenEntityInstance *instance = load(path);
		EXPECT_EQ(instance->getNumChildren(), 0u) << size;
		EXPECT_EQ(lineCount(log), 1) << size << ": " << log;
		EXPECT_EQ(countOf(log, "kestrune: error: " + path + ": "), 1) << size << ": " << log;
		instances.clear();
	}
	KesTest::writeFile(path, bytes);
	EXPECT_NE(load(path)->getRootEntity(), nullptr) << log;
}

// A file that includes itself (twice) stops at once: the nested instances stay empty.
TEST_F(ScreenEntityInstanceTest, SelfNestingFileStops) {
	ScreenEntityInstance *instance = load("entities/self.entity2d");
	ScreenEntity *root = instance->getRootEntity();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(idsOfChildren(root), (std::vector<std::string>{"again", "andAgain"}));
	for (unsigned int i = 0; i < root->getNumChildren(); i++) {
		auto *nested = dynamic_cast<ScreenEntityInstance *>(root->getChildAtIndex(i));
		ASSERT_NE(nested, nullptr);
		EXPECT_EQ(nested->getRootEntity(), nullptr);
		EXPECT_EQ(nested->getNumChildren(), 0u);
	}
	EXPECT_EQ(countOf(log, "kestrune: error: entities/self.entity2d: the entity file includes itself\n"), 2) << log;
	EXPECT_EQ(lineCount(log), 2) << log;

	// Cloning by reload meets the same guard.
	std::unique_ptr<ScreenEntityInstance> copy(static_cast<ScreenEntityInstance *>(instance->Clone(true, false)));
	::testing::internal::CaptureStderr();
	std::unique_ptr<Entity> reloaded(copy->Clone(true, false));
	::testing::internal::GetCapturedStderr();
	EXPECT_EQ(describe(reloaded.get()), describe(instance));
}

// A chain of distinct files, each nesting the next, stops at the nesting cap (no stack
// overflow under ASan), with one line; the files above the cut load.
TEST_F(ScreenEntityInstanceTest, NestedFilesStopAtTheDepthCap) {
	// Each file adds two levels: its root and the instance entity of the next file.
	const int files = ScreenEntityInstance::MAX_NESTING_DEPTH / 2 + 20;
	for (int i = 0; i < files; i++) {
		Object object;
		object.root.name = "entity2d";
		object.root.type = ObjectEntry::CONTAINER_ENTRY;
		ObjectEntry *root = object.root.addChild("root");
		addCommonEntries(root, ("level" + std::to_string(i)).c_str());
		if (i + 1 < files) {
			ObjectEntry *next = root->addChild("children")->addChild("entity");
			addString(next, "type", "ScreenEntityInstance");
			addCommonEntries(next, "next");
			addString(next->addChild("ScreenEntityInstance"), "filePath",
				(scratch / ("chain" + std::to_string(i + 1) + ".entity2d")).c_str());
		}
		ASSERT_TRUE(object.saveToBinary((scratch / ("chain" + std::to_string(i) + ".entity2d")).c_str()));
	}

	ScreenEntityInstance *instance = load(scratch / "chain0.entity2d");
	EXPECT_EQ(countOf(log, "entities nested deeper than 256 levels"), 1) << log;
	EXPECT_EQ(lineCount(log), 1) << log;
	// Walk down: the entities built below the top instance number exactly the cap.
	int built = 0;
	Entity *at = instance;
	while (at->getNumChildren() > 0) {
		at = at->getChildAtIndex(0);
		built++;
	}
	EXPECT_EQ(built, ScreenEntityInstance::MAX_NESTING_DEPTH);
	auto *deepest = dynamic_cast<ScreenEntityInstance *>(at);
	ASSERT_NE(deepest, nullptr);
	EXPECT_EQ(deepest->getRootEntity(), nullptr);
}

// A particle count from a file is truncated and kept within [0, MAX_PARTICLES].
TEST_F(ScreenEntityInstanceTest, ParticleCountIsClampedBeforeAllocation) {
	struct Case {
		double count;
		unsigned int expected;
		bool logged;
	} cases[] = {
		{7.9, 7, false},
		{-5, 0, true},
		{std::numeric_limits<double>::quiet_NaN(), 0, true},
		{1e12, ParticleEmitter::MAX_PARTICLES, true},
	};
	ScreenEntityInstance instance;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		ObjectEntry entry;
		fillEmitterEntry(&entry, c.count);
		::testing::internal::CaptureStderr();
		std::unique_ptr<ScreenEntity> built(instance.loadObjectEntryIntoEntity(&entry));
		const std::string out = ::testing::internal::GetCapturedStderr();
		auto *emitter = dynamic_cast<ScreenParticleEmitter *>(built.get());
		ASSERT_NE(emitter, nullptr) << out;
		EXPECT_EQ(emitter->getNumParticles(), c.expected);
		EXPECT_EQ(countOf(out, "particleCount"), c.logged ? 1 : 0) << out;
	}
}

// A small file whose emitters each ask for the largest pool: all the emitters of one load share
// one budget, so the load stays small; the next load has the whole budget again.
TEST_F(ScreenEntityInstanceTest, TheEmittersOfOneFileShareOneParticleBudget) {
	Object object;
	object.root.name = "entity2d";
	object.root.type = ObjectEntry::CONTAINER_ENTRY;
	ObjectEntry *root = object.root.addChild("root");
	addCommonEntries(root, "block");
	ObjectEntry *children = root->addChild("children");
	for (int i = 0; i < 4; i++) {
		ObjectEntry *entity = children->addChild("entity");
		fillEmitterEntry(entity, ParticleEmitter::MAX_PARTICLES);
		addCommonEntries(entity, ("sparks" + std::to_string(i)).c_str());
	}
	const std::string path = scratch / "greedy.entity2d";
	ASSERT_TRUE(object.saveToBinary(path.c_str()));

	for (int load = 0; load < 2; load++) {
		SCOPED_TRACE(load);
		ScreenEntityInstance *instance = this->load(path);
		ScreenEntity *built = instance->getRootEntity();
		ASSERT_NE(built, nullptr) << log;
		ASSERT_EQ(built->getNumChildren(), 4u);
		unsigned int total = 0;
		for (unsigned int i = 0; i < 4; i++) {
			auto *emitter = dynamic_cast<ScreenParticleEmitter *>(built->getChildAtIndex(i));
			ASSERT_NE(emitter, nullptr);
			total += emitter->getNumParticles();
		}
		EXPECT_EQ(static_cast<ScreenParticleEmitter *>(built->getChildAtIndex(0))->getNumParticles(),
			ScreenEntityInstance::PARTICLE_BUDGET);
		EXPECT_EQ(total, ScreenEntityInstance::PARTICLE_BUDGET);
		EXPECT_EQ(countOf(log, "of the file's budget"), 4) << log;
	}
}

// The public helpers: a null shape container changes nothing; a container with a missing
// entry changes nothing and is reported.
TEST_F(ScreenEntityInstanceTest, ShapeAndCurveHelpers) {
	ScreenEntityInstance instance;
	ScreenShape shape(ScreenShape::SHAPE_RECT, 30, 20, 0, 0);
	instance.applyScreenShape(nullptr, &shape);
	EXPECT_DOUBLE_EQ(shape.getWidth(), 30);

	ObjectEntry settings;
	addNumber(&settings, "type", ScreenShape::SHAPE_CIRCLE);
	addNumber(&settings, "width", 8);
	::testing::internal::CaptureStderr();
	instance.applyScreenShape(&settings, &shape);
	std::string out = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(countOf(out, "missing entry \"height\""), 1) << out;
	EXPECT_EQ(shape.getShapeType(), ScreenShape::SHAPE_RECT);
	EXPECT_DOUBLE_EQ(shape.getWidth(), 30);

	BezierCurve curve;
	curve.addControlPoint2d(0, 1);
	ObjectEntry curveEntry;
	ObjectEntry *point = curveEntry.addChild("controlPoints")->addChild("point");
	addNumber(point->addChild("pt2"), "x", 0.5);
	::testing::internal::CaptureStderr();
	instance.parseObjectIntoCurve(&curveEntry, &curve);
	out = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(countOf(out, "missing entry \"y\""), 1) << out;
	EXPECT_EQ(curve.getNumControlPoints(), 1u);

	addNumber(point->children.back(), "y", 0.75);
	instance.parseObjectIntoCurve(&curveEntry, &curve);
	ASSERT_EQ(curve.getNumControlPoints(), 1u);
	EXPECT_EQ(curve.getControlPoint(0)->point, Vector3(0.5, 0.75, 0));
	EXPECT_EQ(curve.getControlPoint(0)->handleIn, Vector3(0, 0, 0));
}

// A loaded instance on a screen: its picture and its shape are in the frame where the file
// places them.
TEST_F(ScreenEntityInstanceTest, DrawnInstanceShowsItsImageAndShape) {
	ScreenEntityInstance *instance = load("entities/draw.entity2d");
	ASSERT_NE(instance->getRootEntity(), nullptr) << log;
	screen->addChild(instance);
	drawFrame();
	struct {
		int x, y, r, g, b;
	} probes[] = {
		// The picture, (10, 10) to (26, 26); probes keep a pixel off the edges.
		{11, 11, 255, 0, 0},
		{24, 24, 255, 0, 0},
		{8, 12, 0, 0, 0},
		{27, 20, 0, 0, 0},
		{18, 28, 0, 0, 0},
		// The rectangle, 20 × 10 centred on (60, 40): (50, 35) to (70, 45).
		{60, 40, 0, 0, 255},
		{51, 36, 0, 0, 255},
		{68, 43, 0, 0, 255},
		{48, 40, 0, 0, 0},
		{60, 47, 0, 0, 0},
		{72, 40, 0, 0, 0},
	};
	for (const auto &p : probes)
		EXPECT_TRUE(pixelNear(readPixel(p.x, p.y), p.r, p.g, p.b)) << "at (" << p.x << ", " << p.y << ")";

	// Moving the instance moves the tree.
	instance->setPosition(30, 0);
	drawFrame();
	EXPECT_TRUE(pixelNear(readPixel(41, 11), 255, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(11, 11), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(90, 40), 0, 0, 255));
	screen->removeChild(instance);
}

} // namespace
