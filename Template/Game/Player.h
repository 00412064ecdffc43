#pragma once

#include "KesEventDispatcher.h"
#include "KesEventHandler.h"
#include "KesPhysicsScreenEntity.h"
#include "KesVector2.h"

#include <vector>

namespace Kestrune {
class Event;
class ScreenEntityInstance;
class ScreenShape;
class ScreenSprite;
}
class VexmoorPhysicsScreen;
class Weapon;

/// The hero: an animated figure loaded from "data/entities/Hero.entity2d", carried by two Box2D
/// bodies — a torso that cannot rotate and a wheel joined to it by a motorised revolute joint —
/// and holding the weapons named by the file's weapon points. Runs by itself at the scroll speed
/// (`autorun`), speeds up or holds back with D and A, jumps with W (a short tap jumps lower) and
/// turns its running animation to face the reticule. Ground contact comes from the layer's
/// contact events. The controls (Controls) drive it: the movement flags, jump() and its
/// weapons' beginFire and endFire.
///
/// The physics-entity part is filled by hand: `body` is the torso, `fixture` its first fixture,
/// `shape` that fixture's circle (Box2D's own copy, never freed here), `screenEntity` the hero
/// instance. The game layer tracks the player and deletes it with itself.
///
/// Units: Box2D metres (layer units ÷ world scale), metres per second, radians; y grows down, so
/// a negative vertical velocity rises.
class Player : public Kestrune::PhysicsScreenEntity, public Kestrune::EventHandler {
public:
	/// Loads the hero and builds its weapons, bodies and joint in the layer's world. position is
	/// not used: the start comes from the hero file. layer: not owned, must outlive the player.
	Player(const Kestrune::Vector2 &position, VexmoorPhysicsScreen *layer);
	/// Stops listening and destroys both bodies. The hero instance (with the weapons) and the
	/// markers are layer children and are not deleted here: whoever clears the layer does.
	/// @warning Not callable from a contact listener.
	virtual ~Player();

	/// Joins the layer (the hero instance becomes a layer child, the player a tracked physics
	/// entity) and adds the two invisible body markers. Returns this.
	Player *gen();

	/// Follow the bodies, keep pace with the scroll, clamp speeds and handle the movement flags;
	/// called by the layer before its world step, once per simulation step.
	void Update() override;
	/// Movement from the global movement flags; called by Update.
	void HandleInput();
	/// Jumps when the wheel touched ground within the last 0.06 s of play.
	void jump();
	/// Contacts of the wheel (ground).
	void handleEvent(Kestrune::Event *event) override;

	/// Plays the running animation that matches firing and where the reticule is.
	void updateFacing();
	/// Sets the wheel joint's limits (Box2D radians, as given).
	void setJointLimits(double lower, double upper);

	/// The entity with id "heroSprite" inside the hero instance; null when the file has none.
	Kestrune::ScreenSprite *heroSprite;
	/// Children of the hero sprite, owned by the hero's tree.
	std::vector<Weapon *> weapons;
	/// How far the torso's horizontal speed may differ from the scroll speed (m/s).
	double speedBand;
	b2Body *wheelBody;
	b2Fixture *wheelFixture;
	/// Torso (A) to wheel (B).
	b2RevoluteJoint *wheelJoint;
	/// Not owned.
	VexmoorPhysicsScreen *layer;
	/// A layer child; an invisible ellipse at the wheel.
	Kestrune::ScreenShape *wheelMarker;
	/// A layer child; an invisible square at the torso.
	Kestrune::ScreenShape *torsoMarker;
	/// Seconds since the wheel last touched ground.
	float airTime;
	/// The wheel touched ground in the last physics step.
	bool grounded;

private:
	/// The layer as the dispatcher of its contact events; unregistered from even while the layer
	/// is being destroyed (it deletes the player).
	Kestrune::EventDispatcher *contactSource;
	/// Sets the awake flag (which clears the sleep time) of a dynamic body.
	static void wake(b2Body *body);
	static void impulse(b2Body *body, double x, double y);
	/// The wheel's velocity ← the torso's.
	void matchWheelToTorso();
};
