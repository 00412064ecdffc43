/*
 * Builds and drives the hero. The constructor loads the hero instance, attaches a weapon at each
 * weapon point, and creates two Box2D bodies: a torso that cannot rotate, with torso and head
 * circles, and a wheel below it, joined to the torso by a motorised revolute joint. gen()
 * registers the player with the layer and adds marker shapes. Each step Update copies the wheel's
 * position to the picture, keeps the horizontal speed near the scroll speed, caps rising speed and
 * calls HandleInput for the movement flags. handleEvent sets grounded from wheel contacts during
 * the world step, and Update clears it at its end, so airTime counts time without contact.
 */
#include "Player.h"

#include "Globals.h"
#include "Reticule.h"
#include "VexmoorPhysicsScreen.h"
#include "Weapon.h"

#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesInputEvent.h"
#include "KesPhysicsScreenEvent.h"
#include "KesScreenEntityInstance.h"
#include "KesScreenShape.h"
#include "KesScreenSprite.h"

#include <box2d/box2d.h>

#include <cmath>

using namespace Kestrune;

namespace {

const double DEGREES_TO_RADIANS = 0.0174532925;
/// The picture's centre sits this many layer units above the wheel's centre; the wheel's
/// centre sits as far below the torso's.
const double WHEEL_DROP = 8;
// Used as -JUMP_SPEED, because y grows down: it is both the jump's launch speed and the cap on
// rising speed while airborne.
const float JUMP_SPEED = 62;
// jump() works while airTime is at most this; at 60 steps per second that is up to three airborne
// steps (0.05 s passes, 0.067 s does not).
const double JUMP_WINDOW = 0.06;

} // namespace

Player::Player(const Vector2 &position, VexmoorPhysicsScreen *layer)
	: PhysicsScreenEntity(),
	  EventHandler(),
	  heroSprite(nullptr),
	  speedBand(25),
	  wheelBody(nullptr),
	  wheelFixture(nullptr),
	  wheelJoint(nullptr),
	  layer(layer),
	  wheelMarker(nullptr),
	  torsoMarker(nullptr),
	  airTime(0),
	  grounded(false),
	  contactSource(layer) {
	(void)position;
	// worldScale must be set before the divisions below turn layer units into metres; with
	// worldScale 10, the wheel's 10-unit radius becomes 1 m.
	worldScale = layer->worldScale;
	autorun = true;
	collisionOnly = false;

	// From here the layer's contact events reach handleEvent; the destructor removes this
	// registration.
	contactSource->addEventListener(this, PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION);

	speedBand = 25;

	ScreenEntityInstance *hero = new ScreenEntityInstance("data/entities/Hero.entity2d");
	screenEntity = hero;
	// Null when the file has no such entity or it is not a ScreenSprite; the weapon loop and the
	// animation code both check for that.
	heroSprite = dynamic_cast<ScreenSprite *>(hero->getEntityById("heroSprite", true));

	for (Entity *point : hero->getEntitiesByTag("weaponPoint", true)) {
		const String weaponFile = point->getEntityProp("defaultWeapon");
		// A weapon point whose defaultWeapon is the literal text "null" gets no weapon.
		if (weaponFile == "null")
			continue;
		Weapon *weapon = new Weapon(weaponFile, layer);
		weapon->setPosition(point->getPosition());
		weapon->owner = this;
		// Weapons hang under the hero sprite when there is one, otherwise under the instance root;
		// the hero's tree holds them, and the vector only borrows them.
		if (heroSprite)
			heroSprite->addChild(weapon);
		else
			hero->addChild(weapon);
		weapons.push_back(weapon);
	}

	b2World *world = layer->getWorld();
	const Vector3 placed = hero->getConcatenatedMatrix().getPosition();
	const float x = (float)(placed.x / worldScale);
	const float y = (float)(placed.y / worldScale);
	const float drop = (float)(WHEEL_DROP / worldScale);

	b2BodyDef wheelDef;
	wheelDef.type = b2_dynamicBody;
	// bullet turns on continuous collision against other dynamic bodies, and with sleep disabled
	// the wheel keeps being simulated while still.
	wheelDef.bullet = true;
	wheelDef.allowSleep = false;
	wheelDef.position.Set(x, y + drop);
	wheelDef.angle = 0;
	// The pointer is stored as the PhysicsScreenEntity base, so it must be read back as
	// PhysicsScreenEntity*; with EventHandler as a second base, the other base pointers can lie at
	// other addresses.
	wheelDef.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<PhysicsScreenEntity *>(this));
	wheelBody = world->CreateBody(&wheelDef);

	b2CircleShape wheelShape;
	wheelShape.m_radius = (float)(10 / worldScale);
	wheelShape.m_p.Set(0, 0);
	b2FixtureDef wheelFixtureDef;
	wheelFixtureDef.shape = &wheelShape;
	// High friction lets the wheel grip; handleEvent switches it between 80 and 1.55 depending on
	// what the wheel lands on.
	wheelFixtureDef.friction = 80;
	wheelFixtureDef.restitution = 0;
	wheelFixtureDef.density = 1;
	// The wheel is category 2 and the torso category 1, and both mask 3, so they collide with
	// categories 1 and 2; collideConnected false keeps the two joined bodies from colliding with
	// each other.
	wheelFixtureDef.filter.categoryBits = 2;
	wheelFixtureDef.filter.maskBits = 3;
	wheelFixtureDef.filter.groupIndex = 2;
	setFixtureEntity(&wheelFixtureDef, hero);
	wheelFixture = wheelBody->CreateFixture(&wheelFixtureDef);

	b2BodyDef torsoDef;
	torsoDef.type = b2_dynamicBody;
	torsoDef.fixedRotation = true;
	torsoDef.allowSleep = true;
	torsoDef.position.Set(x, y);
	torsoDef.angle = (float)(hero->getRotation() * DEGREES_TO_RADIANS);
	torsoDef.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<PhysicsScreenEntity *>(this));
	body = world->CreateBody(&torsoDef);

	b2CircleShape torsoShape;
	torsoShape.m_radius = (float)(11 / worldScale);
	torsoShape.m_p.Set(0, 0);
	b2FixtureDef torsoFixtureDef;
	torsoFixtureDef.shape = &torsoShape;
	torsoFixtureDef.friction = 0;
	torsoFixtureDef.restitution = 0;
	torsoFixtureDef.density = 1.1f;
	torsoFixtureDef.filter.categoryBits = 1;
	torsoFixtureDef.filter.maskBits = 3;
	torsoFixtureDef.filter.groupIndex = 1;
	setFixtureEntity(&torsoFixtureDef, hero);
	fixture = body->CreateFixture(&torsoFixtureDef);
	// Box2D keeps its own copy of the circle in the fixture: the pairing points at that copy and
	// never frees it.
	shape = fixture->GetShape();

	b2CircleShape headShape;
	headShape.m_radius = (float)(8 / worldScale);
	// The head circle sits 10 units above the torso centre (negative y is up) and, unlike the
	// torso, masks every category.
	headShape.m_p.Set(0, (float)(-10 / worldScale));
	b2FixtureDef headFixtureDef;
	headFixtureDef.shape = &headShape;
	headFixtureDef.friction = 0;
	headFixtureDef.restitution = 0;
	headFixtureDef.density = 1.1f;
	headFixtureDef.filter.categoryBits = 1;
	headFixtureDef.filter.maskBits = 0xFFFF;
	headFixtureDef.filter.groupIndex = 1;
	setFixtureEntity(&headFixtureDef, hero);
	body->CreateFixture(&headFixtureDef);

	// The wheel sits at the joint's anchor, below the torso's centre.
	wheelBody->SetTransform(b2Vec2(x, y + drop), 0);
	b2RevoluteJointDef jointDef;
	jointDef.bodyA = body;
	jointDef.bodyB = wheelBody;
	// Anchor A lies drop below the torso centre, where the wheel was placed, so the joint starts
	// with nothing to correct.
	jointDef.localAnchorA.Set(0, drop);
	jointDef.localAnchorB.Set(0, 0);
	jointDef.referenceAngle = 0;
	jointDef.collideConnected = false;
	jointDef.enableLimit = false;
	jointDef.enableMotor = false;
	// The motor and the limit are switched on only after this assignment, because setJointLimits
	// does nothing while wheelJoint is null.
	wheelJoint = static_cast<b2RevoluteJoint *>(world->CreateJoint(&jointDef));
	wheelJoint->EnableMotor(true);
	setJointLimits(-360, 360);
	wheelJoint->EnableLimit(true);
}

Player::~Player() {
	if (contactSource)
		contactSource->removeAllHandlersForListener(this);
	if (core && core->getInput())
		core->getInput()->removeAllHandlersForListener(this);
	weapons.clear();

	// The bodies go before the hero instance their fixtures name, so the contact ends Box2D
	// reports while taking them apart never carry a deleted entity.
	if (body && !body->GetWorld()->IsLocked()) {
		b2World *world = body->GetWorld();
		if (wheelBody)
			world->DestroyBody(wheelBody);
		world->DestroyBody(body);
		wheelBody = nullptr;
		wheelFixture = nullptr;
		wheelJoint = nullptr;
		body = nullptr;
		fixture = nullptr;
		shape = nullptr;
	}

	// The markers and the hero instance (with the weapons) are layer children: whoever clears
	// the layer deletes them.
}

Player *Player::gen() {
	// From here the layer tracks and updates the player, and the hero instance becomes a layer
	// child.
	layer->addPhysicsChildDirectly(this);
	wheelMarker = new ScreenShape(ScreenShape::SHAPE_CIRCLE, 20, 20, 0, 0);
	torsoMarker = new ScreenShape(ScreenShape::SHAPE_RECT, 16, 16, 0, 0);
	// Alpha 0 hides both markers; Update skips them until this function has created them.
	wheelMarker->setColor(1, 0, 0, 0);
	torsoMarker->setColor(1, 1, 1, 0);
	layer->addChild(wheelMarker);
	layer->addChild(torsoMarker);
	return this;
}

void Player::wake(b2Body *b) {
	if (b)
		b->SetAwake(true);
}

// Static and kinematic bodies are skipped. The impulse acts at the world origin, which gives no
// spin to the torso because the torso has fixed rotation.
void Player::impulse(b2Body *b, double x, double y) {
	if (!b || b->GetType() != b2_dynamicBody)
		return;
	b->SetAwake(true);
	b->ApplyLinearImpulse(b2Vec2((float)x, (float)y), b2Vec2(0, 0), true);
}

void Player::matchWheelToTorso() {
	if (!wheelBody || !body)
		return;
	wake(wheelBody);
	// Velocities are set on the torso directly, so the wheel is given the same velocity to keep
	// the pair moving together.
	wheelBody->SetLinearVelocity(body->GetLinearVelocity());
}

void Player::setJointLimits(double lower, double upper) {
	if (wheelJoint)
		wheelJoint->SetLimits((float)lower, (float)upper);
}

void Player::updateFacing() {
	if (!heroSprite)
		return;
	const double rx = reticule ? reticule->getConcatenatedMatrix().getPosition().x : 0.0;
	for (Weapon *weapon : weapons) {
		const double wx = weapon->getConcatenatedMatrix().getPosition().x;
		// A weapon to the right of the reticule counts as facing back: a weapon at x 120 with the
		// reticule at 80 plays "runBack", or "fireBack" while firing.
		const bool facingBack = wx > rx;
		if (weapon->firing && !facingBack)
			heroSprite->playAnimation("runFiring", 4, false);
		else if (weapon->firing && facingBack)
			heroSprite->playAnimation("fireBack", 12, false);
		else if (facingBack)
			heroSprite->playAnimation("runBack", 8, false);
		else
			heroSprite->playAnimation("run", 0, false);
	}
}

void Player::Update() {
	PhysicsScreenEntity::Update();
	if (!body || !wheelBody || !screenEntity)
		return;
	wake(body);
	wake(wheelBody);

	const b2Vec2 wheelPosition = wheelBody->GetPosition();
	// The picture follows the wheel, not the torso: a wheel at (5, 3) m with worldScale 10 puts
	// the hero at (50, 22) units.
	screenEntity->setPosition(wheelPosition.x * worldScale, wheelPosition.y * worldScale - WHEEL_DROP);

	// airTime grows only while no wheel contact has been reported since the last clear;
	// handleEvent resets it.
	if (!grounded)
		airTime += (float)core->getElapsed();

	if (torsoMarker && wheelMarker) {
		const b2Vec2 torsoPosition = body->GetPosition();
		torsoMarker->setPosition(torsoPosition.x * worldScale, torsoPosition.y * worldScale);
		wheelMarker->setPosition(wheelPosition.x * worldScale, wheelPosition.y * worldScale);
		torsoMarker->setColor(1, 1, 1, 0);
		wheelMarker->setColor(1, 0, 0, 0);
	}

	// Torque is zeroed so the wheel rolls freely under autorun; the braking torque in HandleInput
	// is applied only when standing, which autorun with a moving scroll excludes.
	if (autorun && worldSpeed.x != 0) {
		wheelJoint->SetMaxMotorTorque(0);
		updateFacing();
		// Once speedBand has decayed below 10 on the ground and the torso is no faster than the
		// scroll, a push of -60 times worldSpeed.x and a matching motor speed get the hero running
		// again.
		if (grounded && speedBand < 10 && body->GetLinearVelocity().x <= -worldSpeed.x) {
			impulse(body, worldSpeed.x * -60, 0);
			wheelJoint->SetMotorSpeed((float)(fabs(worldSpeed.x) * 100));
			if (!moveRight && !moveLeft)
				setJointLimits(-360, 360);
			if (!moveRight)
				setJointLimits(wheelBody->GetAngle(), wheelBody->GetAngle() + 360);
		}
		// s is the scroll speed in m/s: with worldSpeed.x -0.5 and worldScale 10, s is 3, and with
		// speedBand 25 the torso's x velocity is clamped to [-22, 28].
		const double s = worldSpeed.x * -60 / worldScale;
		const b2Vec2 v = body->GetLinearVelocity();
		if (v.x > s + speedBand) {
			wake(body);
			body->SetLinearVelocity(b2Vec2((float)(s + speedBand), v.y));
			matchWheelToTorso();
		} else if (v.x < s - speedBand) {
			wake(body);
			body->SetLinearVelocity(b2Vec2((float)(s - speedBand), v.y));
			matchWheelToTorso();
		}
	}

	// Caps the rising speed in the air: a vertical velocity of -80 becomes -62.
	if (!grounded && body->GetLinearVelocity().y < -JUMP_SPEED) {
		wake(body);
		body->SetLinearVelocity(b2Vec2(body->GetLinearVelocity().x, -JUMP_SPEED));
		matchWheelToTorso();
	}

	// After 0.3 s in the air without autorun, zero-width limits lock the wheel.
	if (airTime > 0.3 && !autorun)
		setJointLimits(0, 0);

	// HandleInput runs after the clamps, so its impulses act in this step. grounded is cleared
	// last, so only contacts from the coming world step set it again.
	HandleInput();
	grounded = false;
}

void Player::HandleInput() {
	const double elapsed = core->getElapsed();
	if (moveRight) {
		updateFacing();
		// The right and left blocks are independent; with both flags set, both run in the same
		// step.
		speedBand = 24;
		wheelJoint->SetMotorSpeed(20);
		wake(wheelBody);
		wheelBody->ApplyTorque(200, true);
		// The limits run from the wheel's current angle upward, so the wheel may only turn
		// forward; the left case mirrors this.
		setJointLimits(wheelBody->GetAngle(), wheelBody->GetAngle() + 360);
		// Each step adds 25 while the torso is slower than speedBand, and 40 in the air; the left
		// case checks a fixed -24 instead of speedBand.
		if (body->GetLinearVelocity().x < speedBand) {
			impulse(body, 25, 0);
			if (!grounded)
				impulse(body, 15, 0);
		}
	}
	if (moveLeft) {
		updateFacing();
		speedBand = 24;
		wheelBody->SetFixedRotation(false);
		wheelBody->ResetMassData();
		wheelJoint->SetMotorSpeed(-20);
		wake(wheelBody);
		wheelBody->ApplyTorque(-200, true);
		setJointLimits(wheelBody->GetAngle() - 360, wheelBody->GetAngle());
		if (body->GetLinearVelocity().x > -24) {
			impulse(body, -25, 0);
			if (!grounded)
				impulse(body, -15, 0);
		}
	}
	if (!moveRight && !moveLeft) {
		const bool standing = !autorun || worldSpeed.x == 0;
		if (standing && heroSprite)
			heroSprite->playAnimation("stop", 0, false);
		// At 60 steps per second speedBand loses 20 per second in the air and 200 per second on
		// the ground (about 3.33 per step), so 24 reaches 0 in 8 grounded steps or 72 airborne
		// ones.
		if (speedBand >= 0) {
			speedBand -= 20 * elapsed;
			if (grounded)
				speedBand -= 180 * elapsed;
			// speedBand stays at 0 once clamped and still enters this block every step, so a
			// standing hero's wheel is locked again each step.
			if (speedBand < 0) {
				speedBand = 0;
				if (standing)
					setJointLimits(0, 0);
			}
		}
		if (standing) {
			wake(wheelBody);
			wheelJoint->SetMotorSpeed(0);
			// Motor speed 0 with a torque of 1400 brakes the wheel while standing.
			wheelJoint->SetMaxMotorTorque(1400);
		}
	}
	// With jump released while rising faster than 3 m/s, the rise is scaled by 0.43 each step
	// (-62, -26.7, -11.5, -4.9, -2.1), which gives the short hop.
	if (!moveUp && !grounded && body->GetType() != b2_staticBody && body->GetLinearVelocity().y < -3) {
		wake(body);
		const b2Vec2 v = body->GetLinearVelocity();
		body->SetLinearVelocity(b2Vec2(v.x, v.y * 0.43f));
	}
}

void Player::jump() {
	if (airTime > JUMP_WINDOW || !body || !wheelBody)
		return;
	wake(body);
	body->SetLinearVelocity(b2Vec2(body->GetLinearVelocity().x, -JUMP_SPEED));
	matchWheelToTorso();
	// Zero-width limits lock the wheel for the jump.
	setJointLimits(0, 0);
}

void Player::handleEvent(Event *event) {
	// Only contact-start events from the layer get past this check, and the static_cast below
	// relies on it.
	if (event->getDispatcher() != contactSource || event->getEventCode() != PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION)
		return;
	PhysicsScreenEvent *contactEvent = static_cast<PhysicsScreenEvent *>(event);
	if (!contactEvent->contact || !wheelBody)
		return;
	b2Body *a = contactEvent->contact->GetFixtureA()->GetBody();
	b2Body *b = contactEvent->contact->GetFixtureB()->GetBody();
	b2Body *other = nullptr;
	if (a == wheelBody)
		other = b;
	else if (b == wheelBody)
		other = a;
	if (!other)
		return;
	b2Fixture *otherFixture = other->GetFixtureList();
	// Only the other body's first fixture is checked; when its groupIndex is 3, the contact
	// neither grounds the hero nor changes friction.
	if (otherFixture && otherFixture->GetFilterData().groupIndex == 3)
		return;
	// Dynamic bodies get low wheel friction; static and kinematic ones get the high gripping
	// value.
	wheelFixture->SetFriction(other->GetType() == b2_dynamicBody ? 1.55f : 80.0f);
	// A jump control held while landing does not re-arm the jump.
	if (!moveUp) {
		grounded = true;
		airTime = 0;
	}
}
