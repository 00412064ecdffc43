#pragma once

#include "KesVector3.h"

namespace Kestrune {

class Entity;
class Material;
class Mesh;
class Texture;

/// One particle of an emitter's pool: the entity that shows it and its motion and age.
class Particle {
public:
	/// Screen particles get a 1 × 1 centred rectangle (a ScreenShape) textured with texture
	/// (not owned). Other particles get a plain Entity that carries the transform only: the 3D
	/// billboard and mesh particles belong to a scene emitter, and material, mesh and particleType
	/// are kept for it. Life starts at 0; brightness and the noise coordinates are drawn from
	/// rand().
	Particle(int particleType, bool isScreenParticle, Material *material, Texture *texture, Mesh *particleMesh);
	/// A particle with a body made by its emitter (owned from now on).
	explicit Particle(Entity *body);
	/// Deletes the body. Unlink it from its parent first.
	~Particle();

	Particle(const Particle &) = delete;
	Particle &operator=(const Particle &) = delete;

	/// Starts a new life: with continuous set and the life past the lifespan, the overshoot
	/// carries over (life − lifespan); otherwise life 0. The noise coordinates are drawn again.
	void Reset(bool continuous);

	/// Owned; deleted with the particle. A child of the emitter while the emitter lives.
	Entity *particleBody;
	/// Current velocity, units per second.
	Vector3 velVector;
	/// The emitter's direction at the last emission.
	Vector3 dirVector;
	/// The emitter's spread at creation.
	Vector3 deviation;
	/// Seconds lived.
	double life;
	/// Seconds to live.
	double lifespan;
	/// Multiplier of the colour.
	double brightness;
	/// The fixed second noise coordinate per axis, in [0, 1].
	double perlinPosX;
	double perlinPosY;
	double perlinPosZ;
	/// The emitter's centre (its base matrix translation) at the last emission.
	Vector3 emissionOrigin;
};

} // namespace Kestrune
