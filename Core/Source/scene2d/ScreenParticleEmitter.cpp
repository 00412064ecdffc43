/*
 * Ties a ParticleEmitter to the 2D scene as a screen entity. Each particle's body is added as an
 * editor-only child of the emitter, so the bodies are placed in the emitter's space.
 * getParticleCompoundScale and getBaseMatrix supply the entity's scale and matrix to the emitter.
 * Update runs the emitter step once per entity update. Cloning builds an emitter with no
 * particles, then copies the settings, the curves and the particle count across.
 */
#include "KesScreenParticleEmitter.h"

#include "KesEvent.h"
#include "KesParticle.h"

#include <algorithm>
#include <unordered_set>

namespace Kestrune {

ScreenParticleEmitter::ScreenParticleEmitter(const String &imageFile, int particleType, int emitterType,
	double lifespan, unsigned int numParticles, Vector3 direction, Vector3 gravity, Vector3 deviation,
	Vector3 emitterRadius, Mesh *particleMesh, ScreenMesh *emitter)
	: ScreenEntity(), ParticleEmitter(imageFile, particleMesh, particleType, emitterType, lifespan, numParticles,
						  direction, gravity, deviation, emitterRadius),
	  emitterMesh(emitter) {
	// These are set after the base constructor and before createParticles, so the particles are
	// created with them in place.
	particleSize = 10.0;
	isScreenEmitter = true;
	createParticles();
}

ScreenParticleEmitter::ScreenParticleEmitter(const String &imageFile, const ParticleEmitterOptions &options)
	: ScreenParticleEmitter(imageFile, options.particleType, options.emitterType, options.lifespan, options.count,
		  options.direction, options.gravity, options.deviation, options.emitterRadius, options.particleMesh, nullptr) {}

// The bodies are unlinked from the child list in one pass before the particles are deleted, and
// childrenChanged runs once for the whole batch.
ScreenParticleEmitter::~ScreenParticleEmitter() {
	// One pass over the children: removing the bodies one by one costs O(n²) on a large pool.
	std::unordered_set<Entity *> bodies;
	for (Particle *particle : particles)
		bodies.insert(particle->particleBody);
	children.erase(std::remove_if(children.begin(), children.end(),
					   [&bodies](Entity *child) { return bodies.count(child) != 0; }),
		children.end());
	childrenChanged();
	for (Particle *particle : particles)
		delete particle;
	particles.clear();
}

void ScreenParticleEmitter::Update() { updateEmitter(); }

Entity *ScreenParticleEmitter::Clone(bool deepClone, bool ignoreEditorOnly) {
	// The fixed settings and zero particles here are all overwritten by applyClone.
	ScreenParticleEmitter *clone = new ScreenParticleEmitter("default.png", PARTICLE_BILLBOARD, CONTINUOUS_EMITTER,
		2, 0, Vector3(0, -40, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(10, 10, 0), nullptr, nullptr);
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

void ScreenParticleEmitter::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	(void)deepClone;
	ScreenParticleEmitter *target = dynamic_cast<ScreenParticleEmitter *>(clone);
	if (target) {
		target->emitterRadius = emitterRadius;
		target->dirVector = dirVector;
		target->gravVector = gravVector;
		target->deviation = deviation;
		target->brightnessDeviation = brightnessDeviation;
		target->particleSize = particleSize;
		target->perlinModSize = perlinModSize;
		target->perlinEnabled = perlinEnabled;
		target->particleSpeedMod = particleSpeedMod;
		target->rotationSpeed = rotationSpeed;
		target->lifespan = lifespan;
		// Resizes the clone's pool to this emitter's count, so its particles are created anew
		// rather than copied.
		target->setParticleCount(static_cast<int>(getNumParticles()));
		target->rotationFollowsPath = rotationFollowsPath;
		target->useScaleCurves = useScaleCurves;
		copyCurve(target->scaleCurve, scaleCurve);
		copyCurve(target->colorCurveR, colorCurveR);
		copyCurve(target->colorCurveG, colorCurveG);
		copyCurve(target->colorCurveB, colorCurveB);
		copyCurve(target->colorCurveA, colorCurveA);
		target->useColorCurves = useColorCurves;
		target->startColor = startColor;
		target->endColor = endColor;
		target->startScale = startScale;
		target->endScale = endScale;
		target->setParticleBlendingMode(particleBlendingMode);
		target->setParticleTexture(particleTexture);
		target->width = emitterRadius.x;
		target->height = emitterRadius.y;
		// Matches the file builder's layout: the size equals the radius, and the hitbox is centred
		// on it.
		target->setHitbox(emitterRadius.x, emitterRadius.y, -emitterRadius.x / 2.0, -emitterRadius.y / 2.0);
	}
	// The particles are the emitter's own: never deep-copied.
	ScreenEntity::applyClone(clone, false, ignoreEditorOnly);
}

void ScreenParticleEmitter::dispatchTriggerCompleteEvent() { dispatchEvent(new Event(), EVENT_TRIGGER_COMPLETE); }

Vector3 ScreenParticleEmitter::getParticleCompoundScale() { return getCompoundScale(); }

void ScreenParticleEmitter::addParticleBody(Entity *body) {
	addChild(body);
	body->editorOnly = true;
}

Matrix4 ScreenParticleEmitter::getBaseMatrix() {
	// Rebuilt first so the concatenated matrix reflects this frame's position, rotation and scale.
	rebuildTransformMatrix();
	return getConcatenatedMatrix();
}

} // namespace Kestrune
