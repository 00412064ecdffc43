#pragma once

#include "KesPhysicsScreen.h"
#include "KesVector2.h"

#include <vector>

namespace Kestrune {
class ScreenEntity;
class PhysicsScreenEntity;
}

/// The game layer: a physics screen whose world scrolls. Every frame, before the physics step,
/// each body in the world and each entity of the scroll list is moved by the scroll step; what
/// drifts far off the left edge is culled. In camera-follow mode (forcedScroll false) the world
/// stands still and the layer's screen offset follows the hero and the reticule.
///
/// Lifetime: entities culled by the scroll or queued with deleteChildNextStep are taken out of
/// the layer and deleted (with their bodies) at the end of the layer's update, once the physics
/// step is over. Entities of the scroll list that leave are dropped from it. Objects that must
/// forget such an entity before it goes (a chain pinned to it) register a DeletionObserver.
///
/// Ownership: when the layer deletes an entity it also removes and deletes the physics entities
/// it tracks for that entity and for its descendants (their bodies go with them); an entity's
/// own destructor must therefore not delete the physics entity the layer tracks for it.
class VexmoorPhysicsScreen : public Kestrune::PhysicsScreen {
public:
	/// Told about every entity (and each of its owned descendants) just before the layer deletes
	/// it or culls it; the entity is still valid during the call. An observer forgets the entity
	/// (and may destroy joints to it); it must not delete entities or destroy bodies there.
	class DeletionObserver {
	public:
		virtual ~DeletionObserver() {}
		virtual void entityLeaving(Kestrune::ScreenEntity *e) = 0;
	};

	/// worldScale layer units per metre, freq steps per second, the solver's iterations.
	VexmoorPhysicsScreen(double worldScale, double frequency, int velocityIterations, int positionIterations);
	/// Deletes what is still queued for deletion, then the physics screen (world and bodies).
	virtual ~VexmoorPhysicsScreen();

	/// Camera follow, scroll and cull, the physics step, the deferred deletions.
	void Update() override;

	/// Adds a physics entity built outside the layer (the hero): its screen entity becomes a child
	/// of the layer and the physics entity is tracked.
	Kestrune::PhysicsScreenEntity *addPhysicsChildDirectly(Kestrune::PhysicsScreenEntity *entity);
	/// Tracks a physics entity built outside the layer and wakes its body.
	void trackPhysicsChildDirectly(Kestrune::PhysicsScreenEntity *entity);
	/// Queues the entity to be taken out of the layer and deleted after the next physics step.
	/// Queuing it twice deletes it once; null is ignored.
	void deleteChildNextStep(Kestrune::ScreenEntity *entity);
	/// True when the entity, or an ancestor that owns it, is queued for deletion or about to be
	/// culled in this update.
	bool isDeletionPending(const Kestrune::ScreenEntity *e) const;

	/// Takes the entity out of the game now and deletes it, as a deferred deletion would: the
	/// observers are told, its bodies and those of its descendants are destroyed with their
	/// physics entities, it is unlinked from its parent and deleted. Never during the world step.
	void deleteChildNow(Kestrune::ScreenEntity *entity);

	void addDeletionObserver(DeletionObserver *observer);
	void removeDeletionObserver(DeletionObserver *observer);

	/// Appends an entity (not owned) to the scroll list; once only.
	void addToScrollList(Kestrune::ScreenEntity *entity);
	/// Drops an entity from the scroll list (it is leaving the game).
	void removeFromScrollList(Kestrune::ScreenEntity *entity);

	/// Set by the level every frame: how far the world moves in the coming update (layer units).
	Kestrune::Vector2 scrollStep;
	/// The player object; read in camera-follow mode, and never culled.
	Kestrune::PhysicsScreenEntity *hero;
	/// Entities to take out of the layer and delete after the next physics step.
	std::vector<Kestrune::ScreenEntity *> deleteList;
	/// Non-physics entities moved by the scroll step every frame.
	std::vector<Kestrune::ScreenEntity *> scrollList;

private:
	void scrollBodies();
	void flushDeleteList();
	/// Tells the observers about e and its owned descendants; drops them from the scroll list.
	void announceLeaving(Kestrune::ScreenEntity *e);
	/// deleteChildNow, telling the observers only when they were not told at the cull.
	void destroy(Kestrune::ScreenEntity *e, bool announced);

	std::vector<DeletionObserver *> observers;
	/// Culled in the current scroll walk, deleted with the delete list.
	std::vector<Kestrune::ScreenEntity *> cullList;
};
