#pragma once

class b2Joint;

namespace Kestrune {

/// A handle to a joint made by a physics screen. The handle belongs to the caller; the joint
/// belongs to the Box2D world (destroyed with `PhysicsScreen::destroyJoint`, or by Box2D with
/// either of its bodies).
class PhysicsJoint {
public:
	PhysicsJoint() : joint(nullptr) {}
	explicit PhysicsJoint(b2Joint *joint) : joint(joint) {}

	/// Not owned; null after `PhysicsScreen::destroyJoint`.
	b2Joint *joint;
};

} // namespace Kestrune
