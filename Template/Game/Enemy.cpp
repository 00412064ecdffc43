/*
 * Adds health and hit reactions to an ActiveEntity. collidedWith runs from the contact listener.
 * It queues the bullet, and the enemy once its health runs out, for deletion after the step. It
 * also adds knockback, queues paused hit tweens that ActiveEntity::Update advances, and spawns
 * blood sprites. Clone and applyClone carry health and target velocity to copies, and initProps
 * reads the target velocity from entity properties.
 */
#include "Enemy.h"

#include "Globals.h"
#include "Sprite.h"
#include "VexmoorPhysicsScreen.h"

#include "KesPhysicsScreenEntity.h"
#include "KesPhysicsScreenEvent.h"
#include "KesTween.h"

#include <box2d/box2d.h>

#include <cstdlib>

using namespace Kestrune;

namespace {

/// Tweens of a hit: none repeats, none deletes itself (the enemy's tween list owns them); they
/// move with the enemy's steps (ActiveEntity::Update), not with the frame clock.
Tween *hitTween(double *target, int ease, double from, double to, double seconds) {
	Tween *tween = new Tween(target, ease, from, to, seconds, false, false, 0);
	tween->Pause(true);
	return tween;
}

} // namespace

Enemy::Enemy(const String &fileName, VexmoorPhysicsScreen *layer, Screen *screen)
	: ActiveEntity(fileName, layer, screen), health(6), targetVelocity(0, 0, 0) {
	lifetime = 20;
}

Enemy::Enemy() : ActiveEntity(), health(6), targetVelocity(0, 0, 0) {
	lifetime = 20;
}

Enemy::~Enemy() {}

void Enemy::Update() {
	ActiveEntity::Update();
	// Overwrites any scale.x with ±1; at a velocity.x of 0 the enemy faces right.
	scale.x = velocity.x < 0 ? -1 : 1;
}

Entity *Enemy::Clone(bool deepClone, bool ignoreEditorOnly) {
	// A reload clone is built from the file; otherwise an empty enemy is filled by applyClone.
	Enemy *clone = cloneUsingReload ? new Enemy(fileName, nullptr, nullptr) : new Enemy();
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

void Enemy::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	ActiveEntity::applyClone(clone, deepClone, ignoreEditorOnly);
	Enemy *target = dynamic_cast<Enemy *>(clone);
	if (!target)
		return;
	target->health = health;
	target->targetVelocity = targetVelocity;
}

void Enemy::initProps() {
	ActiveEntity::initProps();
	const String velX = getEntityProp("targetVelX");
	// "null" marks an absent property. The x value is multiplied by the placed scale.x, so "2" on
	// an enemy mirrored with -1 gives -2.
	if (velX != "null")
		targetVelocity.x = atof(velX.c_str()) * scale.x;
	const String velY = getEntityProp("targetVelY");
	if (velY != "null")
		targetVelocity.y = atof(velY.c_str());
}

void Enemy::collidedWith(b2Body *other, PhysicsScreenEvent *event) {
	(void)event;
	if (!other)
		return;
	b2Fixture *otherFixture = other->GetFixtureList();
	// Only the other body's first fixture is checked, and it must be in group 3.
	if (!otherFixture || otherFixture->GetFilterData().groupIndex != 3)
		return;

	ScreenEntity *bulletEntity = PhysicsScreenEntity::getFixtureEntity(otherFixture);
	ActiveEntity *bullet = dynamic_cast<ActiveEntity *>(bulletEntity);
	const Vector3 bulletVelocity = bullet ? bullet->velocity : Vector3(0, 0, 0);
	// Deleting inside the world step is deferred through the layer until the step is over.
	if (layer)
		layer->deleteChildNextStep(bulletEntity);

	// The knockback is 6% of the bullet's velocity; a bullet at (20, 0) adds (1.2, 0).
	velocity = velocity + bulletVelocity * 0.06;

	// Velocity eases from the knocked-back value to targetVelocity over 0.35 s in x and 0.5 s in
	// y. Green and blue go from 0 to 1 in 0.1 s, so the enemy shows red first.
	tweens.push_back(hitTween(&velocity.x, Tween::EASE_INSINE, velocity.x, targetVelocity.x, 0.35));
	tweens.push_back(hitTween(&velocity.y, Tween::EASE_INSINE, velocity.y, targetVelocity.y, 0.5));
	tweens.push_back(hitTween(&color.g, Tween::EASE_NONE, 0, 1, 0.1));
	tweens.push_back(hitTween(&color.b, Tween::EASE_NONE, 0, 1, 0.1));

	// Starting from 6, the sixth hit brings health to 0.
	health -= 1;
	spawnBlood(RandomInt(1, 20), 0, bulletVelocity);

	if (health <= 0 && layer)
		layer->deleteChildNextStep(this);
}

void Enemy::spawnBlood(int count, int mode, const Vector3 &direction) {
	if (mode != 0)
		return;
	for (int i = 0; i < count; i++) {
		const double k = RandomNumber(0.5, 0.75);
		// Each drop is a Sprite on the enemy's layer at its position, with parallax 0 and no wrap.
		Sprite *drop = new Sprite("data/gfx/blood/blood_orig.png", 32, 32, layer, position, 0, false);
		drop->gen();
		drop->addAnimation("bloody", "0,1,2,3,4,5", RandomNumber(0.01, 0.22));
		drop->playAnimation("bloody", 0, true);
		const double scaleX = RandomNumber(0.5, 1.3);
		const double scaleY = RandomNumber(0.5, 1.3);
		drop->setScale(scaleX, scaleY, 1);
		drop->setRoll(RandomNumber(0, 180));
		const double a = RandomNumber(-1, 1);
		const double b = RandomNumber(0.1, 0.6);
		const double c = RandomNumber(3, -8);
		const double d = RandomNumber(0.1, 0.6);
		drop->velocity = Vector3(a + b * direction.x, c + d * direction.y, 0);
		const double e = RandomNumber(0, 6);
		if (e == 5)
			drop->velocity = Vector3(k * direction.x, k * direction.y, direction.z);
		// The enemy's own velocity is added, so the drops move along with it.
		drop->velocity = drop->velocity + velocity;
		drop->acceleration = Vector3(0, RandomNumber(0.3, 0.8), 0);
		drop->lifetime = 1.2;
		// When RandomNumber(0, 8) exceeds 1, the drop is moved to the bottom of the layer root's
		// children.
		if (layer && RandomNumber(0, 8) > 1)
			layer->rootEntity.moveChildBottom(drop);
	}
}
