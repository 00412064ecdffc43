#pragma once

#include "KesScreenSprite.h"
#include "KesVector2.h"

namespace Kestrune {
class PhysicsScreen;
class PhysicsScreenEntity;
}

/// A picture with a box body in a physics layer (the crates the debug overlay throws in). The
/// body moves the picture; the sprite has no logic of its own.
class PhysicsSprite : public Kestrune::ScreenSprite {
public:
	/// physicsLayer: not owned, must outlive the body. position in layer units.
	PhysicsSprite(const Kestrune::String &fileName, double frameWidth, double frameHeight,
		Kestrune::PhysicsScreen *physicsLayer, bool isStatic, const Kestrune::Vector2 &position, double friction);
	virtual ~PhysicsSprite();

	/// Nothing: the physics layer moves the sprite.
	void Update() override;

	/// Adds the sprite to the physics layer with a box body (density 0.5, restitution 0,
	/// collision group 0) placed at the sprite's position and rotation.
	PhysicsSprite *gen();

	/// Not owned.
	Kestrune::PhysicsScreen *physicsLayer;
	/// Owned by the physics layer; null until gen().
	Kestrune::PhysicsScreenEntity *physicsEntity;
	double friction;
	bool isStatic;
};
