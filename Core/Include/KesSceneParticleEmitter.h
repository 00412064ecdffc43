#pragma once

#include "KesParticleEmitter.h"
#include "KesSceneEntity.h"

namespace Kestrune {

class Mesh;
class Renderer;

/// A particle emitter in a 3D scene, on the same emitter core as the 2D one: particles are
/// emitted from a box around the emitter, fly along its direction with gravity, spread and
/// noise, and fade and scale along the emitter's curves. Billboard particles are textured quads
/// that always face the camera; mesh particles draw a shared mesh (not owned) turned as they
/// fly. The particles stay where they were emitted when the emitter moves.
class SceneParticleEmitter : public SceneEntity, public ParticleEmitter {
public:
	/// materialName: a material resource for the particles or, when there is none of that name,
	/// an image file for their texture. particleMesh: the shape of PARTICLE_MESH particles (not
	/// owned; it must outlive the emitter).
	SceneParticleEmitter(const String &materialName, int particleType, int emitterType, double lifespan,
		unsigned int numParticles, Vector3 direction, Vector3 gravity, Vector3 deviation, Vector3 emitterRadius,
		Mesh *particleMesh = nullptr);
	/// The same, with the settings by name.
	SceneParticleEmitter(const String &materialName, const ParticleEmitterOptions &options);
	virtual ~SceneParticleEmitter();

	/// Moves, ages and re-emits the particles.
	void Update() override;
	/// Draws the particles where they are in the scene, wherever the emitter has moved.
	void Render() override;

	Vector3 getParticleCompoundScale() override;
	void addParticleBody(Entity *body) override;
	Matrix4 getBaseMatrix() override;
	Entity *createParticleBody() override;

private:
	/// The renderer the particle bodies were last given (new bodies get it too).
	Renderer *particleRenderer;
};

} // namespace Kestrune
