// vexmoor-check: loads every file of vexmoor's data tree through the engine and reports, per
// file, what is missing or wrong for the game: required files, ids, tags and properties,
// animations and frame lists against the picture's size, material passes and parameters, and
// whether each level block can be played (markers, ground height at both edges, walls higher
// than a jump, gaps wider than a jump, blocks narrower than the view).
//
//   vexmoor-check [DIR]      DIR is the game's run folder (default: the current folder)
//
// Exit status: 0 when nothing was found, 1 on any finding, 2 when the check could not run
// (no display for the GL context, or no such folder).

#include "BlockGeometry.h"

#include "../common/DataTreeTool.h"
#include "KesSDLCore.h"
#include "Kestrune.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>


using namespace Kestrune;
namespace fs = std::filesystem;

namespace {

// main returns EXIT_FINDINGS whenever report.count is above zero, so any added finding fails the
// run.
const int EXIT_CLEAN = 0;
const int EXIT_FINDINGS = 1;
const int EXIT_CANNOT_RUN = 2;

/// Findings by file, files in the order they were first reported.
class Report {
public:
	/// A message already reported for that file is not repeated.
	void add(const std::string &file, const std::string &message) {
		// The file is entered in the order before the duplicate test, so print lists files by
		// their first report; findings[file] then creates the empty list.
		if (findings.find(file) == findings.end())
			order.push_back(file);
		std::vector<std::string> &messages = findings[file];
		if (std::find(messages.begin(), messages.end(), message) != messages.end())
			return;
		messages.push_back(message);
		// count covers only distinct messages per file, so the total and the exit status ignore
		// repeats.
		count++;
	}
	void print(FILE *out) const {
		for (const std::string &file : order) {
			// at() finds every file here, because add inserts each file into both containers
			// together.
			for (const std::string &message : findings.at(file))
				fprintf(out, "%s: %s\n", file.c_str(), message.c_str());
		}
	}
	int count = 0;

private:
	std::vector<std::string> order;
	std::map<std::string, std::vector<std::string>> findings;
};

// The attribute lets the compiler check the printf arguments against fmt; output longer than 511
// characters is cut off by vsnprintf.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
	char buffer[512];
	va_list args;
	va_start(args, fmt);
	vsnprintf(buffer, sizeof(buffer), fmt, args);
	va_end(args);
	return buffer;
}

// A file that exists but cannot be opened for reading counts as missing.
bool fileExists(const std::string &path) {
	OSFILE *file = OSBasics::open(path.c_str(), "rb");
	if (!file)
		return false;
	OSBasics::close(file);
	return true;
}

// getEntityProp returns the text "null" when a property is absent, so an absent property and one
// whose value is "null" both read as empty here.
std::string prop(Entity *e, const char *name) {
	String value = e->getEntityProp(name);
	return value == "null" ? std::string() : std::string(value.c_str());
}
bool hasProp(Entity *e, const char *name) { return e->getEntityProp(name) != "null"; }

// Entities without an id are named by their combined position, so a finding can still be traced in
// the editor.
std::string describe(Entity *e) {
	if (!e->id.empty())
		return std::string("\"") + e->id.c_str() + "\"";
	Vector3 p = e->getCombinedPosition();
	return format("the entity at (%g, %g)", p.x, p.y);
}

// Pictures, sheets and other files -------------------------------------------------------------

struct PictureSize {
	// A width of 0 marks a picture that failed to load, and picture() caches that result too.
	int width = 0;
	int height = 0;
};

class DataCheck {
public:
	explicit DataCheck(Report &report) : report(report) {}

	/// Loads the picture once; reports it under `from` when it cannot be loaded.
	bool picture(const std::string &path, const std::string &from, PictureSize *size) {
		// Each path is loaded at most once, including failures. Later calls report the failure
		// again under their own `from`, and Report drops exact repeats.
		auto known = pictures.find(path);
		if (known == pictures.end()) {
			Image image;
			PictureSize s;
			if (fileExists(path) && image.loadImage(path.c_str())) {
				s.width = image.getWidth();
				s.height = image.getHeight();
			}
			known = pictures.emplace(path, s).first;
		}
		if (known->second.width <= 0) {
			report.add(from, "picture " + path + " is missing or cannot be loaded");
			return false;
		}
		if (size)
			*size = known->second;
		return true;
	}

	/// A picture the game loads by name, with its size and frame size.
	void requiredPicture(const std::string &path, int width, int height, int frameWidth, int frameHeight) {
		// A required picture is reported under its own path, not under a referring file.
		PictureSize size;
		if (!picture(path, path, &size))
			return;
		// Frame divisibility is checked only when the size matches, using the expected size: 128 x
		// 64 in 32 x 16 frames gives 4 x 4 frames.
		if (size.width != width || size.height != height)
			report.add(path, format("is %d x %d, the game expects %d x %d", size.width, size.height, width, height));
		else if (width % frameWidth != 0 || height % frameHeight != 0)
			report.add(path, format("%d x %d is not a whole number of %d x %d frames", width, height, frameWidth,
								 frameHeight));
	}

	void requiredFile(const std::string &path) {
		if (!fileExists(path))
			report.add(path, "missing");
	}

	// The font is registered under `name` and fetched back through the font manager; a null or
	// invalid result means the file is not a usable font.
	void font(const std::string &path, const char *name) {
		if (!fileExists(path)) {
			report.add(path, "missing");
			return;
		}
		FontManager *fonts = CoreServices::getInstance()->getFontManager();
		fonts->registerFont(name, path.c_str());
		Font *font = fonts->getFontByName(name);
		if (!font || !font->isValid())
			report.add(path, "is not a font FreeType can load");
	}

	/// A sprite sheet: its picture, frame size and animations. Returns the frame counts by name.
	std::map<std::string, int> sheet(const std::string &path, const std::string &from) {
		std::map<std::string, int> animations;
		// On a repeat visit the cached animations are returned. A sheet that failed before
		// reaching the end has no cache entry, so operator[] yields an empty map and nothing is
		// reported again.
		if (!checkedSheets.insert(path).second)
			return sheetAnimations[path];
		if (!fileExists(path)) {
			report.add(from, "sprite sheet " + path + " is missing");
			return animations;
		}
		Object object;
		if (!object.loadFromXML(path.c_str())) {
			report.add(path, "is not a readable XML sprite sheet");
			return animations;
		}
		// find accepts a null container, so a missing "image" simply leaves the three entries
		// below null.
		ObjectEntry *image = find(&object.root, "image");
		ObjectEntry *fileName = find(image, "fileName");
		ObjectEntry *frameWidth = find(image, "frameWidth");
		ObjectEntry *frameHeight = find(image, "frameHeight");
		if (!fileName || !frameWidth || !frameHeight) {
			report.add(path, "needs an \"image\" with fileName, frameWidth and frameHeight");
			return animations;
		}
		const double fw = frameWidth->numberValue;
		const double fh = frameHeight->numberValue;
		PictureSize size;
		int columns = 0;
		int rows = 0;
		// A frame size below 1 skips the picture check and leaves columns at 0, which turns off
		// the frame range check further down.
		if (fw < 1 || fh < 1) {
			report.add(path, format("frame size %g x %g is not a size", fw, fh));
		} else if (picture(fileName->stringValue.c_str(), path, &size)) {
			// Division truncates, so a 128-wide picture with 32-wide frames has 4 columns; 4
			// columns by 4 rows allow frames 0 to 15.
			columns = (int)(size.width / fw);
			rows = (int)(size.height / fh);
			if (std::fmod(size.width, fw) != 0 || std::fmod(size.height, fh) != 0)
				report.add(path, format("picture %s is %d x %d, not a whole number of %g x %g frames",
									 fileName->stringValue.c_str(), size.width, size.height, fw, fh));
		}
		ObjectEntry *list = find(&object.root, "animations");
		if (!list || list->children.empty())
			report.add(path, "has no animations");
		// Without a list the loop runs over an empty vector; the missing list was already reported
		// above.
		for (ObjectEntry *animation : list ? list->children : std::vector<ObjectEntry *>()) {
			ObjectEntry *name = find(animation, "name");
			ObjectEntry *frames = find(animation, "frames");
			ObjectEntry *speed = find(animation, "speed");
			if (!name || !frames || !speed) {
				report.add(path, "an animation lacks name, frames or speed");
				continue;
			}
			const std::string animationName = name->stringValue.c_str();
			// Written as !(x > 0) so that a NaN speed is also reported.
			if (!(speed->numberValue > 0))
				report.add(path, "animation \"" + animationName + "\" has no positive speed");
			int count = 0;
			// Each comma-separated piece counts as a frame, even one out of range; an unparseable
			// piece reads as frame 0.
			for (const String &piece : frames->stringValue.split(",")) {
				const long frame = std::strtol(piece.c_str(), nullptr, 10);
				if (columns > 0 && (frame < 0 || frame >= (long)columns * rows))
					report.add(path, format("animation \"%s\" shows frame %ld, the picture has frames 0 to %d",
										 animationName.c_str(), frame, columns * rows - 1));
				count++;
			}
			// Animations with the same name overwrite each other; the last one wins.
			animations[animationName] = count;
		}
		// The cache lets the early return above answer later calls with the same frame counts.
		sheetAnimations[path] = animations;
		return animations;
	}

	// Returns the first direct child with that name; deeper levels are not searched.
	static ObjectEntry *find(ObjectEntry *container, const char *name) {
		if (!container)
			return nullptr;
		for (ObjectEntry *child : container->children) {
			if (child && child->name == name)
				return child;
		}
		return nullptr;
	}

private:
	// Held by reference, so the Report must outlive this object, as it does in main.
	Report &report;
	std::map<std::string, PictureSize> pictures;
	std::set<std::string> checkedSheets;
	std::map<std::string, std::map<std::string, int>> sheetAnimations;
};

// Entity files ----------------------------------------------------------------------------------

class EntityCheck {
public:
	EntityCheck(Report &report, DataCheck &data) : report(report), data(data) {}

	/// Loads an entity file through the engine; reports and returns null when it cannot be loaded.
	/// The file's referenced pictures, sheets and nested files are checked once.
	ScreenEntityInstance *load(const std::string &path, const std::string &from) {
		// Failed loads are cached as null too, so a missing file is reported once, under the first
		// `from` that asked for it.
		auto known = loaded.find(path);
		if (known != loaded.end())
			return known->second.get();
		ScreenEntityInstance *instance = nullptr;
		if (!fileExists(path)) {
			report.add(from, "entity file " + path + " is missing");
		} else {
			Object object;
			// The file is read once as a raw object to walk its references, and once more through
			// the engine as an instance.
			if (!object.loadFromBinary(path.c_str())) {
				report.add(path, "is not a binary entity file");
			} else {
				instance = new ScreenEntityInstance(path.c_str());
				if (!instance->getRootEntity()) {
					report.add(path, "has no loadable \"root\" entity");
					delete instance;
					instance = nullptr;
				} else {
					// The reference walk starts at the "root" entry with an empty parent name.
					references(DataCheck::find(&object.root, "root"), path, "");
				}
			}
		}
		// The instances stay owned here until the EntityCheck is destroyed, which main does inside
		// its inner scope, before it deletes the engine.
		loaded[path].reset(instance);
		return instance;
	}

	void hero(const std::string &path) {
		ScreenEntityInstance *hero = load(path, path);
		if (!hero)
			return;
		ScreenSprite *sprite = dynamic_cast<ScreenSprite *>(hero->getEntityById("heroSprite", true));
		if (!sprite) {
			report.add(path, "needs a sprite with id \"heroSprite\"");
		} else {
			struct Needed {
				const char *name;
				int startFrame;
			};
			// An animation needs more frames than its start frame: "runFiring" with 4 frames
			// fails, since frame 4 would need 5.
			const Needed needed[] = {{"run", 0}, {"runFiring", 4}, {"runBack", 8}, {"fireBack", 12}, {"stop", 0}};
			for (const Needed &n : needed) {
				SpriteAnimation *found = nullptr;
				// Any animation with the name counts; when there are several, the last one is
				// kept.
				for (unsigned int i = 0; i < sprite->getNumAnimations(); i++) {
					if (sprite->getAnimationAtIndex(i)->name == n.name)
						found = sprite->getAnimationAtIndex(i);
				}
				if (!found)
					report.add(path, format("\"heroSprite\" has no animation \"%s\"", n.name));
				else if (found->numFrames <= n.startFrame)
					report.add(path, format("animation \"%s\" has %d frames; the game starts it at frame %d", n.name,
										 found->numFrames, n.startFrame));
			}
		}
		int weapons = 0;
		// Only weapon points that carry "defaultWeapon" count. Each one's weapon file is loaded
		// and checked, so a missing file is reported under the hero's path.
		for (Entity *point : hero->getEntitiesByTag("weaponPoint", true)) {
			if (!hasProp(point, "defaultWeapon"))
				continue;
			weapons++;
			weapon(prop(point, "defaultWeapon"), path);
		}
		if (weapons == 0)
			report.add(path, "needs an entity tagged \"weaponPoint\" with the property \"defaultWeapon\"");
	}

	void weapon(const std::string &path, const std::string &from) {
		ScreenEntityInstance *gun = load(path, from);
		if (gun && !gun->getEntityById("firePoint", true))
			report.add(path, "needs an entity with id \"firePoint\" (the muzzle)");
	}

	void bullet(const std::string &path) {
		ScreenEntityInstance *bullet = load(path, path);
		if (!bullet)
			return;
		ScreenEntity *skeleton = dynamic_cast<ScreenEntity *>(bullet->getEntityById("skeleton", true));
		if (!skeleton) {
			report.add(path, "needs an entity with id \"skeleton\"");
			return;
		}
		// Both tags are required; missing either one gives the same finding.
		if (!skeleton->hasTag("collisionOnly") || !skeleton->hasTag("circ"))
			report.add(path, "\"skeleton\" must be tagged \"collisionOnly,circ\"");
		if (skeleton->getWidth() < 1)
			report.add(path, "\"skeleton\" has no size");
	}

	void enemyFile(const std::string &path, const std::string &from) {
		// Each enemy file is checked once, however many entries name it.
		if (!checkedEnemies.insert(path).second)
			return;
		ScreenEntityInstance *enemy = load(path, from);
		if (!enemy)
			return;
		ScreenEntity *skeleton = dynamic_cast<ScreenEntity *>(enemy->getEntityById("skeleton", true));
		if (!skeleton || skeleton->getWidth() < 1 || skeleton->getHeight() < 1)
			report.add(path, "needs a sized entity with id \"skeleton\" (its body)");
		bool animated = false;
		// walk starts at the instance itself, so a sprite at the top level also counts.
		walk(enemy, [&](Entity *e) {
			ScreenSprite *sprite = dynamic_cast<ScreenSprite *>(e);
			if (sprite && sprite->getCurrentAnimation())
				animated = true;
		});
		if (!animated)
			report.add(path, "has no animated sprite");
	}

	/// A level block, a terrain piece or a wave: its tagged entries.
	void placed(const std::string &path, bool isBlock, bool isStart) {
		ScreenEntityInstance *instance = load(path, path);
		if (!instance)
			return;
		ScreenEntity *root = instance->getRootEntity();
		// Every tag of every entity in every placed file is collected for main's final check of
		// which tags are used.
		walk(instance, [&](Entity *e) {
			for (unsigned int i = 0; i < e->getNumTags(); i++)
				tagsUsed.insert(e->getTagAtIndex(i).c_str());
		});

		for (Entity *e : instance->getEntitiesByTag("enemy", true))
			enemyEntry(path, e, isBlock, isStart);
		for (Entity *e : instance->getEntitiesByTag("spawnerEntity", true))
			spawner(path, e, root, isStart);
		// A size below 2 in either direction is flagged for each of these tags.
		for (const char *tag : {"chain", "bridge", "staticRect", "dynamicRect"}) {
			for (Entity *e : instance->getEntitiesByTag(tag, true)) {
				ScreenEntity *s = dynamic_cast<ScreenEntity *>(e);
				if (!s || s->getWidth() < 2 || s->getHeight() < 2)
					report.add(path, std::string(tag) + " " + describe(e) + " has no size (use a picture or a shape)");
			}
		}
		// Waves stop here; only blocks need the scroll tag and the ground geometry.
		if (!isBlock)
			return;

		if (!root->hasTag("scroll"))
			report.add(path, "the top entity must be tagged \"scroll\", or the block's markers stay behind");
		// Any scroll-tagged descendant is reported, since its parent already scrolls it.
		for (Entity *e : root->getEntitiesByTag("scroll", true))
			report.add(path, "scroll-tagged " + describe(e) + " inside the scrolling top entity would move twice");
		block(path, instance, isStart);
	}

	std::set<std::string> tagsUsed;

private:
	template <typename F> void walk(Entity *e, F f) {
		f(e);
		for (unsigned int i = 0; i < e->getNumChildren(); i++)
			walk(e->getChildAtIndex(i), f);
	}

	/// Files an entity entry names: pictures, sheets, nested entity files, spawner sources, weapons.
	void references(ObjectEntry *entry, const std::string &path, const std::string &parent) {
		if (!entry)
			return;
		// The parent entry's name decides the check: under ScreenSprite the path is a sprite
		// sheet, under ScreenImage a picture, and anywhere else only its existence is tested.
		if (entry->name == "filePath" && entry->type == 4) {
			const std::string target = entry->stringValue.c_str();
			if (parent == "ScreenSprite")
				data.sheet(target, path);
			else if (parent == "ScreenImage")
				data.picture(target, path, nullptr);
			else if (!fileExists(target))
				report.add(path, "file " + target + " is missing");
		}
		if (entry->name == "prop") {
			ObjectEntry *name = DataCheck::find(entry, "name");
			ObjectEntry *value = DataCheck::find(entry, "value");
			// "from" and "defaultWeapon" are the properties whose values are file paths, used by
			// spawners and weapon points.
			if (name && value && (name->stringValue == "from" || name->stringValue == "defaultWeapon")) {
				if (value->type != 4)
					report.add(path, std::string("property \"") + name->stringValue.c_str() +
									   "\" must be written as text (kesstring:value)");
				else if (!fileExists(value->stringValue.c_str()))
					report.add(path, std::string("file ") + value->stringValue.c_str() + " is missing");
			}
		}
		// Children receive this entry's name as their parent, which drives the filePath dispatch
		// above.
		for (ObjectEntry *child : entry->children)
			references(child, path, entry->name.c_str());
	}

	void enemyEntry(const std::string &path, Entity *e, bool isBlock, bool isStart) {
		// Only an entity instance carries the file name that enemyFile needs.
		ScreenEntityInstance *entry = dynamic_cast<ScreenEntityInstance *>(e);
		if (!entry || entry->getFileName().empty()) {
			report.add(path, "enemy " + describe(e) + " must be an entity instance naming the enemy's file");
			return;
		}
		enemyFile(entry->getFileName().c_str(), path);
		const std::string velX = prop(e, "velX");
		// An empty or unparseable velX reads as 0 and fails the leftward test.
		const double vx = std::atof(velX.c_str());
		if (velX.empty() || !(vx < 0))
			report.add(path, "enemy " + describe(e) + " needs a leftward \"velX\"");
		else if (isBlock && vx > -BlockGeometry::SCROLL_SPEED + 1e-9)
			report.add(path, format("enemy %s moves at %g, slower than the world scrolls (%g): it drifts right "
								   "over the ground",
								 describe(e).c_str(), vx, -BlockGeometry::SCROLL_SPEED));
		if (!hasProp(e, "targetVelX"))
			report.add(path, "enemy " + describe(e) + " needs \"targetVelX\", or it stops after its first hit");
		if (isStart && vx < 0) {
			const double x = e->getCombinedPosition().x + BlockGeometry::ENEMY_OFFSET;
			// An entry at x 420 is placed at 450; at velX -1.5 per frame that takes 300 frames,
			// which is 5 s at 60 frames a second, so it is not flagged.
			const double seconds = x / -vx / 60.0;
			if (seconds < BlockGeometry::CALM_SECONDS)
				report.add(path, format("enemy %s reaches the hero's start after %.1f s (the start stays calm for %g s)",
									 describe(e).c_str(), seconds, BlockGeometry::CALM_SECONDS));
		}
	}

	void spawner(const std::string &path, Entity *e, ScreenEntity *root, bool isStart) {
		if (isStart)
			report.add(path, "spawner " + describe(e) + " in the calm start");
		if (!hasProp(e, "from"))
			report.add(path, "spawner " + describe(e) + " needs the property \"from\"");
		// The position check reads the root's own position, not its combined one.
		if (e->getParentEntity() != root || root->position.x != 0 || root->position.y != 0)
			report.add(path, "spawner " + describe(e) +
							   " must be a child of the top entity at (0, 0): spawners use their own position");
		// Sources of terrain spawners are collected so main can check them as blocks once the scan
		// is done.
		if (e->hasTag("terrain"))
			terrainPieces.insert(prop(e, "from"));
	}

	void block(const std::string &path, ScreenEntityInstance *instance, bool isStart) {
		BlockGeometry geometry;
		Entity *left = instance->getEntityById("leftPoint", true);
		Entity *right = instance->getEntityById("rightPoint", true);
		if (!left)
			report.add(path, "needs a \"leftPoint\" entity");
		if (!right)
			report.add(path, "needs a \"rightPoint\" entity");
		if (!left || !right)
			return;
		// Only staticRect boxes become ground; dynamicRect and chain entities are not part of the
		// walk.
		for (Entity *e : instance->getEntitiesByTag("staticRect", true)) {
			if (ScreenEntity *s = dynamic_cast<ScreenEntity *>(e))
				geometry.addGround(BlockGeometry::rectOf(s));
		}
		for (Entity *e : instance->getEntitiesByTag("bridge", true)) {
			if (ScreenEntity *s = dynamic_cast<ScreenEntity *>(e))
				geometry.addBridge(BlockGeometry::rectOf(s), s->getHeight());
		}
		// The markers' combined positions give the span that is walked, in the same coordinates as
		// rectOf.
		for (const std::string &finding :
			geometry.check(left->getCombinedPosition().x, right->getCombinedPosition().x, isStart))
			report.add(path, finding);
	}

public:
	std::set<std::string> terrainPieces;

private:
	Report &report;
	DataCheck &data;
	std::map<std::string, std::unique_ptr<ScreenEntityInstance>> loaded;
	std::set<std::string> checkedEnemies;
};

// Findings are filed under "data/shaders", the folder main adds as a resource directory before
// calling this.
void checkMaterials(Report &report) {
	const char *file = "data/shaders";
	ResourceManager *resources = CoreServices::getInstance()->getResourceManager();
	struct Needed {
		const char *material;
		unsigned int passes;
		std::vector<const char *> params;
	};
	const Needed needed[] = {{"Noise", 1, {"seed", "amount"}}, {"Blur", 2, {"blurSize"}}};
	for (const Needed &n : needed) {
		Material *material = dynamic_cast<Material *>(resources->getResource(Resource::RESOURCE_MATERIAL, n.material));
		if (!material) {
			report.add(file, format("no material \"%s\"", n.material));
			continue;
		}
		// With too few passes the parameter check is skipped, since getShader would be asked for a
		// pass that does not exist.
		if (material->getNumShaders() < n.passes) {
			report.add(file, format("material \"%s\" has %u passes, the game needs %u", n.material,
								 material->getNumShaders(), n.passes));
			continue;
		}
		for (unsigned int pass = 0; pass < n.passes; pass++) {
			Shader *shader = material->getShader(pass);
			for (const char *param : n.params) {
				bool declared = false;
				// A parameter counts if either the fragment or the vertex list of that pass
				// declares it as a Number; every pass must declare every parameter.
				for (const auto *list : {&shader->expectedFragmentParams, &shader->expectedVertexParams}) {
					for (const ProgramParam &p : *list) {
						if (p.name == param && p.type == "Number")
							declared = true;
					}
				}
				if (!declared)
					report.add(file, format("pass %u of \"%s\" declares no Number parameter \"%s\"", pass + 1,
										 n.material, param));
			}
		}
	}
}

bool endsWith(const std::string &text, const std::string &end) {
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

int main(int argc, char **argv) {
	// Any single argument that starts with '-', such as --help, prints the usage text.
	if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
		fprintf(stderr, "Usage: vexmoor-check [DIR]\n"
						"Checks the game's data tree in DIR (the run folder, default: the current folder).\n"
						"Exit status: 0 clean, 1 findings, 2 the check could not run.\n");
		return EXIT_CANNOT_RUN;
	}
	std::error_code error;
	// weakly_canonical accepts a path that does not exist, so existence is settled by the
	// data-folder test below.
	const fs::path dir = fs::weakly_canonical(fs::absolute(argc == 2 ? argv[1] : ".", error), error);
	if (error || !fs::is_directory(dir / "data")) {
		fprintf(stderr, "vexmoor-check: %s has no data folder\n", dir.c_str());
		return EXIT_CANNOT_RUN;
	}

	// The report goes to the real standard output; the engine's own progress lines do not.
	FILE *out = KesTools::takeStandardOutputForReport();

	// A small window gives the GL context the engine's pictures and materials need.
	SDLCore *engine = new SDLCore(nullptr, 64, 64, false, false, 0, 0, 60, -1);
	// Without a renderer the check cannot load pictures or materials, so it ends with
	// EXIT_CANNOT_RUN before any finding is made.
	CoreServices *services = CoreServices::getInstance();
	if (!services->getRenderer()) {
		fprintf(stderr, "vexmoor-check: no GL context (is DISPLAY set?)\n");
		delete engine;
		return EXIT_CANNOT_RUN;
	}
	KesTools::mountDataTree(dir);
	services->getResourceManager()->addDirResource("data/shaders", false);

	Report report;
	DataCheck data(report);
	{
		EntityCheck entities(report, data);

		// What the game loads by name.
		data.requiredFile("default.pak");
		data.requiredFile("default/default.wav");
		data.font("default/Sans.ttf", "Sans");
		data.font("data/fonts/XtreemFat.ttf", "Xtreem");
		data.font("data/fonts/Chango-Regular.ttf", "Chango");
		data.requiredFile("data/music/murked.ogg");
		struct Picture {
			const char *path;
			int width, height, frameWidth, frameHeight;
		};
		const Picture pictures[] = {
			{"data/gfx/bgmountains.png", 1000, 256, 1000, 256},
			{"data/gfx/midground.png", 720, 270, 720, 270},
			{"data/gfx/cloud.png", 172, 56, 172, 56},
			{"data/gfx/reticule.png", 18, 18, 18, 18},
			{"data/gfx/bigcrate.png", 64, 64, 64, 64},
			{"data/gfx/smallcrate.png", 32, 32, 32, 32},
			{"data/gfx/muzzleflare/muzzleFlareSheet5.png", 128, 64, 32, 16},
			{"data/gfx/blood/blood_orig.png", 192, 32, 32, 32},
		};
		for (const Picture &p : pictures) {
			// Entries with a width of 0 are skipped.
			if (p.width == 0)
				continue;
			data.requiredPicture(p.path, p.width, p.height, p.frameWidth, p.frameHeight);
		}
		// The fallback texture: any size, but it must load.
		data.picture("default/default.png", "default/default.png", nullptr);
		checkMaterials(report);

		entities.hero("data/entities/Hero.entity2d");
		entities.bullet("data/entities/bullet.entity2d");
		const char *blocks[] = {"screen0", "screen2", "screen4", "screen5", "screen6", "screen7", "screen8",
			"screen9", "screen10"};
		for (const char *name : blocks) {
			std::string path = std::string("data/lvls/") + name + ".entity2d";
			// A block missing from this fixed list is reported directly; only screen0 is checked
			// as the calm start.
			if (!fileExists(path))
				report.add(path, "missing");
			else
				entities.placed(path, true, std::string(name) == "screen0");
		}
		if (!fileExists("data/waves/flyright.entity2d"))
			report.add("data/waves/flyright.entity2d", "missing");
		else
			entities.placed("data/waves/flyright.entity2d", false, false);

		// Every other file of the tree.
		std::vector<std::string> files;
		// Errors during the scan stop it quietly; the files gathered so far are still checked.
		for (auto it = fs::recursive_directory_iterator("data", error); !error && it != fs::recursive_directory_iterator();
			 it.increment(error)) {
			if (it->is_regular_file())
				files.push_back(it->path().generic_string());
		}
		// Sorting keeps the order of files in the report the same from run to run. Files checked
		// above are visited again, and Report drops the repeated messages.
		std::sort(files.begin(), files.end());
		for (const std::string &file : files) {
			if (endsWith(file, ".entity2d")) {
				// Files under data/lvls are checked as blocks and files under data/waves as waves,
				// both without the start rules.
				const bool isLevel = file.rfind("data/lvls/", 0) == 0;
				const bool isWave = file.rfind("data/waves/", 0) == 0;
				if (isLevel || isWave)
					entities.placed(file, isLevel, false);
				else
					entities.load(file, file);
			} else if (endsWith(file, ".sprite")) {
				data.sheet(file, file);
			} else if (endsWith(file, ".png")) {
				data.picture(file, file, nullptr);
			}
		}
		for (const std::string &piece : entities.terrainPieces) {
			// Pieces under data/lvls were already checked as blocks in the scan; pieces elsewhere
			// that exist are checked as blocks here.
			if (piece.rfind("data/lvls/", 0) != 0 && fileExists(piece))
				entities.placed(piece, true, false);
		}

		std::string missingTags;
		// A tag found in no placed file is listed, and the whole list becomes one finding under
		// "data/lvls".
		for (const char *tag :
			{"staticRect", "dynamicRect", "chain", "bridge", "enemy", "spawnerEntity", "terrain", "scroll", "takesChain"}) {
			if (entities.tagsUsed.find(tag) == entities.tagsUsed.end())
				missingTags += std::string(missingTags.empty() ? "" : ", ") + "\"" + tag + "\"";
		}
		if (!missingTags.empty())
			report.add("data/lvls", "no block or wave uses the tags " + missingTags);
	}

	// The report goes to the stream taken before the engine started, separate from the engine's
	// own output.
	report.print(out);
	if (report.count == 0)
		fprintf(out, "vexmoor-check: %s is fine\n", dir.c_str());
	else
		fprintf(out, "vexmoor-check: %d findings in %s\n", report.count, dir.c_str());
	// The report stream is closed before the engine is deleted, so the summary is written out
	// before teardown.
	fclose(out);
	delete engine;
	return report.count == 0 ? EXIT_CLEAN : EXIT_FINDINGS;
}
