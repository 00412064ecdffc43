#pragma once

class b2Joint;

namespace Kestrune {

/// A handle to a joint made by a physics screen. The handle belongs to the caller; the joint
/// belongs to the Box2D world (destroyed with `PhysicsScreen::destroyJoint`, by Box2D with
/// either of its bodies, or with the world). The handle's pointer is cleared in each case.
/// Deleting the handle leaves the joint in the world.
class PhysicsJoint {
public:
	PhysicsJoint() : joint(nullptr) {}
	explicit PhysicsJoint(b2Joint *joint) : joint(joint) {}
	~PhysicsJoint();
	PhysicsJoint(const PhysicsJoint &) = delete;
	PhysicsJoint &operator=(const PhysicsJoint &) = delete;

	/// Not owned; null once the joint is gone.
	b2Joint *joint;
};

} // namespace Kestrune
