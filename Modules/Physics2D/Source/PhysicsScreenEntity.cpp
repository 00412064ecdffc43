/*
 * Ties one ScreenEntity to one Box2D body with a single fixture, whose shape is built from the
 * entity's size and a shape type. The constructor bakes the entity's scale and detaches it from
 * its parent's matrix, then creates the body at the entity's placed position. The body's user data
 * names this record and the fixture's names the entity, which contact events read. Update copies
 * the body onto the entity, or, for collision-only records, moves the body to the entity. Setters
 * forward to the body or fixture and do nothing when there is none.
 */
#include "KesPhysicsScreenEntity.h"

#include "KesLogger.h"
#include "KesMatrix4.h"
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesScreenEntity.h"
#include "KesScreenMesh.h"
#include "KesVertex.h"
#include "MathPrivate.h"

#include <cmath>
#include <vector>

namespace Kestrune {

namespace {

/// Half-extents below this (metres) make polygons Box2D cannot handle: it welds vertices closer
/// than this and needs a positive area for the mass.
constexpr double kMinHalfExtent = 0.5 * b2_linearSlop;

// A missing body counts as unlocked.
bool worldLocked(const b2Body *body) {
	return body && body->GetWorld()->IsLocked();
}

/// True when the points, in order, form a strictly convex polygon (either winding) that Box2D
/// keeps as it is.
bool isStrictlyConvex(const std::vector<b2Vec2> &points) {
	// Checks the cross product of each pair of consecutive edges. For the square (0,0), (1,0),
	// (1,1), (0,1) every cross is +1, so it passes; three collinear points give 0 and fail.
	const size_t n = points.size();
	int sign = 0;
	for (size_t i = 0; i < n; i++) {
		const b2Vec2 &a = points[i];
		const b2Vec2 &b = points[(i + 1) % n];
		const b2Vec2 &c = points[(i + 2) % n];
		const float cross = b2Cross(b - a, c - b);
		if (std::fabs(cross) <= b2_epsilon)
			return false;
		const int s = cross > 0.0f ? 1 : -1;
		if (sign != 0 && s != sign)
			return false;
		sign = s;
	}
	return true;
}

} // namespace

// A record with no body or shape, on which every accessor is a no-op.
PhysicsScreenEntity::PhysicsScreenEntity()
	: fixture(nullptr),
	  body(nullptr),
	  shape(nullptr),
	  collisionOnly(false),
	  worldScale(1.0),
	  screenEntity(nullptr),
	  ownedShape(nullptr) {}

PhysicsScreenEntity::PhysicsScreenEntity(ScreenEntity *entity, b2World *world, double worldScale,
	int entType, bool isStatic, double friction, double density, double restitution, bool isSensor,
	bool fixedRotation, int groupIndex)
	: fixture(nullptr),
	  body(nullptr),
	  shape(nullptr),
	  collisionOnly(false),
	  worldScale(worldScale),
	  screenEntity(entity),
	  ownedShape(nullptr) {
	// Each early return leaves the record without a body, and the screen still tracks it.
	if (!entity || !world)
		return;
	if (world->IsLocked()) {
		Logger::error("Physics body refused: the world is stepping (create it after the step)");
		return;
	}

	// From now on the entity is placed directly in the screen's space.
	entity->setScale(entity->getCompoundScale());
	entity->ignoreParentMatrix = true;

	if (!buildShape(entType))
		return;
	shape = ownedShape;

	const Vector3 placed = entity->getConcatenatedMatrix().getPosition();
	b2BodyDef bodyDef;
	bodyDef.type = isStatic ? b2_staticBody : b2_dynamicBody;
	bodyDef.position.Set(static_cast<float>(placed.x / worldScale), static_cast<float>(placed.y / worldScale));
	bodyDef.angle = static_cast<float>(entity->getCombinedRoll() * kDegreesToRadians);
	bodyDef.fixedRotation = fixedRotation;
	// Sensor bodies are made bullets, so Box2D uses continuous collision for them.
	bodyDef.bullet = isSensor;
	bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(this);
	body = world->CreateBody(&bodyDef);
	if (!body)
		return;

	b2FixtureDef fixtureDef;
	fixtureDef.shape = ownedShape;
	fixtureDef.friction = static_cast<float>(friction);
	fixtureDef.restitution = static_cast<float>(restitution);
	fixtureDef.density = static_cast<float>(density);
	fixtureDef.isSensor = isSensor;
	// Category 1, colliding with all 16 mask bits; the group index is cut to 16 bits.
	fixtureDef.filter.categoryBits = 1;
	fixtureDef.filter.maskBits = 0xFFFF;
	fixtureDef.filter.groupIndex = static_cast<int16>(groupIndex);
	setFixtureEntity(&fixtureDef, entity);
	fixture = body->CreateFixture(&fixtureDef);
}

bool PhysicsScreenEntity::buildShape(int entType) {
	// Half-extents in metres: a 64×32 entity at scale 10 gives w = 3.2 and h = 1.6.
	const double w = screenEntity->getWidth() / (2.0 * worldScale);
	const double h = screenEntity->getHeight() / (2.0 * worldScale);
	switch (entType) {
	case ENTITY_RECT: {
		// A mirrored entity (negative scale) collides like the unmirrored one: Box2D needs
		// positive extents for a counter-clockwise polygon.
		const Vector3 s = screenEntity->getScale();
		const double hx = std::fabs(w * s.x);
		const double hy = std::fabs(h * s.y);
		// The negated comparison also refuses NaN. For example, a width of 64 with scale (-1, 1)
		// gives hx = 3.2, which is kept.
		if (!(hx >= kMinHalfExtent && hy >= kMinHalfExtent) || !std::isfinite(hx) || !std::isfinite(hy)) {
			Logger::error("No physics body for a box of half-extents (%g, %g) m: too small", hx, hy);
			return false;
		}
		b2PolygonShape *box = new b2PolygonShape();
		box->SetAsBox(static_cast<float>(hx), static_cast<float>(hy));
		ownedShape = box;
		return true;
	}
	case ENTITY_CIRCLE: {
		b2CircleShape *circle = new b2CircleShape();
		// The radius comes from the half-width alone; height and entity scale are not used.
		circle->m_radius = static_cast<float>(w);
		ownedShape = circle;
		return true;
	}
	case ENTITY_MESH: {
		ScreenMesh *screenMesh = dynamic_cast<ScreenMesh *>(screenEntity);
		Mesh *mesh = screenMesh ? screenMesh->getMesh() : nullptr;
		if (!mesh) {
			Logger::error("Tried to make a mesh collision object from a non-mesh");
			return false;
		}
		std::vector<b2Vec2> points;
		for (unsigned int p = 0; p < mesh->getPolygonCount(); p++) {
			const Polygon *polygon = mesh->getPolygon(p);
			for (unsigned int v = 0; v < polygon->getVertexCount(); v++) {
				const Vertex *vertex = polygon->getVertex(v);
				// Vertices of all the mesh's polygons are joined into one list in metres, without
				// the entity's scale.
				points.emplace_back(static_cast<float>(vertex->x / worldScale), static_cast<float>(vertex->y / worldScale));
			}
		}
		bool usable = points.size() >= 3 && points.size() <= b2_maxPolygonVertices && isStrictlyConvex(points);
		b2PolygonShape *polygonShape = new b2PolygonShape();
		if (usable) {
			polygonShape->Set(points.data(), static_cast<int32>(points.size()));
			// Box2D takes the convex hull after welding close points: any vertex lost means the
			// mesh was not the polygon it looked like.
			usable = polygonShape->m_count == static_cast<int32>(points.size());
		}
		if (!usable) {
			delete polygonShape;
			Logger::error("Mesh collision object needs one convex polygon of 3 to %d vertices (mesh has %u)",
				b2_maxPolygonVertices, static_cast<unsigned int>(points.size()));
			return false;
		}
		ownedShape = polygonShape;
		return true;
	}
	case ENTITY_EDGE: {
		// A single segment along the bottom of the entity's box, at y = -h relative to the centre.
		b2EdgeShape *edge = new b2EdgeShape();
		edge->SetTwoSided(b2Vec2(static_cast<float>(-w), static_cast<float>(-h)),
			b2Vec2(static_cast<float>(w), static_cast<float>(-h)));
		ownedShape = edge;
		return true;
	}
	default:
		Logger::error("No physics body for unknown shape type %d", entType);
		return false;
	}
}

// During a step the body cannot be destroyed, so it stays with a cleared owner and isCollisionOnly
// treats it as a normal body. The shape is freed in both cases, because Box2D keeps its own copy
// in the fixture.
PhysicsScreenEntity::~PhysicsScreenEntity() {
	if (body) {
		b2World *world = body->GetWorld();
		if (world->IsLocked()) {
			// The body stays until the world goes; it no longer names an owner.
			Logger::warning("Physics body left in the world: its entity was deleted during a step");
			body->GetUserData().pointer = 0;
		} else {
			if (fixture)
				body->DestroyFixture(fixture);
			world->DestroyBody(body);
		}
		fixture = nullptr;
		body = nullptr;
	}
	delete ownedShape;
	ownedShape = nullptr;
	shape = nullptr;
}

void PhysicsScreenEntity::Update() {
	if (!body || !screenEntity)
		return;
	if (!collisionOnly) {
		const b2Vec2 &p = body->GetPosition();
		const double roll = body->GetAngle() * kRadiansToDegrees;
		const double x = p.x * worldScale;
		const double y = p.y * worldScale;
		// An entity that already shows its body, with its matrix built (most of a settled
		// world), is left as it is.
		if (screenEntity->getPosition().x == x && screenEntity->getPosition().y == y &&
			screenEntity->getRoll() == roll && !screenEntity->matrixDirty)
			return;
		screenEntity->setRotation(roll);
		screenEntity->setPosition(x, y);
		screenEntity->rebuildTransformMatrix();
		return;
	}
	// SetTransform is not allowed while the world steps, so a collision-only body does not follow
	// its entity then.
	if (worldLocked(body))
		return;
	const Matrix4 m = screenEntity->getConcatenatedMatrix();
	double ax = 0.0;
	double ay = 0.0;
	double az = 0.0;
	m.getEulerAngles(&ax, &ay, &az);
	const Vector3 p = m.getPosition();
	// The matrix layout gives the z angle as 360 − roll: negated, the body turns the way its
	// entity is drawn (as the entity follows a body's angle in the normal pairing).
	body->SetAwake(true);
	body->SetTransform(b2Vec2(static_cast<float>(p.x / worldScale), static_cast<float>(p.y / worldScale)),
		static_cast<float>(-az * kDegreesToRadiansRounded));
}

// Retargets the fixture's user data so later contact events name the new entity; the body does not
// move.
void PhysicsScreenEntity::setScreenEntity(ScreenEntity *newEntity) {
	screenEntity = newEntity;
	if (fixture)
		setFixtureEntity(fixture, newEntity);
}

// The value is cut to 16 bits, and Box2D re-filters the fixture's contacts.
void PhysicsScreenEntity::setCollisionCategory(int categoryBits) {
	if (!fixture)
		return;
	b2Filter filter = fixture->GetFilterData();
	filter.categoryBits = static_cast<uint16>(categoryBits);
	fixture->SetFilterData(filter);
}

void PhysicsScreenEntity::setCollisionMask(int maskBits) {
	if (!fixture)
		return;
	b2Filter filter = fixture->GetFilterData();
	filter.maskBits = static_cast<uint16>(maskBits);
	fixture->SetFilterData(filter);
}

void PhysicsScreenEntity::setCollisionGroupIndex(int groupIndex) {
	if (!fixture)
		return;
	b2Filter filter = fixture->GetFilterData();
	filter.groupIndex = static_cast<int16>(groupIndex);
	fixture->SetFilterData(filter);
}

void PhysicsScreenEntity::setLinearDamping(double damping) {
	if (body)
		body->SetLinearDamping(static_cast<float>(damping));
}

void PhysicsScreenEntity::setAngularDamping(double damping) {
	if (body)
		body->SetAngularDamping(static_cast<float>(damping));
}

double PhysicsScreenEntity::getLinearDamping() const {
	return body ? body->GetLinearDamping() : 0.0;
}

double PhysicsScreenEntity::getAngularDamping() const {
	return body ? body->GetAngularDamping() : 0.0;
}

void PhysicsScreenEntity::setFriction(double friction) {
	if (fixture)
		fixture->SetFriction(static_cast<float>(friction));
}

double PhysicsScreenEntity::getFriction() const {
	return fixture ? fixture->GetFriction() : 0.0;
}

void PhysicsScreenEntity::setDensity(double density) {
	if (!fixture)
		return;
	// NaN, infinities and negative values are refused with a log and leave the density unchanged.
	if (!std::isfinite(density) || density < 0.0) {
		Logger::error("Density %g refused: it must be finite and at least 0", density);
		return;
	}
	fixture->SetDensity(static_cast<float>(density));
}

double PhysicsScreenEntity::getDensity() const {
	return fixture ? fixture->GetDensity() : 0.0;
}

void PhysicsScreenEntity::setLinearVelocity(Vector2 velocity) {
	if (!body)
		return;
	body->SetAwake(true);
	// Screen units per second: (50, 0) at scale 10 becomes 5 m/s.
	body->SetLinearVelocity(b2Vec2(static_cast<float>(velocity.x / worldScale), static_cast<float>(velocity.y / worldScale)));
}

Vector2 PhysicsScreenEntity::getLinearVelocity() const {
	if (!body)
		return Vector2(0.0, 0.0);
	const b2Vec2 &v = body->GetLinearVelocity();
	return Vector2(v.x * worldScale, v.y * worldScale);
}

void PhysicsScreenEntity::setPosition(Vector2 pos) {
	if (!body)
		return;
	// The body keeps its angle and is woken only when it was actually moved.
	if (placeBody(pos, body->GetAngle()))
		body->SetAwake(true);
}

// While the world steps, both the body and the entity are left unchanged and the result is false.
// Otherwise the entity is moved to the same screen position as the body.
bool PhysicsScreenEntity::placeBody(Vector2 pos, float radians) {
	if (worldLocked(body)) {
		Logger::error("Physics body not moved: the world is stepping");
		return false;
	}
	body->SetTransform(b2Vec2(static_cast<float>(pos.x / worldScale), static_cast<float>(pos.y / worldScale)), radians);
	if (screenEntity)
		screenEntity->setPosition(pos);
	return true;
}

// A zero component keeps the current one, and values are in metres per second. For example,
// current (3, 4) with setVelocity(0, -2) gives (3, -2).
void PhysicsScreenEntity::setVelocity(double x, double y) {
	if (!body)
		return;
	body->SetAwake(true);
	b2Vec2 v = body->GetLinearVelocity();
	if (x != 0.0)
		v.x = static_cast<float>(x);
	if (y != 0.0)
		v.y = static_cast<float>(y);
	body->SetLinearVelocity(v);
}

void PhysicsScreenEntity::setVelocityX(double x) {
	if (!body)
		return;
	body->SetAwake(true);
	b2Vec2 v = body->GetLinearVelocity();
	v.x = static_cast<float>(x);
	body->SetLinearVelocity(v);
}

void PhysicsScreenEntity::setVelocityY(double y) {
	if (!body)
		return;
	body->SetAwake(true);
	b2Vec2 v = body->GetLinearVelocity();
	v.y = static_cast<float>(y);
	body->SetLinearVelocity(v);
}

void PhysicsScreenEntity::applyForce(Vector2 force) {
	if (!body)
		return;
	body->SetAwake(true);
	// Any body is woken, but only a dynamic one receives the force.
	if (body->GetType() == b2_dynamicBody)
		body->ApplyForce(b2Vec2(static_cast<float>(force.x), static_cast<float>(force.y)), body->GetPosition(), true);
}

void PhysicsScreenEntity::applyImpulse(double x, double y) {
	if (!body)
		return;
	body->SetAwake(true);
	if (body->GetType() == b2_dynamicBody)
		body->ApplyLinearImpulse(b2Vec2(static_cast<float>(x), static_cast<float>(y)), body->GetPosition(), true);
}

// Non-dynamic bodies are neither woken nor turned.
void PhysicsScreenEntity::applyTorque(double torque) {
	if (!body || body->GetType() != b2_dynamicBody)
		return;
	body->SetAwake(true);
	body->ApplyTorque(static_cast<float>(torque), true);
}

void PhysicsScreenEntity::setTransform(Vector2 pos, double angle) {
	if (!body)
		return;
	// The angle arrives in degrees and is converted before placing.
	placeBody(pos, static_cast<float>(angle * kDegreesToRadians));
}

PhysicsScreenEntity *PhysicsScreenEntity::getBodyOwner(const b2Body *body) {
	if (!body)
		return nullptr;
	// A cleared owner (pointer 0) comes back as null.
	return reinterpret_cast<PhysicsScreenEntity *>(const_cast<b2Body *>(body)->GetUserData().pointer);
}

void PhysicsScreenEntity::setBodyOwner(b2Body *body, PhysicsScreenEntity *owner) {
	if (body)
		body->GetUserData().pointer = reinterpret_cast<uintptr_t>(owner);
}

ScreenEntity *PhysicsScreenEntity::getFixtureEntity(const b2Fixture *fixture) {
	if (!fixture)
		return nullptr;
	// Returns the entity stored by setFixtureEntity, or null for a missing fixture.
	return reinterpret_cast<ScreenEntity *>(const_cast<b2Fixture *>(fixture)->GetUserData().pointer);
}

void PhysicsScreenEntity::setFixtureEntity(b2Fixture *fixture, ScreenEntity *entity) {
	if (fixture)
		fixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(entity);
}

void PhysicsScreenEntity::setFixtureEntity(b2FixtureDef *def, ScreenEntity *entity) {
	if (def)
		def->userData.pointer = reinterpret_cast<uintptr_t>(entity);
}

} // namespace Kestrune
