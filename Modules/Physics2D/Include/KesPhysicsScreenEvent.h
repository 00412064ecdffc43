#pragma once

#include "KesEvent.h"
#include "KesVector2.h"

class b2Contact;

namespace Kestrune {

class ScreenEntity;

/// A contact announced by a physics screen: code 0 when two fixtures start touching and again
/// after every solver step while they touch (with the step's largest impulses), code 1 when they
/// stop touching (also when one of the bodies is destroyed), and code 2 once when they start
/// touching (sent just before that first code 0, with the same fields). A listener that wants
/// one event per touch listens for 2 and 1; one that wants the impulses listens for 0.
///
/// Dispatched from inside the world step: listeners must not create or destroy bodies, fixtures
/// or joints, and must copy what they need (the event is deleted after the dispatch).
class PhysicsScreenEvent : public Event {
public:
	static constexpr int EVENT_NEW_SHAPE_COLLISION = 0;
	static constexpr int EVENT_END_SHAPE_COLLISION = 1;
	static constexpr int EVENT_BEGIN_SHAPE_COLLISION = 2;

	PhysicsScreenEvent();
	virtual ~PhysicsScreenEvent();

	ScreenEntity *getFirstEntity() const { return firstEntity; }
	ScreenEntity *getSecondEntity() const { return secondEntity; }

	/// The screen entity of the contact's fixture A. Not owned.
	ScreenEntity *firstEntity;
	/// The screen entity of the contact's fixture B. Not owned.
	ScreenEntity *secondEntity;
	/// The manifold's local normal (a direction, unscaled). Codes 0 and 2.
	Vector2 localNormal;
	/// The world manifold's normal. Codes 0 and 2.
	Vector2 worldNormal;
	/// The manifold's local point, screen units. Codes 0 and 2.
	Vector2 localPoint;
	/// The world manifold's first point, screen units. Codes 0 and 2.
	Vector2 worldPoint;
	/// Box2D's contact; valid only during the dispatch. Not owned.
	b2Contact *contact;
	/// The largest normal impulse of the contact's points in the last step (N·s); 0 at the first
	/// touch and in codes 1 and 2.
	double normalImpulse;
	/// The largest tangent impulse likewise.
	double tangentImpulse;
};

} // namespace Kestrune
