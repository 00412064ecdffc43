/*
 * Dispatches each new contact on the game layer by the collision groups of its two fixtures. An
 * active entity paired with an enemy or an ordinary body is told through collidedWith, and a link
 * of group -2 or below tells the chain that owns it.
 */
#include "ContactRouter.h"

#include "ActiveEntity.h"
#include "Chain.h"

#include "KesPhysicsScreenEntity.h"
#include "KesPhysicsScreenEvent.h"

#include <box2d/box2d.h>

using namespace Kestrune;

namespace {

/// Collision groups of the routing.
constexpr int kGroupEnemy = 11;
constexpr int kGroupActive = 3;
constexpr int kGroupLevel = 0;
constexpr int kGroupChainLink = -2;

// A null fixture counts as group 0.
int groupOf(b2Fixture *fixture) {
	return fixture ? fixture->GetFilterData().groupIndex : 0;
}

ActiveEntity *activeEntityOf(b2Fixture *fixture) {
	return dynamic_cast<ActiveEntity *>(PhysicsScreenEntity::getFixtureEntity(fixture));
}

} // namespace

void ContactRouter::route(PhysicsScreenEvent *event) {
	if (event->getEventCode() != PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION || !event->contact)
		return;
	b2Fixture *fixtureA = event->contact->GetFixtureA();
	b2Fixture *fixtureB = event->contact->GetFixtureB();
	const int a = groupOf(fixtureA), b = groupOf(fixtureB);
	b2Body *bodyA = fixtureA->GetBody(), *bodyB = fixtureB->GetBody();

	// 1. Active entities and what they touch.
	ActiveEntity *target = nullptr;
	b2Body *other = nullptr;
	// In an enemy-and-active pair the enemy is told, and the other body is the active entity; in
	// an active-and-level pair the active entity is told. For example, a=3 and b=11 tell fixture
	// B's enemy about body A.
	if (a == kGroupEnemy && b == kGroupActive) {
		target = activeEntityOf(fixtureA);
		other = bodyB;
	} else if (a == kGroupActive && b == kGroupLevel) {
		target = activeEntityOf(fixtureA);
		other = bodyB;
	} else if (a == kGroupActive && b == kGroupEnemy) {
		target = activeEntityOf(fixtureB);
		other = bodyA;
	} else if (a == kGroupLevel && b == kGroupActive) {
		target = activeEntityOf(fixtureB);
		other = bodyA;
	}
	// The cast gives null when the fixture's entity is not an ActiveEntity, and then nothing is
	// told.
	if (target)
		target->collidedWith(other, event);

	// 2. Chain and bridge links tell their chains.
	if (a <= kGroupChainLink) {
		if (Chain *chain = Chain::ownerOfLink(bodyA))
			chain->collidedWith(bodyB, event);
	}
	if (b <= kGroupChainLink) {
		if (Chain *chain = Chain::ownerOfLink(bodyB))
			chain->collidedWith(bodyA, event);
	}
}
