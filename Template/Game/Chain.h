#pragma once

#include "VexmoorPhysicsScreen.h"

#include "KesPhysicsScreenEntity.h"
#include "KesScreenEntity.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {
class PhysicsScreenEvent;
}

/// A rope of physics links that grows by itself from one entity of a level block (tagged
/// "chain" or "bridge"): the entity is the first link, pinned at its top end to the level's
/// static anchor (or to what it touched first); every frame one more link is cloned from the
/// last and pinned below it, until the rope has 11 links or a link touches something, to which
/// the end link is then pinned. Chains (collision group -2) are sensors that only report
/// contacts; bridges (group -3) are solid, so a bridge that reaches the far side of a gap
/// becomes a walkable span.
///
/// The physics-entity part has no body: every link body names the chain as its owner, so the
/// level routes link contacts to `collidedWith`. The screen-entity part is what the level adds
/// to the game layer, so the chain's Update runs in the layer's entity updates.
///
/// The chain holds its links, attachments, template and anchor as PlayRefs: what leaves play
/// reads null, so the chain never touches a deleted entity. It never pins to an entity that
/// the game layer is about to take out of play, and a lost link ends its growth. Once all its
/// links are gone it marks itself for the layer's sweep.
class Chain : public Kestrune::PhysicsScreenEntity, public Kestrune::ScreenEntity {
public:
	/// templateLink: the first link (not owned; stays in its block). layer and anchor: not owned.
	/// group: -2 a chain (sensor links), anything else a bridge (solid links).
	Chain(Kestrune::ScreenEntity *templateLink, VexmoorPhysicsScreen *layer, Kestrune::PhysicsScreenEntity *anchor,
		int group, bool bridge);
	/// The link bodies still in the world name their own pairing again; the links are not
	/// deleted.
	virtual ~Chain();

	/// Pins the first link, then grows by one link or pins the end; once per step.
	void Update() override;
	/// A contact of one of the links with other (routed by the level). Called from a contact
	/// listener: it only records the attachment, which Update pins.
	virtual void collidedWith(b2Body *other, Kestrune::PhysicsScreenEvent *event);

	/// Gives link a body, puts it to sleep, makes this chain its owner and pins it below the
	/// previous link.
	void addLink(Kestrune::ScreenEntity *link);

	/// The chain that owns a link body (its user data), or null for any other body.
	static Chain *ownerOfLink(b2Body *body);

	bool finished;
	/// The first link has been pinned.
	bool anchored;
	/// The tagged entity, also the first link.
	PlayRef templateLink;
	double linkFriction;
	double linkRestitution;
	int collisionGroup;
	bool linkIsSensor;
	/// Only recorded.
	bool bridge;
	/// The template link's combined position at construction (layer units).
	Kestrune::Vector3 startPosition;
	/// The position of the link added last, when it was added.
	Kestrune::Vector3 lastLinkPosition;
	/// Degrees.
	double startRoll;
	double lastLinkRotation;
	/// The entity the first link touched before it was pinned.
	PlayRef startAttachment;
	/// The entity a link touched while the rope was growing.
	PlayRef endAttachment;
	/// First link first; links that have left play are dropped at the next Update.
	std::vector<PlayRef> links;
	/// The screen entity of the level's static anchor body.
	PlayRef anchor;
	/// Not owned.
	VexmoorPhysicsScreen *layer;

private:
	/// True when the game layer is about to take e out of play.
	bool leavingSoon(Kestrune::ScreenEntity *e) const;
	/// Joins two tracked entities at entity1's position + p; the handle is not kept.
	void pin(Kestrune::ScreenEntity *entity1, Kestrune::ScreenEntity *entity2, const Kestrune::Vector3 &p);
	/// Drops the links that left play: a lost first link cannot be pinned any more, and a rope
	/// that lost a link stops growing from a stump.
	void dropLostLinks();
	/// Once it had links and lost them all, the chain marks itself for the sweep.
	void endIfEmpty();
};
