#pragma once

#include "KesFixedStep.h"
#include "KesPhysicsJoint.h"
#include "KesPhysicsScreenEntity.h"
#include "KesPhysicsScreenEvent.h"
#include "KesScreen.h"
#include "KesVector2.h"

#include <box2d/box2d.h>

#include <vector>

namespace Kestrune {

class Event;
class ScreenEntity;

/// A body's settings by name, for `addPhysicsChild(entity, options)`.
struct PhysicsBodyOptions {
	/// PhysicsScreenEntity::ENTITY_RECT, ENTITY_CIRCLE, ENTITY_MESH or ENTITY_EDGE.
	int shape = PhysicsScreenEntity::ENTITY_RECT;
	/// A static body never moves.
	bool isStatic = false;
	/// A kinematic body moves only at the velocity it is given (setLinearVelocity): gravity,
	/// forces and collisions do not move it, and it pushes dynamic bodies it meets. Ignored
	/// with isStatic.
	bool kinematic = false;
	double friction = 0.5;
	/// Mass per square unit.
	double density = 1.0;
	/// Bounciness, 0 (none) to 1.
	double restitution = 0.0;
	/// A sensor reports contacts but collides with nothing.
	bool isSensor = false;
	bool fixedRotation = false;
	/// Box2D's collision group: bodies of one negative group never collide with each other.
	int groupIndex = 0;
};

/// A screen with a Box2D world. Screen entities placed in it can be given a rigid body
/// (`addPhysicsChild`) or a collision-only body that follows them (`addCollisionChild`); every
/// draw of the screen steps the world once by the fixed `timeStep` and moves the entities to
/// their bodies. Contacts are announced as PhysicsScreenEvents dispatched from the screen: code 2
/// once when two fixtures start touching, code 0 then and after every step while they touch,
/// code 1 when they part.
///
/// Stepping: by default every Update takes exactly one step of `timeStep`, whatever time passed
/// (a slower machine runs the world slower). `setStepByElapsedTime(true)` makes each Update take
/// as many steps of `timeStep` as the frame's time (Core::getElapsed) holds, carrying the rest
/// over, so the world runs at the same speed at 30 or 144 frames a second. `setPaused` and
/// `setTimeScale` pause the world and slow it down or speed it up in either mode, always in whole
/// steps of `timeStep` (a time scale of 0.5 steps every other Update).
///
/// Units: `worldScale` screen units make one metre; positions and sizes are divided by it on the
/// way into Box2D and multiplied on the way out. The calls taking screen units say so
/// (`setPosition`, `setLinearVelocity`, `getLinearVelocity`, `setTransform`, joint anchors);
/// the older motion calls (`setVelocity`, `applyForce`, `applyImpulse`, `setSpin`) hand their
/// values to Box2D unscaled (metres, seconds, radians). Entity angles are degrees. Screen y and
/// world y both grow downwards: the default gravity (0, 10) pulls down the screen.
///
/// Ownership: the screen owns its physics entities (the pairings with their bodies). With
/// `ownsEntities` set, deleting the screen also deletes the screen entities it holds: the root's
/// children and every tracked entity, bodies first.
///
/// Operations addressed by screen entity do nothing (or return null, false, (0, 0)) for an entity
/// the screen does not track.
///
/// @warning Contact events are dispatched while the world steps and Box2D's world is locked:
/// their listeners must not add, track or remove physics children nor create or destroy joints.
/// Such calls are refused with a log line; record the change and make it after the step.
class PhysicsScreen : public Screen, public b2ContactListener {
public:
	/// Gravity (0, 10), 10 screen units per metre, 10 velocity and 10 position iterations,
	/// a step of 1/60 s computed in single precision.
	PhysicsScreen();
	/// Gravity (0, 10); the step is 1 / freq seconds.
	PhysicsScreen(double worldScale, double freq, int velIterations, int posIterations);
	/// Deletes every tracked physics entity (destroying their bodies), then the world. The
	/// screen entities are deleted only with `ownsEntities` (tracked ones too, then the root's
	/// children).
	virtual ~PhysicsScreen();

	/// For a tracked entity: `removePhysicsChild`, and the physics entity it hands back is
	/// deleted here (the screen entity is not). Otherwise the plain screen removal.
	void removeChild(ScreenEntity *entityToRemove) override;
	/// Nothing.
	void Shutdown() override {}
	/// Each physics entity's `Update` (entities follow bodies, collision-only bodies follow
	/// entities), then the world's steps: one step of `timeStep` by default; with stepping by
	/// elapsed time, pausing or a time scale, the whole steps that time holds (none, one or
	/// several). Called by the screen's draw.
	void Update() override;

	// Stepping

	/// With enable, each Update steps the world by the frame's time (Core::getElapsed(), times the
	/// time scale) in whole steps of `timeStep`, at most maxStepsPerFrame of them (the rest of a
	/// long frame is dropped, so a slow machine slows the world down instead of falling behind).
	/// Off (the default), each Update takes one step. Switching forgets the time carried over.
	void setStepByElapsedTime(bool enable, int maxStepsPerFrame = FixedStep::DEFAULT_MAX_STEPS);
	bool isSteppingByElapsedTime() const { return stepByElapsed; }
	/// A paused world takes no steps: bodies keep their places and velocities, and no contact
	/// events come. Entities still follow their bodies (and collision-only bodies their entities).
	void setPaused(bool pause);
	bool isPaused() const { return stepper.isPaused(); }
	/// 1 by default; 0.5 runs the world at half speed (a step every other Update, or half the
	/// steps the elapsed time holds), 2 at twice the speed. Negative or not a number: 0.
	void setTimeScale(double scale);
	double getTimeScale() const { return stepper.getTimeScale(); }
	/// World steps taken since the screen was made.
	unsigned long long getStepCount() const { return stepCount; }
	/// Nothing.
	void handleEvent(Event *event) override;

	// Box2D's contact listener: turns contacts into events (called inside the step).

	void BeginContact(b2Contact *contact) override;
	void EndContact(b2Contact *contact) override;
	void PreSolve(b2Contact *contact, const b2Manifold *oldManifold) override;
	void PostSolve(b2Contact *contact, const b2ContactImpulse *impulse) override;

	/// Metres per second², not scaled.
	void setGravity(Vector2 gravity);

	// Bodies. entType: 1 box, 2 circle, 3 mesh, 4 edge (PhysicsScreenEntity). The physics
	// entities returned are owned by the screen; the screen entities are not. Null when the
	// world is stepping. The screen entity must not be null and must not be tracked already
	// (both asserted in debug builds).

	/// Puts the entity in centre mode and gives it a body; the entity is not added to the screen.
	PhysicsScreenEntity *trackPhysicsChild(ScreenEntity *newEntity, int entType, bool isStatic,
		double friction, double density, double restitution, bool isSensor, bool fixedRotation,
		int groupIndex = 0);
	/// Adds the entity (not owned) to the screen, then `trackPhysicsChild`.
	PhysicsScreenEntity *addPhysicsChild(ScreenEntity *newEntity, int entType, bool isStatic,
		double friction, double density, double restitution, bool isSensor, bool fixedRotation,
		int groupIndex = 0);
	/// The same, with the body's settings by name (kinematic bodies only this way).
	PhysicsScreenEntity *addPhysicsChild(ScreenEntity *newEntity, const PhysicsBodyOptions &options);
	/// Adds the entity to the screen with a collision-only body that follows it: its contacts
	/// are reported, never solved. sensorOnly makes the fixture a sensor.
	PhysicsScreenEntity *addCollisionChild(ScreenEntity *newEntity, int entType, int groupIndex = 0,
		bool sensorOnly = true);
	/// A collision-only sensor body for the entity, which is not added to the screen.
	PhysicsScreenEntity *trackCollisionChild(ScreenEntity *newEntity, int entType, int groupIndex = 0);
	/// Destroys the entity's body (Box2D reports the end of its contacts), stops tracking the
	/// physics entity and removes the entity from the screen (not deleted). Returns the physics
	/// entity, which the caller now owns and deletes; null when the entity is not tracked or the
	/// removal is refused. Refused with a log line from a listener of those end-of-contact events
	/// (Box2D is still taking the contacts apart) and during a world step.
	PhysicsScreenEntity *removePhysicsChild(ScreenEntity *entityToRemove);

	PhysicsScreenEntity *getPhysicsByScreenEntity(ScreenEntity *entity) const;
	PhysicsScreenEntity *getPhysicsEntityByFixture(b2Fixture *fixture) const;
	PhysicsScreenEntity *getPhysicsEntityByShape(b2Shape *shape) const;

	// Motion by screen entity, in screen units: each sets exactly what it is given, zero included.

	/// Screen units per second (static bodies ignore it); wakes the body.
	void setLinearVelocity(ScreenEntity *entity, Vector2 velocity);
	/// Screen units per second; (0, 0) when untracked.
	Vector2 getLinearVelocity(ScreenEntity *entity) const;
	/// Moves the body (and the entity at once) to pos, screen units, keeping its angle and
	/// velocity; wakes the body.
	void setPosition(ScreenEntity *entity, Vector2 pos);

	// Motion by screen entity (metres, seconds, radians; unscaled)

	void wakeUp(ScreenEntity *entity);
	/// Metres per second; (0, 0) when untracked.
	Vector2 getVelocity(ScreenEntity *entity) const;
	/// Metres per second. Components that are 0 are kept (PhysicsScreenEntity::setVelocity):
	/// setVelocity(e, 0, 0) changes nothing; setLinearVelocity sets exactly what it is given.
	void setVelocity(ScreenEntity *entity, double fx, double fy);
	void setVelocityX(ScreenEntity *entity, double fx);
	void setVelocityY(ScreenEntity *entity, double fy);
	/// Radians per second.
	void setSpin(ScreenEntity *entity, double spin);
	/// Newtons at the body's origin; wakes the body.
	void applyForce(ScreenEntity *entity, double fx, double fy);
	/// N·s at the body's origin.
	void applyImpulse(ScreenEntity *entity, double fx, double fy);
	/// pos in screen units, angle in degrees.
	void setTransform(ScreenEntity *entity, Vector2 pos, double angle);

	// Joints. Anchors are screen units relative to entity1's position; angles are degrees.
	// The returned handle is the caller's; null when either entity is untracked or has no body,
	// or while the world steps.

	/// Keeps the anchors (the two entities' positions) at their current distance.
	PhysicsJoint *createDistanceJoint(ScreenEntity *entity1, ScreenEntity *entity2, bool collideConnected);
	PhysicsJoint *createDistanceJoint(ScreenEntity *entity1, ScreenEntity *entity2,
		const DistanceJointOptions &options);
	/// A hinge at entity1's position + (ax, ay). Motor speed in radians per second, torque N·m.
	PhysicsJoint *createRevoluteJoint(ScreenEntity *entity1, ScreenEntity *entity2, double ax, double ay,
		bool collideConnected, bool enableLimit, double lowerLimit, double upperLimit, bool motorEnabled,
		double motorSpeed, double maxTorque);
	PhysicsJoint *createRevoluteJoint(ScreenEntity *entity1, ScreenEntity *entity2,
		const RevoluteJointOptions &options);
	/// A slider along worldAxis through entity1's position + (ax, ay); translations in screen
	/// units, motor speed in metres per second, force in newtons.
	PhysicsJoint *createPrismaticJoint(ScreenEntity *entity1, ScreenEntity *entity2, Vector2 worldAxis,
		double ax, double ay, bool collideConnected, double lowerTranslation, double upperTranslation,
		bool enableLimit, double motorSpeed, double motorForce, bool motorEnabled);
	PhysicsJoint *createPrismaticJoint(ScreenEntity *entity1, ScreenEntity *entity2,
		const PrismaticJointOptions &options);
	/// A line joint (Box2D's wheel joint without a spring): entity2 slides freely along worldAxis
	/// through entity1's position + (ax, ay) and turns freely. Translations in screen units. The
	/// motor turns entity2 (radians per second, torque N·m), unlike the linear motor of a
	/// prismatic joint.
	PhysicsJoint *createLineJoint(ScreenEntity *entity1, ScreenEntity *entity2, Vector2 worldAxis,
		double ax, double ay, bool collideConnected, double lowerTranslation, double upperTranslation,
		bool enableLimit, double motorSpeed, double maxMotorTorque, bool motorEnabled);
	PhysicsJoint *createLineJoint(ScreenEntity *entity1, ScreenEntity *entity2, const LineJointOptions &options);
	/// Destroys the joint and clears the handle's pointer (the handle stays the caller's). A joint
	/// Box2D already destroyed with one of its bodies has a cleared handle, and nothing happens.
	void destroyJoint(PhysicsJoint *joint);
	/// Destroys a mouse joint the caller made in this world.
	void destroyMouseJoint(b2MouseJoint *mJoint);

	// Queries (screen units)

	/// Both tracked and touching: from the begin event of their contact until its end event.
	bool testEntityCollision(ScreenEntity *entity1, ScreenEntity *entity2) const;
	/// The first tracked entity whose shape contains the point; null when none.
	ScreenEntity *getEntityAtPosition(double x, double y) const;
	bool testEntityAtPosition(ScreenEntity *entity, double x, double y) const;

	b2World *getWorld() const { return world; }
	double getWorldScale() const { return worldScale; }
	/// Seconds per step.
	double getTimeStep() const { return timeStep; }

	/// Screen units per metre.
	double worldScale;
	/// Owned; deleted with the screen (or handed back by removePhysicsChild).
	std::vector<PhysicsScreenEntity *> physicsChildren;
	/// Contacts whose begin was announced and whose end was not. Box2D owns them.
	std::vector<b2Contact *> contacts;
	/// Owned; deleted with the screen, after the physics entities.
	b2World *world;
	/// Seconds per step, the same every step. Pause and slow the world with setPaused and
	/// setTimeScale rather than through this value.
	double timeStep;
	int32 velocityIterations;
	int32 positionIterations;

private:
	void init(double worldScale, double timeStep, int velIterations, int posIterations);
	/// The world steps this Update takes.
	int stepsDue();
	/// True (and logged, naming what) when the world is stepping.
	bool refuseWhileLocked(const char *what) const;
	/// The event for a contact with entities, manifold points and normals filled; disables the
	/// contact when either body is collision-only.
	PhysicsScreenEvent *contactEvent(b2Contact *contact);
	/// Both entities tracked and with bodies; false otherwise.
	bool bodiesOf(ScreenEntity *entity1, ScreenEntity *entity2, b2Body **body1, b2Body **body2) const;
	/// The anchor (metres) at entity's position + (ax, ay).
	b2Vec2 anchorAt(ScreenEntity *entity, double ax, double ay) const;
	PhysicsJoint *createJoint(const b2JointDef &def);

	/// Clears the handle of every joint Box2D destroys along with one of its bodies.
	class JointGoodbye : public b2DestructionListener {
	public:
		void SayGoodbye(b2Joint *joint) override;
		void SayGoodbye(b2Fixture *) override {}
	};
	JointGoodbye jointGoodbye;

	/// The time-to-steps account of stepping by elapsed time, and the pause and time scale.
	FixedStep stepper;
	bool stepByElapsed = false;
	unsigned long long stepCount = 0;

	/// Set while removePhysicsChild destroys a body: Box2D reports the end of its contacts
	/// while it takes them apart, so a listener must not remove another body then.
	bool removingBody = false;
};

} // namespace Kestrune
