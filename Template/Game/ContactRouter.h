#pragma once

namespace Kestrune {
class PhysicsScreenEvent;
}

/// Routes the game layer's contacts to the game objects by the collision groups of the two
/// fixtures: 11 enemies, 3 the other active entities (bullets), 0 the level's ordinary bodies,
/// -2 and below the links of chains and bridges; the hero's own groups take no part.
///
/// - an enemy touched by an active entity hears of that entity (`collidedWith`), and an active
///   entity that touches an ordinary body hears of the body;
/// - a chain or bridge hears of whatever its links touch (both chains when two links meet).
///
/// Runs inside the world step, from a contact listener: the game objects only record what
/// happened, apply impulses and mark things for the sweep.
class ContactRouter {
public:
	/// Only contact events of code 0 with a contact; anything else is ignored.
	static void route(Kestrune::PhysicsScreenEvent *event);
};
