/*
 * Runs a Box2D world behind a Screen and pairs each tracked screen entity with a
 * PhysicsScreenEntity record in physicsChildren. Records are made by the add/track calls and
 * removed by removePhysicsChild or removeChild. Update first lets every record sync its entity and
 * body, then steps the world as many times as stepsDue says. During the step, Box2D calls
 * BeginContact, PreSolve, PostSolve and EndContact on this screen; these keep the contacts list
 * that testEntityCollision reads and dispatch PhysicsScreenEvents. Joints are wrapped in
 * PhysicsJoint handles that are cleared whenever their joint goes, and changes that would touch
 * the world during a step are refused and logged.
 */
#include "KesPhysicsScreen.h"

#include "KesAssert.h"
#include "KesCore.h"
#include "KesCoreServices.h"
#include "KesLogger.h"
#include "KesScreenEntity.h"
#include "MathPrivate.h"

#include <algorithm>

namespace Kestrune {

namespace {

/// The default step, 1/60 s computed in single precision (0.01666666753590107): the step every
/// default physics screen has always taken.
constexpr double kDefaultTimeStep = static_cast<double>(1.0f / 60.0f);

// The owner comes from the body's user data, so a body whose owner pointer was cleared (pointer 0)
// counts as a normal body.
bool isCollisionOnly(const b2Body *body) {
	const PhysicsScreenEntity *owner = PhysicsScreenEntity::getBodyOwner(body);
	return owner && owner->collisionOnly;
}

} // namespace

// A world scale of 10 means 10 screen units make one metre, so a point at screen (100, 50) sits at
// (10, 5) in the world.
PhysicsScreen::PhysicsScreen() : Screen(), b2ContactListener() {
	init(10.0, kDefaultTimeStep, 10, 10);
}

// freq is in steps per second. For example, 60 gives a step of 1/60 computed in double, which
// differs slightly from kDefaultTimeStep's single-precision value.
PhysicsScreen::PhysicsScreen(double worldScale, double freq, int velIterations, int posIterations)
	: Screen(), b2ContactListener() {
	init(worldScale, 1.0 / freq, velIterations, posIterations);
}

void PhysicsScreen::init(double newWorldScale, double newTimeStep, int velIterations, int posIterations) {
	worldScale = newWorldScale;
	timeStep = newTimeStep;
	velocityIterations = velIterations;
	positionIterations = posIterations;
	// Gravity is +10 m/s² along y. The destruction listener lets joints that Box2D destroys along
	// with a body clear their handles, and the stepper starts from the same step length that
	// Update passes to Step.
	world = new b2World(b2Vec2(0.0f, 10.0f));
	world->SetAllowSleeping(true);
	world->SetContactListener(this);
	world->SetDestructionListener(&jointGoodbye);
	stepper = FixedStep(timeStep);
}

// physicsChildren is emptied first, so end-of-contact listeners fired by each body's destruction
// find no records to look up or remove again. Screen entities are deleted only when ownsEntities
// is set.
PhysicsScreen::~PhysicsScreen() {
	// Each body's destruction reports the end of its contacts through this screen.
	std::vector<PhysicsScreenEntity *> owned;
	owned.swap(physicsChildren);
	std::vector<ScreenEntity *> tracked;
	for (PhysicsScreenEntity *physicsEntity : owned) {
		// The entity pointer is taken before the record is deleted, because it cannot be read
		// afterwards.
		if (ownsEntities && physicsEntity->getScreenEntity())
			tracked.push_back(physicsEntity->getScreenEntity());
		delete physicsEntity;
	}
	// All taken out of their parents first (while every parent is alive), so an owning parent
	// (or the root) does not delete them a second time, even a tracked parent of a tracked child.
	for (ScreenEntity *entity : tracked) {
		if (Entity *parent = entity->getParentEntity())
			parent->removeChild(entity);
	}
	for (ScreenEntity *entity : tracked)
		delete entity;
	// Any contact still listed would point into the world about to be freed.
	contacts.clear();
	// Handles outlive the world: they stop pointing into it.
	for (b2Joint *joint = world->GetJointList(); joint; joint = joint->GetNext()) {
		if (PhysicsJoint *handle = reinterpret_cast<PhysicsJoint *>(joint->GetUserData().pointer))
			handle->joint = nullptr;
	}
	delete world;
	world = nullptr;
}

// Box2D locks the world for the whole of Step, contact callbacks included. Callers treat true as
// "do nothing" and return null or nothing.
bool PhysicsScreen::refuseWhileLocked(const char *what) const {
	if (!world->IsLocked())
		return false;
	Logger::error("Physics screen refused %s during a world step (make the change after the step)", what);
	return true;
}

void PhysicsScreen::handleEvent(Event *event) {
	(void)event;
}

// Gravity is in metres per second squared, passed straight to Box2D with no worldScale conversion.
void PhysicsScreen::setGravity(Vector2 gravity) {
	world->SetGravity(b2Vec2(static_cast<float>(gravity.x), static_cast<float>(gravity.y)));
}

// Bodies

PhysicsScreenEntity *PhysicsScreen::trackPhysicsChild(ScreenEntity *newEntity, int entType, bool isStatic,
	double friction, double density, double restitution, bool isSensor, bool fixedRotation, int groupIndex) {
	// Tracks an entity without making it a child; the caller decides where it lives in the scene.
	KES_ASSERT(newEntity);
	// A second body for the same entity would fight the first, and removing the entity would
	// leave the second one pointing at it.
	KES_ASSERT(!getPhysicsByScreenEntity(newEntity));
	if (!newEntity || refuseWhileLocked("a new body"))
		return nullptr;
	// A Box2D body's position is the centre of its shape, and the shapes are built around the
	// origin, so the entity must be positioned by its centre too.
	newEntity->setPositionMode(ScreenEntity::POSITION_CENTER);
	PhysicsScreenEntity *physicsEntity = new PhysicsScreenEntity(newEntity, world, worldScale, entType, isStatic,
		friction, density, restitution, isSensor, fixedRotation, groupIndex);
	physicsChildren.push_back(physicsEntity);
	// A record whose shape or body was refused has no body, yet it is still listed and returned;
	// every motion call then does nothing for it.
	if (physicsEntity->body)
		physicsEntity->body->SetAwake(true);
	return physicsEntity;
}

// The lock check comes before addChild, so a refused call never leaves the entity added as a child
// without a body.
PhysicsScreenEntity *PhysicsScreen::addPhysicsChild(ScreenEntity *newEntity, int entType, bool isStatic,
	double friction, double density, double restitution, bool isSensor, bool fixedRotation, int groupIndex) {
	KES_ASSERT(newEntity);
	if (!newEntity || refuseWhileLocked("a new body"))
		return nullptr;
	addChild(newEntity);
	return trackPhysicsChild(newEntity, entType, isStatic, friction, density, restitution, isSensor,
		fixedRotation, groupIndex);
}

// The kinematic type is applied after creation and never to a static body. For example, isStatic
// together with kinematic stays static.
PhysicsScreenEntity *PhysicsScreen::addPhysicsChild(ScreenEntity *newEntity, const PhysicsBodyOptions &options) {
	PhysicsScreenEntity *physicsEntity = addPhysicsChild(newEntity, options.shape, options.isStatic, options.friction,
		options.density, options.restitution, options.isSensor, options.fixedRotation, options.groupIndex);
	if (physicsEntity && physicsEntity->body && options.kinematic && !options.isStatic)
		physicsEntity->body->SetType(b2_kinematicBody);
	return physicsEntity;
}

// A dynamic body with zero friction, density and restitution. Because collisionOnly is set, Update
// moves the body to the entity, and the contact callbacks disable its contacts. sensorOnly makes
// the fixture a sensor.
PhysicsScreenEntity *PhysicsScreen::addCollisionChild(ScreenEntity *newEntity, int entType, int groupIndex,
	bool sensorOnly) {
	KES_ASSERT(newEntity);
	if (!newEntity || refuseWhileLocked("a new body"))
		return nullptr;
	addChild(newEntity);
	PhysicsScreenEntity *physicsEntity =
		trackPhysicsChild(newEntity, entType, false, 0.0, 0.0, 0.0, sensorOnly, false, groupIndex);
	physicsEntity->collisionOnly = true;
	return physicsEntity;
}

// The same kind of follower body as addCollisionChild, but it is always a sensor and is not added
// as a child.
PhysicsScreenEntity *PhysicsScreen::trackCollisionChild(ScreenEntity *newEntity, int entType, int groupIndex) {
	PhysicsScreenEntity *physicsEntity =
		trackPhysicsChild(newEntity, entType, false, 0.0, 0.0, 0.0, true, false, groupIndex);
	if (physicsEntity)
		physicsEntity->collisionOnly = true;
	return physicsEntity;
}

// Returns the record to the caller, who owns it, with its body already destroyed. It returns null
// when the entity is untracked, the world is stepping, or another removal is in progress.
PhysicsScreenEntity *PhysicsScreen::removePhysicsChild(ScreenEntity *entityToRemove) {
	auto it = std::find_if(physicsChildren.begin(), physicsChildren.end(),
		[entityToRemove](PhysicsScreenEntity *p) { return p->getScreenEntity() == entityToRemove; });
	if (it == physicsChildren.end() || refuseWhileLocked("to remove a body"))
		return nullptr;
	// DestroyBody reports EndContact for each touching contact, and a listener calling removeChild
	// from there would re-enter here mid-destruction.
	if (removingBody) {
		Logger::error("Physics screen refused to remove a body during another body's removal (make the change "
					"after it)");
		return nullptr;
	}
	PhysicsScreenEntity *physicsEntity = *it;
	if (physicsEntity->body) {
		removingBody = true;
		world->DestroyBody(physicsEntity->body);
		removingBody = false;
	}
	// Clearing the pointers means the record's destructor will not destroy the body again. Box2D
	// frees the fixture together with the body.
	physicsEntity->body = nullptr;
	physicsEntity->fixture = nullptr;
	// Looked up again: the end-of-contact listeners may have changed the list.
	it = std::find(physicsChildren.begin(), physicsChildren.end(), physicsEntity);
	if (it != physicsChildren.end())
		physicsChildren.erase(it);
	Screen::removeChild(entityToRemove);
	return physicsEntity;
}

// A tracked entity also loses its record and body. An untracked one goes through the plain Screen
// removal.
void PhysicsScreen::removeChild(ScreenEntity *entityToRemove) {
	if (getPhysicsByScreenEntity(entityToRemove))
		delete removePhysicsChild(entityToRemove);
	else
		Screen::removeChild(entityToRemove);
}

// A linear search by entity, so every per-entity call below costs one pass over physicsChildren.
PhysicsScreenEntity *PhysicsScreen::getPhysicsByScreenEntity(ScreenEntity *entity) const {
	for (PhysicsScreenEntity *physicsEntity : physicsChildren)
		if (physicsEntity->getScreenEntity() == entity)
			return physicsEntity;
	return nullptr;
}

// Matches only the single fixture each record creates; a null fixture always yields null.
PhysicsScreenEntity *PhysicsScreen::getPhysicsEntityByFixture(b2Fixture *fixture) const {
	if (!fixture)
		return nullptr;
	for (PhysicsScreenEntity *physicsEntity : physicsChildren)
		if (physicsEntity->fixture == fixture)
			return physicsEntity;
	return nullptr;
}

PhysicsScreenEntity *PhysicsScreen::getPhysicsEntityByShape(b2Shape *shape) const {
	if (!shape)
		return nullptr;
	for (PhysicsScreenEntity *physicsEntity : physicsChildren) {
		// Either the entity's own shape or the copy Box2D keeps in the fixture.
		if (physicsEntity->shape == shape || (physicsEntity->fixture && physicsEntity->fixture->GetShape() == shape))
			return physicsEntity;
	}
	return nullptr;
}

// Motion

void PhysicsScreen::setLinearVelocity(ScreenEntity *entity, Vector2 velocity) {
	// Velocity is in screen units per second: with scale 10, (50, 0) becomes 5 m/s.
	if (PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity))
		physicsEntity->setLinearVelocity(velocity);
}

// An untracked entity reads as still, (0, 0).
Vector2 PhysicsScreen::getLinearVelocity(ScreenEntity *entity) const {
	PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity);
	return physicsEntity ? physicsEntity->getLinearVelocity() : Vector2(0.0, 0.0);
}

void PhysicsScreen::setPosition(ScreenEntity *entity, Vector2 pos) {
	if (PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity))
		physicsEntity->setPosition(pos);
}

void PhysicsScreen::wakeUp(ScreenEntity *entity) {
	PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity);
	if (physicsEntity && physicsEntity->body)
		physicsEntity->body->SetAwake(true);
}

// Returns Box2D's metres per second unscaled, unlike getLinearVelocity. For example, at scale 10 a
// body moving at 5 m/s reads 5 here and 50 there.
Vector2 PhysicsScreen::getVelocity(ScreenEntity *entity) const {
	PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity);
	if (!physicsEntity || !physicsEntity->body)
		return Vector2(0.0, 0.0);
	const b2Vec2 &v = physicsEntity->body->GetLinearVelocity();
	return Vector2(v.x, v.y);
}

// The record treats a zero component as "keep the current one" and passes values unscaled.
void PhysicsScreen::setVelocity(ScreenEntity *entity, double fx, double fy) {
	if (PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity))
		physicsEntity->setVelocity(fx, fy);
}

void PhysicsScreen::setVelocityX(ScreenEntity *entity, double fx) {
	if (PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity))
		physicsEntity->setVelocityX(fx);
}

void PhysicsScreen::setVelocityY(ScreenEntity *entity, double fy) {
	if (PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity))
		physicsEntity->setVelocityY(fy);
}

// Radians per second, passed to Box2D with no conversion and without waking the body.
void PhysicsScreen::setSpin(ScreenEntity *entity, double spin) {
	PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity);
	if (physicsEntity && physicsEntity->body)
		physicsEntity->body->SetAngularVelocity(static_cast<float>(spin));
}

// Wakes the body, then applies the force in world units at the body's origin.
void PhysicsScreen::applyForce(ScreenEntity *entity, double fx, double fy) {
	PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity);
	if (!physicsEntity || !physicsEntity->body)
		return;
	b2Body *body = physicsEntity->body;
	body->SetAwake(true);
	body->ApplyForce(b2Vec2(static_cast<float>(fx), static_cast<float>(fy)), body->GetPosition(), true);
}

// The record applies the impulse only to dynamic bodies, in unscaled world units.
void PhysicsScreen::applyImpulse(ScreenEntity *entity, double fx, double fy) {
	if (PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity))
		physicsEntity->applyImpulse(fx, fy);
}

// Position is in screen units and angle in degrees; the record converts both.
void PhysicsScreen::setTransform(ScreenEntity *entity, Vector2 pos, double angle) {
	if (PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity))
		physicsEntity->setTransform(pos, angle);
}

// Joints

bool PhysicsScreen::bodiesOf(ScreenEntity *entity1, ScreenEntity *entity2, b2Body **body1, b2Body **body2) const {
	// Both entities must be tracked and have bodies; otherwise the outputs are left untouched and
	// the result is false.
	PhysicsScreenEntity *p1 = getPhysicsByScreenEntity(entity1);
	PhysicsScreenEntity *p2 = getPhysicsByScreenEntity(entity2);
	if (!p1 || !p2 || !p1->body || !p2->body)
		return false;
	*body1 = p1->body;
	*body2 = p2->body;
	return true;
}

// Adds the offset to the entity's own position field and converts to metres. For example, position
// (100, 50) with offset (10, 0) at scale 10 gives (11, 5).
b2Vec2 PhysicsScreen::anchorAt(ScreenEntity *entity, double ax, double ay) const {
	return b2Vec2(static_cast<float>((entity->position.x + ax) / worldScale),
		static_cast<float>((entity->position.y + ay) / worldScale));
}

// The caller owns the returned handle. The joint's user data points back at it, so JointGoodbye
// and the screen's destructor can clear it.
PhysicsJoint *PhysicsScreen::createJoint(const b2JointDef &def) {
	b2Joint *joint = world->CreateJoint(&def);
	if (!joint)
		return nullptr;
	PhysicsJoint *handle = new PhysicsJoint(joint);
	joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(handle);
	return handle;
}

// Box2D calls this for joints it destroys because one of their bodies is being destroyed. The
// handle stays alive with a null joint, so destroyJoint on it later does nothing.
void PhysicsScreen::JointGoodbye::SayGoodbye(b2Joint *joint) {
	if (PhysicsJoint *handle = reinterpret_cast<PhysicsJoint *>(joint->GetUserData().pointer))
		handle->joint = nullptr;
}

// Initialize sets the rod's length to the distance between the two entity positions at creation.
PhysicsJoint *PhysicsScreen::createDistanceJoint(ScreenEntity *entity1, ScreenEntity *entity2, bool collideConnected) {
	b2Body *bodyA = nullptr;
	b2Body *bodyB = nullptr;
	if (!bodiesOf(entity1, entity2, &bodyA, &bodyB) || refuseWhileLocked("a new joint"))
		return nullptr;
	b2DistanceJointDef def;
	def.Initialize(bodyA, bodyB, anchorAt(entity1, 0.0, 0.0), anchorAt(entity2, 0.0, 0.0));
	// A rigid rod: no spring.
	def.stiffness = 0.0f;
	def.damping = 0.0f;
	def.collideConnected = collideConnected;
	return createJoint(def);
}

// Only collideConnected is taken from the options.
PhysicsJoint *PhysicsScreen::createDistanceJoint(ScreenEntity *entity1, ScreenEntity *entity2,
	const DistanceJointOptions &options) {
	return createDistanceJoint(entity1, entity2, options.collideConnected);
}

PhysicsJoint *PhysicsScreen::createRevoluteJoint(ScreenEntity *entity1, ScreenEntity *entity2,
	const RevoluteJointOptions &o) {
	return createRevoluteJoint(entity1, entity2, o.anchor.x, o.anchor.y, o.collideConnected, o.enableLimit,
		o.lowerAngle, o.upperAngle, o.enableMotor, o.motorSpeed, o.maxMotorTorque);
}

PhysicsJoint *PhysicsScreen::createPrismaticJoint(ScreenEntity *entity1, ScreenEntity *entity2,
	const PrismaticJointOptions &o) {
	return createPrismaticJoint(entity1, entity2, o.axis, o.anchor.x, o.anchor.y, o.collideConnected,
		o.lowerTranslation, o.upperTranslation, o.enableLimit, o.motorSpeed, o.maxMotorForce, o.enableMotor);
}

PhysicsJoint *PhysicsScreen::createLineJoint(ScreenEntity *entity1, ScreenEntity *entity2, const LineJointOptions &o) {
	return createLineJoint(entity1, entity2, o.axis, o.anchor.x, o.anchor.y, o.collideConnected,
		o.lowerTranslation, o.upperTranslation, o.enableLimit, o.motorSpeed, o.maxMotorTorque, o.enableMotor);
}

// The limits arrive in degrees and are converted, while motor speed and torque pass through as
// given. The fields set before Initialize stay, because it fills only the anchors and the
// reference angle.
PhysicsJoint *PhysicsScreen::createRevoluteJoint(ScreenEntity *entity1, ScreenEntity *entity2, double ax, double ay,
	bool collideConnected, bool enableLimit, double lowerLimit, double upperLimit, bool motorEnabled,
	double motorSpeed, double maxTorque) {
	b2Body *bodyA = nullptr;
	b2Body *bodyB = nullptr;
	if (!bodiesOf(entity1, entity2, &bodyA, &bodyB) || refuseWhileLocked("a new joint"))
		return nullptr;
	b2RevoluteJointDef def;
	def.collideConnected = collideConnected;
	def.enableLimit = enableLimit;
	def.lowerAngle = static_cast<float>(lowerLimit * kDegreesToRadians);
	def.upperAngle = static_cast<float>(upperLimit * kDegreesToRadians);
	def.enableMotor = motorEnabled;
	def.motorSpeed = static_cast<float>(motorSpeed);
	def.maxMotorTorque = static_cast<float>(maxTorque);
	def.Initialize(bodyA, bodyB, anchorAt(entity1, ax, ay));
	return createJoint(def);
}

// The translation limits are in screen units and are converted to metres: 0 to 200 at scale 10
// becomes 0 to 20.
PhysicsJoint *PhysicsScreen::createPrismaticJoint(ScreenEntity *entity1, ScreenEntity *entity2, Vector2 worldAxis,
	double ax, double ay, bool collideConnected, double lowerTranslation, double upperTranslation, bool enableLimit,
	double motorSpeed, double motorForce, bool motorEnabled) {
	b2Body *bodyA = nullptr;
	b2Body *bodyB = nullptr;
	if (!bodiesOf(entity1, entity2, &bodyA, &bodyB) || refuseWhileLocked("a new joint"))
		return nullptr;
	b2PrismaticJointDef def;
	def.collideConnected = collideConnected;
	def.enableLimit = enableLimit;
	def.lowerTranslation = static_cast<float>(lowerTranslation / worldScale);
	def.upperTranslation = static_cast<float>(upperTranslation / worldScale);
	def.enableMotor = motorEnabled;
	def.motorSpeed = static_cast<float>(motorSpeed);
	def.maxMotorForce = static_cast<float>(motorForce);
	def.Initialize(bodyA, bodyB, anchorAt(entity1, ax, ay),
		b2Vec2(static_cast<float>(worldAxis.x), static_cast<float>(worldAxis.y)));
	return createJoint(def);
}

// Built on Box2D's wheel joint with limits scaled like the prismatic joint, but the motor is given
// a torque rather than a force.
PhysicsJoint *PhysicsScreen::createLineJoint(ScreenEntity *entity1, ScreenEntity *entity2, Vector2 worldAxis,
	double ax, double ay, bool collideConnected, double lowerTranslation, double upperTranslation, bool enableLimit,
	double motorSpeed, double maxMotorTorque, bool motorEnabled) {
	b2Body *bodyA = nullptr;
	b2Body *bodyB = nullptr;
	if (!bodiesOf(entity1, entity2, &bodyA, &bodyB) || refuseWhileLocked("a new joint"))
		return nullptr;
	b2WheelJointDef def;
	def.collideConnected = collideConnected;
	def.enableLimit = enableLimit;
	def.lowerTranslation = static_cast<float>(lowerTranslation / worldScale);
	def.upperTranslation = static_cast<float>(upperTranslation / worldScale);
	def.enableMotor = motorEnabled;
	def.motorSpeed = static_cast<float>(motorSpeed);
	def.maxMotorTorque = static_cast<float>(maxMotorTorque);
	// No suspension spring: free travel along the axis, as a line joint.
	def.stiffness = 0.0f;
	def.damping = 0.0f;
	// Box2D's wheel joint takes the axis as it comes: a unit axis keeps translations in metres.
	b2Vec2 axis(static_cast<float>(worldAxis.x), static_cast<float>(worldAxis.y));
	// For example, an axis of (3, 4) becomes (0.6, 0.8).
	axis.Normalize();
	def.Initialize(bodyA, bodyB, anchorAt(entity1, ax, ay), axis);
	return createJoint(def);
}

// The handle is not deleted; the caller still owns it. Its joint pointer is left null, so a second
// call returns at the first check.
void PhysicsScreen::destroyJoint(PhysicsJoint *joint) {
	if (!joint || !joint->joint || refuseWhileLocked("to destroy a joint"))
		return;
	joint->joint->GetUserData().pointer = 0;
	world->DestroyJoint(joint->joint);
	joint->joint = nullptr;
}

// Mouse joints carry no handle here, so there is no user data to clear.
void PhysicsScreen::destroyMouseJoint(b2MouseJoint *mJoint) {
	if (!mJoint || refuseWhileLocked("to destroy a joint"))
		return;
	world->DestroyJoint(mJoint);
}

// Queries

bool PhysicsScreen::testEntityCollision(ScreenEntity *entity1, ScreenEntity *entity2) const {
	// Reads the contacts list, which holds contacts that have begun touching and not yet ended,
	// matched by body in either order. Contacts of collision-only bodies are listed too.
	PhysicsScreenEntity *p1 = getPhysicsByScreenEntity(entity1);
	PhysicsScreenEntity *p2 = getPhysicsByScreenEntity(entity2);
	if (!p1 || !p2 || !p1->body || !p2->body)
		return false;
	for (b2Contact *contact : contacts) {
		const b2Body *a = contact->GetFixtureA()->GetBody();
		const b2Body *b = contact->GetFixtureB()->GetBody();
		if ((a == p1->body && b == p2->body) || (a == p2->body && b == p1->body))
			return true;
	}
	return false;
}

ScreenEntity *PhysicsScreen::getEntityAtPosition(double x, double y) const {
	// Returns the first match in physicsChildren order, which is the order of tracking; x and y
	// are screen units.
	for (PhysicsScreenEntity *physicsEntity : physicsChildren)
		if (testEntityAtPosition(physicsEntity->getScreenEntity(), x, y))
			return physicsEntity->getScreenEntity();
	return nullptr;
}

bool PhysicsScreen::testEntityAtPosition(ScreenEntity *entity, double x, double y) const {
	// Tests only the record's single fixture against its body's current transform.
	PhysicsScreenEntity *physicsEntity = getPhysicsByScreenEntity(entity);
	if (!physicsEntity || !physicsEntity->body || !physicsEntity->fixture)
		return false;
	const b2Vec2 point(static_cast<float>(x / worldScale), static_cast<float>(y / worldScale));
	return physicsEntity->fixture->GetShape()->TestPoint(physicsEntity->body->GetTransform(), point);
}

// Frame

void PhysicsScreen::setStepByElapsedTime(bool enable, int maxStepsPerFrame) {
	// The account is reset so that time gathered under the previous mode is not spent under the
	// new one.
	stepByElapsed = enable;
	stepper.setMaxStepsPerFrame(maxStepsPerFrame);
	stepper.reset();
}

void PhysicsScreen::setPaused(bool pause) {
	stepper.setPaused(pause);
}

void PhysicsScreen::setTimeScale(double scale) {
	stepper.setTimeScale(scale);
}

// Returns the number of world steps for this Update; the step length itself is always timeStep.
int PhysicsScreen::stepsDue() {
	// The plain case takes its one step as it always has, untouched by the account.
	if (!stepByElapsed && !stepper.isPaused() && stepper.getTimeScale() == 1.0)
		return 1;
	// timeStep can be written after construction. The account is then rebuilt for the new length,
	// keeping its step cap, time scale and pause.
	if (stepper.getStepSeconds() != timeStep && timeStep > 0.0) {
		// timeStep was written: the account follows it, keeping its settings.
		FixedStep renewed(timeStep, stepper.getMaxStepsPerFrame());
		renewed.setTimeScale(stepper.getTimeScale());
		renewed.setPaused(stepper.isPaused());
		stepper = renewed;
	}
	// Without elapsed timing, each frame feeds exactly one timeStep into the account. With it, the
	// core's elapsed seconds are fed instead, or 0 when there is no core.
	double seconds = timeStep;
	if (stepByElapsed) {
		Core *core = CoreServices::getInstance()->getCore();
		seconds = core ? core->getElapsed() : 0.0;
	}
	return stepper.advance(seconds);
}

void PhysicsScreen::Update() {
	// Records sync before the steps. Each entity therefore shows its body as it stood before this
	// frame's steps, and each collision-only body starts the steps where its entity was.
	for (size_t i = 0; i < physicsChildren.size(); i++)
		physicsChildren[i]->Update();
	const int steps = stepsDue();
	for (int i = 0; i < steps; i++) {
		world->Step(static_cast<float>(timeStep), velocityIterations, positionIterations);
		stepCount++;
	}
}

// Contacts

PhysicsScreenEvent *PhysicsScreen::contactEvent(b2Contact *contact) {
	// Builds a new event for one dispatch. Points are converted to screen units, but normals are
	// not. Only the first world point is kept, and the impulses start at 0 for PostSolve to fill.
	b2Fixture *fixtureA = contact->GetFixtureA();
	b2Fixture *fixtureB = contact->GetFixtureB();
	b2Body *bodyA = fixtureA->GetBody();
	b2Body *bodyB = fixtureB->GetBody();

	PhysicsScreenEvent *event = new PhysicsScreenEvent();
	event->firstEntity = PhysicsScreenEntity::getFixtureEntity(fixtureA);
	event->secondEntity = PhysicsScreenEntity::getFixtureEntity(fixtureB);

	// Sensor contacts have no manifold points: their normals and points stay (0, 0).
	const b2Manifold *manifold = contact->GetManifold();
	if (manifold->pointCount > 0) {
		b2WorldManifold worldManifold;
		worldManifold.Initialize(manifold, bodyA->GetTransform(), fixtureA->GetShape()->m_radius,
			bodyB->GetTransform(), fixtureB->GetShape()->m_radius);
		event->localNormal = Vector2(manifold->localNormal.x, manifold->localNormal.y);
		event->worldNormal = Vector2(worldManifold.normal.x, worldManifold.normal.y);
		event->localPoint = Vector2(manifold->localPoint.x * worldScale, manifold->localPoint.y * worldScale);
		event->worldPoint = Vector2(worldManifold.points[0].x * worldScale, worldManifold.points[0].y * worldScale);
	}
	event->contact = contact;
	event->normalImpulse = 0.0;
	event->tangentImpulse = 0.0;
	return event;
}

// Events are built only when a handler listens for them: a world of many resting bodies
// reports thousands of contacts per step.

void PhysicsScreen::BeginContact(b2Contact *contact) {
	// Collision-only contacts are disabled here and again in PreSolve. The begin event (code 2)
	// goes out before the first code 0, each with its own event, and the contact is listed even
	// when no one listens.
	if (isCollisionOnly(contact->GetFixtureA()->GetBody()) || isCollisionOnly(contact->GetFixtureB()->GetBody()))
		contact->SetEnabled(false);
	if (hasEventListener(PhysicsScreenEvent::EVENT_BEGIN_SHAPE_COLLISION))
		dispatchEvent(contactEvent(contact), PhysicsScreenEvent::EVENT_BEGIN_SHAPE_COLLISION);
	if (hasEventListener(PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION))
		dispatchEvent(contactEvent(contact), PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION);
	contacts.push_back(contact);
}

void PhysicsScreen::PreSolve(b2Contact *contact, const b2Manifold *oldManifold) {
	(void)oldManifold;
	// Collision-only bodies report their contacts but never push or are pushed.
	if (isCollisionOnly(contact->GetFixtureA()->GetBody()) || isCollisionOnly(contact->GetFixtureB()->GetBody()))
		contact->SetEnabled(false);
}

// The event carries the largest impulse over the points, taking only points both the manifold and
// the impulse report. For example, normal impulses 0.3 and 0.7 give 0.7.
void PhysicsScreen::PostSolve(b2Contact *contact, const b2ContactImpulse *impulse) {
	if (!hasEventListener(PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION))
		return;
	PhysicsScreenEvent *event = contactEvent(contact);
	const int32 count = std::min(contact->GetManifold()->pointCount, impulse->count);
	for (int32 i = 0; i < count; i++) {
		event->normalImpulse = std::max(event->normalImpulse, static_cast<double>(impulse->normalImpulses[i]));
		event->tangentImpulse = std::max(event->tangentImpulse, static_cast<double>(impulse->tangentImpulses[i]));
	}
	dispatchEvent(event, PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION);
}

// The contact is unlisted whether or not anyone listens, so testEntityCollision stops matching it.
// The end event carries only the two entities and the contact; its normals, points and impulses
// keep their defaults.
void PhysicsScreen::EndContact(b2Contact *contact) {
	auto it = std::find(contacts.begin(), contacts.end(), contact);
	if (it != contacts.end())
		contacts.erase(it);
	if (!hasEventListener(PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION))
		return;
	PhysicsScreenEvent *event = new PhysicsScreenEvent();
	event->firstEntity = PhysicsScreenEntity::getFixtureEntity(contact->GetFixtureA());
	event->secondEntity = PhysicsScreenEntity::getFixtureEntity(contact->GetFixtureB());
	event->contact = contact;
	dispatchEvent(event, PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION);
}

} // namespace Kestrune
