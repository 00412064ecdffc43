#include "PhysicsTestFixture.h"

#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesScreenMesh.h"

#include <cmath>
#include <string>

using namespace Kestrune;
using KesTest::PhysicsTest;

namespace {

constexpr double kTol = 1e-5;
/// π to eight decimals: the value the physics module converts angles with, checked to the last bit.
constexpr double kEnginePi = 3.14159265;
/// π to full double precision, for angles handed to Box2D directly.
constexpr double kPi = 3.14159265358979;

/// Largest |x| and |y| of a polygon's vertices.
b2Vec2 polygonExtents(const b2Fixture *fixture) {
	const auto *poly = static_cast<const b2PolygonShape *>(fixture->GetShape());
	b2Vec2 e(0.0f, 0.0f);
	for (int32 i = 0; i < poly->m_count; i++) {
		e.x = std::max(e.x, std::fabs(poly->m_vertices[i].x));
		e.y = std::max(e.y, std::fabs(poly->m_vertices[i].y));
	}
	return e;
}

/// Signed area of a Box2D polygon: positive for the counter-clockwise winding Box2D needs.
float signedArea(const b2PolygonShape *poly) {
	float area = 0.0f;
	for (int32 i = 0; i < poly->m_count; i++) {
		const b2Vec2 &a = poly->m_vertices[i];
		const b2Vec2 &b = poly->m_vertices[(i + 1) % poly->m_count];
		area += a.x * b.y - b.x * a.y;
	}
	return 0.5f * area;
}

} // namespace

// Bodies built from the entity: placement from the concatenated matrix, sizes ÷ world scale,
// box extents with the compound scale, circles without it.
struct ShapeCase {
	const char *name;
	int entType;
	double w, h;
	double ownScale;
	double parentScale;
	b2Shape::Type shapeType;
	double expectA; ///< Half-extent x, or the radius.
	double expectB; ///< Half-extent y.
	double bodyX, bodyY; ///< Metres.
};

TEST_F(PhysicsTest, BodiesTakeTheEntitysPlacementAndSize) {
	const ShapeCase cases[] = {
		{"box 40x20", PhysicsScreenEntity::ENTITY_RECT, 40, 20, 1, 1, b2Shape::e_polygon, 2, 1, 10, 5},
		{"box under a parent scaled 2", PhysicsScreenEntity::ENTITY_RECT, 40, 20, 1, 2, b2Shape::e_polygon, 4, 2, 2 * 100 / 10.0 + 3, 2 * 50 / 10.0 + 4},
		{"circle width 30 scaled 2", PhysicsScreenEntity::ENTITY_CIRCLE, 30, 30, 2, 1, b2Shape::e_circle, 1.5, 1.5, 10, 5},
	};
	makeScreen();
	for (const ShapeCase &c : cases) {
		SCOPED_TRACE(c.name);
		ScreenEntity *parent = entity(30, 40, 1, 1);
		parent->setPositionMode(ScreenEntity::POSITION_CENTER);
		parent->setScale(c.parentScale, c.parentScale);
		ScreenEntity *e = entity(100, 50, c.w, c.h);
		e->setScale(c.ownScale, c.ownScale);
		if (c.parentScale != 1)
			parent->addChild(e);
		PhysicsScreenEntity *p = screen->trackPhysicsChild(e, c.entType, false, 0.1, 1, 0, false, false);
		ASSERT_NE(p->body, nullptr);
		EXPECT_EQ(p->fixture->GetShape()->GetType(), c.shapeType);
		if (c.shapeType == b2Shape::e_circle) {
			EXPECT_NEAR(p->fixture->GetShape()->m_radius, c.expectA, kTol);
		} else {
			b2Vec2 ext = polygonExtents(p->fixture);
			EXPECT_NEAR(ext.x, c.expectA, kTol);
			EXPECT_NEAR(ext.y, c.expectB, kTol);
		}
		EXPECT_NEAR(p->body->GetPosition().x, c.bodyX, kTol);
		EXPECT_NEAR(p->body->GetPosition().y, c.bodyY, kTol);
		// The compound scale becomes the entity's own; it is placed in the screen's space now.
		EXPECT_DOUBLE_EQ(e->getScale().x, c.ownScale * c.parentScale);
		EXPECT_TRUE(e->ignoreParentMatrix);
		EXPECT_EQ(e->getPositionMode(), ScreenEntity::POSITION_CENTER);
		EXPECT_EQ(PhysicsScreenEntity::getBodyOwner(p->body), p);
		EXPECT_EQ(PhysicsScreenEntity::getFixtureEntity(p->fixture), e);
	}
}

TEST_F(PhysicsTest, EdgeIsTheTopOfTheBoxAndRotationComesFromTheCombinedRoll) {
	makeScreen();
	ScreenEntity *e = entity(100, 50, 40, 20);
	e->setRotation(30);
	PhysicsScreenEntity *p = screen->trackPhysicsChild(e, PhysicsScreenEntity::ENTITY_EDGE, true, 0.1, 1, 0, false, false);
	ASSERT_NE(p->body, nullptr);
	ASSERT_EQ(p->fixture->GetShape()->GetType(), b2Shape::e_edge);
	const auto *edge = static_cast<const b2EdgeShape *>(p->fixture->GetShape());
	EXPECT_NEAR(edge->m_vertex1.x, -2, kTol);
	EXPECT_NEAR(edge->m_vertex1.y, -1, kTol);
	EXPECT_NEAR(edge->m_vertex2.x, 2, kTol);
	EXPECT_NEAR(edge->m_vertex2.y, -1, kTol);
	EXPECT_NEAR(p->body->GetAngle(), 30 * kEnginePi / 180, 1e-6);
	EXPECT_EQ(p->body->GetType(), b2_staticBody);
}

// A ScreenMesh's vertices, in metres, become one convex polygon; other meshes are refused.
struct MeshCase {
	const char *name;
	std::vector<Vector2> vertices;
	bool accepted;
	const char *log;
};

TEST_F(PhysicsTest, MeshBodiesNeedOneConvexPolygonOfThreeToEightVertices) {
	const MeshCase cases[] = {
		{"triangle", {{-10, 10}, {10, 10}, {0, -10}}, true, ""},
		{"clockwise square", {{-10, -10}, {-10, 10}, {10, 10}, {10, -10}}, true, ""},
		{"concave arrow", {{-10, -10}, {10, 0}, {-10, 10}, {0, 0}}, false, "convex polygon of 3 to 8"},
		{"nine vertices", {{10, 0}, {7.66, 6.43}, {1.74, 9.85}, {-5, 8.66}, {-9.4, 3.42}, {-9.4, -3.42}, {-5, -8.66},
			{1.74, -9.85}, {7.66, -6.43}}, false, "convex polygon of 3 to 8"},
		{"collinear", {{0, 0}, {10, 0}, {20, 0}}, false, "convex polygon of 3 to 8"},
	};
	makeScreen();
	for (const MeshCase &c : cases) {
		SCOPED_TRACE(c.name);
		entities.push_back(std::make_unique<ScreenMesh>(Mesh::MESH_TRIANGLE_FAN));
		auto *m = static_cast<ScreenMesh *>(entities.back().get());
		Polygon *poly = new Polygon();
		for (const Vector2 &v : c.vertices)
			poly->addVertex(v.x, v.y, 0);
		m->getMesh()->addPolygon(poly);
		m->setPosition(200, 100);
		::testing::internal::CaptureStderr();
		PhysicsScreenEntity *p = screen->trackPhysicsChild(m, PhysicsScreenEntity::ENTITY_MESH, false, 0.1, 1, 0, false, false);
		const std::string log = ::testing::internal::GetCapturedStderr();
		ASSERT_NE(p, nullptr);
		if (c.accepted) {
			ASSERT_NE(p->body, nullptr);
			const auto *shape = static_cast<const b2PolygonShape *>(p->fixture->GetShape());
			EXPECT_EQ(shape->m_count, static_cast<int32>(c.vertices.size()));
			EXPECT_GT(signedArea(shape), 0.0f);
			EXPECT_TRUE(shape->TestPoint(p->body->GetTransform(), b2Vec2(20.0f, 10.0f)));
			EXPECT_EQ(log, "");
		} else {
			EXPECT_EQ(p->body, nullptr);
			EXPECT_NE(log.find(c.log), std::string::npos) << log;
		}
	}
	// A plain screen entity cannot be a mesh body.
	::testing::internal::CaptureStderr();
	PhysicsScreenEntity *p = screen->trackPhysicsChild(entity(0, 0, 10, 10), PhysicsScreenEntity::ENTITY_MESH, false, 0.1, 1, 0, false, false);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrune: error: Tried to make a mesh collision object from a non-mesh\n");
	EXPECT_EQ(p->body, nullptr);
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 2);
}

// The per-frame sync, body → entity: position × world scale, angle × 180 / 3.14159265.
TEST_F(PhysicsTest, UpdateMovesTheEntityToItsBody) {
	makeScreen();
	ScreenEntity *e = entity(0, 0, 10, 10);
	PhysicsScreenEntity *p = screen->trackPhysicsChild(e, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	p->body->SetTransform(b2Vec2(3.0f, 4.0f), kPi / 2);
	p->Update();
	EXPECT_NEAR(e->getPosition().x, 30, kTol);
	EXPECT_NEAR(e->getPosition().y, 40, kTol);
	// Box2D keeps the angle as a float (π/2 rounds up by 4.4e-8 rad), so the 90.0000001 that π/2
	// gives in double precision arrives as 90.0000026; the factor is 180 / 3.14159265 exactly.
	EXPECT_NEAR(e->getRotation(), 90.0000001, 3e-6);
	EXPECT_GT(e->getRotation(), 90.0000001);
	EXPECT_DOUBLE_EQ(e->getRotation(), static_cast<double>(p->body->GetAngle()) * 180.0 / kEnginePi);
	// The matrix is rebuilt at once: the centre mode translation is there.
	EXPECT_NEAR(e->getTransformMatrix().getPosition().x, 30, kTol);
}

// A body that has not moved leaves its entity alone, but an entity moved or turned by hand
// still goes back to its body at the next update.
TEST_F(PhysicsTest, AnEntityMovedByHandReturnsToItsRestingBody) {
	makeScreen();
	ScreenEntity *e = entity(0, 0, 10, 10);
	PhysicsScreenEntity *p = screen->trackPhysicsChild(e, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	p->body->SetTransform(b2Vec2(3.0f, 4.0f), 0.5f);
	p->Update();
	const Vector3 placed = e->getPosition();
	const double turned = e->getRotation();
	struct Nudge {
		const char *what;
		void (*apply)(ScreenEntity *);
	};
	const Nudge nudges[] = {
		{"nothing", [](ScreenEntity *) {}},
		{"moved", [](ScreenEntity *moved) { moved->setPosition(500, 500); }},
		{"moved along x only", [](ScreenEntity *moved) { moved->setPositionX(7); }},
		{"turned", [](ScreenEntity *moved) { moved->setRotation(12); }},
	};
	for (const Nudge &nudge : nudges) {
		SCOPED_TRACE(nudge.what);
		nudge.apply(e);
		e->updateEntityMatrix();
		p->Update();
		EXPECT_EQ(e->getPosition().x, placed.x);
		EXPECT_EQ(e->getPosition().y, placed.y);
		EXPECT_EQ(e->getRotation(), turned);
		EXPECT_NEAR(e->getTransformMatrix().getPosition().x, 30, kTol);
	}
}

// Collision-only sync, entity → body: the concatenated placement and its z Euler angle.
TEST_F(PhysicsTest, CollisionOnlyBodiesFollowTheirEntities) {
	makeScreen();
	ScreenEntity *e = entity(100, 50, 20, 20);
	PhysicsScreenEntity *p = screen->addCollisionChild(e, PhysicsScreenEntity::ENTITY_RECT);
	ASSERT_TRUE(p->collisionOnly);
	e->setPosition(250, 120);
	e->setRotation(45);
	frame();
	// The step ran after the sync, and gravity moved the body a little since; the sync puts it
	// back every frame.
	p->Update();
	EXPECT_NEAR(p->body->GetPosition().x, 25, 1e-4);
	EXPECT_NEAR(p->body->GetPosition().y, 12, 1e-4);
	// The body turns the way the entity is drawn: the same angle the normal pairing would give
	// the entity (its matrix reports the z Euler angle as 360 − 45).
	EXPECT_NEAR(std::remainder(p->body->GetAngle() - 45 * kEnginePi / 180, 2 * kPi), 0, 1e-5);
	const b2Vec2 corner = p->body->GetWorldPoint(b2Vec2(1.0f, 1.0f));
	const Vector3 drawn = e->getConcatenatedMatrix().transformPoint(Vector3(10, 10, 0));
	EXPECT_NEAR(corner.x * 10, drawn.x, 1e-3);
	EXPECT_NEAR(corner.y * 10, drawn.y, 1e-3);
	EXPECT_TRUE(p->body->IsAwake());
	EXPECT_DOUBLE_EQ(e->getPosition().x, 250);
	EXPECT_TRUE(p->body->IsBullet()); // sensors are bullets
}

TEST_F(PhysicsTest, VelocityKeepsTheComponentsGivenAsZero) {
	makeScreen();
	ScreenEntity *e = entity(100, 50, 10, 10);
	PhysicsScreenEntity *p = screen->addPhysicsChild(e, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	EXPECT_FALSE(p->body->IsBullet());
	frames(10);
	const float vy = p->body->GetLinearVelocity().y;
	ASSERT_GT(vy, 0.5f); // falling
	p->setVelocity(5, 0);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().x, 5.0f);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().y, vy);
	p->setVelocity(0, 0);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().x, 5.0f);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().y, vy);
	p->setVelocityY(0);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().y, 0.0f);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().x, 5.0f);
	p->setVelocityX(-2);
	EXPECT_FLOAT_EQ(p->body->GetLinearVelocity().x, -2.0f);

	// Impulses change the velocity by impulse / mass, at the origin (no spin).
	const float mass = p->body->GetMass();
	const b2Vec2 before = p->body->GetLinearVelocity();
	p->applyImpulse(0, -mass * 3);
	EXPECT_NEAR(p->body->GetLinearVelocity().y, before.y - 3, 1e-4);
	EXPECT_FLOAT_EQ(p->body->GetAngularVelocity(), 0.0f);
	p->applyTorque(10);
	p->applyForce(Vector2(1, 0));
	frame();
	EXPECT_GT(p->body->GetAngularVelocity(), 0.0f);
}

TEST_F(PhysicsTest, FilterDampingFrictionAndDensity) {
	makeScreen();
	PhysicsScreenEntity *p = screen->trackPhysicsChild(entity(0, 0, 10, 10), PhysicsScreenEntity::ENTITY_RECT, false, 0.3, 2, 0.5, false, false, -4);
	EXPECT_EQ(p->fixture->GetFilterData().categoryBits, 1);
	EXPECT_EQ(p->fixture->GetFilterData().maskBits, 0xFFFF);
	EXPECT_EQ(p->fixture->GetFilterData().groupIndex, -4);
	EXPECT_FLOAT_EQ(p->fixture->GetRestitution(), 0.5f);
	p->setCollisionCategory(2);
	p->setCollisionMask(3);
	p->setCollisionGroupIndex(11);
	EXPECT_EQ(p->fixture->GetFilterData().categoryBits, 2);
	EXPECT_EQ(p->fixture->GetFilterData().maskBits, 3);
	EXPECT_EQ(p->fixture->GetFilterData().groupIndex, 11);
	p->setLinearDamping(0.25);
	p->setAngularDamping(0.75);
	EXPECT_DOUBLE_EQ(p->getLinearDamping(), 0.25);
	EXPECT_DOUBLE_EQ(p->getAngularDamping(), 0.75);
	EXPECT_NEAR(p->getFriction(), 0.3, 1e-6);
	p->setFriction(0.9);
	EXPECT_NEAR(p->getFriction(), 0.9, 1e-6);
	EXPECT_DOUBLE_EQ(p->getDensity(), 2);
	p->setDensity(3);
	EXPECT_DOUBLE_EQ(p->getDensity(), 3);
	// Box2D's precondition: finite and not negative.
	::testing::internal::CaptureStderr();
	p->setDensity(-1);
	p->setDensity(NAN);
	const std::string log = ::testing::internal::GetCapturedStderr();
	EXPECT_DOUBLE_EQ(p->getDensity(), 3);
	EXPECT_NE(log.find("Density -1 refused"), std::string::npos) << log;
}

// Mirroring an entity (negative scale) must not turn its box inside out.
TEST_F(PhysicsTest, MirroredBoxCollidesLikeAnUnmirroredOne) {
	double restingY[2] = {0, 0};
	for (int mirrored = 0; mirrored < 2; mirrored++) {
		SCOPED_TRACE(mirrored ? "mirrored ground and crate" : "plain");
		makeScreen();
		ScreenEntity *ground = entity(320, 400, 600, 20);
		ScreenEntity *crate = entity(300, 300, 20, 20);
		if (mirrored) {
			ground->setScale(-1, 1);
			crate->setScale(-1, -1);
		}
		PhysicsScreenEntity *g = screen->addPhysicsChild(ground, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false);
		PhysicsScreenEntity *c = screen->addPhysicsChild(crate, PhysicsScreenEntity::ENTITY_RECT, false, 0.5, 1, 0, false, false);
		for (PhysicsScreenEntity *p : {g, c}) {
			const auto *poly = static_cast<const b2PolygonShape *>(p->fixture->GetShape());
			EXPECT_GT(signedArea(poly), 0.0f);
		}
		EXPECT_NEAR(polygonExtents(g->fixture).x, 30, kTol);
		frames(180);
		restingY[mirrored] = crate->getPosition().y;
		EXPECT_NEAR(restingY[mirrored], 400 - 10 - 10, 0.5); // on top of the ground
		EXPECT_TRUE(screen->testEntityCollision(ground, crate));
		contacts.reset();
		screen.reset();
	}
	EXPECT_NEAR(restingY[1], restingY[0], 1e-3);
}

// A box whose compound scale is (about) zero gets no body: one log line, and the pairing does
// nothing from then on.
TEST_F(PhysicsTest, ZeroScaleBoxGetsNoBody) {
	makeScreen();
	ScreenEntity *flat = entity(100, 100, 40, 20);
	flat->setScale(1, 0);
	ScreenEntity *normal = entity(100, 100, 40, 20);
	::testing::internal::CaptureStderr();
	PhysicsScreenEntity *p = screen->addPhysicsChild(flat, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	const std::string log = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
	EXPECT_NE(log.find("too small"), std::string::npos) << log;
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->body, nullptr);
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 0);
	screen->addPhysicsChild(normal, PhysicsScreenEntity::ENTITY_RECT, false, 0.1, 1, 0, false, false);
	p->setVelocity(1, 1);
	p->applyImpulse(1, 1);
	p->setCollisionCategory(2);
	p->setTransform(Vector2(5, 5), 10);
	screen->wakeUp(flat);
	frames(3);
	EXPECT_EQ(screen->getEntityAtPosition(100, 100), normal);
	EXPECT_FALSE(screen->testEntityCollision(flat, normal));
	EXPECT_EQ(screen->createDistanceJoint(flat, normal, false), nullptr);
	EXPECT_DOUBLE_EQ(flat->getPosition().y, 100);
}

// A subclass that builds its body by hand and points `shape` at the fixture's shape, as the
// game's hero does.
class HandFilledBody : public PhysicsScreenEntity {
public:
	HandFilledBody(b2World *world, ScreenEntity *entity) {
		b2BodyDef bodyDef;
		bodyDef.type = b2_dynamicBody;
		bodyDef.position.Set(1.0f, 2.0f);
		body = world->CreateBody(&bodyDef);
		setBodyOwner(body, this);
		b2CircleShape circle;
		circle.m_radius = 1.1f;
		b2FixtureDef fixtureDef;
		fixtureDef.shape = &circle;
		fixtureDef.density = 1.1f;
		setFixtureEntity(&fixtureDef, entity);
		fixture = body->CreateFixture(&fixtureDef);
		circle.m_p.Set(0.0f, -1.0f);
		circle.m_radius = 0.8f;
		fixtureDef.shape = &circle;
		body->CreateFixture(&fixtureDef);
		shape = fixture->GetShape(); // Box2D's memory
		worldScale = 10;
		screenEntity = entity;
	}
};

TEST_F(PhysicsTest, HandFilledPhysicsEntityNeverFreesBox2DsShape) {
	makeScreen();
	ScreenEntity *hero = entity(0, 0, 20, 20);
	auto *filled = new HandFilledBody(screen->getWorld(), hero);
	screen->physicsChildren.push_back(filled);
	screen->addChild(hero);
	EXPECT_EQ(screen->getPhysicsEntityByShape(filled->shape), filled);
	frames(5);
	EXPECT_GT(hero->getPosition().y, 20);
	// Deleting it destroys the body (both fixtures with it) and frees nothing of Box2D's; the
	// address sanitizer reports a bad free otherwise.
	screen->physicsChildren.clear();
	delete filled;
	EXPECT_EQ(screen->getWorld()->GetBodyCount(), 0);

	// The same object tracked by the screen is deleted with it.
	auto *second = new HandFilledBody(screen->getWorld(), hero);
	screen->physicsChildren.push_back(second);
	frames(2);
}
