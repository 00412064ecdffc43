/*
 * A particle system. It keeps a pool of particles whose bodies go to addParticleBody, emits each
 * from the emitter's place with a random offset, spread and brightness, and advances them on each
 * updateEmitter by the timer's elapsed time. Age drives optional straight-line Bezier curves for
 * color and scale, while gravity, Perlin noise and rotation shape motion. createParticles fills
 * the pool and schedules a one-time move to the emitter's place. Triggered particles live once,
 * then stay hidden until Trigger or burst. Continuous ones are re-emitted on expiry while the
 * emitter is enabled.
 */
#include "KesParticleEmitter.h"

#include "KesCoreServices.h"
#include "KesEntity.h"
#include "KesLogger.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesParticle.h"
#include "KesPerlin.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesScreenMesh.h"
#include "KesTimer.h"
#include "MathPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestrune {

namespace {

/// A fresh uniform value in [0, 1] from the process-wide generator.
double random01() { return static_cast<double>(std::rand()) / RAND_MAX; }

/// A flat 0.5 over the whole life.
void makeFlatCurve(BezierCurve &curve) {
	curve.addControlPoint2dWithHandles(-0.1, 0.5, 0.0, 0.5, 0.1, 0.5);
	curve.addControlPoint2dWithHandles(0.9, 0.5, 1.0, 0.5, 1.1, 0.5);
}

/// The curve becomes the straight line from (0, from) to (1, to): with the handles at the
/// thirds, the height at a is from + (to − from)·a.
void makeStraightCurve(BezierCurve &curve, double from, double to) {
	// For example, from 1 and to 0 give third = −1/3. The handles then land at (1/3, 2/3) and
	// (2/3, 1/3), both on the line from (0,1) to (1,0).
	const double third = (to - from) / 3.0;
	curve.clearControlPoints();
	curve.addControlPoint2dWithHandles(-1.0 / 3.0, from - third, 0.0, from, 1.0 / 3.0, from + third);
	curve.addControlPoint2dWithHandles(2.0 / 3.0, to - third, 1.0, to, 4.0 / 3.0, to + third);
}

/// life / lifespan for a curve lookup or the noise: a NaN (from a NaN age) reads as 0.
double normalisedLife(double life, double lifespan) {
	// Only NaN is mapped; callers pass the lifespan through usableLifespan first.
	const double n = life / lifespan;
	return std::isnan(n) ? 0.0 : n;
}

} // namespace

ParticleEmitter::ParticleEmitter(const String &textureFile, Mesh *particleMesh, int particleType, int emitterType,
	double lifespan, unsigned int numParticles, Vector3 direction, Vector3 gravity, Vector3 deviation,
	Vector3 emitterRadius)
	: particleSpeedMod(1.0), brightnessDeviation(0.0), deviation(deviation), dirVector(direction),
	  gravVector(gravity), lifespan(lifespan), rotationFollowsPath(false), useColorCurves(false),
	  useScaleCurves(false), particleSize(1.0), emitterRadius(emitterRadius), perlinModSize(0.002),
	  perlinEnabled(false), rotationSpeed(100.0), emitterType(emitterType), particleBlendingMode(0),
	  isScreenEmitter(false), particleMesh(particleMesh), allAtOnce(false), particleType(particleType),
	  particleMaterial(nullptr), particleTexture(nullptr), textureFile(textureFile), emitterIsEnabled(true),
	  motionPerlin(nullptr), numParticles(0.0), timer(nullptr), startColor(1.0, 1.0, 1.0, 1.0),
	  endColor(1.0, 1.0, 1.0, 1.0), startScale(1.0), endScale(1.0), placeOnNextFrame(false), placeFrom(0) {
	// These flat curves are read only once useColorCurves or useScaleCurves is on. The start and
	// end setters replace them with straight ones before turning that on.
	makeFlatCurve(scaleCurve);
	makeFlatCurve(colorCurveR);
	makeFlatCurve(colorCurveG);
	makeFlatCurve(colorCurveB);
	makeFlatCurve(colorCurveA);
	// The noise generator is seeded from std::rand, so the sequence set by srand also fixes the
	// noise.
	motionPerlin = new Perlin(3, 5, 1, std::rand());
	// The count is clamped to [0, MAX_PARTICLES]; the pool stays empty until createParticles.
	this->numParticles = clampParticleCount(static_cast<double>(numParticles));
	timer = new Timer(true, 1);
}

ParticleEmitter::~ParticleEmitter() {
	for (Particle *particle : particles)
		delete particle;
	particles.clear();
	delete motionPerlin;
	delete timer;
}

unsigned int ParticleEmitter::clampParticleCount(double count) {
	// NaN or negative gives 0, and anything above MAX_PARTICLES gives MAX_PARTICLES, each with a
	// warning. Other values are truncated, so 12.7 becomes 12.
	if (std::isnan(count) || count < 0.0) {
		Logger::warning("Particle count %g out of range, using 0", count);
		return 0;
	}
	if (count > static_cast<double>(MAX_PARTICLES)) {
		Logger::warning("Particle count %g out of range, using %u", count, MAX_PARTICLES);
		return MAX_PARTICLES;
	}
	return static_cast<unsigned int>(count);
}

// Any non-positive or NaN lifespan becomes MIN_LIFESPAN, since NaN > 0 is false.
double ParticleEmitter::usableLifespan(double lifespan) { return lifespan > 0.0 ? lifespan : MIN_LIFESPAN; }

void ParticleEmitter::copyCurve(BezierCurve &to, BezierCurve &from) {
	// The two curves must be different objects, because to is cleared before from is read.
	to.clearControlPoints();
	for (unsigned int i = 0; i < from.getNumControlPoints(); i++) {
		const BezierPoint *p = from.getControlPoint(i);
		to.addControlPoint(p->handleIn.x, p->handleIn.y, p->handleIn.z, p->point.x, p->point.y, p->point.z,
			p->handleOut.x, p->handleOut.y, p->handleOut.z);
	}
}

Particle *ParticleEmitter::addPoolParticle() {
	// createParticleBody may supply a body. If it returns null, the Particle builds a textured
	// ScreenShape for screen emitters or a plain Entity otherwise. The particle owns its body, and
	// the emitter deletes the particles in its destructor.
	Entity *body = createParticleBody();
	Particle *particle =
		body ? new Particle(body) : new Particle(particleType, isScreenEmitter, particleMaterial, particleTexture, particleMesh);
	// Particles live in the screen's (or scene's) space: they stay where they were emitted when
	// the emitter moves.
	particle->particleBody->ignoreParentMatrix = true;
	particle->particleBody->setBlendingMode(particleBlendingMode);
	particle->velVector = dirVector;
	particle->dirVector = dirVector;
	particle->deviation = deviation;
	particle->lifespan = usableLifespan(lifespan);
	particles.push_back(particle);
	addParticleBody(particle->particleBody);
	return particle;
}

void ParticleEmitter::createParticles() {
	CoreServices *services = CoreServices::getInstance();
	// Screen emitters read textureFile as a texture path, others as a material resource name.
	// Without the matching manager, the texture or material stays null.
	if (isScreenEmitter) {
		MaterialManager *materials = services->getMaterialManager();
		if (materials)
			particleTexture = materials->createTextureFromFile(textureFile, false, true);
	} else {
		ResourceManager *resources = services->getResourceManager();
		if (resources)
			particleMaterial =
				static_cast<Material *>(resources->getResource(Resource::RESOURCE_MATERIAL, textureFile));
	}

	const unsigned int count = static_cast<unsigned int>(numParticles);
	for (unsigned int i = 0; i < count; i++)
		seedPoolParticle(addPoolParticle());
	// This step runs before placement is scheduled, so the move to the emitter's place happens on
	// the following update.
	updateEmitter();
	// The emitter is usually placed after it is built: its first frame takes the particles along.
	placeOnNextFrame = true;
	placeFrom = 0;
}

void ParticleEmitter::seedPoolParticle(Particle *particle) {
	// Whatever age Reset left is replaced by a random one in [0, lifespan]. A triggered emitter
	// also disables the body, so it is not drawn until Trigger or burst re-emits it.
	resetParticle(particle);
	// A continuous emitter starts with particles at random ages.
	particle->life = random01() * particle->lifespan;
	if (emitterType == TRIGGERED_EMITTER)
		particle->particleBody->enabled = false;
}

void ParticleEmitter::resetParticle(Particle *particle) {
	Matrix4 base = getBaseMatrix();
	// The emitter's world position is the translation row of the base matrix.
	emitParticle(particle, Vector3(base[3][0], base[3][1], base[3][2]));
}

void ParticleEmitter::emitParticle(Particle *particle, const Vector3 &origin) {
	particle->lifespan = usableLifespan(lifespan);
	const Vector3 compoundScale = getParticleCompoundScale();
	particle->dirVector = dirVector;

	// Uniform within the emission box centred on the emitter. Each draw is its own statement so
	// the order of rand() calls is fixed.
	Vector3 offset;
	offset.x = random01() * emitterRadius.x - 0.5 * emitterRadius.x;
	offset.y = random01() * emitterRadius.y - 0.5 * emitterRadius.y;
	offset.z = random01() * emitterRadius.z - 0.5 * emitterRadius.z;

	// Reset draws three noise coordinates between the offset and spread draws, so the rand() order
	// is offset, noise, spread, brightness.
	particle->Reset(emitterType != TRIGGERED_EMITTER);

	Vector3 spread;
	spread.x = random01() * deviation.x - 0.5 * deviation.x;
	spread.y = random01() * deviation.y - 0.5 * deviation.y;
	spread.z = random01() * deviation.z - 0.5 * deviation.z;
	// For example, a deviation of (2,0,0) adds an x spread in [−1, 1] to dirVector.
	particle->velVector = dirVector + spread;

	const double b = brightnessDeviation;
	// Brightness is uniform in [1 − b, 1 + b], so b = 0.2 gives a value from 0.8 to 1.2.
	particle->brightness = 1.0 - (2.0 * b * random01() - b);

	Entity *body = particle->particleBody;
	body->enabled = true;
	particle->emissionOrigin = origin;
	body->setPosition(particle->emissionOrigin);
	body->Translate(offset);
	// The new position reaches transformMatrix at once instead of waiting for the next matrix
	// update.
	body->rebuildTransformMatrix();

	const double h = useScaleCurves ? scaleCurve.getHeightAt(0) : 1.0;
	body->setScale(h * particleSize * compoundScale.x, h * particleSize * compoundScale.y,
		h * particleSize * compoundScale.z);

	if (useColorCurves) {
		body->color.setColor(colorCurveR.getHeightAt(0), colorCurveG.getHeightAt(0), colorCurveB.getHeightAt(0),
			colorCurveA.getHeightAt(0));
	} else {
		body->color.setColor(1.0, 1.0, 1.0, 1.0);
	}
}

// Moves the particles from placeFrom on by the gap between the emitter's current place and their
// emission origin, so a pool built before the emitter was placed follows it once.
void ParticleEmitter::placePendingParticles() {
	if (!placeOnNextFrame)
		return;
	placeOnNextFrame = false;
	Matrix4 base = getBaseMatrix();
	const Vector3 origin(base[3][0], base[3][1], base[3][2]);
	for (size_t i = placeFrom; i < particles.size(); i++) {
		Particle *particle = particles[i];
		particle->particleBody->Translate(origin - particle->emissionOrigin);
		particle->emissionOrigin = origin;
	}
}

void ParticleEmitter::updateEmitter() {
	const double t = timer->getElapsedf();
	const Vector3 compoundScale = getParticleCompoundScale();
	placePendingParticles();

	// Only the first numParticles pool entries advance; the rest are left as they are.
	for (size_t i = 0; i < particles.size() && static_cast<double>(i) < numParticles; i++) {
		Particle *particle = particles[i];
		Entity *body = particle->particleBody;
		// A lifespan of 0 (or a NaN one, set from outside) would make the normalised life NaN.
		const double span = usableLifespan(particle->lifespan);

		// n is read before life advances, so color and scale use the age from the start of the
		// step, while the noise and the expiry test use the new age.
		const double n = normalisedLife(particle->life, span);
		particle->life += t;

		// Gravity is subtracted, so a gravVector of (0,1,0) pulls toward −y. Velocity changes
		// before it drives this step's motion.
		particle->velVector -= gravVector * t * particleSpeedMod;
		Vector3 motion = particle->velVector * t * particleSpeedMod;

		if (perlinEnabled) {
			const double q = normalisedLife(particle->life, span);
			double vx[2] = {q, particle->perlinPosX};
			double vy[2] = {q, particle->perlinPosY};
			double vz[2] = {q, particle->perlinPosZ};
			motion.x += perlinModSize * motionPerlin->perlin_noise_2D(vx) * t * particleSpeedMod;
			motion.y += perlinModSize * motionPerlin->perlin_noise_2D(vy) * t * particleSpeedMod;
			motion.z += perlinModSize * motionPerlin->perlin_noise_2D(vz) * t * particleSpeedMod;
		}

		if (isScreenEmitter)
			motion.z = 0.0;
		body->Translate(motion);

		if (!rotationFollowsPath) {
			// Spins by rotationSpeed·t degrees: a speed of 100 and t = 0.1 add 10 degrees of roll,
			// and the same pitch and yaw in 3D.
			const double angle = rotationSpeed * t;
			body->Roll(angle);
			if (!isScreenEmitter) {
				body->Pitch(angle);
				body->Yaw(angle);
			}
		} else if (isScreenEmitter) {
			// atan2 takes x first: a particle moving straight down (+y) faces roll 180.
			body->setRoll(360.0 - (std::atan2(motion.x, motion.y) * kRadiansToDegreesRounded + 180.0));
		} else {
			// 3D particles face along their motion, with (1,0,0) as the up vector.
			body->lookAt(body->position + motion, Vector3(1, 0, 0));
		}

		const double brightness = particle->brightness;
		// With curves on, brightness scales all four channels, alpha included; without curves,
		// alpha stays 1.
		if (useColorCurves) {
			body->color.setColor(colorCurveR.getHeightAt(n) * brightness, colorCurveG.getHeightAt(n) * brightness,
				colorCurveB.getHeightAt(n) * brightness, colorCurveA.getHeightAt(n) * brightness);
		} else {
			body->color.setColor(brightness, brightness, brightness, 1.0);
		}

		const double h = useScaleCurves ? scaleCurve.getHeightAt(n) : 1.0;
		body->setScale(h * particleSize * compoundScale.x, h * particleSize * compoundScale.y,
			h * particleSize * compoundScale.z);

		// Expiry is tested after the move, so a particle takes one last step first. A disabled
		// continuous emitter leaves expired particles where they are, still ageing.
		if (particle->life > span) {
			if (emitterType == TRIGGERED_EMITTER)
				body->enabled = false;
			else if (emitterIsEnabled)
				resetParticle(particle);
		}
	}
}

void ParticleEmitter::setParticleCount(int count) {
	const unsigned int newCount = clampParticleCount(static_cast<double>(count));
	// Growing the pool adds seeded particles and schedules their placement. An earlier placeFrom
	// is kept if a placement is already pending, so older unplaced particles move too. Shrinking
	// frees nothing: extra particles are hidden and no longer updated. resetAll then redraws every
	// age.
	if (particles.size() < newCount) {
		if (!placeOnNextFrame)
			placeFrom = particles.size();
		// Emitted like the first pool (otherwise they would sit at the origin of the screen for
		// their first life), at the emitter's place on the next frame.
		while (particles.size() < newCount)
			seedPoolParticle(addPoolParticle());
		placeOnNextFrame = true;
	}
	numParticles = newCount;
	for (size_t i = 0; i < particles.size(); i++)
		particles[i]->particleBody->visible = i < newCount;
	resetAll();
}

// Truncates the stored double.
unsigned int ParticleEmitter::getNumParticles() const { return static_cast<unsigned int>(numParticles); }

void ParticleEmitter::Trigger() {
	// Re-emits every active particle from the emitter's current place; nothing happens with no
	// active particles or while the emitter is disabled.
	if (!emitterIsEnabled || numParticles < 1.0)
		return;
	for (size_t i = 0; i < particles.size() && static_cast<double>(i) < numParticles; i++)
		resetParticle(particles[i]);
}

void ParticleEmitter::burst(unsigned int count, Vector3 position) {
	if (!emitterIsEnabled)
		return;
	// Particles emitted before the first frame are placed now, so they are not carried along
	// with the emitter later as this burst would be.
	placePendingParticles();
	// Re-emits up to count active particles at the given position rather than at the emitter.
	const size_t active = std::min(particles.size(), static_cast<size_t>(numParticles));
	std::vector<size_t> order(active);
	for (size_t i = 0; i < active; i++)
		order[i] = i;
	// Hidden ones first in pool order, then the shown ones oldest first for their lifespan.
	auto age = [this](size_t i) {
		const Particle *particle = particles[i];
		return normalisedLife(particle->life, usableLifespan(particle->lifespan));
	};
	// Hidden particles come first in pool order, then visible ones by decreasing life/lifespan.
	// With A hidden, B at 0.9 and C at 0.2 of their lifespans, a burst of 2 re-emits A, then B.
	std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
		const bool hiddenA = !particles[a]->particleBody->enabled, hiddenB = !particles[b]->particleBody->enabled;
		if (hiddenA != hiddenB)
			return hiddenA;
		return !hiddenA && age(a) > age(b);
	});
	for (size_t k = 0; k < order.size() && k < count; k++)
		emitParticle(particles[order[k]], position);
}

void ParticleEmitter::setStartColor(Color color) {
	startColor = color;
	updateColorCurves();
}

void ParticleEmitter::setEndColor(Color color) {
	endColor = color;
	updateColorCurves();
}

void ParticleEmitter::setStartScale(double scale) {
	startScale = scale;
	updateScaleCurve();
}

void ParticleEmitter::setEndScale(double scale) {
	endScale = scale;
	updateScaleCurve();
}

void ParticleEmitter::updateColorCurves() {
	// Every call rebuilds all four channels from both endpoint colors, so start and end can be set
	// in either order. The scale curve below works the same way.
	makeStraightCurve(colorCurveR, startColor.r, endColor.r);
	makeStraightCurve(colorCurveG, startColor.g, endColor.g);
	makeStraightCurve(colorCurveB, startColor.b, endColor.b);
	makeStraightCurve(colorCurveA, startColor.a, endColor.a);
	useColorCurves = true;
}

void ParticleEmitter::updateScaleCurve() {
	makeStraightCurve(scaleCurve, startScale, endScale);
	useScaleCurves = true;
}

void ParticleEmitter::enableEmitter(bool val) {
	// Disabling only stops re-emission. Enabling spreads the active particles' ages over [0,
	// lifespan].
	emitterIsEnabled = val;
	if (!val)
		return;
	for (size_t i = 0; i < particles.size() && static_cast<double>(i) < numParticles; i++)
		particles[i]->life = random01() * particles[i]->lifespan;
}

void ParticleEmitter::setAllAtOnce(bool val) {
	allAtOnce = val;
	resetAll();
}

void ParticleEmitter::resetAll() {
	// Covers every pooled particle, hidden ones included. allAtOnce sets every age to 0, so the
	// whole pool cycles together.
	for (Particle *particle : particles)
		particle->life = allAtOnce ? 0.0 : random01() * particle->lifespan;
}

void ParticleEmitter::setParticleBlendingMode(int mode) {
	// Kept for bodies created later and applied to the existing ones.
	particleBlendingMode = mode;
	for (Particle *particle : particles)
		particle->particleBody->setBlendingMode(mode);
}

void ParticleEmitter::setParticleTexture(Texture *texture) {
	particleTexture = texture;
	for (Particle *particle : particles) {
		// Only bodies that are ScreenMesh instances take the texture; others are skipped.
		ScreenMesh *mesh = dynamic_cast<ScreenMesh *>(particle->particleBody);
		if (mesh)
			mesh->setTexture(texture);
	}
}

void ParticleEmitter::setParticleVisibility(bool val) {
	// Covers every pooled particle, including those that setParticleCount hid beyond the active
	// count.
	for (Particle *particle : particles)
		particle->particleBody->visible = val;
}

void ParticleEmitter::setAlphaTest(bool val) {
	for (Particle *particle : particles)
		particle->particleBody->alphaTest = val;
}

void ParticleEmitter::setDepthWrite(bool val) {
	for (Particle *particle : particles)
		particle->particleBody->depthWrite = val;
}

void ParticleEmitter::setDepthTest(bool val) {
	for (Particle *particle : particles)
		particle->particleBody->depthTest = val;
}

void ParticleEmitter::setBillboardMode(bool val) {
	for (Particle *particle : particles)
		particle->particleBody->billboardMode = val;
}

Particle *ParticleEmitter::getParticleAtIndex(unsigned int index) const {
	// An out-of-range index gives nullptr. Indices past the active count still return pooled
	// particles.
	return index < particles.size() ? particles[index] : nullptr;
}

} // namespace Kestrune
