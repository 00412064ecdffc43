/*
 * Implements a self-moving game object that joins the physics layer, expires after a lifetime and
 * removes itself on contact. Construction finds the "skeleton" descendant; initPhysics later turns
 * that shape into a body in the layer, detaches the skeleton and takes ownership of it. Update
 * advances tweens, counts the lifetime down and integrates acceleration and velocity once per
 * step, while collidedWith, called from contact handling, pushes dynamic bodies. Expiry and
 * contacts both go through the layer's deleteChildNextStep, so the object stays valid until the
 * step ends.
 */
#include "ActiveEntity.h"

#include "Globals.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCore.h"
#include "KesPhysicsScreenEntity.h"
#include "KesPhysicsScreenEvent.h"
#include "KesTween.h"

#include <box2d/box2d.h>

#include <cstdio>
#include <cstdlib>

using namespace Kestrune;

// The lifetime starts at -1000, below Update's -500 threshold, so no countdown runs until a caller
// sets one, as Cheat sets 2.1 s on its particle template.
ActiveEntity::ActiveEntity(const String &fileName, VexmoorPhysicsScreen *layer, Screen *screen)
	: ScreenEntityInstance(fileName),
	  Tweenable(),
	  velocity(0, 0, 0),
	  acceleration(0, 0, 0),
	  lifetime(-1000),
	  pushStrength(0),
	  physicsReady(false),
	  collisionOnly(false),
	  layer(layer),
	  screen(screen),
	  skeleton(nullptr),
	  physicsEntity(nullptr),
	  ownsSkeleton(false) {
	// Looked up here as well so that collisionOnly is already known before initPhysics runs.
	skeleton = dynamic_cast<ScreenEntity *>(getEntityById("skeleton", true));
	if (skeleton && skeleton->hasTag("collisionOnly"))
		collisionOnly = true;
}

ActiveEntity::ActiveEntity()
	: ScreenEntityInstance(),
	  Tweenable(),
	  velocity(0, 0, 0),
	  acceleration(0, 0, 0),
	  lifetime(-1000),
	  pushStrength(0),
	  physicsReady(false),
	  collisionOnly(false),
	  layer(nullptr),
	  screen(nullptr),
	  skeleton(nullptr),
	  physicsEntity(nullptr),
	  ownsSkeleton(false) {}

ActiveEntity::~ActiveEntity() {
	clearTweens();
	// Only a body the layer still pairs with this object is freed here; any other body is left to
	// the layer.
	if (physicsEntity && layer && layer->getPhysicsByScreenEntity(this) == physicsEntity) {
		// Still paired: leaving the pairing behind would let the layer sync a deleted entity.
		layer->removeChild(this);
		delete physicsEntity;
	}
	physicsEntity = nullptr;
	// Only a skeleton detached by initPhysics is deleted; before that it is still part of the
	// entity tree.
	if (ownsSkeleton)
		delete skeleton;
	skeleton = nullptr;
}

Entity *ActiveEntity::Clone(bool deepClone, bool ignoreEditorOnly) {
	// Reloading passes no layer or screen; applyClone copies both over afterwards.
	ActiveEntity *clone = cloneUsingReload ? new ActiveEntity(fileName, nullptr, nullptr) : new ActiveEntity();
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

void ActiveEntity::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	ScreenEntityInstance::applyClone(clone, deepClone, ignoreEditorOnly);
	ActiveEntity *target = dynamic_cast<ActiveEntity *>(clone);
	if (!target)
		return;
	target->velocity = velocity;
	target->acceleration = acceleration;
	target->lifetime = lifetime;
	target->layer = layer;
	target->collisionOnly = collisionOnly;
	// The clone's own skeleton is looked up again by initPhysics.
	target->skeleton = skeleton;
	target->screen = screen;
	// The clone starts without a body, so initPhysics or a caller must give it one. Its
	// ownsSkeleton stays false, so the shared skeleton pointer is never deleted by the clone.
	target->physicsEntity = nullptr;
	target->physicsReady = false;
}

void ActiveEntity::initProps() {
	const String velX = getEntityProp("velX");
	// The value "null" leaves velocity.x as it was. For example, velX 3 with scale.x -1 gives a
	// velocity.x of -3.
	if (velX != "null")
		velocity.x = atof(velX.c_str());
	velocity.x *= scale.x;
	velocity.y *= scale.y;
}

void ActiveEntity::initPhysics() {
	physicsReady = true;
	// A set screen means a plain layer without physics, so only physicsReady is set; with no layer
	// there is nowhere to add a body.
	if (!layer || screen)
		return;
	const int group = hasTag("enemy") ? 11 : 3;
	skeleton = dynamic_cast<ScreenEntity *>(getEntityById("skeleton", true));
	if (!skeleton) {
		// Nothing to give a body: the object still joins the layer, which deletes it when it
		// expires or when the layer is cleared.
		layer->addChild(this);
		return;
	}
	if (skeleton->hasTag("collisionOnly"))
		collisionOnly = true;
	const int shape = skeleton->hasTag("circ") ? PhysicsScreenEntity::ENTITY_CIRCLE : PhysicsScreenEntity::ENTITY_RECT;

	// Taken before the body is created, so the skeleton can still be unlinked from its own parent
	// afterwards.
	Entity *skeletonParent = skeleton->getParentEntity();
	if (collisionOnly)
		physicsEntity = layer->addCollisionChild(skeleton, shape, group, false);
	else
		physicsEntity = layer->addPhysicsChild(skeleton, shape, false, 0, 0.05, 0, false, false, group);

	// The body now belongs to the whole object; the skeleton only gave it its shape.
	if (physicsEntity)
		physicsEntity->setScreenEntity(this);
	// The skeleton is removed from both the layer's root and its parent, since it may sit in
	// either. Clearing its parent then leaves it fully detached, which is why this object takes
	// over deleting it.
	layer->rootEntity.removeChild(skeleton);
	if (skeletonParent)
		skeletonParent->removeChild(skeleton);
	skeleton->setParentEntity(nullptr);
	ownsSkeleton = true;
	layer->addChild(this);
	// Box2D's bullet flag turns on continuous collision for this fast-moving body, so it does not
	// pass through thin shapes between steps.
	if (physicsEntity && physicsEntity->body)
		physicsEntity->body->SetBullet(true);
}

void ActiveEntity::Update() {
	for (Tween *tween : tweens)
		tween->advance(core->getElapsed());
	// A lifetime of -500 or less means none. For example, 2.1 s with an elapsed time of 0.016 s
	// per step reaches zero after 132 steps.
	if (layer && lifetime > -500) {
		lifetime -= core->getElapsed();
		if (lifetime <= 0) {
			// An object drawn in a separate screen is unlinked from it at once; the deletion
			// itself waits for the layer's next step.
			if (screen && screen != layer && getParentEntity())
				screen->removeChild(this);
			layer->deleteChildNextStep(this);
		}
	}
	// Integration is per step and not scaled by the elapsed time: acceleration is added to
	// velocity, then velocity to position.
	velocity = velocity + acceleration;
	position = position + velocity;
}

void ActiveEntity::collidedWith(b2Body *other, PhysicsScreenEvent *event) {
	if (!other)
		return;
	b2Fixture *otherFixture = other->GetFixtureList();
	// Collision-only objects ignore bodies in category 4, the category Cheat gives its particles.
	if (collisionOnly && otherFixture && otherFixture->GetFilterData().categoryBits == 4)
		return;

	if (other->GetType() == b2_dynamicBody && event && event->contact) {
		printf("Collision with dynamic\n");
		b2WorldManifold manifold;
		event->contact->GetWorldManifold(&manifold);
		printf("Manifold normal %f,%f\n", manifold.normal.x, manifold.normal.y);
		// s is -1 when the normal's x points the way this object moves, giving f = pushStrength;
		// otherwise f = -pushStrength. For example, normal (1,0), velocity.x 5 and pushStrength 2
		// give an impulse of (2,0) at the first contact point.
		const bool sameSign = (manifold.normal.x > 0 && velocity.x > 0) || (manifold.normal.x < 0 && velocity.x < 0);
		const int s = sameSign ? -1 : 1;
		const float f = -s * (float)pushStrength;
		other->SetAwake(true);
		other->ApplyLinearImpulse(b2Vec2(manifold.normal.x * f, manifold.normal.y * f), manifold.points[0], true);
	}

	// Any contact ends the object, dynamic body or not. The deletion is deferred because Box2D
	// locks the world during contact callbacks.
	if (layer)
		layer->deleteChildNextStep(this);
}
