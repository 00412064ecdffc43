#include "KesSceneParticleEmitter.h"

#include "KesCoreServices.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesMesh.h"
#include "KesParticle.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesSceneMesh.h"


namespace Kestrune {

SceneParticleEmitter::SceneParticleEmitter(const String &materialName, int particleType, int emitterType,
	double lifespan, unsigned int numParticles, Vector3 direction, Vector3 gravity, Vector3 deviation,
	Vector3 emitterRadius, Mesh *particleMesh)
	: SceneEntity(), ParticleEmitter(materialName, particleMesh, particleType, emitterType, lifespan, numParticles,
						 direction, gravity, deviation, emitterRadius),
	  particleRenderer(nullptr) {
	isScreenEmitter = false;
	castShadows = false;
	// A material of that name is taken by the core; otherwise the name is an image file.
	CoreServices *services = CoreServices::getInstance();
	ResourceManager *resources = services->getResourceManager();
	const bool isMaterial = resources && resources->getResource(Resource::RESOURCE_MATERIAL, materialName);
	if (!isMaterial && !materialName.empty()) {
		if (MaterialManager *materials = services->getMaterialManager())
			particleTexture = materials->createTextureFromFile(materialName, false, true);
	}
	createParticles();
}

SceneParticleEmitter::SceneParticleEmitter(const String &materialName, const ParticleEmitterOptions &options)
	: SceneParticleEmitter(materialName, options.particleType, options.emitterType, options.lifespan, options.count,
		  options.direction, options.gravity, options.deviation, options.emitterRadius, options.particleMesh) {}

SceneParticleEmitter::~SceneParticleEmitter() {
	for (Particle *particle : particles)
		delete particle;
	particles.clear();
}

void SceneParticleEmitter::Update() {
	updateEmitter();
	for (Particle *particle : particles)
		particle->particleBody->updateEntityMatrix();
}

void SceneParticleEmitter::Render() {
	// The bodies are not children, so the scene's setRenderer does not reach them.
	if (particleRenderer != renderer) {
		particleRenderer = renderer;
		for (Particle *particle : particles)
			particle->particleBody->setRenderer(renderer);
	}
	for (Particle *particle : particles)
		particle->particleBody->transformAndRender();
}

Vector3 SceneParticleEmitter::getParticleCompoundScale() {
	return getCompoundScale();
}

void SceneParticleEmitter::addParticleBody(Entity *body) {
	body->setRenderer(particleRenderer);
	// Not a child: the particles live in the scene's space, so the emitter's bounding sphere
	// (which counts its children as if they moved with it) would cull them with the emitter.
	// The emitter draws them itself, and is never culled.
	body->setParentEntity(this);
	body->editorOnly = true;
}

Matrix4 SceneParticleEmitter::getBaseMatrix() {
	rebuildTransformMatrix();
	return getConcatenatedMatrix();
}

Entity *SceneParticleEmitter::createParticleBody() {
	SceneMesh *body = nullptr;
	if (particleType == PARTICLE_MESH && particleMesh) {
		body = new SceneMesh(particleMesh);
		body->ownsMesh = false;
	} else {
		body = new SceneMesh(Mesh::MESH_QUADS);
		body->getMesh()->createVPlane(1, 1);
		body->billboardMode = true;
		body->depthWrite = false;
	}
	body->castShadows = false;
	body->backfaceCulled = false;
	body->setTexture(particleTexture);
	if (particleMaterial)
		body->setMaterial(particleMaterial);
	return body;
}

} // namespace Kestrune
