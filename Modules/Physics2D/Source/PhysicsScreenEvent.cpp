/*
 * Builds an empty physics contact event: no entities, contact or impulses, tagged with its type
 * name.
 */
#include "KesPhysicsScreenEvent.h"

namespace Kestrune {

PhysicsScreenEvent::PhysicsScreenEvent()
	: Event(),
	  firstEntity(nullptr),
	  secondEntity(nullptr),
	  contact(nullptr),
	  normalImpulse(0.0),
	  tangentImpulse(0.0) {
	eventType = "PhysicsScreenEvent";
}

PhysicsScreenEvent::~PhysicsScreenEvent() {}

} // namespace Kestrune
