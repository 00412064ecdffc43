#include "KesPhysicsJoint.h"

#include <box2d/box2d.h>

namespace Kestrune {

PhysicsJoint::~PhysicsJoint() {
	// The joint stays in the world; it no longer names this handle.
	if (joint)
		joint->GetUserData().pointer = 0;
}

} // namespace Kestrune
