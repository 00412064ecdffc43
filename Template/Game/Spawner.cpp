/*
 * Builds spawners from a level's marker entity and, each Update, counts down one step, loads
 * sourceFile as a new instance at the spawner's world place, roll and scale, and hands it to the
 * level's block placement. Settings come first from the source through applyClone, then from the
 * spawner's own tag and properties. Once spent, the spawner removes itself through the game
 * screen's sweep, or at once without one.
 */
#include "Spawner.h"

#include "Level.h"
#include "VexmoorPhysicsScreen.h"

#include "KesScreenEntityInstance.h"

#include <cstdio>
#include <cstdlib>

using namespace Kestrune;

namespace {

/// The countdown per step, in seconds.
const double FRAME_STEP = 0.016666666666666666;

} // namespace

Spawner::Spawner(Level *level, ScreenEntity *source)
	: ScreenEntity(),
	  Tweenable(),
	  spawnsLeft(1),
	  countdown(0),
	  period(-1000),
	  terrain(false),
	  lastSpawn(nullptr),
	  level(level) {
	// Copies the source's settings and children onto this spawner before readSettings reads its
	// tag and properties.
	if (source)
		source->applyClone(this, true, true);
	printf("Spawner created\n");
	readSettings();
}

Spawner::Spawner()
	: ScreenEntity(),
	  Tweenable(),
	  spawnsLeft(1),
	  countdown(0),
	  period(-1000),
	  terrain(false),
	  lastSpawn(nullptr),
	  level(nullptr) {}

Spawner::~Spawner() {
	clearTweens();
}

void Spawner::readSettings() {
	if (hasTag("terrain"))
		terrain = true;
	// A property reading "null" leaves the constructor's default in place.
	const String from = getEntityProp("from");
	if (from != "null")
		sourceFile = from;
	const String frequency = getEntityProp("frequency");
	if (frequency != "null")
		period = atof(frequency.c_str());
	const String numSpawns = getEntityProp("numSpawns");
	// atof then a cast truncates: "2.7" gives 2 spawns.
	if (numSpawns != "null")
		spawnsLeft = (int32_t)atof(numSpawns.c_str());
}

Entity *Spawner::Clone(bool deepClone, bool ignoreEditorOnly) {
	Spawner *clone = new Spawner();
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

void Spawner::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	ScreenEntity::applyClone(clone, deepClone, ignoreEditorOnly);
	Spawner *target = dynamic_cast<Spawner *>(clone);
	if (!target)
		return;
	target->spawnsLeft = spawnsLeft;
	target->level = level;
	target->countdown = countdown;
	target->period = period;
	target->sourceFile = sourceFile;
	target->terrain = terrain;
}

void Spawner::Update() {
	countdown -= FRAME_STEP;
	// The countdown starts at 0, so the first Update spawns at once; with period -1000 (no
	// frequency) every later step spawns too, until spawnsLeft reaches 0. A negative count never
	// reaches 0.
	if (countdown <= 0 && level && spawnsLeft != 0) {
		printf("... Spawning Entity\n");
		ScreenEntityInstance *spawn = new ScreenEntityInstance(sourceFile);
		lastSpawn = spawn;
		spawn->position = getConcatenatedMatrix().getPosition();
		spawn->roll = getCombinedRoll();
		spawn->scale = scale;
		level->PlaceBlock(spawn, terrain);
		spawnsLeft -= 1;
		countdown = period;
		if (spawnsLeft == 0)
			Destroy();
	} else if (countdown <= -500 || spawnsLeft == 0) {
		Destroy();
	}
}

void Spawner::Destroy() {
	if (level && level->gameScreen) {
		level->gameScreen->deleteChildNextStep(this);
		return;
	}
	// Without a level there is no sweep to wait for: the update walk allows an entity to go in
	// its own Update.
	if (getParentEntity())
		getParentEntity()->removeChild(this);
	delete this;
}
