/*
 * Builds a sprite that a physics layer moves: the constructor only places the picture, and gen()
 * then registers it with the layer as a box body at that place, so nothing moves until gen() has
 * run.
 */
#include "PhysicsSprite.h"

#include "KesPhysicsScreen.h"

using namespace Kestrune;

PhysicsSprite::PhysicsSprite(const String &fileName, double frameWidth, double frameHeight,
	PhysicsScreen *physicsLayer, bool isStatic, const Vector2 &position, double friction)
	: ScreenSprite(fileName, frameWidth, frameHeight),
	  physicsLayer(physicsLayer),
	  physicsEntity(nullptr),
	  friction(friction),
	  isStatic(isStatic) {
	setPosition(position.x, position.y);
}

PhysicsSprite::~PhysicsSprite() {}

void PhysicsSprite::Update() {}

PhysicsSprite *PhysicsSprite::gen() {
	if (!physicsLayer)
		return this;
	physicsEntity = physicsLayer->addPhysicsChild(this, 1, isStatic, friction, 0.5, 0, false, false, 0);
	if (physicsEntity)
		physicsEntity->setTransform(getPosition2D(), getRotation());
	return this;
}
