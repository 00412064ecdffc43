/*
 * A particle holds one body entity, which it deletes when destroyed, along with its age, lifespan,
 * brightness and three random noise coordinates drawn from std::rand.
 */
#include "KesParticle.h"

#include "KesEntity.h"
#include "KesScreenShape.h"

#include <cstdlib>

namespace Kestrune {

namespace {

/// A fresh uniform value in [0, 1] from the process-wide generator.
double random01() { return static_cast<double>(std::rand()) / RAND_MAX; }

} // namespace

Particle::Particle(int particleType, bool isScreenParticle, Material *material, Texture *texture, Mesh *particleMesh)
	: particleBody(nullptr), life(0.0), lifespan(0.0) {
	(void)particleType;
	(void)material;
	(void)particleMesh;
	if (isScreenParticle) {
		ScreenShape *shape = new ScreenShape(ScreenShape::SHAPE_RECT, 1, 1, 0, 0);
		shape->setTexture(texture);
		particleBody = shape;
	} else {
		particleBody = new Entity();
	}
	brightness = random01();
	perlinPosX = random01();
	perlinPosY = random01();
	perlinPosZ = random01();
}

Particle::Particle(Entity *body) : particleBody(body), life(0.0), lifespan(0.0) {
	brightness = random01();
	perlinPosX = random01();
	perlinPosY = random01();
	perlinPosZ = random01();
}

Particle::~Particle() { delete particleBody; }

void Particle::Reset(bool continuous) {
	// A continuous reset carries over the time past the lifespan: life 1.3 with lifespan 1.0
	// restarts at 0.3. Otherwise life restarts at 0. The noise coordinates are redrawn either way.
	if (continuous && life > lifespan)
		life = life - lifespan;
	else
		life = 0.0;
	perlinPosX = random01();
	perlinPosY = random01();
	perlinPosZ = random01();
}

} // namespace Kestrune
