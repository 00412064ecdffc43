// Active entities and enemies in a real game layer: bodies from the "skeleton", lifetimes,
// bullets pushing crates, enemies taking hits (knock-back, red flash, blood, death), facing.

#include "GameObjectFixture.h"

#include "ActiveEntity.h"
#include "Enemy.h"
#include "Sprite.h"

#include "KesPhysicsScreenEntity.h"
#include "KesScreenShape.h"

#include <regex>

using namespace Kestrune;
using KesTest::ContactWatch;
using KesTest::GameObjectTest;

namespace {

/// An enemy that reports its deletion (to counters owned by the test fixture).
class TrackedEnemy : public Enemy {
public:
	TrackedEnemy(VexmoorPhysicsScreen *layer, int *deletions)
		: Enemy("data/entities/walker.entity2d", layer, nullptr), deletions(deletions) {}
	~TrackedEnemy() override { (*deletions)++; }
	int *deletions;
};

int groupOf(b2Fixture *fixture) {
	return fixture->GetFilterData().groupIndex;
}

ActiveEntity *activeOf(b2Fixture *fixture) {
	return dynamic_cast<ActiveEntity *>(PhysicsScreenEntity::getFixtureEntity(fixture));
}

bool inLayer(Screen *screen, const Entity *e) {
	for (Entity *child : screen->rootEntity.children)
		if (child == e)
			return true;
	return false;
}

std::vector<Sprite *> bloodIn(Screen *screen) {
	std::vector<Sprite *> drops;
	for (Entity *child : screen->rootEntity.children)
		if (Sprite *s = dynamic_cast<Sprite *>(child))
			drops.push_back(s);
	return drops;
}

} // namespace

class EnemyTest : public GameObjectTest {
protected:
	void SetUp() override {
		GameObjectTest::SetUp();
		makeLayer();
		worldSpeed.set(0, 0);
		layer->scrollStep.set(0, 0);
		bulletTemplate = std::make_unique<ActiveEntity>("data/entities/bullet.entity2d", layer, nullptr);
		bulletTemplate->lifetime = 1.1;
		bulletTemplate->collisionOnly = true;
		// The game's routing of active entities' contacts by collision group (enemies 11,
		// active entities 3, level bodies 0).
		router = std::make_unique<ContactWatch>(layer);
		router->onContact = [](PhysicsScreenEvent *event) {
			b2Fixture *a = event->contact->GetFixtureA();
			b2Fixture *b = event->contact->GetFixtureB();
			const int ga = groupOf(a), gb = groupOf(b);
			if ((ga == 11 && gb == 3) || (ga == 3 && gb == 0))
				activeOf(a)->collidedWith(b->GetBody(), event);
			else if ((ga == 3 && gb == 11) || (ga == 0 && gb == 3))
				activeOf(b)->collidedWith(a->GetBody(), event);
		};
	}
	void TearDown() override {
		router.reset();
		bulletTemplate.reset();
		GameObjectTest::TearDown();
	}

	/// An enemy of the walker file as the level places one: tagged "enemy", a collision shape.
	TrackedEnemy *makeEnemy(double x, double y) {
		TrackedEnemy *enemy = new TrackedEnemy(layer, &enemyDeletions);
		enemy->addTag("enemy");
		enemy->position = Vector3(x, y, 0);
		enemy->collisionOnly = true;
		enemy->initProps();
		enemy->initPhysics();
		return enemy;
	}

	/// A bullet as the weapon fires one.
	ActiveEntity *fireBullet(double x, double y, const Vector3 &velocity) {
		ActiveEntity *bullet = static_cast<ActiveEntity *>(bulletTemplate->Clone(true, true));
		bullet->position = Vector3(x, y, 0);
		bullet->velocity = velocity;
		bullet->pushStrength = 145;
		bullet->initPhysics();
		return bullet;
	}

	/// Fires one bullet from the left at the enemy and plays until the bullet is gone.
	void hitOnce(Enemy *enemy, double bulletSpeed = 14) {
		ActiveEntity *bullet = fireBullet(enemy->position.x - 40, enemy->position.y, Vector3(bulletSpeed, 0, 0));
		for (int i = 0; i < 30 && inLayer(layer, bullet); i++)
			frame();
		ASSERT_FALSE(inLayer(layer, bullet));
	}

	std::unique_ptr<ActiveEntity> bulletTemplate;
	std::unique_ptr<ContactWatch> router;
	int enemyDeletions = 0;
};

TEST_F(EnemyTest, TheSkeletonBecomesTheBodyAndLeavesTheTree) {
	struct Case {
		const char *name;
		bool enemy;
		int group;
		int shapeType;
	};
	const Case cases[] = {{"bullet", false, 3, b2Shape::e_circle}, {"enemy", true, 11, b2Shape::e_polygon}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ActiveEntity *e = c.enemy ? makeEnemy(50, -20) : fireBullet(50, -20, Vector3(0, 0, 0));
		ASSERT_TRUE(e->physicsReady);
		ASSERT_NE(e->physicsEntity, nullptr);
		EXPECT_TRUE(inLayer(layer, e));
		// The body moves the whole object; the skeleton is neither drawn nor in the layer.
		EXPECT_EQ(e->physicsEntity->getScreenEntity(), e);
		EXPECT_EQ(PhysicsScreenEntity::getFixtureEntity(e->physicsEntity->fixture), e);
		EXPECT_EQ(e->getEntityById("skeleton", true), nullptr);
		EXPECT_FALSE(inLayer(layer, e->skeleton));
		EXPECT_EQ(groupOf(e->physicsEntity->fixture), c.group);
		EXPECT_EQ(e->physicsEntity->fixture->GetShape()->GetType(), c.shapeType);
		EXPECT_TRUE(e->physicsEntity->body->IsBullet());
		EXPECT_TRUE(e->physicsEntity->collisionOnly);
		removeNow(e);
	}

	// A file without a skeleton: no body, but the object is the layer's (it expires there).
	ActiveEntity *bodiless = new ActiveEntity("data/entities/gun.entity2d", layer, nullptr);
	bodiless->lifetime = 0.0155;
	bodiless->initPhysics();
	EXPECT_TRUE(bodiless->physicsReady);
	EXPECT_EQ(bodiless->physicsEntity, nullptr);
	EXPECT_TRUE(inLayer(layer, bodiless));
	frames(2);
	EXPECT_FALSE(inLayer(layer, bodiless));

	// A screen set: no physics, only the flag.
	Screen plain;
	ActiveEntity *onScreen = new ActiveEntity("data/entities/bullet.entity2d", layer, &plain);
	onScreen->initPhysics();
	EXPECT_TRUE(onScreen->physicsReady);
	EXPECT_EQ(onScreen->physicsEntity, nullptr);
	EXPECT_NE(onScreen->getEntityById("skeleton", true), nullptr);
	delete onScreen;
}

TEST_F(EnemyTest, ClonesCarryTheSettingsButNoBody) {
	Enemy *source = makeEnemy(0, 0);
	source->velocity = Vector3(1, 2, 0);
	source->acceleration = Vector3(0, 0.5, 0);
	source->health = 3;
	source->targetVelocity = Vector3(-2, 0, 0);
	source->pushStrength = 99;
	std::unique_ptr<Enemy> clone(static_cast<Enemy *>(source->Clone(true, true)));
	EXPECT_EQ(clone->velocity, source->velocity);
	EXPECT_EQ(clone->acceleration, source->acceleration);
	EXPECT_DOUBLE_EQ(clone->lifetime, source->lifetime);
	EXPECT_DOUBLE_EQ(clone->health, 3);
	EXPECT_EQ(clone->targetVelocity, source->targetVelocity);
	EXPECT_EQ(clone->layer, layer);
	EXPECT_TRUE(clone->collisionOnly);
	EXPECT_EQ(clone->physicsEntity, nullptr);
	EXPECT_FALSE(clone->physicsReady);
	EXPECT_DOUBLE_EQ(clone->pushStrength, 0);
	EXPECT_TRUE(clone->hasTag("enemy"));
}

TEST_F(EnemyTest, PropertiesSetTheVelocities) {
	struct Case {
		const char *velX, *targetVelX, *targetVelY;
		double scaleX, scaleY;
		Vector3 velocity, target;
	};
	const Case cases[] = {
		{"-2", "3", "1.5", 1, 1, Vector3(-2, 0, 0), Vector3(3, 1.5, 0)},
		// The horizontal values follow a mirrored or stretched placement; targetVelY does not.
		{"-2", "3", "1.5", -1, 2, Vector3(2, 0, 0), Vector3(-3, 1.5, 0)},
		{"null", "null", "null", 1, 1, Vector3(0, 0, 0), Vector3(0, 0, 0)},
		{"fast", "x", "?", 1, 1, Vector3(0, 0, 0), Vector3(0, 0, 0)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.velX << " " << c.targetVelX << " " << c.scaleX);
		Enemy enemy("data/entities/walker.entity2d", layer, nullptr);
		if (std::string(c.velX) != "null") {
			enemy.setEntityProp("velX", c.velX);
			enemy.setEntityProp("targetVelX", c.targetVelX);
			enemy.setEntityProp("targetVelY", c.targetVelY);
		}
		enemy.scale = Vector3(c.scaleX, c.scaleY, 1);
		enemy.initProps();
		EXPECT_EQ(enemy.velocity, c.velocity);
		EXPECT_EQ(enemy.targetVelocity, c.target);
		EXPECT_DOUBLE_EQ(enemy.health, 6);
		EXPECT_DOUBLE_EQ(enemy.lifetime, 20);
	}
}

TEST_F(EnemyTest, SixHitsDestroyAnEnemyFiveLeaveItToItsLifetime) {
	struct Case {
		int hits;
		bool diesOfHits;
	};
	const Case cases[] = {{6, true}, {5, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.hits);
		enemyDeletions = 0;
		TrackedEnemy *enemy = makeEnemy(200, 0);
		const unsigned int made = testCore->getTicks();
		for (int i = 0; i < c.hits; i++) {
			hitOnce(enemy);
			if (i + 1 < 6) {
				ASSERT_EQ(enemyDeletions, 0) << "after hit " << i + 1;
				EXPECT_DOUBLE_EQ(enemy->health, 5 - i);
			}
		}
		if (c.diesOfHits) {
			// Deleted in the step of the sixth hit, with its body.
			EXPECT_EQ(enemyDeletions, 1);
			EXPECT_EQ(layer->getWorld()->GetBodyCount(), 0);
			continue;
		}
		// 20 seconds after it was made it expires and leaves play at the end of that step.
		while (testCore->getTicks() - made < 19900)
			frame();
		EXPECT_EQ(enemyDeletions, 0);
		while (testCore->getTicks() - made < 20100)
			frame();
		EXPECT_EQ(enemyDeletions, 1);
		EXPECT_EQ(layer->getWorld()->GetBodyCount(), 0);
	}
}

TEST_F(EnemyTest, AHitKnocksBackFlashesRedAndTheEnemyFacesItsWay) {
	Enemy *enemy = makeEnemy(200, 0);
	enemy->velocity = Vector3(-2, 0, 0);
	enemy->targetVelocity = Vector3(-2, 0, 0);
	frame();
	EXPECT_DOUBLE_EQ(enemy->scale.x, -1);

	// A fast bullet from the left (already touching it): knock-back of 0.06 × 50 turns it to
	// the right at once.
	ActiveEntity *bullet = fireBullet(enemy->position.x - 10, 0, Vector3(50, 0, 0));
	int framesToHit = 0;
	while (inLayer(layer, bullet) && framesToHit < 10) {
		frame();
		framesToHit++;
	}
	ASSERT_DOUBLE_EQ(enemy->health, 5);
	EXPECT_DOUBLE_EQ(enemy->color.r, 1);
	EXPECT_LT(enemy->color.g, 0.5);
	EXPECT_LT(enemy->color.b, 0.5);
	EXPECT_GT(enemy->velocity.x, 0);
	EXPECT_DOUBLE_EQ(enemy->scale.x, 1);

	// The flash fades in 0.1 s; the velocity slides back to the target in 0.35 s.
	frames(9);
	EXPECT_DOUBLE_EQ(enemy->color.g, 1);
	EXPECT_DOUBLE_EQ(enemy->color.b, 1);
	frames(15);
	EXPECT_DOUBLE_EQ(enemy->velocity.x, -2);
	EXPECT_DOUBLE_EQ(enemy->scale.x, -1);

	// Zero velocity faces right.
	enemy->clearTweens();
	enemy->velocity = Vector3(0, 0, 0);
	frame();
	EXPECT_DOUBLE_EQ(enemy->scale.x, 1);
}

TEST_F(EnemyTest, BloodDropsFlyFallAndLiveForOnePointTwoSeconds) {
	Enemy *enemy = makeEnemy(100, -50);
	enemy->velocity = Vector3(1, 0, 0);
	enemy->spawnBlood(3, 1, Vector3(10, 0, 0));
	EXPECT_TRUE(bloodIn(layer).empty());

	// The drops' first update comes in the same frame as a hit makes them (the layer's step
	// runs first): make them just before a frame's entity updates.
	enemy->spawnBlood(20, 0, Vector3(10, 0, 0));
	std::vector<Sprite *> drops = bloodIn(layer);
	ASSERT_EQ(drops.size(), 20u);
	for (Sprite *d : drops) {
		EXPECT_DOUBLE_EQ(d->lifetime, 1.2);
		EXPECT_DOUBLE_EQ(d->parallaxFactor, 0);
		EXPECT_GE(d->acceleration.y, 0.3);
		EXPECT_LE(d->acceleration.y, 0.8);
		EXPECT_GE(d->scale.x, 0.5);
		EXPECT_LE(d->scale.y, 1.3);
		EXPECT_GE(d->velocity.x, 1.0 - 1e-6);
		EXPECT_LE(d->velocity.x, 8.5 + 1e-6);
		EXPECT_GE(d->velocity.y, -8.0 - 1e-6);
		EXPECT_LE(d->velocity.y, 3.0 + 1e-6);
		ASSERT_NE(d->getCurrentAnimation(), nullptr);
		EXPECT_EQ(d->getCurrentAnimation()->name, "bloody");
		EXPECT_EQ(d->getCurrentAnimation()->numFrames, 6);
		EXPECT_EQ(d->getPosition2D().y, -50);
	}
	// 70 frames (about 1.17 s): all there, falling; some animations have long ended.
	frames(70);
	drops = bloodIn(layer);
	EXPECT_EQ(drops.size(), 20u);
	int ended = 0;
	for (Sprite *d : drops) {
		EXPECT_GT(d->velocity.y, 0);
		ended += d->currentFrame >= d->getCurrentAnimation()->numFrames;
	}
	EXPECT_GT(ended, 0);
	// 73 frames (about 1.22 s): all gone.
	frames(3);
	EXPECT_TRUE(bloodIn(layer).empty());
}

TEST_F(EnemyTest, BulletsPushDynamicBodiesAlongTheirWayAndVanishOnContact) {
	struct Case {
		const char *name;
		bool dynamic;
		int category;
		double bulletVelocity;
		int pushSign; ///< 0: not pushed.
		bool bulletGone;
	};
	const Case cases[] = {
		{"dynamic, bullet moving into it", true, 1, 14, 1, true},
		{"dynamic, bullet moving away from it", true, 1, -14, -1, true},
		{"static", false, 1, 14, 0, true},
		{"a particle (category 4)", true, 4, 14, 0, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ScreenShape *box = new ScreenShape(ScreenShape::SHAPE_RECT, 20, 20, 0, 0);
		box->setPosition(100, 0);
		PhysicsScreenEntity *boxBody = layer->addPhysicsChild(box, 1, !c.dynamic, 0.5, 0.6, 0, false, false, 0);
		boxBody->setCollisionCategory(c.category);
		// Overlapping the box's left edge from the start.
		ActiveEntity *bullet = fireBullet(88, 0, Vector3(c.bulletVelocity, 0, 0));
		testing::internal::CaptureStdout();
		frame();
		const std::string printed = testing::internal::GetCapturedStdout();
		const double vx = boxBody->body->GetLinearVelocity().x;
		if (c.pushSign != 0) {
			EXPECT_NE(printed.find("Collision with dynamic\n"), std::string::npos) << printed;
			EXPECT_TRUE(std::regex_search(printed, std::regex("Manifold normal -?1\\.000000,-?0\\.000000\n"))) << printed;
			// 145 N·s on a 2 m × 2 m box of density 0.6 (2.4 kg).
			EXPECT_NEAR(vx, c.pushSign * 145 / 2.4, 0.5);
		} else {
			EXPECT_EQ(printed.find("Collision"), std::string::npos) << printed;
			EXPECT_NEAR(vx, 0, 1e-6);
		}
		EXPECT_EQ(!inLayer(layer, bullet), c.bulletGone);
		if (!c.bulletGone)
			removeNow(bullet);
		removeNow(box);
	}
}

TEST_F(EnemyTest, LifetimeSendsTheEntityToTheLayersDeletion) {
	// A bullet expires in the entity updates and leaves play at the end of that step, with its
	// body.
	ActiveEntity *bullet = fireBullet(0, -100, Vector3(0, 0, 0));
	bullet->lifetime = 0.0495;
	const PlayRef toBullet = layer->refTo(bullet);
	frames(2);
	EXPECT_TRUE(inLayer(layer, bullet));
	EXPECT_GT(bullet->lifetime, 0);
	frame();
	EXPECT_EQ(toBullet.get(), nullptr);
	EXPECT_FALSE(inLayer(layer, bullet));
	EXPECT_EQ(layer->getWorld()->GetBodyCount(), 0);

	// An entity drawn in another layer leaves that layer too, and its body the game layer.
	Screen effects;
	ActiveEntity *particle = static_cast<ActiveEntity *>(bulletTemplate->Clone(true, true));
	particle->width = particle->height = 8;
	particle->screen = &effects;
	particle->collisionOnly = false;
	particle->physicsEntity = layer->trackPhysicsChild(particle, 2, false, 0, 0.001, 0, false, false, 0);
	effects.addChild(particle);
	particle->lifetime = 0.0155;
	EXPECT_EQ(layer->getWorld()->GetBodyCount(), 1);
	frame();
	EXPECT_EQ(effects.rootEntity.getNumChildren(), 0u);
	EXPECT_EQ(layer->getWorld()->GetBodyCount(), 0);

	// Without a lifetime (-500 or less) nothing expires.
	ActiveEntity *lasting = fireBullet(0, -100, Vector3(1, 0, 0));
	lasting->lifetime = -500;
	lasting->acceleration = Vector3(0.5, 0, 0);
	frames(4);
	EXPECT_TRUE(inLayer(layer, lasting));
	// The velocity takes the acceleration before it moves the entity.
	EXPECT_DOUBLE_EQ(lasting->position.x, 1.5 + 2 + 2.5 + 3);
}
