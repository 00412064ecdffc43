#pragma once

#include "ActiveEntity.h"

/// An active entity with health: each bullet that hits it knocks it back, makes it flash red
/// (tweens of its colour) and splashes blood; the sixth hit destroys it. Otherwise it lives for
/// 20 seconds. It faces the way it moves (mirrored while moving left).
class Enemy : public ActiveEntity {
public:
	/// As ActiveEntity, with a lifetime of 20 s and a health of 6.
	Enemy(const Kestrune::String &fileName, VexmoorPhysicsScreen *layer, Kestrune::Screen *screen);
	/// Empty; filled by applyClone.
	Enemy();
	virtual ~Enemy();

	/// The active entity's update, then the horizontal mirror from the sign of velocity.x.
	void Update() override;
	Kestrune::Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// The active entity's settings, then health and target velocity.
	void applyClone(Kestrune::Entity *clone, bool deepClone, bool ignoreEditorOnly) override;
	/// The active entity's properties, then "targetVelX" (scaled) and "targetVelY".
	void initProps() override;
	/// A hit by an active entity of group 3 (a bullet): the bullet is deleted after the step,
	/// the enemy is knocked back, flashes red, bleeds and loses one health; at 0 it is deleted
	/// after the step. Called from a contact listener.
	void collidedWith(b2Body *other, Kestrune::PhysicsScreenEvent *event) override;

	/// count blood drops (Sprites in the layer) at the enemy, flying along direction (layer units
	/// per frame); any mode but 0 makes none.
	void spawnBlood(int count, int mode, const Kestrune::Vector3 &direction);

	double health;
	/// The velocity the enemy returns to after a hit (layer units per frame).
	Kestrune::Vector3 targetVelocity;
};
