#pragma once

#include "KesParticleEmitter.h"
#include "KesScreenEntity.h"

namespace Kestrune {

class ScreenMesh;

/// A 2D particle emitter: a screen entity that owns a particle pool of textured rectangles.
/// The particles are its children but live in the screen's space, so they stay where they were
/// emitted when the emitter moves. The pool is updated by the entity's Update (once per frame
/// with the screen's entity traversal).
class ScreenParticleEmitter : public ScreenEntity, public ParticleEmitter {
public:
	static constexpr int EVENT_TRIGGER_COMPLETE = 0;

	/// The emitter core with these arguments (see ParticleEmitter), particleSize 10, then the
	/// pool built from the picture imageFile (through the material manager; a missing picture
	/// gives its fallback texture).
	/// @param particleMesh not owned; unused by screen particles.
	/// @param emitter kept in `emitterMesh`, not owned and not used.
	ScreenParticleEmitter(const String &imageFile, int particleType, int emitterType, double lifespan,
		unsigned int numParticles, Vector3 direction, Vector3 gravity, Vector3 deviation, Vector3 emitterRadius,
		Mesh *particleMesh, ScreenMesh *emitter);
	/// The same, with the settings by name.
	ScreenParticleEmitter(const String &imageFile, const ParticleEmitterOptions &options);
	/// Unlinks and deletes every particle (with its body); other children are left alone.
	virtual ~ScreenParticleEmitter();

	/// `updateEmitter`.
	void Update() override;
	/// A new emitter with this one's parameters, count, curves, blending and texture; the
	/// caller owns it. Type, all-at-once, enabled state and texture file are not copied.
	Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// Copies the emitter settings into clone (a ScreenParticleEmitter), sizes it to the
	/// emitter radius, then the screen entity settings without deep copying.
	void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) override;

	/// Dispatches a plain Event with EVENT_TRIGGER_COMPLETE from this entity.
	void dispatchTriggerCompleteEvent() override;
	/// The entity's compound scale.
	Vector3 getParticleCompoundScale() override;
	/// Adds body as a child, marked editor-only so clones that skip editor-only children leave
	/// the particles out.
	void addParticleBody(Entity *body) override;
	/// The entity's concatenated matrix, rebuilt first.
	Matrix4 getBaseMatrix() override;

	/// Not owned; not used.
	ScreenMesh *emitterMesh;
};

} // namespace Kestrune
