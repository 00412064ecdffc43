#pragma once

#include "KesScreenEntityInstance.h"

class ActiveEntity;
class Player;
class VexmoorPhysicsScreen;

/// A gun held by the hero: an entity file (with a "firePoint" entity, the muzzle) attached to
/// the hero sprite, which turns every frame to point at the reticule and, while the mouse button
/// is held, fires bursts of bullets at a fixed interval with a little random spread, each shot
/// with a short muzzle flash. Bullets are clones of a bullet template loaded from
/// "data/entities/bullet.entity2d".
class Weapon : public Kestrune::ScreenEntityInstance {
public:
	/// The weapon's entity file; layer not owned. Reseeds the process's random generator from
	/// the wall clock (every weapon does).
	Weapon(const Kestrune::String &fileName, VexmoorPhysicsScreen *layer);
	/// Deletes the bullet template and the muzzle flashes still showing.
	virtual ~Weapon();

	/// Aim at the reticule, advance the shot timer and fire when due; once per frame.
	void Update() override;

	/// The mouse button went down: keep firing while held.
	virtual void beginFire();
	/// The mouse button went up.
	virtual void endFire();
	/// One shot: `bulletsPerShot` bullets from the fire point towards where the gun points.
	virtual void fire();
	/// One muzzle flash at the fire point (a Sprite child of the weapon that ends with its
	/// animation).
	virtual void showFire();

	/// The muzzle entity of the weapon's file; null when the file has none.
	Kestrune::ScreenEntity *getFirePoint() const;

	/// Seconds since the last shot.
	double shotTimer;
	/// Seconds between shots.
	double fireInterval;
	/// Layer units per frame.
	double bulletSpeed;
	/// Degrees; each bullet deviates by up to half of it either way.
	double spread;
	double bulletsPerShot;
	/// Keep firing while the button is held; otherwise one shot per press.
	bool automatic;
	/// The button is held.
	bool firing;
	/// Not owned.
	VexmoorPhysicsScreen *layer;
	/// Owned; never added to a layer.
	ActiveEntity *bulletTemplate;
	/// Not owned; set by the player after construction.
	Player *owner;
};
