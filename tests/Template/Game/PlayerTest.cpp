// The hero in a real game layer: its two bodies and motorised joint, ground contact, the jump
// window and short jump, the speed band, the autorun clamp, facing and the mouse buttons.

#include "GameObjectFixture.h"

#include "ActiveEntity.h"
#include "Controls.h"
#include "Player.h"
#include "Reticule.h"
#include "Weapon.h"

#include "KesScreenEntityInstance.h"
#include "KesScreenShape.h"
#include "KesScreenSprite.h"

#include <cmath>

using namespace Kestrune;
using KesTest::GameObjectTest;

namespace {

/// Box2D's gravity step of one frame: 170 m/s² over 1/60 s.
const double GRAVITY_STEP = 170.0 / 60.0;

} // namespace

class PlayerTest : public GameObjectTest {
protected:
	void SetUp() override {
		GameObjectTest::SetUp();
		makeLayer();
		aim = std::make_unique<Reticule>("data/gfx/reticule.png", 18, 18, nullptr);
		reticule = aim.get();
		reticule->position = Vector3(200, 0, 0);
		player = (new Player(Vector2(0, 0), layer))->gen();
		layer->hero = player;
		afterLayer.push_back(player->getScreenEntity());
	}
	void TearDown() override {
		// The reticule goes while the core services it reaches on deletion still exist.
		reticule = nullptr;
		aim.reset();
		GameObjectTest::TearDown();
	}

	/// A static ground box whose top is at y top (layer units), 4000 units wide.
	ScreenShape *addGround(double top) {
		ScreenShape *ground = new ScreenShape(ScreenShape::SHAPE_RECT, 4000, 200, 0, 0);
		ground->setPosition(0, top + 100);
		layer->addPhysicsChild(ground, 1, true, 0.8, 1, 0, false, false, 0);
		return ground;
	}

	/// The hero back at its start, at rest.
	void resetHero() {
		player->body->SetTransform(b2Vec2(0, 0), 0);
		player->wheelBody->SetTransform(b2Vec2(0, 0.8f), 0);
		player->body->SetLinearVelocity(b2Vec2(0, 0));
		player->wheelBody->SetLinearVelocity(b2Vec2(0, 0));
	}

	/// The hero standing still on the ground (top at y 20, where its wheel rests).
	ScreenShape *standOnGround() {
		resetHero();
		autorun = false;
		worldSpeed.set(0, 0);
		ScreenShape *ground = addGround(20);
		frames(60);
		EXPECT_FLOAT_EQ(player->airTime, 0);
		return ground;
	}

	b2Vec2 torsoVelocity() const { return player->body->GetLinearVelocity(); }

	std::unique_ptr<Reticule> aim;
	Player *player = nullptr;
};

TEST_F(PlayerTest, TheHeroIsATorsoOnAMotorisedWheel) {
	ASSERT_NE(player->heroSprite, nullptr);
	EXPECT_EQ(player->heroSprite->id, "heroSprite");
	EXPECT_TRUE(autorun);
	EXPECT_DOUBLE_EQ(player->speedBand, 25);
	EXPECT_DOUBLE_EQ(player->worldScale, 10);

	// One weapon: the second weapon point names none.
	ASSERT_EQ(player->weapons.size(), 1u);
	Weapon *gun = player->weapons[0];
	EXPECT_EQ(gun->getParentEntity(), player->heroSprite);
	EXPECT_EQ(gun->owner, player);
	EXPECT_EQ(gun->position, Vector3(4, 3, 0));

	b2Body *torso = player->body;
	b2Body *wheel = player->wheelBody;
	EXPECT_EQ(torso->GetPosition(), b2Vec2(0, 0));
	EXPECT_NEAR(wheel->GetPosition().y, 0.8, 1e-6);
	EXPECT_TRUE(torso->IsFixedRotation());
	EXPECT_TRUE(torso->IsSleepingAllowed());
	EXPECT_TRUE(wheel->IsBullet());
	EXPECT_FALSE(wheel->IsSleepingAllowed());
	EXPECT_EQ(PhysicsScreenEntity::getBodyOwner(torso), player);
	EXPECT_EQ(PhysicsScreenEntity::getBodyOwner(wheel), player);

	struct FixtureCase {
		const char *name;
		b2Fixture *fixture;
		float radius, centreY, friction, density;
		int category, mask, group;
	};
	// Box2D lists a body's fixtures newest first: the head, then the torso circle.
	b2Fixture *head = torso->GetFixtureList();
	const FixtureCase fixtures[] = {
		{"wheel", player->wheelFixture, 1.0f, 0, 80, 1, 2, 3, 2},
		{"torso", player->fixture, 1.1f, 0, 0, 1.1f, 1, 3, 1},
		{"head", head, 0.8f, -1.0f, 0, 1.1f, 1, 0xFFFF, 1},
	};
	for (const FixtureCase &c : fixtures) {
		SCOPED_TRACE(c.name);
		ASSERT_NE(c.fixture, nullptr);
		ASSERT_EQ(c.fixture->GetType(), b2Shape::e_circle);
		const b2CircleShape *circle = static_cast<const b2CircleShape *>(c.fixture->GetShape());
		EXPECT_FLOAT_EQ(circle->m_radius, c.radius);
		EXPECT_FLOAT_EQ(circle->m_p.y, c.centreY);
		EXPECT_FLOAT_EQ(c.fixture->GetFriction(), c.friction);
		EXPECT_FLOAT_EQ(c.fixture->GetDensity(), c.density);
		EXPECT_FLOAT_EQ(c.fixture->GetRestitution(), 0);
		EXPECT_EQ(c.fixture->GetFilterData().categoryBits, c.category);
		EXPECT_EQ(c.fixture->GetFilterData().maskBits, c.mask);
		EXPECT_EQ(c.fixture->GetFilterData().groupIndex, c.group);
		EXPECT_EQ(PhysicsScreenEntity::getFixtureEntity(c.fixture), player->getScreenEntity());
	}
	EXPECT_NE(head, player->fixture);
	// The pairing's shape is Box2D's own copy in the torso fixture (never freed by the player).
	EXPECT_EQ(player->shape, player->fixture->GetShape());

	b2RevoluteJoint *joint = player->wheelJoint;
	ASSERT_NE(joint, nullptr);
	EXPECT_EQ(joint->GetBodyA(), torso);
	EXPECT_EQ(joint->GetBodyB(), wheel);
	EXPECT_TRUE(joint->IsMotorEnabled());
	EXPECT_TRUE(joint->IsLimitEnabled());
	EXPECT_FLOAT_EQ(joint->GetLowerLimit(), -360);
	EXPECT_FLOAT_EQ(joint->GetUpperLimit(), 360);
	EXPECT_FALSE(joint->GetCollideConnected());
	EXPECT_NEAR(joint->GetAnchorA().y, 0.8, 1e-6);

	// The markers are invisible shapes of the layer.
	ASSERT_NE(player->wheelMarker, nullptr);
	EXPECT_EQ(player->wheelMarker->getParentEntity(), &layer->rootEntity);
	frame();
	EXPECT_DOUBLE_EQ(player->wheelMarker->color.a, 0);
	EXPECT_DOUBLE_EQ(player->torsoMarker->color.a, 0);
}

TEST_F(PlayerTest, ThePictureRidesEightUnitsAboveTheWheel) {
	standOnGround();
	frames(5);
	const b2Vec2 wheel = player->wheelBody->GetPosition();
	ScreenEntity *hero = player->getScreenEntity();
	EXPECT_NEAR(hero->position.x, wheel.x * 10, 0.05);
	EXPECT_NEAR(hero->position.y, wheel.y * 10 - 8, 0.05);
	// Resting on the ground: the wheel's bottom (radius 10) on y 20.
	EXPECT_NEAR(wheel.y * 10 + 10, 20, 0.5);
	EXPECT_NEAR(player->wheelMarker->position.y, wheel.y * 10, 0.05);
	EXPECT_NEAR(player->torsoMarker->position.y, player->body->GetPosition().y * 10, 0.05);
}

TEST_F(PlayerTest, JumpingNeedsGroundWithinTheLastSixHundredthsOfASecond) {
	struct Case {
		int framesOff;
		bool jumps;
	};
	// After the ground goes, the first frame still counts the last contact: 4 frames leave
	// 0.05 s in the air, 5 frames 0.066 s.
	const Case cases[] = {{0, true}, {4, true}, {5, false}, {30, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.framesOff);
		ScreenShape *ground = standOnGround();
		removeNow(ground);
		frames(c.framesOff);
		EXPECT_EQ(player->airTime <= 0.06, c.jumps) << player->airTime;
		const b2Vec2 before = torsoVelocity();
		player->jump();
		if (c.jumps) {
			EXPECT_FLOAT_EQ(torsoVelocity().y, -62);
			EXPECT_FLOAT_EQ(torsoVelocity().x, before.x);
			EXPECT_EQ(player->wheelBody->GetLinearVelocity(), torsoVelocity());
			EXPECT_FLOAT_EQ(player->wheelJoint->GetLowerLimit(), 0);
			EXPECT_FLOAT_EQ(player->wheelJoint->GetUpperLimit(), 0);
		} else {
			EXPECT_EQ(torsoVelocity(), before);
		}
		// Back to the start for the next case.
		resetHero();
	}
}

TEST_F(PlayerTest, ReleasingWShortensTheJump) {
	std::vector<double> speeds[2];
	for (int held = 0; held < 2; held++) {
		SCOPED_TRACE(held);
		ScreenShape *ground = standOnGround();
		moveUp = held;
		player->jump();
		for (int i = 0; i < 6; i++) {
			frame();
			speeds[held].push_back(torsoVelocity().y);
		}
		moveUp = 0;
		removeNow(ground);
		resetHero();
	}
	// Held: gravity alone slows the rise.
	for (size_t i = 1; i < speeds[1].size(); i++)
		EXPECT_NEAR(speeds[1][i], speeds[1][i - 1] + GRAVITY_STEP, 0.01) << i;
	// Released: once off the ground, every frame multiplies the torso's rising speed by 0.43
	// while it is above 3 m/s; the wheel, joined to it, keeps its own, so the pair rises at
	// (torso mass × 0.43 + wheel mass) ÷ (both masses) of the speed before.
	const double mt = player->body->GetMass(), mw = player->wheelBody->GetMass();
	const double factor = (mt * 0.43 + mw) / (mt + mw);
	int shortened = 0;
	for (size_t i = 1; i < speeds[0].size(); i++) {
		const double previous = speeds[0][i - 1];
		if (previous < -3 && std::fabs(speeds[0][i] - (previous * factor + GRAVITY_STEP)) < 0.05)
			shortened++;
		else
			EXPECT_NEAR(speeds[0][i], previous + GRAVITY_STEP, 0.01) << i;
	}
	EXPECT_GE(shortened, 2);
	EXPECT_GT(speeds[0].back(), -3); // the rise is spent
	EXPECT_LT(speeds[1].back(), -40);
}

TEST_F(PlayerTest, RisingFasterThanTheJumpSpeedIsCapped) {
	moveUp = 1;
	worldSpeed.set(0, 0);
	player->body->SetLinearVelocity(b2Vec2(3, -80));
	frame();
	EXPECT_NEAR(torsoVelocity().y, -62 + GRAVITY_STEP, 0.01);
	EXPECT_NEAR(player->wheelBody->GetLinearVelocity().y, -62 + GRAVITY_STEP, 0.01);
	EXPECT_NEAR(torsoVelocity().x, 3, 0.01);
}

TEST_F(PlayerTest, AHeldWNeverReArmsTheJump) {
	moveUp = 1; // the jump control held (W, or the pad's south button)
	autorun = false;
	worldSpeed.set(0, 0);
	addGround(60); // a drop of 40 units
	frames(60);
	// Landed long ago, but the held key kept every contact from counting as ground.
	EXPECT_NEAR(player->wheelBody->GetPosition().y * 10 + 10, 60, 0.5);
	EXPECT_GT(player->airTime, 0.9);
	const b2Vec2 before = torsoVelocity();
	player->jump();
	EXPECT_EQ(torsoVelocity(), before);

	// Released, the next contact is ground again.
	moveUp = 0;
	frames(2);
	EXPECT_FLOAT_EQ(player->airTime, 0);
	player->jump();
	EXPECT_FLOAT_EQ(torsoVelocity().y, -62);
}

TEST_F(PlayerTest, WithoutKeysTheSpeedBandRunsOutAndLocksTheWheel) {
	struct Case {
		const char *name;
		bool onGround;
		int framesStillOpen;
		int framesLocked;
	};
	// 20 per second in the air: 24 lasts 1.2 s. 200 per second on the ground: 0.12 s.
	const Case cases[] = {{"in the air", false, 71, 73}, {"on the ground", true, 7, 8}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		autorun = false;
		worldSpeed.set(0, 0);
		ScreenShape *ground = c.onGround ? standOnGround() : nullptr;
		player->speedBand = 24;
		player->setJointLimits(-360, 360);
		frames(c.framesStillOpen);
		EXPECT_GT(player->speedBand, 0);
		if (c.onGround) {
			EXPECT_FLOAT_EQ(player->wheelJoint->GetLowerLimit(), -360);
			EXPECT_FLOAT_EQ(player->wheelJoint->GetUpperLimit(), 360);
		}
		frames(c.framesLocked - c.framesStillOpen);
		EXPECT_DOUBLE_EQ(player->speedBand, 0);
		EXPECT_FLOAT_EQ(player->wheelJoint->GetLowerLimit(), 0);
		EXPECT_FLOAT_EQ(player->wheelJoint->GetUpperLimit(), 0);
		// Standing: the motor brakes the wheel.
		EXPECT_FLOAT_EQ(player->wheelJoint->GetMotorSpeed(), 0);
		EXPECT_FLOAT_EQ(player->wheelJoint->GetMaxMotorTorque(), 1400);
		EXPECT_EQ(player->heroSprite->getCurrentAnimation()->name, "stop");
		if (ground)
			removeNow(ground);
	}
}

TEST_F(PlayerTest, HoldingDSpeedsUpWithinTheBandAroundTheScrollSpeed) {
	// In the air, at the default scroll: 25 + 15 N·s a frame on torso and wheel together.
	moveRight = 1;
	frame();
	const double totalMass = player->body->GetMass() + player->wheelBody->GetMass();
	EXPECT_NEAR(torsoVelocity().x, 40 / totalMass, 0.05);
	EXPECT_DOUBLE_EQ(player->speedBand, 24);
	EXPECT_FLOAT_EQ(player->wheelJoint->GetMotorSpeed(), 20);
	double fastest = 0;
	for (int i = 0; i < 40; i++) {
		const double before = torsoVelocity().x;
		frame();
		fastest = std::max(fastest, (double)torsoVelocity().x);
		// No more pushes once at the band (24 m/s).
		if (before >= 24) {
			EXPECT_LE(torsoVelocity().x, before + 1e-3);
		}
	}
	EXPECT_GE(fastest, 24);
	EXPECT_LE(fastest, 9 + 24 + 1e-3);

	// A held to the left: pushes the other way and turns the wheel backwards.
	moveRight = 0;
	moveLeft = 1;
	frame();
	EXPECT_FLOAT_EQ(player->wheelJoint->GetMotorSpeed(), -20);
	EXPECT_FALSE(player->wheelBody->IsFixedRotation());
}

TEST_F(PlayerTest, AutorunClampsTheSpeedToTheBandAroundTheScroll) {
	struct Case {
		float set;
		double expected;
	};
	// s = 1.5 × 60 ÷ 10 = 9 m/s; band 24.
	const Case cases[] = {{50, 33}, {-30, -15}, {20, 20}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.set);
		player->speedBand = 24;
		player->body->SetLinearVelocity(b2Vec2(c.set, 0));
		player->wheelBody->SetLinearVelocity(b2Vec2(c.set, 0));
		frame();
		EXPECT_NEAR(torsoVelocity().x, c.expected, 0.01);
		EXPECT_NEAR(player->wheelBody->GetLinearVelocity().x, c.expected, 0.05);
	}
}

TEST_F(PlayerTest, GroundContactsSetFrictionAndGroundedButBulletsDoNot) {
	struct Case {
		const char *name;
		bool crate;
		bool bullet;
		float friction;
		bool grounded;
	};
	const Case cases[] = {
		{"static ground", false, false, 80, true},
		{"a crate", true, false, 1.55f, true},
		{"a bullet", false, true, 5, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		autorun = false;
		worldSpeed.set(0, 0);
		player->wheelFixture->SetFriction(5);
		std::vector<ScreenEntity *> placed;
		if (c.bullet) {
			ActiveEntity bulletTemplate("data/entities/bullet.entity2d", layer, nullptr);
			bulletTemplate.collisionOnly = true;
			ActiveEntity *bullet = static_cast<ActiveEntity *>(bulletTemplate.Clone(true, true));
			bullet->position = Vector3(0, 8, 0);
			bullet->initPhysics();
			placed.push_back(bullet);
		} else {
			placed.push_back(addGround(c.crate ? 60 : 20));
			if (c.crate) {
				ScreenShape *crate = new ScreenShape(ScreenShape::SHAPE_RECT, 40, 40, 0, 0);
				crate->setPosition(0, 40);
				layer->addPhysicsChild(crate, 1, false, 0.5, 0.6, 0, false, false, 0);
				placed.push_back(crate);
			}
		}
		frames(30);
		EXPECT_FLOAT_EQ(player->wheelFixture->GetFriction(), c.friction);
		EXPECT_EQ(player->airTime == 0, c.grounded) << player->airTime;
		for (ScreenEntity *e : placed)
			removeNow(e);
		resetHero();
	}
}

TEST_F(PlayerTest, AnyMouseButtonStartsAndStopsEveryWeapon) {
	// A second gun on the hero, as a second weapon point would give. The controls read the
	// buttons at every step.
	Weapon *second = new Weapon("data/entities/gun.entity2d", layer);
	second->owner = player;
	player->heroSprite->addChild(second);
	player->weapons.push_back(second);
	Controls controls(core);
	for (int button = 0; button < 3; button++) {
		SCOPED_TRACE(button);
		input()->setMouseButtonState(button, true, (int)testCore->getTicks());
		controls.step(player, reticule);
		for (Weapon *gun : player->weapons)
			EXPECT_TRUE(gun->firing);
		input()->setMouseButtonState(button, false, (int)testCore->getTicks());
		controls.step(player, reticule);
		for (Weapon *gun : player->weapons)
			EXPECT_FALSE(gun->firing);
	}

	// Both follow the same button: their bursts come in the same frames.
	autorun = false;
	worldSpeed.set(0, 0);
	for (Weapon *gun : player->weapons)
		gun->shotTimer = 0;
	input()->setMouseButtonState(0, true, (int)testCore->getTicks());
	size_t bullets = 0;
	for (int f = 1; f <= 10; f++) {
		controls.step(player, reticule);
		frame();
		size_t now = 0;
		for (Entity *child : layer->rootEntity.children)
			now += dynamic_cast<ActiveEntity *>(child) != nullptr;
		// Every fifth frame, two bullets from each gun.
		EXPECT_EQ(now - bullets, f % 5 == 0 ? 4u : 0u) << "frame " << f;
		bullets = now;
	}
	input()->setMouseButtonState(0, false, (int)testCore->getTicks());
}

TEST_F(PlayerTest, TheRunningAnimationFacesTheReticule) {
	struct Case {
		const char *name;
		double reticuleX;
		bool firing;
		bool autorunOn;
		const char *animation;
	};
	const Case cases[] = {
		{"ahead", 300, false, true, "run"},
		{"ahead, firing", 300, true, true, "runFiring"},
		{"behind", -300, false, true, "runBack"},
		{"behind, firing", -300, true, true, "fireBack"},
		{"standing", 300, false, false, "stop"},
	};
	addGround(20);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		autorun = c.autorunOn;
		worldSpeed.set(c.autorunOn ? -1.5 : 0, 0);
		reticule->position = Vector3(player->getScreenEntity()->position.x + c.reticuleX, 0, 0);
		player->weapons[0]->firing = c.firing;
		frame();
		ASSERT_NE(player->heroSprite->getCurrentAnimation(), nullptr);
		EXPECT_EQ(player->heroSprite->getCurrentAnimation()->name, c.animation);
		player->weapons[0]->firing = false;
	}
}

TEST_F(PlayerTest, InCameraFollowBulletsTakeTheHerosSpeed) {
	Weapon *gun = player->weapons[0];
	struct Case {
		bool forced;
		double extraX;
	};
	const Case cases[] = {{true, 0}, {false, 2}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.forced);
		forcedScroll = c.forced;
		gun->setRoll(0);
		gun->spread = 0;
		player->body->SetLinearVelocity(b2Vec2(20, 0));
		gun->fire();
		int bullets = 0;
		for (Entity *child : std::vector<Entity *>(layer->rootEntity.children)) {
			if (ActiveEntity *b = dynamic_cast<ActiveEntity *>(child)) {
				EXPECT_NEAR(b->velocity.x, 14 + c.extraX, 1e-5);
				bullets++;
				removeNow(b);
			}
		}
		EXPECT_EQ(bullets, 2);
		// The hero is moved to the bottom after the bullets: drawn first.
		EXPECT_EQ(layer->rootEntity.getChildAtIndex(0), player->getScreenEntity());
	}
}

TEST_F(PlayerTest, DeletingTheLayerEndsThePlayerWithItsBodies) {
	frames(10);
	int bodies = layer->getWorld()->GetBodyCount();
	EXPECT_EQ(bodies, 2);
	ScreenEntity *hero = player->getScreenEntity();
	clearLayer();
	delete layer; // deletes the Player: its shape pointer names Box2D's copy, freed by Box2D only
	layer = nullptr;
	gameLayer = nullptr;
	// The hero instance (with the weapon and its bullet template) outlives the layer.
	EXPECT_EQ(hero->getEntityById("heroSprite", true) != nullptr, true);
}
