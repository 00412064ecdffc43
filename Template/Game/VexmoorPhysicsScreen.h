#pragma once

#include "KesPhysicsScreen.h"
#include "KesVector2.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kestrune {
class Entity;
class ScreenEntity;
class PhysicsScreenEntity;
}

/// A reference to a game object that reads null once the game layer has taken the object out
/// of play (culled by the scroll, or swept after deleteChildNextStep), or once the layer itself
/// is gone. What one game object holds of another (a chain of its links, its attachments and
/// its anchor) is held this way, so a reference never outlives what it names. Made by
/// VexmoorPhysicsScreen::refTo; converts to the entity pointer (null when gone).
class PlayRef {
public:
	PlayRef() {}
	Kestrune::ScreenEntity *get() const { return alive && *alive ? entity : nullptr; }
	operator Kestrune::ScreenEntity *() const { return get(); }
	Kestrune::ScreenEntity *operator->() const { return get(); }
	/// Refers to nothing from now on.
	void reset() {
		entity = nullptr;
		alive.reset();
	}

private:
	friend class VexmoorPhysicsScreen;
	PlayRef(Kestrune::ScreenEntity *entity, std::shared_ptr<const bool> alive) : entity(entity), alive(std::move(alive)) {}
	Kestrune::ScreenEntity *entity = nullptr; ///< Not owned.
	/// False once the entity has left play; shared with the layer.
	std::shared_ptr<const bool> alive;
};

/// The game layer: a physics screen whose world scrolls. Every step, before the physics step,
/// each body in the world and each entity of the scroll list is moved by the scroll step; what
/// drifts far off the left edge is culled. In camera-follow mode (forcedScroll false) the world
/// stands still and the layer's screen offset follows the hero and the reticule.
///
/// The one way out of play. Every game object that leaves play, in any of the level's layers,
/// leaves through this layer: deleteChildNextStep marks it (from a contact listener, an Update,
/// or the level), the scroll culls it, and sweep(), called once at the end of each simulation
/// step by the step's owner, takes everything marked or culled out of the game and deletes it:
/// the physics entities of the object and of the descendants it owns are removed and deleted
/// (their bodies go with them), the object is unlinked from its parent and deleted through its
/// virtual destructor, and every PlayRef to it or to those descendants reads null from then on.
/// An object's own destructor therefore must not delete the physics entity the layer tracks for
/// it. Nothing else deletes a game object while the level lives; when the layer is destroyed it
/// sweeps what is still marked, and every PlayRef made by it reads null.
class VexmoorPhysicsScreen : public Kestrune::PhysicsScreen {
public:
	/// worldScale layer units per metre, freq steps per second, the solver's iterations.
	VexmoorPhysicsScreen(double worldScale, double frequency, int velocityIterations, int positionIterations);
	/// Deletes what is still queued for deletion, then the physics screen (world and bodies).
	virtual ~VexmoorPhysicsScreen();

	/// Camera follow, scroll and cull, the physics step with its contact events, the camera's
	/// follow. What is marked or culled waits for sweep().
	void Update() override;
	/// Takes everything marked with deleteChildNextStep, and everything culled, out of the game
	/// and deletes it (see the class comment). Once per simulation step, after every layer's
	/// step; objects marked by the destructors it runs go in the same sweep.
	/// @warning Not callable from a contact listener or from inside an entity's Update.
	void sweep();

	/// Adds a physics entity built outside the layer (the hero): its screen entity becomes a child
	/// of the layer and the physics entity is tracked.
	Kestrune::PhysicsScreenEntity *addPhysicsChildDirectly(Kestrune::PhysicsScreenEntity *entity);
	/// Tracks a physics entity built outside the layer and wakes its body.
	void trackPhysicsChildDirectly(Kestrune::PhysicsScreenEntity *entity);
	/// Marks the entity (any game object of the level, in this layer or another, or an entity
	/// already unlinked from its tree) to be taken out of play and deleted by the next sweep().
	/// Marking it twice deletes it once; null is ignored; the hero is never taken out alone.
	void deleteChildNextStep(Kestrune::ScreenEntity *entity);
	/// True when the entity, or an ancestor that owns it, is marked or culled and not yet swept.
	bool isDeletionPending(const Kestrune::ScreenEntity *e) const;

	/// A reference to e that reads null once e (or an ancestor that owns it) has left play.
	PlayRef refTo(Kestrune::ScreenEntity *e);

	/// Appends an entity (not owned) to the scroll list; once only.
	void addToScrollList(Kestrune::ScreenEntity *entity);
	/// Drops an entity from the scroll list (it is leaving the game).
	void removeFromScrollList(Kestrune::ScreenEntity *entity);

	/// Set by the level every step: how far the world moves in the coming update (layer units).
	Kestrune::Vector2 scrollStep;
	/// The player object; read in camera-follow mode, and never culled.
	Kestrune::PhysicsScreenEntity *hero;
	/// Entities marked to leave play at the next sweep.
	std::vector<Kestrune::ScreenEntity *> deleteList;
	/// Non-physics entities moved by the scroll step every step.
	std::vector<Kestrune::ScreenEntity *> scrollList;

private:
	void scrollBodies();
	/// e and its owned descendants leave play: their references read null, they leave the
	/// scroll list.
	void leavePlay(Kestrune::ScreenEntity *e);
	/// Removes the bodies of e and its owned descendants, unlinks e and deletes it.
	void destroy(Kestrune::ScreenEntity *e);

	/// Culled by the scroll, deleted with the delete list at the sweep.
	std::vector<Kestrune::ScreenEntity *> cullList;
	/// The liveness of every entity a PlayRef was made for, by entity; set to false and
	/// dropped when the entity leaves play.
	std::unordered_map<const Kestrune::Entity *, std::shared_ptr<bool>> liveRefs;
};
