#pragma once

#include "KesVector2.h"

class b2Joint;

namespace Kestrune {

/// A distance joint's settings by name, for `PhysicsScreen::createDistanceJoint(a, b, options)`:
/// the anchors (each entity's position) are kept at their distance when the joint is made.
struct DistanceJointOptions {
	/// Whether the two bodies still collide with each other.
	bool collideConnected = false;
};

/// A revolute joint's settings by name (a hinge), for `createRevoluteJoint(a, b, options)`.
struct RevoluteJointOptions {
	/// The hinge, screen units from the first entity's position.
	Vector2 anchor = Vector2(0.0, 0.0);
	bool collideConnected = false;
	/// Keeps the angle between the bodies within lowerAngle and upperAngle (degrees).
	bool enableLimit = false;
	double lowerAngle = 0.0;
	double upperAngle = 0.0;
	/// Turns the second body at motorSpeed (radians per second) with at most maxMotorTorque (N·m).
	bool enableMotor = false;
	double motorSpeed = 0.0;
	double maxMotorTorque = 0.0;
};

/// What the joints along an axis share (prismatic and line joints).
struct AxisJointOptions {
	/// The direction of travel (need not be of unit length).
	Vector2 axis = Vector2(1.0, 0.0);
	/// A point of the axis, screen units from the first entity's position.
	Vector2 anchor = Vector2(0.0, 0.0);
	bool collideConnected = false;
	/// Keeps the travel within lowerTranslation and upperTranslation (screen units).
	bool enableLimit = false;
	double lowerTranslation = 0.0;
	double upperTranslation = 0.0;
	/// The motor: see each joint's options for what it drives and in which unit.
	bool enableMotor = false;
	double motorSpeed = 0.0;
};

/// A prismatic joint's settings by name (a slider), for `PhysicsScreen::createPrismaticJoint(a,
/// b, options)`: the motor slides the second body at motorSpeed (metres per second) with at most
/// maxMotorForce (N).
struct PrismaticJointOptions : AxisJointOptions {
	double maxMotorForce = 0.0;
};

/// A line joint's settings by name (the second body slides along the axis and turns freely), for
/// `PhysicsScreen::createLineJoint(a, b, options)`: the motor turns the second body at motorSpeed
/// (radians per second) with at most maxMotorTorque (N·m).
struct LineJointOptions : AxisJointOptions {
	double maxMotorTorque = 0.0;
};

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
