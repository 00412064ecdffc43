#pragma once

#include "KesBezierCurve.h"
#include "KesColor.h"
#include "KesMatrix4.h"
#include "KesString.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class Entity;
class Material;
class Mesh;
class Particle;
class Perlin;
class Texture;
class Timer;

/// The particle core shared by the emitter entities: a fixed pool of particles that every
/// `updateEmitter` ages, moves (direction, gravity, optional Perlin drift), spins or turns along
/// their path, colours and scales by curves over their normalised life, and re-emits when they
/// expire (continuous type) or all at once on `Trigger` (triggered type).
///
/// Random values come from the process-wide rand(); seed it with srand for a repeatable run.
/// Frame time is read from an own Timer on the core clock, so the core services (and a core)
/// must exist while an emitter does.
///
/// Units: positions and radii in the units of the emitter's space (screen units for screen
/// emitters), velocities in units per second, gravity in units per second², times in seconds,
/// angles in degrees.
///
/// A particle is drawn from its emission until its life is over. A continuous emitter emits it
/// again at once (unless disabled: then it stays where it ended); a triggered emitter shows
/// nothing until `Trigger` or `burst`, and hides each particle whose life is over until it is
/// emitted again. Hidden particles are those whose body is not `enabled`.
class ParticleEmitter {
public:
	static constexpr int CONTINUOUS_EMITTER = 0;
	static constexpr int TRIGGERED_EMITTER = 1;

	static constexpr int PARTICLE_BILLBOARD = 0;
	static constexpr int PARTICLE_MESH = 1;

	/// The largest pool an emitter builds; larger counts (and negative ones, read as 0) are
	/// clamped with a log line.
	static constexpr unsigned int MAX_PARTICLES = 100000;
	/// A lifespan of 0 or less (or NaN) is read as this many seconds: one tick of the core's
	/// millisecond clock.
	static constexpr double MIN_LIFESPAN = 0.001;

	/// @param textureFile a picture file (screen emitters) or a material name (scene emitters).
	/// @param particleMesh the mesh of scene mesh particles; not owned.
	/// @param emitterType CONTINUOUS_EMITTER or TRIGGERED_EMITTER.
	/// @param lifespan seconds each particle lives.
	/// @param numParticles the pool size, at most MAX_PARTICLES.
	/// @param direction initial velocity, units per second.
	/// @param gravity acceleration subtracted from the velocity, units per second².
	/// @param deviation spread of the initial velocity (uniform, ±half per axis).
	/// @param emitterRadius size of the emission box, centred on the emitter.
	/// The pool is built by the deriving entity (`createParticles`).
	ParticleEmitter(const String &textureFile, Mesh *particleMesh, int particleType, int emitterType,
		double lifespan, unsigned int numParticles, Vector3 direction, Vector3 gravity, Vector3 deviation,
		Vector3 emitterRadius);
	/// Deletes the particle records still held (with their bodies), the noise and the timer.
	virtual ~ParticleEmitter();

	ParticleEmitter(const ParticleEmitter &) = delete;
	ParticleEmitter &operator=(const ParticleEmitter &) = delete;

	/// Announces that a triggered burst finished; nothing here.
	virtual void dispatchTriggerCompleteEvent() {}
	/// The scale particles are multiplied by; (0, 0, 0) here.
	virtual Vector3 getParticleCompoundScale() { return Vector3(0, 0, 0); }
	/// Links a new particle's body into the emitter's entity; nothing here.
	virtual void addParticleBody(Entity *body) { (void)body; }
	/// The emitter's world matrix, whose translation is the emission centre; identity here.
	virtual Matrix4 getBaseMatrix() { return Matrix4(); }
	/// The body of a new pool particle; null (the default) gives the core's own body: a textured
	/// rectangle for a screen emitter, a plain entity otherwise.
	virtual Entity *createParticleBody() { return nullptr; }

	/// Loads the particle texture (screen) or material (scene), builds the pool at random ages
	/// and updates it once.
	void createParticles();
	/// One emission of the particle: new lifespan, direction, velocity (with deviation),
	/// brightness, a position in the emission box, the curves' start scale and colour.
	void resetParticle(Particle *particle);
	/// One frame of every active particle, with the time since the emitter's timer last
	/// triggered. Runs from the emitter entity's Update. Particles emitted before the first
	/// frame (while the emitter was still being placed) first move along with the emitter.
	void updateEmitter();

	/// Grows the pool to count (never shrinks it; new particles are emitted), shows the first
	/// count bodies and hides the rest, and scatters the ages. count is clamped to
	/// [0, MAX_PARTICLES] with a log line.
	void setParticleCount(int count);
	/// The active particle count.
	unsigned int getNumParticles() const;

	/// Restarts every active particle at age 0 at the emitter (when enabled and not empty).
	void Trigger();
	/// Emits count particles at position, each within the emission box around it (as `Trigger`
	/// does at the emitter): an impact's sparks from one triggered emitter wherever the impacts
	/// are. position is in the space the particles live in: the screen's for a screen emitter,
	/// the scene's for a scene emitter, whatever entity the emitter hangs from. Hidden particles
	/// are taken first, then those nearest the end of their life; at most the active count.
	/// Nothing when the emitter is disabled.
	void burst(unsigned int count, Vector3 position);

	/// Particles start in startColor and change evenly to endColor over their life (times the
	/// emitter's colour and their brightness), alpha included. Each call replaces the colour
	/// curves with that straight line and turns them on; a colour not set is opaque white.
	void setStartColor(Color color);
	void setEndColor(Color color);
	Color getStartColor() const { return startColor; }
	Color getEndColor() const { return endColor; }
	/// Particles start at startScale and change evenly to endScale over their life (multiples
	/// of particleSize). Each call replaces the scale curve with that straight line and turns
	/// it on; a scale not set is 1.
	void setStartScale(double scale);
	void setEndScale(double scale);
	double getStartScale() const { return startScale; }
	double getEndScale() const { return endScale; }
	/// Enabling scatters the active particles' ages; disabled continuous emitters stop
	/// re-emitting (expired particles stay where they ended).
	void enableEmitter(bool val);
	bool emitterEnabled() const { return emitterIsEnabled; }
	/// Stores the flag, then `resetAll`.
	void setAllAtOnce(bool val);
	/// Every particle's age: 0 with `allAtOnce`, else random within its lifespan.
	void resetAll();

	/// Renderer blending mode code, applied to every particle body.
	void setParticleBlendingMode(int mode);
	int getParticleBlendingMode() const { return particleBlendingMode; }
	/// Not owned. Set on every screen particle.
	void setParticleTexture(Texture *texture);
	Texture *getParticleTexture() const { return particleTexture; }

	/// Entity switches set on every particle body.
	void setParticleVisibility(bool val);
	void setAlphaTest(bool val);
	void setDepthWrite(bool val);
	void setDepthTest(bool val);
	void setBillboardMode(bool val);

	void setEmitterRadius(Vector3 radius) { emitterRadius = radius; }
	/// Degrees per second.
	void setRotationSpeed(double speed) { rotationSpeed = speed; }
	void enablePerlin(bool val) { perlinEnabled = val; }
	void setPerlinModSize(double size) { perlinModSize = size; }

	/// Null past the end of the pool.
	Particle *getParticleAtIndex(unsigned int index) const;

	/// Multiplies all motion.
	double particleSpeedMod;
	/// Brightness is uniform in [1 − b, 1 + b].
	double brightnessDeviation;
	Vector3 deviation;
	/// Initial velocity, units per second.
	Vector3 dirVector;
	/// Acceleration subtracted from the velocity: in a y-down screen a positive y pulls up.
	Vector3 gravVector;
	/// Seconds. 0 or less (or NaN) is read as MIN_LIFESPAN.
	double lifespan;
	/// Screen particles turn to face along their motion instead of spinning.
	bool rotationFollowsPath;
	/// Sampled over the normalised life [0, 1] with getHeightAt; a flat 0.5 until changed.
	BezierCurve scaleCurve;
	BezierCurve colorCurveR;
	BezierCurve colorCurveG;
	BezierCurve colorCurveB;
	BezierCurve colorCurveA;
	bool useColorCurves;
	bool useScaleCurves;
	/// Units (screen emitters: 10).
	double particleSize;
	/// The emission box.
	Vector3 emitterRadius;
	double perlinModSize;
	bool perlinEnabled;
	/// Degrees per second.
	double rotationSpeed;
	int emitterType;
	int particleBlendingMode;
	bool isScreenEmitter;
	/// Not owned.
	Mesh *particleMesh;
	bool allAtOnce;
	int particleType;
	/// Scene emitters; owned by the resource manager.
	Material *particleMaterial;
	/// Screen emitters; owned by the material manager.
	Texture *particleTexture;
	String textureFile;
	bool emitterIsEnabled;
	/// Owned.
	Perlin *motionPerlin;
	/// The active count (the pool may hold more, hidden).
	double numParticles;
	/// Owned, with their bodies.
	std::vector<Particle *> particles;
	/// Owned; measures the frame time on the core clock.
	Timer *timer;

protected:
	Color startColor;
	Color endColor;
	double startScale;
	double endScale;

	/// Set when particles were emitted outside a frame (construction, a growing
	/// `setParticleCount`); the next `updateEmitter` carries the pool from index `placeFrom` on
	/// along by the distance the emitter has moved since their emission.
	bool placeOnNextFrame;
	size_t placeFrom;

	/// A new particle for the pool, linked and placed in screen (not emitter) space, with the
	/// emitter's direction, deviation and lifespan; not yet emitted.
	Particle *addPoolParticle();
	/// A pool particle's first emission, at a random age (continuous emitters start mid-flow);
	/// a triggered emitter's is hidden until it is triggered.
	void seedPoolParticle(Particle *particle);
	/// One emission of the particle around origin (see resetParticle).
	void emitParticle(Particle *particle, const Vector3 &origin);
	/// The carrying-along of particles emitted outside a frame (see placeOnNextFrame), when due.
	void placePendingParticles();
	/// Straight lines from the start to the end colour and scale.
	void updateColorCurves();
	void updateScaleCurve();
	/// count limited to [0, MAX_PARTICLES], logging when it was not.
	static unsigned int clampParticleCount(double count);
	/// lifespan, or MIN_LIFESPAN when it is not above 0 (NaN included).
	static double usableLifespan(double lifespan);
	/// Copies the control points of from into to (replacing to's).
	static void copyCurve(BezierCurve &to, BezierCurve &from);
};

/// An emitter's construction settings by name, for `ScreenParticleEmitter(imageFile, options)`
/// and `SceneParticleEmitter(materialName, options)` (see the long constructors for each).
struct ParticleEmitterOptions {
	/// ParticleEmitter::CONTINUOUS_EMITTER or TRIGGERED_EMITTER.
	int emitterType = ParticleEmitter::CONTINUOUS_EMITTER;
	/// Seconds each particle lives.
	double lifespan = 1.0;
	/// The pool size, at most ParticleEmitter::MAX_PARTICLES.
	unsigned int count = 100;
	/// Initial velocity, units per second.
	Vector3 direction = Vector3(0, 0, 0);
	/// Acceleration subtracted from the velocity, units per second² (in a y-down screen a
	/// positive y pulls up).
	Vector3 gravity = Vector3(0, 0, 0);
	/// Spread of the initial velocity (uniform, ±half per axis).
	Vector3 deviation = Vector3(0, 0, 0);
	/// Size of the emission box, centred on the emitter.
	Vector3 emitterRadius = Vector3(0, 0, 0);
	/// Scene emitters: PARTICLE_BILLBOARD or PARTICLE_MESH with particleMesh (not owned; it
	/// must outlive the emitter). Screen particles are always textured rectangles.
	int particleType = ParticleEmitter::PARTICLE_BILLBOARD;
	Mesh *particleMesh = nullptr;
};

} // namespace Kestrune
