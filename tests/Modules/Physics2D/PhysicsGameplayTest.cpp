// What a game programmer reaches for: one event per touch, kinematic bodies, motion in screen
// units, joints by named options, pausing and slowing the world, stepping by elapsed time, and
// a screen that owns its entities.

#include "PhysicsTestFixture.h"

#include <cmath>
#include <map>

using namespace Kestrune;
using KesTest::PhysicsTest;

namespace {

/// Counts events by code for one pair of entities.
class PairCounter : public EventHandler {
public:
	PairCounter(PhysicsScreen *screen, ScreenEntity *a, ScreenEntity *b) : screen(screen), a(a), b(b) {
		for (int code : {PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION, PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION,
				 PhysicsScreenEvent::EVENT_BEGIN_SHAPE_COLLISION})
			screen->addEventListener(this, code);
	}
	~PairCounter() override { screen->removeAllHandlersForListener(this); }
	void handleEvent(Event *event) override {
		auto *e = static_cast<PhysicsScreenEvent *>(event);
		if ((e->getFirstEntity() == a && e->getSecondEntity() == b) ||
			(e->getFirstEntity() == b && e->getSecondEntity() == a)) {
			counts[event->getEventCode()]++;
			if (event->getEventCode() == PhysicsScreenEvent::EVENT_BEGIN_SHAPE_COLLISION)
				beginPointY = e->worldPoint.y;
		}
	}
	PhysicsScreen *screen;
	ScreenEntity *a;
	ScreenEntity *b;
	std::map<int, int> counts;
	double beginPointY = 0;
};

} // namespace

TEST_F(PhysicsTest, ABallThatLandsAndLeavesBeginsAndEndsOnce) {
	makeScreen();
	ScreenEntity *ground = entity(320, 420, 600, 20);
	ScreenEntity *ball = entity(320, 300, 20, 20);
	screen->addPhysicsChild(ground, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false);
	PhysicsScreenEntity *body = screen->addPhysicsChild(ball, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0.5, 1, 0, false, false);
	PairCounter counter(screen.get(), ground, ball);

	frames(90); // lands and comes to rest
	EXPECT_EQ(counter.counts[PhysicsScreenEvent::EVENT_BEGIN_SHAPE_COLLISION], 1);
	EXPECT_NEAR(counter.beginPointY, 410, 1.5); // the begin carries the touching point
	EXPECT_EQ(counter.counts[PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION], 0);
	// Code 0 keeps its meaning: the first touch and every step while touching (until it sleeps).
	EXPECT_GT(counter.counts[PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION], 1);

	body->setLinearVelocity(Vector2(0, -300)); // thrown up, leaves the ground
	frames(10);
	EXPECT_EQ(counter.counts[PhysicsScreenEvent::EVENT_BEGIN_SHAPE_COLLISION], 1);
	EXPECT_EQ(counter.counts[PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION], 1);
	EXPECT_FALSE(screen->testEntityCollision(ground, ball));
}

TEST_F(PhysicsTest, AKinematicPaddleMovesAtItsVelocityUnderGravity) {
	makeScreen(10.0, 60.0, 10, 10);
	PhysicsBodyOptions paddleOptions;
	paddleOptions.kinematic = true;
	ScreenEntity *paddle = entity(100, 400, 80, 10);
	ScreenEntity *crate = entity(100, 380, 20, 20);
	PhysicsScreenEntity *p = screen->addPhysicsChild(paddle, paddleOptions);
	screen->addPhysicsChild(crate, PhysicsBodyOptions());
	ASSERT_EQ(p->body->GetType(), b2_kinematicBody);

	screen->setLinearVelocity(paddle, Vector2(60, 0)); // screen units per second
	EXPECT_NEAR(screen->getLinearVelocity(paddle).x, 60, 1e-4);
	p->applyForce(Vector2(0, 1000)); // forces do not move it
	frames(60);
	// One second of steps: 60 units to the right, not one unit down, whatever lies on it.
	EXPECT_NEAR(p->body->GetPosition().x * 10, 160, 1e-3);
	EXPECT_NEAR(p->body->GetPosition().y * 10, 400, 1e-6);
	EXPECT_NEAR(screen->getLinearVelocity(paddle).x, 60, 1e-4);
	// The crate resting on it is carried along rather than falling through.
	EXPECT_LT(crate->getPosition().y, 400);
	EXPECT_GT(crate->getPosition().x, 120);
}

TEST_F(PhysicsTest, ScreenUnitSettersSetExactlyWhatTheyAreGiven) {
	makeScreen(20.0, 60.0, 10, 10);
	ScreenEntity *e = entity(100, 100, 10, 10);
	PhysicsScreenEntity *p = screen->addPhysicsChild(e, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0, 1, 0, false, false);
	frames(30); // falling
	ASSERT_GT(p->body->GetLinearVelocity().y, 1.0f);

	// The old setter keeps components given as zero; the new one stops the body.
	screen->setVelocity(e, 0, 0);
	EXPECT_GT(p->body->GetLinearVelocity().y, 1.0f);
	screen->setLinearVelocity(e, Vector2(0, 0));
	EXPECT_EQ(p->body->GetLinearVelocity().x, 0.0f);
	EXPECT_EQ(p->body->GetLinearVelocity().y, 0.0f);
	screen->setGravity(Vector2(0, 0));
	frames(5);
	EXPECT_EQ(p->body->GetLinearVelocity().y, 0.0f); // stays stopped

	// Screen units in and out: 40 units per second at 20 units per metre is 2 m/s.
	screen->setLinearVelocity(e, Vector2(-40, 20));
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().x, -2.0f);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().y, 1.0f);
	EXPECT_NEAR(p->getLinearVelocity().x, -40, 1e-5);

	// setPosition moves body and entity at once, keeping the angle and the velocity.
	p->body->SetTransform(p->body->GetPosition(), 0.5f);
	screen->setPosition(e, Vector2(300, 60));
	EXPECT_FLOAT_EQ(p->body->GetPosition().x, 15.0f);
	EXPECT_FLOAT_EQ(p->body->GetPosition().y, 3.0f);
	EXPECT_FLOAT_EQ(p->body->GetAngle(), 0.5f);
	EXPECT_EQ(e->getPosition().x, 300);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().x, -2.0f);
	// Untracked entities: nothing.
	ScreenEntity *plain = entity(0, 0, 5, 5);
	screen->setLinearVelocity(plain, Vector2(1, 1));
	screen->setPosition(plain, Vector2(9, 9));
	EXPECT_EQ(screen->getLinearVelocity(plain).x, 0);
	EXPECT_EQ(plain->getPosition().x, 0);
}

TEST_F(PhysicsTest, JointOptionsMakeTheSameJointsAsTheLongCalls) {
	makeScreen();
	ScreenEntity *a = entity(100, 100, 20, 20);
	ScreenEntity *b = entity(140, 100, 20, 20);
	screen->addPhysicsChild(a, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false);
	screen->addPhysicsChild(b, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);

	RevoluteJointOptions hinge;
	hinge.anchor = Vector2(20, 0);
	hinge.enableLimit = true;
	hinge.lowerAngle = -45;
	hinge.upperAngle = 30;
	hinge.enableMotor = true;
	hinge.motorSpeed = 2;
	hinge.maxMotorTorque = 7;
	PhysicsJoint *byOptions = screen->createRevoluteJoint(a, b, hinge);
	PhysicsJoint *byArguments = screen->createRevoluteJoint(a, b, 20, 0, false, true, -45, 30, true, 2, 7);
	ASSERT_TRUE(byOptions && byArguments);
	auto *r1 = static_cast<b2RevoluteJoint *>(byOptions->joint);
	auto *r2 = static_cast<b2RevoluteJoint *>(byArguments->joint);
	EXPECT_EQ(r1->GetLocalAnchorA(), r2->GetLocalAnchorA());
	EXPECT_FLOAT_EQ(r1->GetLowerLimit(), r2->GetLowerLimit());
	EXPECT_FLOAT_EQ(r1->GetUpperLimit(), r2->GetUpperLimit());
	EXPECT_FLOAT_EQ(r1->GetMotorSpeed(), 2.0f);
	EXPECT_FLOAT_EQ(r1->GetMaxMotorTorque(), 7.0f);
	EXPECT_TRUE(r1->IsLimitEnabled() && r1->IsMotorEnabled());

	PrismaticJointOptions slider;
	slider.axis = Vector2(0, 1);
	slider.enableLimit = true;
	slider.lowerTranslation = -10;
	slider.upperTranslation = 50;
	slider.enableMotor = true;
	slider.maxMotorForce = 3;
	PhysicsJoint *prismatic = screen->createPrismaticJoint(a, b, slider);
	ASSERT_TRUE(prismatic);
	auto *pj = static_cast<b2PrismaticJoint *>(prismatic->joint);
	EXPECT_FLOAT_EQ(pj->GetLowerLimit(), -1.0f); // screen units / worldScale
	EXPECT_FLOAT_EQ(pj->GetUpperLimit(), 5.0f);
	EXPECT_FLOAT_EQ(pj->GetMaxMotorForce(), 3.0f);

	LineJointOptions line;
	line.axis = Vector2(0, 3);
	line.enableMotor = true;
	line.motorSpeed = -1;
	line.maxMotorTorque = 4;
	PhysicsJoint *wheel = screen->createLineJoint(a, b, line);
	ASSERT_TRUE(wheel);
	auto *wj = static_cast<b2WheelJoint *>(wheel->joint);
	EXPECT_FLOAT_EQ(wj->GetMaxMotorTorque(), 4.0f);
	EXPECT_FLOAT_EQ(wj->GetLocalAxisA().y, 1.0f);

	DistanceJointOptions rod;
	rod.collideConnected = true;
	PhysicsJoint *distance = screen->createDistanceJoint(a, b, rod);
	ASSERT_TRUE(distance);
	EXPECT_TRUE(distance->joint->GetCollideConnected());
	EXPECT_FLOAT_EQ(static_cast<b2DistanceJoint *>(distance->joint)->GetLength(), 4.0f);

	// Untracked: null, as the long calls.
	ScreenEntity *plain = entity(0, 0, 5, 5);
	EXPECT_EQ(screen->createRevoluteJoint(a, plain, hinge), nullptr);
	for (PhysicsJoint *j : {byOptions, byArguments, prismatic, wheel, distance})
		delete j;
}

TEST_F(PhysicsTest, PauseAndTimeScaleWorkInWholeSteps) {
	makeScreen(10.0, 60.0, 10, 10);
	ScreenEntity *e = entity(100, 100, 10, 10);
	PhysicsScreenEntity *p = screen->addPhysicsChild(e, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0, 1, 0, false, false);
	screen->setGravity(Vector2(0, 0));
	screen->setLinearVelocity(e, Vector2(60, 0)); // one unit per step
	frames(2);
	EXPECT_EQ(screen->getStepCount(), 2u);

	screen->setPaused(true);
	EXPECT_TRUE(screen->isPaused());
	const b2Vec2 before = p->body->GetPosition();
	frames(10);
	EXPECT_EQ(screen->getStepCount(), 2u);
	EXPECT_EQ(p->body->GetPosition(), before);
	EXPECT_NEAR(screen->getLinearVelocity(e).x, 60, 1e-4); // velocity kept
	EXPECT_DOUBLE_EQ(screen->timeStep, 1.0 / 60.0);        // the step itself untouched
	screen->setPaused(false);

	struct ScaleCase {
		double scale;
		int frames;
		unsigned steps;
	} cases[] = {{0.5, 10, 5}, {2.0, 10, 20}, {0.25, 8, 2}, {1.0, 7, 7}, {-3.0, 5, 0}};
	for (const ScaleCase &c : cases) {
		SCOPED_TRACE(c.scale);
		screen->setTimeScale(c.scale);
		const unsigned long long start = screen->getStepCount();
		const double x = p->body->GetPosition().x;
		frames(c.frames);
		EXPECT_EQ(screen->getStepCount() - start, c.steps);
		// Each step the same length: the distance follows the step count exactly.
		EXPECT_NEAR((p->body->GetPosition().x - x) * 10, c.steps * 1.0, 1e-3);
	}
	EXPECT_EQ(screen->getTimeScale(), 0.0);
}

TEST_F(PhysicsTest, SteppingByElapsedTimeReachesTheSameWorldAt30And60FramesASecond) {
	// A ball bouncing off a slope: the world after one second must be the same bits.
	// The clock of a display at that rate, on whole milliseconds (16, 17, 17, 16, ... at 60).
	auto playFrames = [this](double fps, int frameCount) {
		const unsigned base = core->getTicks();
		for (int i = 1; i <= frameCount; i++) {
			core->setTicks(base + static_cast<unsigned>(std::lround(i * 1000.0 / fps)));
			core->Update();
		}
	};
	auto run = [this, &playFrames](double fps, int frameCount) {
		makeScreen(10.0, 60.0, 10, 10);
		screen->setStepByElapsedTime(true);
		EXPECT_TRUE(screen->isSteppingByElapsedTime());
		ScreenEntity *slope = entity(320, 400, 400, 20);
		slope->setRotation(10);
		ScreenEntity *ball = entity(250, 200, 20, 20);
		screen->addPhysicsChild(slope, PhysicsScreenEntity::ENTITY_RECT, true, 0.3, 1, 0.4, false, false);
		PhysicsScreenEntity *p = screen->addPhysicsChild(ball, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0.3, 1, 0.6, false, false);
		playFrames(fps, frameCount);
		return std::make_pair(screen->getStepCount(), p->body->GetTransform());
	};
	const auto at60 = run(60, 120); // one step a frame
	const auto at30 = run(30, 60);  // two steps a frame
	EXPECT_EQ(at60.first, 120u);
	EXPECT_EQ(at30.first, 120u);
	EXPECT_EQ(at60.second.p, at30.second.p);
	EXPECT_EQ(at60.second.q.s, at30.second.q.s);
	EXPECT_GT(at60.second.p.y, 20.0f); // it did fall

	// A long stall takes the cap, not a burst of steps; a time scale halves the steps.
	makeScreen(10.0, 60.0, 10, 10);
	screen->setStepByElapsedTime(true, 3);
	core->advanceTicks(500);
	core->Update();
	EXPECT_EQ(screen->getStepCount(), 3u);
	screen->setStepByElapsedTime(true); // forgets the part of a step carried over
	screen->setTimeScale(0.5);
	playFrames(30, 20);
	EXPECT_EQ(screen->getStepCount(), 23u);
}

TEST_F(PhysicsTest, AScreenThatOwnsItsEntitiesDeletesThemWithTheirBodies) {
	// Run under LeakSanitizer: whatever the screen forgets to delete is reported as a leak.
	makeScreen();
	screen->ownsEntities = true;
	ScreenEntity *ground = new ScreenEntity();
	ground->width = 600;
	ground->height = 20;
	ground->setPosition(320, 420);
	ScreenEntity *ball = new ScreenEntity();
	ball->width = ball->height = 20;
	ball->setPosition(320, 300);
	ScreenEntity *trackedOnly = new ScreenEntity(); // tracked, never added to the screen
	trackedOnly->width = trackedOnly->height = 10;
	ScreenEntity *holder = new ScreenEntity(); // a plain child owning a tracked child
	holder->ownsChildren = true;
	ScreenEntity *heldBody = new ScreenEntity();
	heldBody->width = heldBody->height = 10;
	heldBody->setPosition(50, 50);
	holder->addChild(heldBody);
	screen->addChild(holder);
	ScreenEntity *rider = new ScreenEntity(); // tracked, the child of a tracked owning parent
	rider->width = rider->height = 6;
	rider->setPosition(320, 280);
	ball->ownsChildren = true;
	ball->addChild(rider);
	screen->addChild(new ScreenEntity()); // a plain child
	screen->addPhysicsChild(ground, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false);
	screen->addPhysicsChild(ball, PhysicsScreenEntity::ENTITY_CIRCLE, false, 0.5, 1, 0, false, false);
	screen->trackPhysicsChild(trackedOnly, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);
	screen->trackPhysicsChild(heldBody, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);
	screen->trackPhysicsChild(rider, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, true, false);
	std::unique_ptr<PhysicsJoint> rod(screen->createDistanceJoint(ground, ball, false)); // the caller's
	frames(30);
	contacts.reset();
	screen.reset(); // deletes the entities, their bodies and the world; no double delete
	EXPECT_EQ(rod->joint, nullptr);
}
