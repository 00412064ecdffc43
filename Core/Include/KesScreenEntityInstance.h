#pragma once

#include "KesScreenEntity.h"
#include "KesString.h"

namespace Kestrune {

class BezierCurve;
class ObjectEntry;
class ScreenShape;

/// A screen entity that loads an entity file ("*.entity2d", a binary data object) and holds
/// the tree it describes as its single child: plain nodes, images, shapes, sprites, labels,
/// sounds, particle emitters and nested entity files, with their placement, colour, ids, tags
/// and properties. Game code finds the parts it needs by id and tag.
///
/// Every entity built from a file owns its children. The instance deletes its root entity with
/// itself (or when another file is loaded) as long as the root is still its child.
///
/// A file that cannot be read, is corrupt, or lacks an entry the loader needs leaves its
/// instance empty and logs one error line naming the file and the cause ("data/crate.entity2d:
/// no such file", "...: missing entry \"height\""); a nested file that
/// fails leaves only its own instance empty and the rest of the tree loads. The same holds for
/// the file whose entities would nest deeper than MAX_NESTING_DEPTH levels (counted from the
/// outermost load, nested files included), and for a nested file that is already being loaded
/// (a file that includes itself, directly or through others). A particle count outside [0, ParticleEmitter::MAX_PARTICLES] is clamped
/// (with a log line) before the emitter is built. All the particle emitters of one load (nested
/// files included) share PARTICLE_BUDGET particles: an emitter asking for more than is left gets
/// what is left, with a log line, so a small file cannot make the load build a huge pool.
class ScreenEntityInstance : public ScreenEntity {
public:
	/// Deepest nesting of entities a load accepts, counted across nested entity files.
	static constexpr int MAX_NESTING_DEPTH = 256;
	/// Particles all the emitters of one load may hold together.
	static constexpr unsigned int PARTICLE_BUDGET = 10000;

	/// Centre mode, then `loadFromFile(fileName)`; cloned by copying the tree.
	explicit ScreenEntityInstance(const String &fileName);
	/// No root and no file; cloned by loading the file again.
	ScreenEntityInstance();
	/// Deletes the root entity (with its subtree) when it is still a child of this instance.
	virtual ~ScreenEntityInstance();

	/// With `cloneUsingReload` a new instance of `fileName` (the file is read again), otherwise
	/// an empty instance that `applyClone` fills. The caller owns the result.
	Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// With `cloneUsingReload` the screen entity settings only (the reloaded tree stays).
	/// Otherwise the screen entity settings with the given flags (deepClone copies the tree
	/// entity by entity), the file name, and the clone's first child as its root.
	void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) override;

	/// Replaces the tree with the one in the file. Failures are logged ("<file>: <cause>") and
	/// leave the instance empty.
	/// @return true, always.
	bool loadFromFile(const String &fileName);
	/// Builds one entity and its subtree from an entity entry (not owned).
	/// @return a new entity owned by the caller, or null (with a log line) when an entry it
	///         needs is missing or the entities nest too deeply.
	ScreenEntity *loadObjectEntryIntoEntity(ObjectEntry *entry);
	/// Applies a "ScreenShape" settings container (type, size, stroke) to shape (not owned).
	/// A null entry changes nothing; a container missing one of its entries changes nothing
	/// and logs a line.
	void applyScreenShape(ObjectEntry *entry, ScreenShape *shape);
	/// Replaces curve's points (not owned) with those of a curve container. A container
	/// missing a point coordinate changes nothing and logs a line.
	void parseObjectIntoCurve(ObjectEntry *entry, BezierCurve *curve);

	/// Null until a file was loaded, and after a load that failed. A child of this instance.
	ScreenEntity *getRootEntity() const { return rootEntity; }
	String getFileName() const { return fileName; }

	/// Whether `Clone` reads the file again (default constructor) or copies the tree (file
	/// constructor).
	bool cloneUsingReload;
	/// The file last loaded.
	String fileName;
	/// Built from the file's "root" entry; this instance's child. Null when none.
	ScreenEntity *rootEntity;

private:
	ScreenEntity *buildEntity(ObjectEntry *entry, String &error);
	/// The entity of the entry's class name, built by that class's builder; a plain screen
	/// entity for any other name.
	ScreenEntity *buildClassObject(ObjectEntry *entry, const String &type, String &error);
	/// Removes and deletes the root when it is still a child.
	void deleteRootEntity();
};

} // namespace Kestrune
