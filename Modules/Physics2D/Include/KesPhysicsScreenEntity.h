#pragma once

#include "KesVector2.h"

#include <box2d/box2d.h>

namespace Kestrune {

class ScreenEntity;

/// Pairs one screen entity with one Box2D body carrying one fixture. The body is built from the
/// entity's placement and size when the pairing is made; once per frame `Update` copies the body's
/// position and angle to the entity, or, for a collision-only pairing, the entity's placement to
/// the body.
///
/// Units: screen units ÷ `worldScale` = metres (Box2D), degrees on the entity, radians in Box2D.
/// Velocities, forces, impulses and torques are handed to Box2D unscaled.
///
/// Box2D user data: the body's is this physics entity (`getBodyOwner`), the fixture's is the
/// screen entity (`getFixtureEntity`). Code that builds bodies by hand for a physics entity sets
/// them through `setBodyOwner` and `setFixtureEntity`.
///
/// Every operation does nothing (or returns 0) while there is no body: after the physics screen
/// removed it, or when none could be built (a degenerate shape, a locked world).
class PhysicsScreenEntity {
public:
	/// Shape codes of the constructor.
	static constexpr int ENTITY_RECT = 1;
	static constexpr int ENTITY_CIRCLE = 2;
	static constexpr int ENTITY_MESH = 3;
	static constexpr int ENTITY_EDGE = 4;

	/// Builds the body and its fixture in world from the entity's concatenated placement. The
	/// entity's compound scale becomes its own scale and it ignores its parent's matrix from now
	/// on. entType: 1 box (width × height, scaled), 2 circle (diameter width, unscaled), 3 the
	/// convex polygon of a ScreenMesh (3 to 8 vertices), 4 the top edge of the width × height box.
	/// No body is built (and one line is logged) for a shape Box2D cannot take or when the
	/// world is locked. entity: not owned, must outlive this object's use of it. world: not
	/// owned, must outlive the body (the physics screen deletes its entities before its world).
	PhysicsScreenEntity(ScreenEntity *entity, b2World *world, double worldScale, int entType,
		bool isStatic, double friction, double density, double restitution, bool isSensor,
		bool fixedRotation, int groupIndex);
	/// Destroys the fixture and the body when it still has one, then its own shape.
	/// @warning Not callable from a contact listener: a body cannot be destroyed while the world
	/// steps. Deleted there, it leaves its body in the world without an owner (logged).
	virtual ~PhysicsScreenEntity();

	PhysicsScreenEntity(const PhysicsScreenEntity &) = delete;
	PhysicsScreenEntity &operator=(const PhysicsScreenEntity &) = delete;

	/// Entity follows body; collision-only: body follows entity. Called by the physics screen
	/// each frame before the world steps.
	virtual void Update();

	ScreenEntity *getScreenEntity() const { return screenEntity; }
	/// Replaces the screen entity (not owned) and the fixture's user data.
	void setScreenEntity(ScreenEntity *newEntity);
	b2Body *getBody() const { return body; }
	b2Fixture *getFixture() const { return fixture; }

	// Collision filter (Box2D's 16-bit fields)

	void setCollisionCategory(int categoryBits);
	void setCollisionMask(int maskBits);
	void setCollisionGroupIndex(int groupIndex);

	// Tuning

	/// Per second.
	void setLinearDamping(double damping);
	void setAngularDamping(double damping);
	double getLinearDamping() const;
	double getAngularDamping() const;
	void setFriction(double friction);
	double getFriction() const;
	/// kg per m²; must be finite and ≥ 0 (anything else is refused with a log line). The body's
	/// mass is not recomputed.
	void setDensity(double density);
	double getDensity() const;

	// Motion (metres, seconds, radians; dynamic bodies only where Box2D says so)

	/// Screen units per second, exactly as given (zero stops the body); wakes the body. Static
	/// bodies ignore it.
	void setLinearVelocity(Vector2 velocity);
	/// Screen units per second; (0, 0) without a body.
	Vector2 getLinearVelocity() const;
	/// Moves the body to pos (screen units), keeping its angle and velocity, and the entity with
	/// it at once; wakes the body.
	void setPosition(Vector2 pos);

	/// Wakes the body and replaces the components that are not 0: setVelocity(0, 0) changes
	/// nothing (use setLinearVelocity to stop a body). Metres per second.
	void setVelocity(double x, double y);
	void setVelocityX(double x);
	void setVelocityY(double y);
	/// Newtons at the body's origin; wakes the body.
	void applyForce(Vector2 force);
	/// N·s at the body's origin; wakes the body.
	void applyImpulse(double x, double y);
	/// N·m; dynamic bodies only.
	void applyTorque(double torque);
	/// pos in screen units, angle in degrees. The entity takes the position at once and the
	/// angle at the next `Update`.
	void setTransform(Vector2 pos, double angle);

	// Box2D user data (2.4 keeps it as an integer)

	/// The physics entity a body belongs to, or null.
	static PhysicsScreenEntity *getBodyOwner(const b2Body *body);
	/// Records owner (not owned) as the body's user data.
	static void setBodyOwner(b2Body *body, PhysicsScreenEntity *owner);
	/// The screen entity a fixture belongs to, or null.
	static ScreenEntity *getFixtureEntity(const b2Fixture *fixture);
	/// Records entity (not owned) as the fixture's user data.
	static void setFixtureEntity(b2Fixture *fixture, ScreenEntity *entity);
	static void setFixtureEntity(b2FixtureDef *def, ScreenEntity *entity);

	/// The body's only fixture (Box2D owns it). Null without a body.
	b2Fixture *fixture;
	/// Null after the physics screen removed the body, or when none was built. Box2D owns it;
	/// the destructor destroys it through its world.
	b2Body *body;
	/// The shape the fixture was built from. Not owned through this field: the destructor
	/// deletes only the copy the constructor made (Box2D keeps its own copy in the fixture), so
	/// code that fills a physics entity by hand may point it at a fixture's shape safely.
	b2Shape *shape;
	/// Set by the physics screen for collision children: the body follows the entity, and its
	/// contacts are reported but never solved.
	bool collisionOnly;
	/// Screen units per metre.
	double worldScale;
	/// Not owned; must outlive this pairing.
	ScreenEntity *screenEntity;

protected:
	/// An empty pairing (no body, no fixture, no shape) for subclasses that build their bodies
	/// themselves and fill the fields directly.
	PhysicsScreenEntity();

private:
	/// Moves the body (and the entity at once) to pos, screen units, at that angle; false (logged)
	/// while the world steps.
	bool placeBody(Vector2 pos, float radians);
	/// Builds the shape for entType into ownedShape; false (logged) when there is none.
	bool buildShape(int entType);

	/// The copy the constructor built; deleted by the destructor. Null for hand-filled objects.
	b2Shape *ownedShape;
};

} // namespace Kestrune
