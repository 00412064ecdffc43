/*
 * Loads an entity file into a tree of screen entities under this instance, and builds entities
 * from settings containers for callers. loadFromFile opens the file and hands its "root" entry to
 * buildEntity. buildEntity reads each entry's type and picks a class builder from kClassBuilders,
 * then applies the common settings, the props and the child entries, recursing for the children. A
 * "ScreenEntityInstance" child constructs a nested instance, which runs its own loadFromFile
 * inside the outer build. So file-scope globals carry the state shared across nesting: the stack
 * of files being loaded (for cycle detection), the entity depth and the particle budget.
 */
#include "KesScreenEntityInstance.h"

#include "KesBezierCurve.h"
#include "KesLogger.h"
#include "KesObject.h"
#include "KesScreenImage.h"
#include "KesScreenLabel.h"
#include "KesScreenParticleEmitter.h"
#include "KesScreenShape.h"
#include "KesScreenSound.h"
#include "KesScreenSprite.h"
#include "KesSound.h"

#include <cmath>
#include <memory>
#include <vector>

namespace Kestrune {

namespace {

// Load state shared by nested loads. Entity files are loaded on the main thread only.

/// Files whose load is in progress, outermost first.
std::vector<String> filesBeingLoaded;
/// Entities being built right now, nested files included.
int entityDepth = 0;

/// Particles the emitters of the load in progress may still take (the outermost load sets it).
unsigned int particlesLeft = 0;

// RAII guard around one file load. Only the outermost load finds the stack empty and resets the
// budget, so nested files draw on their parent's budget. The destructor pops on every return path
// out of loadFromFile.
struct FileLoadScope {
	explicit FileLoadScope(const String &fileName) {
		if (filesBeingLoaded.empty())
			particlesLeft = ScreenEntityInstance::PARTICLE_BUDGET;
		filesBeingLoaded.push_back(fileName);
	}
	~FileLoadScope() { filesBeingLoaded.pop_back(); }
};

// Counts entities being built across nested files. A nested instance is constructed while its
// parent's guard is still alive, so the depth keeps growing through includes.
struct EntityDepthScope {
	EntityDepthScope() { entityDepth++; }
	~EntityDepthScope() { entityDepth--; }
};

// A match anywhere in the chain is a cycle. For example, if A includes B and B includes A, the
// inner load of A finds A on the stack.
bool isBeingLoaded(const String &fileName) {
	for (const String &name : filesBeingLoaded) {
		if (name == fileName)
			return true;
	}
	return false;
}

/// The first child of container with that name; null when there is none (or no container).
ObjectEntry *findEntry(ObjectEntry *container, const char *name) {
	if (!container)
		return nullptr;
	for (ObjectEntry *child : container->children) {
		if (child && child->name == name)
			return child;
	}
	return nullptr;
}

/// Reads entries of one container. A missing required entry reads as zero / empty and records
/// the first such miss in `error`, so a caller reads a group of entries and checks once.
class EntryReader {
public:
	// Keeps a reference to the caller's error string, so that string must outlive the reader. A
	// null container makes every entry read as missing.
	EntryReader(ObjectEntry *container, String &error) : container(container), error(error) {}

	double number(const char *name) {
		ObjectEntry *e = required(name);
		return e ? e->numberValue : 0.0;
	}
	int integer(const char *name) {
		ObjectEntry *e = required(name);
		return e ? e->intValue : 0;
	}
	bool boolean(const char *name) {
		ObjectEntry *e = required(name);
		return e ? e->boolValue : false;
	}
	String string(const char *name) {
		ObjectEntry *e = required(name);
		return e ? e->stringValue : String();
	}
	/// A required entry that holds other entries (curves, class settings).
	ObjectEntry *entry(const char *name) { return required(name); }

private:
	// Only the first miss is recorded, and an error already set by an earlier reader is never
	// overwritten. For example, if both "width" and "height" are missing, the error names "width".
	// When an outer reader already failed to find a container, the inner reader's misses leave
	// that message in place.
	ObjectEntry *required(const char *name) {
		ObjectEntry *e = findEntry(container, name);
		if (!e && error.empty()) {
			error = String("missing entry \"") + name + "\"";
			if (container)
				error = error + " in \"" + container->name + "\"";
		}
		return e;
	}

	ObjectEntry *container;
	String &error;
};

/// A file's particle count as a pool size: truncated, NaN and negatives read as 0, huge
/// counts clamped so a file can never ask for an enormous allocation.
unsigned int particleCountFromFile(double count, const String &fileName) {
	unsigned int pool = 0;
	// Written as a negated test so that NaN, which fails every comparison, also lands here and
	// gives a pool of 0.
	if (!(count >= 0.0)) {
		Logger::warning("%s: particleCount %g read as 0", fileName.c_str(), count);
	} else if (count > ParticleEmitter::MAX_PARTICLES) {
		Logger::warning("%s: particleCount %g clamped to %u", fileName.c_str(), count,
			ParticleEmitter::MAX_PARTICLES);
		pool = ParticleEmitter::MAX_PARTICLES;
	} else {
		// Truncates toward zero, so a count of 2.7 gives a pool of 2.
		pool = static_cast<unsigned int>(count);
	}
	// One budget for the whole load of a file (entries built outside a load have none).
	if (filesBeingLoaded.empty())
		return pool;
	// Example: with 100 particles left and a file asking for 150, the pool is cut to 100 and
	// particlesLeft drops to 0. Later emitters in the same load then get 0.
	if (pool > particlesLeft) {
		Logger::warning("%s: particleCount %u cut to %u, the particles left of the file's budget of %u",
			fileName.c_str(), pool, particlesLeft, ScreenEntityInstance::PARTICLE_BUDGET);
		pool = particlesLeft;
	}
	particlesLeft -= pool;
	return pool;
}

/// Applies a "ScreenShape" settings container to shape; a null entry or shape changes nothing.
/// false (error set) when an entry is missing, and then the shape is unchanged.
bool readScreenShape(ObjectEntry *entry, ScreenShape *shape, String &error) {
	// A missing entry or shape counts as success, so callers can pass an optional lookup straight
	// in.
	if (!entry || !shape)
		return true;
	EntryReader in(entry, error);
	// All settings are read before any is applied, so a missing entry leaves the shape untouched.
	const int type = in.integer("type");
	const double width = in.number("width");
	const double height = in.number("height");
	const double strokeR = in.number("strokeColorR");
	const double strokeG = in.number("strokeColorG");
	const double strokeB = in.number("strokeColorB");
	const double strokeA = in.number("strokeColorA");
	const bool strokeEnabled = in.boolean("strokeEnabled");
	const double strokeWidth = in.number("strokeWidth");
	if (!error.empty())
		return false;

	shape->setShapeType(static_cast<unsigned int>(type));
	shape->setShapeSize(width, height);
	shape->strokeColor.setColor(strokeR, strokeG, strokeB, strokeA);
	shape->strokeEnabled = strokeEnabled;
	shape->strokeWidth = strokeWidth;
	return true;
}

/// Replaces curve's points with those of a curve container; a null entry or curve changes
/// nothing. false (error set) when a point coordinate is missing, and then the curve is unchanged.
bool readCurve(ObjectEntry *entry, BezierCurve *curve, String &error) {
	if (!entry || !curve)
		return true;
	struct Point {
		double x[3] = {0, 0, 0};
		double y[3] = {0, 0, 0};
	};
	std::vector<Point> points;
	// Without "controlPoints" the curve ends up cleared with no points. A missing pt1, pt2 or pt3
	// handle leaves that handle at (0, 0), while a handle present without x or y is an error.
	if (ObjectEntry *controlPoints = findEntry(entry, "controlPoints")) {
		static const char *const handleNames[3] = {"pt1", "pt2", "pt3"};
		for (ObjectEntry *pointEntry : controlPoints->children) {
			if (!pointEntry)
				continue;
			Point point;
			for (int i = 0; i < 3; i++) {
				ObjectEntry *handle = findEntry(pointEntry, handleNames[i]);
				if (!handle)
					continue;
				EntryReader in(handle, error);
				point.x[i] = in.number("x");
				point.y[i] = in.number("y");
			}
			if (!error.empty())
				return false;
			points.push_back(point);
		}
	}
	// The old points are cleared only after every point has parsed, which keeps the curve
	// unchanged on failure.
	curve->clearControlPoints();
	for (const Point &p : points)
		curve->addControlPoint(p.x[0], p.y[0], 0, p.x[1], p.y[1], 0, p.x[2], p.y[2], 0);
	return true;
}

// Class builders: one per class name an entity file may give its entities. Each reads the
// class's settings container and returns the new entity, or null with error set (the first
// missing entry). fileName names the file in log lines.

using ClassBuilder = ScreenEntity *(*)(ObjectEntry *entry, String &error, const String &fileName);

ScreenEntity *buildScreenImage(ObjectEntry *entry, String &error, const String &) {
	EntryReader in(entry, error);
	// If the "ScreenImage" container is missing, the outer reader records that miss and the inner
	// reader, given null, keeps that message.
	String path = EntryReader(in.entry("ScreenImage"), error).string("filePath");
	if (!error.empty())
		return nullptr;
	std::unique_ptr<ScreenImage> image(new ScreenImage(path));
	// The "ScreenShape" container is optional here. Without it, the image keeps the size it took
	// from its texture.
	if (!readScreenShape(findEntry(entry, "ScreenShape"), image.get(), error))
		return nullptr;
	return image.release();
}

ScreenEntity *buildScreenSprite(ObjectEntry *entry, String &error, const String &) {
	EntryReader in(entry, error);
	EntryReader sprite(in.entry("ScreenSprite"), error);
	String path = sprite.string("filePath");
	String anim = sprite.string("anim");
	if (!error.empty())
		return nullptr;
	std::unique_ptr<ScreenSprite> built(new ScreenSprite(path));
	built->playAnimation(anim, -1, false);
	if (!readScreenShape(findEntry(entry, "ScreenShape"), built.get(), error))
		return nullptr;
	return built.release();
}

ScreenEntity *buildScreenShape(ObjectEntry *entry, String &error, const String &) {
	// Without a "ScreenShape" container, the shape keeps these constructor settings.
	std::unique_ptr<ScreenShape> shape(new ScreenShape(0, 1, 1, 0, 0));
	if (!readScreenShape(findEntry(entry, "ScreenShape"), shape.get(), error))
		return nullptr;
	return shape.release();
}

ScreenEntity *buildScreenEntityInstance(ObjectEntry *entry, String &error, const String &) {
	EntryReader in(entry, error);
	String path = EntryReader(in.entry("ScreenEntityInstance"), error).string("filePath");
	if (!error.empty())
		return nullptr;
	// A nested file that fails leaves its own instance empty; this file goes on.
	return new ScreenEntityInstance(path);
}

ScreenEntity *buildScreenSound(ObjectEntry *entry, String &error, const String &) {
	EntryReader in(entry, error);
	EntryReader sound(in.entry("ScreenSound"), error);
	String path = sound.string("filePath");
	double refDistance = sound.number("refDistance");
	double maxDistance = sound.number("maxDistance");
	double volume = sound.number("volume");
	double pitch = sound.number("pitch");
	if (!error.empty())
		return nullptr;
	ScreenSound *built = new ScreenSound(path, refDistance, maxDistance);
	// The clip can be null, and then volume and pitch are not applied.
	if (Sound *clip = built->getSound()) {
		clip->setVolume(volume);
		clip->setPitch(pitch);
	}
	// A fixed 50 by 50 box with the hitbox offset by half its size, so the hitbox is centred on
	// the entity.
	built->width = 50;
	built->height = 50;
	built->setHitbox(50, 50, -25, -25);
	return built;
}

ScreenEntity *buildScreenLabel(ObjectEntry *entry, String &error, const String &) {
	EntryReader in(entry, error);
	EntryReader label(in.entry("ScreenLabel"), error);
	String text = label.string("text");
	String font = label.string("font");
	int size = label.integer("size");
	int aaMode = label.integer("aaMode");
	if (!error.empty())
		return nullptr;
	std::unique_ptr<ScreenLabel> built(new ScreenLabel(text, size, font, aaMode, false));
	built->positionAtBaseline = false;
	if (!readScreenShape(findEntry(entry, "ScreenShape"), built.get(), error))
		return nullptr;
	return built.release();
}

ScreenEntity *buildScreenParticleEmitter(ObjectEntry *entry, String &error, const String &fileName) {
	EntryReader in(entry, error);
	ObjectEntry *settings = in.entry("ScreenParticleEmitter");
	EntryReader p(settings, error);
	String texturePath = p.string("texturePath");
	double lifespan = p.number("lifespan");
	double particleCount = p.number("particleCount");
	Vector3 direction(p.number("dirX"), p.number("dirY"), 0);
	Vector3 gravity(p.number("gravX"), p.number("gravY"), 0);
	Vector3 deviation(p.number("deviationX"), p.number("deviationY"), 0);
	Vector3 radius(p.number("radiusX"), p.number("radiusY"), 0);
	double brightnessDeviation = p.number("brightnessDeviation");
	double particleSize = p.number("particleSize");
	double perlinModSize = p.number("perlinModSize");
	bool perlinEnabled = p.boolean("perlinEnabled");
	double particleSpeedMod = p.number("particleSpeedMod");
	double rotationSpeed = p.number("rotationSpeed");
	bool rotationFollowsPath = p.boolean("rotationFollowsPath");
	bool useScaleCurves = p.boolean("useScaleCurves");
	bool useColorCurves = p.boolean("useColorCurves");
	int particleBlendMode = p.integer("particleBlendMode");
	ObjectEntry *curves[5] = {p.entry("scaleCurve"), p.entry("colorCurveR"), p.entry("colorCurveG"),
		p.entry("colorCurveB"), p.entry("colorCurveA")};
	if (!error.empty())
		return nullptr;

	// The budget is only drawn from once every setting has been read successfully.
	std::unique_ptr<ScreenParticleEmitter> emitter(new ScreenParticleEmitter(texturePath,
		ParticleEmitter::PARTICLE_BILLBOARD, ParticleEmitter::CONTINUOUS_EMITTER, lifespan,
		particleCountFromFile(particleCount, fileName), direction, gravity, deviation, radius, nullptr, nullptr));
	emitter->brightnessDeviation = brightnessDeviation;
	emitter->particleSize = particleSize;
	emitter->perlinModSize = perlinModSize;
	emitter->perlinEnabled = perlinEnabled;
	emitter->particleSpeedMod = particleSpeedMod;
	emitter->rotationSpeed = rotationSpeed;
	emitter->rotationFollowsPath = rotationFollowsPath;
	emitter->useScaleCurves = useScaleCurves;
	emitter->useColorCurves = useColorCurves;
	emitter->setParticleBlendingMode(particleBlendMode);
	BezierCurve *targets[5] = {&emitter->scaleCurve, &emitter->colorCurveR, &emitter->colorCurveG,
		&emitter->colorCurveB, &emitter->colorCurveA};
	for (int i = 0; i < 5; i++) {
		if (!readCurve(curves[i], targets[i], error))
			return nullptr;
	}
	// The emitter's size is its radius, and the hitbox is offset by half of it to centre it.
	emitter->width = radius.x;
	emitter->height = radius.y;
	emitter->setHitbox(radius.x, radius.y, -radius.x / 2, -radius.y / 2);
	return emitter.release();
}

struct ClassBuilderEntry {
	const char *className;
	ClassBuilder build;
};

/// Any other class name (or none) makes a plain screen entity.
const ClassBuilderEntry kClassBuilders[] = {
	{"ScreenImage", buildScreenImage},
	{"ScreenSprite", buildScreenSprite},
	{"ScreenShape", buildScreenShape},
	{"ScreenEntityInstance", buildScreenEntityInstance},
	{"ScreenSound", buildScreenSound},
	{"ScreenLabel", buildScreenLabel},
	{"ScreenParticleEmitter", buildScreenParticleEmitter},
};

} // namespace

ScreenEntityInstance::ScreenEntityInstance(const String &fileName)
	: ScreenEntity(), cloneUsingReload(false), rootEntity(nullptr) {
	// Set before loading, so the loaded root is placed under a centred instance.
	setPositionMode(POSITION_CENTER);
	loadFromFile(fileName);
	cloneUsingReload = false;
}

// An instance made this way clones by reloading its file, whereas one built from a file clones by
// copying its children.
ScreenEntityInstance::ScreenEntityInstance()
	: ScreenEntity(), cloneUsingReload(true), rootEntity(nullptr) {}

ScreenEntityInstance::~ScreenEntityInstance() { deleteRootEntity(); }

// Deletes the loaded root only while it is still a direct child; otherwise it just forgets the
// pointer.
void ScreenEntityInstance::deleteRootEntity() {
	if (!rootEntity)
		return;
	bool isChild = false;
	for (Entity *child : children) {
		if (child == rootEntity) {
			isChild = true;
			break;
		}
	}
	// A root the game has moved elsewhere belongs to its new parent.
	if (isChild) {
		removeChild(rootEntity);
		delete rootEntity;
	}
	rootEntity = nullptr;
}

// Clone

Entity *ScreenEntityInstance::Clone(bool deepClone, bool ignoreEditorOnly) {
	// A clone made by reload builds its own tree from fileName; the other path starts empty and
	// gets its children copied by applyClone.
	ScreenEntityInstance *clone = cloneUsingReload ? new ScreenEntityInstance(fileName) : new ScreenEntityInstance();
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

void ScreenEntityInstance::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	if (cloneUsingReload) {
		// Passing false as deepClone copies no children, so a reloaded clone does not get the tree
		// twice.
		ScreenEntity::applyClone(clone, false, ignoreEditorOnly);
		return;
	}
	ScreenEntity::applyClone(clone, deepClone, ignoreEditorOnly);
	ScreenEntityInstance *instance = dynamic_cast<ScreenEntityInstance *>(clone);
	if (!instance)
		return;
	instance->fileName = fileName;
	// The first child is taken as the copied root, since loadFromFile adds the root as the only
	// child it adds.
	if (instance->getNumChildren() > 0)
		instance->rootEntity = dynamic_cast<ScreenEntity *>(instance->getChildAtIndex(0));
}

// Loading

bool ScreenEntityInstance::loadFromFile(const String &newFileName) {
	// Any previous root goes first, so a reload replaces the tree instead of adding beside it.
	// fileName is set before any failure, so a reload clone still knows the path.
	deleteRootEntity();
	fileName = newFileName;

	// A cycle leaves this instance empty and ends the recursion. The guard below is built only
	// after this check, so the file is not pushed twice.
	if (isBeingLoaded(fileName)) {
		Logger::error("%s: the entity file includes itself", fileName.c_str());
		return true;
	}
	FileLoadScope scope(fileName);

	// The reader logs a file it cannot open or parse, with the cause.
	Object object;
	if (!object.loadFromBinary(fileName))
		return true;

	// Entity files keep their tree under a top-level entry named "root".
	ObjectEntry *root = findEntry(&object.root, "root");
	if (!root) {
		Logger::error("%s: not an entity file (no \"root\" entry)", fileName.c_str());
		return true;
	}
	String error;
	// On failure buildEntity has already deleted any partial tree, so nothing is attached.
	ScreenEntity *loaded = buildEntity(root, error);
	if (!loaded) {
		Logger::error("%s: %s", fileName.c_str(), error.c_str());
		return true;
	}
	rootEntity = loaded;
	addChild(rootEntity);
	// Returns true on every path; failures are only logged.
	return true;
}

// The caller owns the returned entity; the result is null, with the cause logged under this file's
// name, when the entry is incomplete.
ScreenEntity *ScreenEntityInstance::loadObjectEntryIntoEntity(ObjectEntry *entry) {
	String error;
	ScreenEntity *entity = buildEntity(entry, error);
	if (!entity)
		Logger::error("%s: %s", fileName.c_str(), error.c_str());
	return entity;
}

void ScreenEntityInstance::applyScreenShape(ObjectEntry *entry, ScreenShape *shape) {
	String error;
	if (!readScreenShape(entry, shape, error))
		Logger::error("%s: %s", fileName.c_str(), error.c_str());
}

void ScreenEntityInstance::parseObjectIntoCurve(ObjectEntry *entry, BezierCurve *curve) {
	String error;
	if (!readCurve(entry, curve, error))
		Logger::error("%s: %s", fileName.c_str(), error.c_str());
}

// An unknown or empty type gives a plain ScreenEntity and sets no error. Builders get this
// instance's fileName for their log lines.
ScreenEntity *ScreenEntityInstance::buildClassObject(ObjectEntry *entry, const String &type, String &error) {
	for (const ClassBuilderEntry &builder : kClassBuilders) {
		if (type == builder.className)
			return builder.build(entry, error, fileName);
	}
	return new ScreenEntity();
}

ScreenEntity *ScreenEntityInstance::buildEntity(ObjectEntry *entry, String &error) {
	if (!entry) {
		error = "no entity entry";
		return nullptr;
	}
	// Checked before the guard increments, so at most MAX_NESTING_DEPTH entities can be open along
	// one chain, nested files included.
	if (entityDepth >= MAX_NESTING_DEPTH) {
		error = String("entities nested deeper than ") + String::IntToString(MAX_NESTING_DEPTH) + " levels";
		return nullptr;
	}
	EntityDepthScope depth;

	ObjectEntry *typeEntry = findEntry(entry, "type");
	const String type = typeEntry ? typeEntry->stringValue : String();
	// Held in a unique_ptr so that each early return below deletes the entity.
	std::unique_ptr<ScreenEntity> entity(buildClassObject(entry, type, error));
	if (!entity)
		return nullptr;
	// Set before any child is added, so deleting the partial entity on failure also deletes the
	// children it already holds.
	entity->ownsChildren = true;

	EntryReader in(entry, error);
	// The position mode is optional and falls back to centred; every other common setting is
	// required.
	ObjectEntry *positionMode = findEntry(entry, "positionMode");
	const double r = in.number("colorR");
	const double g = in.number("colorG");
	const double b = in.number("colorB");
	const double a = in.number("colorA");
	const int blendMode = in.integer("blendMode");
	const double scaleX = in.number("scaleX");
	const double scaleY = in.number("scaleY");
	const double posX = in.number("posX");
	const double posY = in.number("posY");
	const double rotation = in.number("rotation");
	const String id = in.string("id");
	const String tags = in.string("tags");
	if (!error.empty())
		return nullptr;

	entity->setPositionMode(positionMode ? positionMode->intValue : POSITION_CENTER);
	entity->color.setColor(r, g, b, a);
	entity->blendingMode = blendMode;
	entity->scale.x = scaleX;
	entity->scale.y = scaleY;
	entity->position.x = posX;
	entity->position.y = posY;
	entity->setRotation(rotation);
	entity->id = id;
	for (const String &tag : tags.split(","))
		entity->addTag(tag);

	// Props are optional, but each prop present needs both a name and a value.
	if (ObjectEntry *props = findEntry(entry, "props")) {
		for (ObjectEntry *prop : props->children) {
			if (!prop)
				continue;
			EntryReader pin(prop, error);
			String name = pin.string("name");
			String value = pin.string("value");
			if (!error.empty())
				return nullptr;
			entity->setEntityProp(name, value);
		}
	}

	// Children are optional. Each child is built recursively with the same error string, so the
	// deepest miss is the one reported.
	if (ObjectEntry *childEntries = findEntry(entry, "children")) {
		for (ObjectEntry *childEntry : childEntries->children) {
			if (!childEntry)
				continue;
			ScreenEntity *child = buildEntity(childEntry, error);
			if (!child)
				return nullptr; // the entity (owning the children added so far) is deleted
			entity->addChild(child);
		}
	}
	return entity.release();
}

} // namespace Kestrune
