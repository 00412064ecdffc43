#include "PhysicsTestFixture.h"

#include <cmath>
#include <functional>
#include <string>

using namespace Kestrune;
using KesTest::ContactRecord;
using KesTest::PhysicsTest;

namespace {

double distance(const b2Vec2 &a, const b2Vec2 &b) {
	return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

TEST_F(PhysicsTest, TheFixedStepIsTakenOncePerDrawnFrame) {
	struct StepCase {
		const char *name;
		std::function<PhysicsScreen *()> make;
		double step;
	};
	const StepCase cases[] = {
		{"default", [this] { return makeScreen(); }, 0.01666666753590107},
		{"60 Hz", [this] { return makeScreen(10.0, 60.0, 10, 10); }, 1.0 / 60.0},
		{"30 Hz, 20 units per metre", [this] { return makeScreen(20.0, 30.0, 8, 3); }, 1.0 / 30.0},
	};
	for (const StepCase &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsScreen *s = c.make();
		EXPECT_DOUBLE_EQ(s->getTimeStep(), c.step);
		EXPECT_TRUE(s->getWorld()->GetAllowSleeping());
		EXPECT_FLOAT_EQ(s->getWorld()->GetGravity().y, 10.0f);
		s->setGravity(Vector2(0, 0));
		ScreenEntity *e = entity(100, 100, 10, 10);
		PhysicsScreenEntity *p = s->addPhysicsChild(e, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0, 1, 0, false, false);
		p->setVelocity(3, 0);
		// The clock says 16 ms each frame; the world steps timeStep regardless.
		frames(2);
		EXPECT_NEAR(p->body->GetPosition().x, 100 / s->worldScale + 2 * 3 * c.step, 1e-5);
		// The entity is drawn where the body was before this frame's step.
		EXPECT_NEAR(e->getPosition().x, 100 + 3 * c.step * s->worldScale, 1e-3);
	}
}

TEST_F(PhysicsTest, TrackingAddingAndRemoving) {
	makeScreen();
	ScreenEntity *added = entity(50, 50, 10, 10);
	ScreenEntity *tracked = entity(100, 50, 10, 10);
	ScreenEntity *plain = entity(0, 0, 10, 10);
	PhysicsScreenEntity *pa = screen->addPhysicsChild(added, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	PhysicsScreenEntity *pt = screen->trackPhysicsChild(tracked, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	screen->addChild(plain);
	EXPECT_EQ(screen->rootEntity.getNumChildren(), 2u);
	EXPECT_EQ(tracked->getParentEntity(), nullptr);
	EXPECT_EQ(screen->getPhysicsByScreenEntity(added), pa);
	EXPECT_EQ(screen->getPhysicsByScreenEntity(plain), nullptr);
	EXPECT_EQ(screen->getPhysicsEntityByFixture(pt->fixture), pt);
	EXPECT_EQ(screen->getPhysicsEntityByShape(pt->fixture->GetShape()), pt);
	EXPECT_EQ(screen->getPhysicsEntityByShape(pt->shape), pt);
	EXPECT_TRUE(pa->body->IsAwake());
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 2);

	// removeChild: a tracked entity loses its body and its place, and its physics entity is
	// deleted (the leak checker reports it otherwise); the screen entity is not deleted.
	screen->removeChild(added);
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 1);
	EXPECT_EQ(screen->getPhysicsByScreenEntity(added), nullptr);
	EXPECT_EQ(screen->rootEntity.getNumChildren(), 1u);
	// removePhysicsChild hands the physics entity to the caller.
	PhysicsScreenEntity *handed = screen->removePhysicsChild(tracked);
	EXPECT_EQ(handed, pt);
	EXPECT_EQ(pt->body, nullptr);
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 0);
	delete handed;
	screen->removeChild(plain);
	EXPECT_EQ(screen->rootEntity.getNumChildren(), 0u);
	EXPECT_EQ(screen->removePhysicsChild(plain), nullptr); // untracked: nothing
	frames(2);
	// The untracked operations do nothing.
	EXPECT_EQ(screen->getVelocity(plain).x, 0);
	screen->setVelocity(plain, 1, 1);
	screen->applyForce(plain, 1, 1);
	screen->setTransform(plain, Vector2(9, 9), 0);
	EXPECT_DOUBLE_EQ(plain->getPosition().x, 0);
	EXPECT_FALSE(screen->testEntityAtPosition(plain, 0, 0));
}

// The named settings reach the body and its fixture as the long form gives them.
TEST_F(PhysicsTest, NamedBodyOptionsGiveTheSameBodyAsTheLongForm) {
	makeScreen();
	PhysicsBodyOptions options;
	options.shape = PhysicsScreenEntity::ENTITY_CIRCLE;
	options.isStatic = true;
	options.friction = 0.3;
	options.density = 2.5;
	options.restitution = 0.75;
	options.isSensor = true;
	options.fixedRotation = true;
	options.groupIndex = -2;
	PhysicsScreenEntity *named = screen->addPhysicsChild(entity(50, 50, 10, 10), options);
	ASSERT_NE(named, nullptr);
	EXPECT_EQ(named->fixture->GetShape()->GetType(), b2Shape::e_circle);
	EXPECT_EQ(named->body->GetType(), b2_staticBody);
	EXPECT_FLOAT_EQ(named->fixture->GetFriction(), 0.3f);
	EXPECT_FLOAT_EQ(named->fixture->GetDensity(), 2.5f);
	EXPECT_FLOAT_EQ(named->fixture->GetRestitution(), 0.75f);
	EXPECT_TRUE(named->fixture->IsSensor());
	EXPECT_TRUE(named->body->IsFixedRotation());
	EXPECT_EQ(named->fixture->GetFilterData().groupIndex, -2);

	PhysicsScreenEntity *plain = screen->addPhysicsChild(entity(100, 50, 10, 10), PhysicsBodyOptions());
	EXPECT_EQ(plain->fixture->GetShape()->GetType(), b2Shape::e_polygon);
	EXPECT_EQ(plain->body->GetType(), b2_dynamicBody);
	EXPECT_FALSE(plain->fixture->IsSensor());
}

// Contract checks exist in debug builds only.
#ifndef NDEBUG
TEST_F(PhysicsTest, ANullOrAlreadyTrackedEntityIsAContractViolation) {
	// Each case re-runs the binary, so threads other tests left behind cannot block the child.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	makeScreen();
	ScreenEntity *once = entity(50, 50, 10, 10);
	ASSERT_NE(screen->addPhysicsChild(once, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false), nullptr);
	EXPECT_DEATH(screen->trackPhysicsChild(once, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0.1, 1, 0, false, false), "getPhysicsByScreenEntity");
	EXPECT_DEATH(screen->addCollisionChild(once, PhysicsScreenEntity::ENTITY_RECT), "getPhysicsByScreenEntity");
	EXPECT_DEATH(screen->trackPhysicsChild(nullptr, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false), "newEntity");
	EXPECT_DEATH(screen->addPhysicsChild(nullptr, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false), "newEntity");
	EXPECT_DEATH(screen->addCollisionChild(nullptr, PhysicsScreenEntity::ENTITY_RECT), "newEntity");
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 1);
}
#endif

TEST_F(PhysicsTest, MotionByScreenEntity) {
	makeScreen();
	screen->setGravity(Vector2(0, 0));
	ScreenEntity *e = entity(100, 100, 20, 20);
	PhysicsScreenEntity *p = screen->addPhysicsChild(e, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	screen->setVelocity(e, 2, 0);
	screen->setVelocityY(e, -1);
	EXPECT_FLOAT_EQ(screen->getVelocity(e).x, 2.0f);
	EXPECT_FLOAT_EQ(screen->getVelocity(e).y, -1.0f);
	screen->setVelocityX(e, 0);
	EXPECT_FLOAT_EQ(screen->getVelocity(e).x, 0.0f);
	screen->setSpin(e, 1.5);
	EXPECT_FLOAT_EQ(p->body->GetAngularVelocity(), 1.5f);
	const float mass = p->body->GetMass();
	screen->applyImpulse(e, mass * 4, 0);
	EXPECT_NEAR(screen->getVelocity(e).x, 4, 1e-4);
	p->body->SetAwake(false); // Box2D stops a sleeping body
	screen->applyForce(e, 0, mass * 60);
	EXPECT_TRUE(p->body->IsAwake());
	frame(); // one step of 1/60 s under a force of 60 × mass
	EXPECT_NEAR(screen->getVelocity(e).y, 1, 1e-3);
	EXPECT_NEAR(screen->getVelocity(e).x, 0, 1e-6);
	const double rotationBefore = e->getRotation();
	screen->setTransform(e, Vector2(300, 200), 90);
	EXPECT_NEAR(p->body->GetPosition().x, 30, 1e-5);
	EXPECT_NEAR(p->body->GetAngle(), M_PI / 2, 1e-6);
	EXPECT_DOUBLE_EQ(e->getPosition().x, 300);
	EXPECT_DOUBLE_EQ(e->getRotation(), rotationBefore); // the angle arrives at the next Update
	p->body->SetAngularVelocity(0);
	frame();
	EXPECT_NEAR(e->getRotation(), 90, 1e-4);
}

// A crate dropped on another crate (itself on a static floor): one begin, then one event per
// step with impulses while they touch, then one end when they part.
TEST_F(PhysicsTest, ContactEventsFromBeginThroughEveryStepToTheEnd) {
	makeScreen();
	ScreenEntity *floor = entity(320, 420, 600, 20);
	ScreenEntity *lower = entity(300, 400, 20, 20);
	ScreenEntity *upper = entity(300, 340, 20, 20);
	screen->addPhysicsChild(floor, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false);
	PhysicsScreenEntity *pl = screen->addPhysicsChild(lower, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);
	PhysicsScreenEntity *pu = screen->addPhysicsChild(upper, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);

	int begunAt = -1;
	for (int i = 0; i < 120 && begunAt < 0; i++) {
		frame();
		if (!contacts->between(lower, upper).empty())
			begunAt = contacts->frame;
	}
	ASSERT_GE(begunAt, 0) << "the crates never touched";
	frames(20);
	ASSERT_TRUE(pu->body->IsAwake());

	const std::vector<ContactRecord> events = contacts->between(lower, upper);
	ASSERT_FALSE(events.empty());
	// The begin: code 0 without impulses, at the touching point; the screen lists the contact
	// only after its listeners ran.
	EXPECT_EQ(events[0].code, 0);
	EXPECT_EQ(events[0].normalImpulse, 0);
	EXPECT_FALSE(events[0].joinedDuringDispatch);
	EXPECT_NEAR(events[0].worldPoint.y, 390, 1.5);
	// Then exactly one code 0 with a positive impulse per step.
	for (int f = begunAt; f <= contacts->frame; f++) {
		int perStep = 0;
		for (size_t i = 1; i < events.size(); i++)
			if (events[i].frame == f) {
				EXPECT_EQ(events[i].code, 0);
				EXPECT_GT(events[i].normalImpulse, 0);
				EXPECT_TRUE(events[i].joinedDuringDispatch);
				perStep++;
			}
		EXPECT_EQ(perStep, 1) << "frame " << f;
	}
	EXPECT_TRUE(screen->testEntityCollision(upper, lower));
	EXPECT_NEAR(upper->getPosition().y, 380, 0.5); // resting on the lower crate

	// Parting: one code 1, and the pair no longer counts as colliding.
	contacts->records.clear();
	pu->setVelocity(0, -20);
	frames(5);
	const std::vector<ContactRecord> ends = contacts->between(lower, upper, 1);
	ASSERT_EQ(ends.size(), 1u);
	EXPECT_FALSE(ends[0].joinedDuringDispatch);
	EXPECT_EQ(contacts->between(lower, upper).back().code, 1); // nothing after the end
	EXPECT_FALSE(screen->testEntityCollision(upper, lower));
	EXPECT_TRUE(screen->testEntityCollision(lower, floor));

	// Removing a body ends its contacts too.
	contacts->records.clear();
	screen->removePhysicsChild(lower);
	EXPECT_EQ(contacts->between(lower, floor, 1).size(), 1u);
	EXPECT_FALSE(screen->testEntityCollision(lower, floor));
	EXPECT_TRUE(screen->contacts.empty() || !screen->testEntityCollision(lower, floor));
	delete pl;
}

// A collision-only child reports its contacts, and nothing is pushed, whether its fixture is
// a sensor or not.
TEST_F(PhysicsTest, CollisionOnlyChildrenReportAndPushNothing) {
	for (bool sensorOnly : {true, false}) {
		SCOPED_TRACE(sensorOnly ? "sensor" : "solid");
		makeScreen();
		ScreenEntity *floor = entity(320, 420, 600, 20);
		ScreenEntity *crate = entity(300, 400, 20, 20);
		ScreenEntity *probe = entity(100, 100, 40, 40);
		screen->addPhysicsChild(floor, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false);
		// Kept awake, so a push would move it.
		screen->addPhysicsChild(crate, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false)->body->SetSleepingAllowed(false);
		PhysicsScreenEntity *pp = screen->addCollisionChild(probe, PhysicsScreenEntity::ENTITY_RECT, 0, sensorOnly);
		frames(60);
		const double restX = crate->getPosition().x;
		const double restY = crate->getPosition().y;
		ASSERT_TRUE(contacts->between(probe, crate).empty());

		probe->setPosition(310, 395); // overlapping the crate's upper right
		frames(30);
		const std::vector<ContactRecord> begins = contacts->between(probe, crate, 0);
		ASSERT_GE(begins.size(), 1u);
		EXPECT_EQ(begins.front().normalImpulse, 0);
		for (const ContactRecord &r : begins)
			EXPECT_EQ(r.normalImpulse, 0); // never solved
		EXPECT_TRUE(screen->testEntityCollision(probe, crate));
		EXPECT_NEAR(crate->getPosition().x, restX, 0.05);
		EXPECT_NEAR(crate->getPosition().y, restY, 0.05);
		EXPECT_DOUBLE_EQ(probe->getPosition().x, 310);
		EXPECT_DOUBLE_EQ(probe->getPosition().y, 395);
		EXPECT_EQ(pp->fixture->IsSensor(), sensorOnly);

		probe->setPosition(100, 100);
		frames(3);
		EXPECT_EQ(contacts->between(probe, crate, 1).size(), 1u);
		EXPECT_FALSE(screen->testEntityCollision(probe, crate));
		contacts.reset();
		screen.reset();
	}
}

TEST_F(PhysicsTest, PointQueriesReturnTheFirstTrackedBody) {
	makeScreen();
	ScreenEntity *first = entity(100, 100, 40, 40);
	ScreenEntity *second = entity(110, 100, 40, 40);
	ScreenEntity *ball = entity(300, 100, 20, 20);
	screen->addPhysicsChild(first, PhysicsScreenEntity::ENTITY_RECT, true, 0.1, 1, 0, false, false);
	screen->addPhysicsChild(second, PhysicsScreenEntity::ENTITY_RECT, true, 0.1, 1, 0, false, false);
	screen->addPhysicsChild(ball, PhysicsScreenEntity::ENTITY_CIRCLE, true, 0.1, 1, 0, false, false);
	struct PointCase {
		double x, y;
		ScreenEntity *expect;
	};
	const PointCase cases[] = {
		{105, 100, first}, {125, 100, second}, {300, 109, ball}, {309, 109, nullptr}, {200, 100, nullptr},
	};
	for (const PointCase &c : cases) {
		SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
		EXPECT_EQ(screen->getEntityAtPosition(c.x, c.y), c.expect);
	}
	EXPECT_TRUE(screen->testEntityAtPosition(second, 105, 100));
	EXPECT_FALSE(screen->testEntityAtPosition(ball, 105, 100));
}

// Joints between a static anchor and a swinging bob, checked after two seconds of frames.
TEST_F(PhysicsTest, JointsHold) {
	struct JointCase {
		const char *name;
		std::function<PhysicsJoint *(PhysicsScreen *, ScreenEntity *, ScreenEntity *)> make;
		b2JointType type;
		std::function<void(const b2Body *anchor, const b2Body *bob)> check;
	};
	const JointCase cases[] = {
		{"revolute pendulum keeps its length",
			[](PhysicsScreen *s, ScreenEntity *a, ScreenEntity *b) {
				return s->createRevoluteJoint(a, b, 0, 0, false, false, 0, 0, false, 0, 0);
			},
			e_revoluteJoint,
			[](const b2Body *a, const b2Body *b) {
				EXPECT_NEAR(distance(a->GetPosition(), b->GetPosition()), 10, 0.05);
				EXPECT_GT(b->GetPosition().y, 12); // it swung down
			}},
		{"distance joint keeps its length",
			[](PhysicsScreen *s, ScreenEntity *a, ScreenEntity *b) { return s->createDistanceJoint(a, b, false); },
			e_distanceJoint,
			[](const b2Body *a, const b2Body *b) {
				EXPECT_NEAR(distance(a->GetPosition(), b->GetPosition()), 10, 0.05);
				EXPECT_GT(b->GetPosition().y, 12);
			}},
		{"prismatic along the diagonal, no turning",
			[](PhysicsScreen *s, ScreenEntity *a, ScreenEntity *b) {
				return s->createPrismaticJoint(a, b, Vector2(1, 1), 0, 0, false, -500, 500, true, 0, 0, false);
			},
			e_prismaticJoint,
			[](const b2Body *a, const b2Body *b) {
				const b2Vec2 d = b->GetPosition() - a->GetPosition();
				EXPECT_NEAR(d.y - d.x, -10, 0.05); // on the line through the bob's start
				EXPECT_GT(d.y, 1);
				EXPECT_NEAR(b->GetAngle(), 0, 1e-3);
			}},
		{"line joint slides and turns",
			[](PhysicsScreen *s, ScreenEntity *a, ScreenEntity *b) {
				// Anchored at the bob's centre, the point it turns about.
				return s->createLineJoint(a, b, Vector2(1, 1), 100, 0, false, -500, 500, true, 2, 1000, true);
			},
			e_wheelJoint,
			[](const b2Body *a, const b2Body *b) {
				const b2Vec2 d = b->GetPosition() - a->GetPosition();
				EXPECT_NEAR(d.y - d.x, -10, 0.05);
				EXPECT_GT(d.y, 1);
				EXPECT_GT(b->GetAngle(), 1); // the motor turns it
			}},
	};
	for (const JointCase &c : cases) {
		SCOPED_TRACE(c.name);
		makeScreen();
		ScreenEntity *anchor = entity(100, 100, 10, 10);
		ScreenEntity *bob = entity(200, 100, 10, 10);
		ScreenEntity *loose = entity(0, 0, 10, 10);
		PhysicsScreenEntity *pa = screen->addPhysicsChild(anchor, PhysicsScreenEntity::ENTITY_RECT, true, 0.1, 1, 0, false, false);
		PhysicsScreenEntity *pb = screen->addPhysicsChild(bob, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0.1, 1, 0, false, false);
		EXPECT_EQ(c.make(screen.get(), anchor, loose), nullptr); // untracked
		std::unique_ptr<PhysicsJoint> joint(c.make(screen.get(), anchor, bob));
		ASSERT_NE(joint, nullptr);
		ASSERT_NE(joint->joint, nullptr);
		EXPECT_EQ(joint->joint->GetType(), c.type);
		frames(120);
		c.check(pa->body, pb->body);
		screen->destroyJoint(joint.get());
		EXPECT_EQ(joint->joint, nullptr);
		EXPECT_EQ(screen->getWorld()->GetJointCount(), 0);
		screen->destroyJoint(joint.get()); // twice: nothing
		contacts.reset();
		screen.reset();
	}
}

TEST_F(PhysicsTest, JointsGoneWithTheirBodyAreNotDestroyedAgain) {
	makeScreen();
	ScreenEntity *anchor = entity(100, 100, 10, 10);
	ScreenEntity *bob = entity(200, 100, 10, 10);
	screen->addPhysicsChild(anchor, PhysicsScreenEntity::ENTITY_RECT, true, 0.1, 1, 0, false, false);
	PhysicsScreenEntity *pb = screen->addPhysicsChild(bob, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0.1, 1, 0, false, false);
	std::unique_ptr<PhysicsJoint> joint(screen->createDistanceJoint(anchor, bob, true));
	ASSERT_NE(joint, nullptr);
	EXPECT_EQ(screen->removePhysicsChild(bob), pb);
	delete pb;
	EXPECT_EQ(screen->getWorld()->GetJointCount(), 0);
	EXPECT_EQ(joint->joint, nullptr); // cleared as Box2D destroyed it with the body
	screen->destroyJoint(joint.get()); // the address sanitizer reports a use after free otherwise
	EXPECT_EQ(joint->joint, nullptr);

	// A handle deleted first leaves its joint in the world; one that outlives the world is
	// cleared with it.
	ScreenEntity *second = entity(300, 100, 10, 10);
	screen->addPhysicsChild(second, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0.1, 1, 0, false, false);
	delete screen->createRevoluteJoint(anchor, second, 0, 0, false, false, 0, 0, false, 0, 0);
	EXPECT_EQ(screen->getWorld()->GetJointCount(), 1);
	std::unique_ptr<PhysicsJoint> outliving(screen->createDistanceJoint(anchor, second, false));
	EXPECT_EQ(screen->getWorld()->GetJointCount(), 2);
	frames(2);
	contacts.reset();
	screen.reset();
	EXPECT_EQ(outliving->joint, nullptr);
}

// Listeners run inside the step, while Box2D's world is locked: bodies and joints asked for
// there are refused with a log line, and nothing in the world changes.
class LockedWorldCaller : public EventHandler {
public:
	LockedWorldCaller(PhysicsScreen *screen, ScreenEntity *spare, ScreenEntity *victim, ScreenEntity *other,
		PhysicsJoint *joint)
		: screen(screen), spare(spare), victim(victim), other(other), joint(joint) {
		screen->addEventListener(this, PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION);
	}
	~LockedWorldCaller() override {
		screen->removeAllHandlersForListener(this);
		delete ownedPairing;
	}

	void handleEvent(Event *) override {
		if (done)
			return;
		done = true;
		locked = screen->getWorld()->IsLocked();
		bodiesBefore = screen->getWorld()->GetBodyCount();
		results.push_back(screen->addPhysicsChild(spare, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false));
		results.push_back(screen->trackPhysicsChild(spare, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false));
		results.push_back(screen->addCollisionChild(spare, PhysicsScreenEntity::ENTITY_RECT));
		results.push_back(screen->trackCollisionChild(spare, PhysicsScreenEntity::ENTITY_RECT));
		screen->removePhysicsChild(victim);
		screen->removeChild(victim);
		newJoint = screen->createRevoluteJoint(victim, other, 0, 0, false, false, 0, 0, false, 0, 0);
		screen->destroyJoint(joint);
		screen->setTransform(victim, Vector2(0, 0), 0);
		// A physics entity of the listener's own, deleted here: its body stays, without owner.
		ownedBody = ownedPairing->body;
		delete ownedPairing;
		ownedPairing = nullptr;
		bodiesAfter = screen->getWorld()->GetBodyCount();
	}

	PhysicsScreen *screen;
	ScreenEntity *spare, *victim, *other;
	PhysicsJoint *joint;
	PhysicsJoint *newJoint = nullptr;
	PhysicsScreenEntity *ownedPairing = nullptr; ///< Owned until the listener deletes it.
	b2Body *ownedBody = nullptr;
	std::vector<PhysicsScreenEntity *> results;
	bool done = false;
	bool locked = false;
	int bodiesBefore = 0, bodiesAfter = 0;
};

TEST_F(PhysicsTest, ALockedWorldRefusesNewAndRemovedBodies) {
	makeScreen();
	ScreenEntity *floor = entity(320, 420, 600, 20);
	ScreenEntity *crate = entity(300, 400, 20, 20); // touching the floor
	ScreenEntity *spare = entity(0, 0, 10, 10);
	screen->addPhysicsChild(floor, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false);
	screen->addPhysicsChild(crate, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);
	std::unique_ptr<PhysicsJoint> joint(screen->createDistanceJoint(floor, crate, true));
	ASSERT_NE(joint, nullptr);
	LockedWorldCaller caller(screen.get(), spare, crate, floor, joint.get());
	caller.ownedPairing =
		new PhysicsScreenEntity(entity(300, 390, 10, 10), screen->getWorld(), 10, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0.1, 1, 0, false, false, 0);

	::testing::internal::CaptureStderr();
	frames(3);
	const std::string log = ::testing::internal::GetCapturedStderr();
	ASSERT_TRUE(caller.done);
	EXPECT_TRUE(caller.locked);
	for (PhysicsScreenEntity *p : caller.results)
		EXPECT_EQ(p, nullptr);
	EXPECT_EQ(caller.newJoint, nullptr);
	EXPECT_EQ(caller.bodiesAfter, caller.bodiesBefore);
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 3);
	ASSERT_NE(caller.ownedBody, nullptr);
	EXPECT_EQ(PhysicsScreenEntity::getBodyOwner(caller.ownedBody), nullptr);
	EXPECT_EQ(screen->getWorld()->GetJointCount(), 1);
	EXPECT_NE(joint->joint, nullptr);
	EXPECT_EQ(screen->physicsChildren.size(), 2u);
	EXPECT_NE(screen->getPhysicsByScreenEntity(crate), nullptr);
	EXPECT_EQ(screen->rootEntity.getNumChildren(), 2u);
	EXPECT_EQ(spare->getPositionMode(), ScreenEntity::POSITION_TOPLEFT); // untouched
	// One line per refused call (the core may add its own start-up lines).
	int refusals = 0;
	for (const char *line : {"kestrune: error: Physics ", "kestrune: warning: Physics "})
		for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
			refusals++;
	EXPECT_EQ(refusals, 10) << log;
	EXPECT_NE(log.find("deleted during a step"), std::string::npos) << log;
	EXPECT_NE(log.find("Physics screen refused a new body during a world step"), std::string::npos) << log;
	EXPECT_NE(log.find("refused to remove a body"), std::string::npos) << log;

	// After the step the same calls work.
	EXPECT_NE(screen->addPhysicsChild(spare, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false), nullptr);
	screen->destroyJoint(joint.get());
	EXPECT_EQ(screen->getWorld()->GetJointCount(), 0);
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 4);
}

// Deleting the screen deletes its physics entities and their bodies; the screen entities stay.
TEST_F(PhysicsTest, TheScreenDeletesItsPhysicsEntities) {
	makeScreen();
	ScreenEntity *a = entity(100, 100, 10, 10);
	ScreenEntity *b = entity(100, 90, 10, 10); // resting on a
	screen->addPhysicsChild(a, PhysicsScreenEntity::ENTITY_RECT, true, 0.1, 1, 0, false, false);
	screen->addPhysicsChild(b, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	frames(10);
	ASSERT_TRUE(screen->testEntityCollision(a, b));
	contacts.reset();
	screen.reset(); // the sanitizers report leaks or bad frees otherwise
	EXPECT_DOUBLE_EQ(a->getPosition().x, 100);
}

// Removing a body reports the end of its contacts while Box2D is still taking them apart: a
// listener that removes the other body there (or the same one again) is refused with a log line
// instead of destroying a contact Box2D is destroying (AddressSanitizer).
class RemoveOnEnd : public EventHandler {
public:
	explicit RemoveOnEnd(PhysicsScreen *screen) : screen(screen) {
		screen->addEventListener(this, PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION);
	}
	~RemoveOnEnd() override { screen->removeAllHandlersForListener(this); }
	void handleEvent(Event *event) override {
		auto *e = static_cast<PhysicsScreenEvent *>(event);
		ends++;
		screen->removePhysicsChild(e->getFirstEntity());
		screen->removePhysicsChild(e->getSecondEntity());
	}
	PhysicsScreen *screen;
	int ends = 0;
};

TEST_F(PhysicsTest, ListenersOfARemovalCannotRemoveBodiesInsideIt) {
	makeScreen();
	ScreenEntity *floor = entity(320, 420, 600, 20);
	ScreenEntity *crate = entity(300, 400, 20, 20); // touching the floor
	ScreenEntity *other = entity(340, 400, 20, 20); // touching the floor
	PhysicsScreenEntity *pf = screen->addPhysicsChild(floor, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false);
	PhysicsScreenEntity *pc = screen->addPhysicsChild(crate, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);
	screen->addPhysicsChild(other, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);
	frames(3);
	ASSERT_TRUE(screen->testEntityCollision(floor, crate));
	ASSERT_TRUE(screen->testEntityCollision(floor, other));

	RemoveOnEnd remover(screen.get());
	::testing::internal::CaptureStderr();
	screen->removePhysicsChild(floor);
	const std::string log = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(remover.ends, 2);
	EXPECT_NE(log.find("Physics screen refused to remove a body during another body's removal"), std::string::npos)
		<< log;
	EXPECT_EQ(pf->body, nullptr);
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 2);
	EXPECT_EQ(screen->physicsChildren.size(), 2u);
	delete pf;

	// Afterwards the same removal works.
	screen->removePhysicsChild(crate);
	EXPECT_EQ(pc->body, nullptr);
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 1);
	delete pc;
	frames(2);
}
