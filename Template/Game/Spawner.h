#pragma once

#include "KesScreenEntity.h"
#include "KesString.h"
#include "KesTweenable.h"

#include <cstdint>

class Level;

/// An invisible marker of a level block that loads another entity file at its own place a given
/// number of times, at a given period, and hands each result to the level's block placement: a
/// stream of enemies, or, tagged "terrain", a piece of landscape that becomes the level's
/// current block. Its settings come from the block entity it replaces: tag "terrain", properties
/// "from" (the file), "frequency" (seconds between spawns) and "numSpawns".
///
/// The countdown runs 1/60 s per simulation step. Used up, the spawner leaves play through the
/// game layer's sweep.
class Spawner : public Kestrune::ScreenEntity, public Kestrune::Tweenable {
public:
	/// level: not owned. source (may be null): its settings and, deep, copies of its children
	/// are given to the spawner.
	Spawner(Level *level, Kestrune::ScreenEntity *source);
	/// Empty; filled by applyClone.
	Spawner();
	/// Destroys the tweens, then the screen entity.
	virtual ~Spawner();

	Kestrune::Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// The screen entity's settings, then the spawn count, level, countdown, period, source file
	/// and terrain flag.
	void applyClone(Kestrune::Entity *clone, bool deepClone, bool ignoreEditorOnly) override;
	/// The countdown, and a spawn when it is due.
	void Update() override;
	/// The spawner leaves play (marked for the game layer's sweep; without a level, unlinked and
	/// deleted at once). The caller returns at once.
	void Destroy();

	int32_t spawnsLeft;
	/// Seconds until the next spawn.
	double countdown;
	/// The countdown after each spawn; -1000 without a "frequency".
	double period;
	/// Spawns become the level's current block.
	bool terrain;
	/// The entity file each spawn loads.
	Kestrune::String sourceFile;
	/// The instance created last. Not owned: the level's block placement keeps it.
	Kestrune::Entity *lastSpawn;
	/// Not owned.
	Level *level;

private:
	void readSettings();
};
