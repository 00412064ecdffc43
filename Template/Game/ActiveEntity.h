#pragma once

#include "KesScreenEntityInstance.h"
#include "KesTweenable.h"
#include "KesVector3.h"

class b2Body;

namespace Kestrune {
class PhysicsScreenEntity;
class PhysicsScreenEvent;
class Screen;
class ScreenEntity;
}
class VexmoorPhysicsScreen;

/// A game object loaded from an entity file that moves by itself (velocity and acceleration per
/// frame), may expire after a lifetime, and takes part in the game layer's physics through one
/// shape of its file: the descendant with id "skeleton" (tag "circ": a circle, else a box; tag
/// "collisionOnly": a collision shape that follows the object instead of a simulated body).
/// Bullets are active entities; the object's own tag "enemy" puts its body in collision group 11
/// instead of 3.
///
/// Lifetime: it asks the layer to delete it after the next physics step (deleteChildNextStep)
/// when it expires or hits something; the layer takes it out and deletes it.
///
/// Units: layer units per step (1/60 s) for velocity and acceleration; seconds for the lifetime.
class ActiveEntity : public Kestrune::ScreenEntityInstance, public Kestrune::Tweenable {
public:
	/// The entity file; layer and screen not owned (a screen set: a plain layer, no physics).
	ActiveEntity(const Kestrune::String &fileName, VexmoorPhysicsScreen *layer, Kestrune::Screen *screen);
	/// Empty; filled by applyClone.
	ActiveEntity();
	/// Destroys the tweens, the detached skeleton, and the body when the layer still tracks it.
	virtual ~ActiveEntity();

	/// Its tweens (kept paused: they move by the step), lifetime, then acceleration and
	/// velocity, once per step.
	void Update() override;
	/// A new ActiveEntity (the file read again when cloneUsingReload, else the tree copied).
	Kestrune::Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// The instance's settings, then velocity, acceleration, lifetime, layer, collision-only flag,
	/// skeleton and screen. The clone has no physics yet; the push strength is not copied.
	void applyClone(Kestrune::Entity *clone, bool deepClone, bool ignoreEditorOnly) override;

	/// Reads "velX" (scaled by the horizontal scale) and scales the velocity by the scale.
	virtual void initProps();
	/// A contact with an ordinary body (group 0) of the layer: pushes a dynamic body along the
	/// contact normal by the push strength, then asks the layer to delete this object.
	/// Called from a contact listener: changes nothing in the world but impulses.
	virtual void collidedWith(b2Body *other, Kestrune::PhysicsScreenEvent *event);

	/// Gives the object its body in the layer (nothing without a layer, or with a screen): the
	/// skeleton's shape becomes the body, the skeleton leaves the tree, and the object joins
	/// the layer. A file without a "skeleton" joins the layer without a body.
	/// @warning Not callable from a contact listener.
	void initPhysics();

	/// Layer units per frame.
	Kestrune::Vector3 velocity;
	/// Added to the velocity every frame.
	Kestrune::Vector3 acceleration;
	/// Seconds left; -500 or less: no lifetime.
	double lifetime;
	/// Impulse (N·s) given to a dynamic body this object runs into.
	double pushStrength;
	bool physicsReady;
	/// The body is a collision shape that follows the object and reports contacts.
	bool collisionOnly;
	/// Not owned.
	VexmoorPhysicsScreen *layer;
	/// Not owned; when set, the object lives in this plain layer and has no physics of its own.
	Kestrune::Screen *screen;
	/// The descendant "skeleton". After initPhysics it is out of the tree and owned by this object.
	Kestrune::ScreenEntity *skeleton;
	/// Owned by the layer while it tracks it; null until initPhysics.
	Kestrune::PhysicsScreenEntity *physicsEntity;

protected:
	/// The skeleton was detached from the tree by initPhysics: this object deletes it.
	bool ownsSkeleton;
};
