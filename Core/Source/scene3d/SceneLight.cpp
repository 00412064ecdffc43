/*
 * Holds a light's colour, attenuation, spot settings and shadow state, plus a small box marker
 * that gives it a bounding size for culling. enableShadows creates a depth texture and a shadow
 * camera added as a child of the light. Scene::Render then calls renderDepthMap for shadowed spot
 * lights: it draws the scene depth-only from that camera into the texture and keeps
 * lightViewMatrix for the shadow lookup. The destructor detaches and deletes the shadow camera and
 * frees the depth texture.
 */
#include "KesSceneLight.h"

#include "KesCamera.h"
#include "KesCoreServices.h"
#include "KesLogger.h"
#include "KesMesh.h"
#include "KesRenderer.h"
#include "KesScene.h"
#include "KesTexture.h"

#include <cstdio>

namespace Kestrune {

namespace {

constexpr double kDefaultCutoff = 40.0;
/// The default spot exponent, as the renderer's light model expects it.
constexpr double kDefaultExponent = 0.7640444436317502;
constexpr double kDefaultShadowFOV = 60.0;
constexpr double kMarkerSize = 0.1;

} // namespace

SceneLight::SceneLight(int type, Scene *parentScene, double intensity, double constantAttenuation,
	double linearAttenuation, double quadraticAttenuation)
	: SceneEntity(), specularColor(1.0, 1.0, 1.0, 1.0), type(type), intensity(intensity),
	  constantAttenuation(constantAttenuation), linearAttenuation(linearAttenuation),
	  quadraticAttenuation(quadraticAttenuation), spotlightCutoff(kDefaultCutoff), spotlightExponent(kDefaultExponent),
	  shadowMapFOV(kDefaultShadowFOV), zBufferTexture(nullptr), shadowCamera(nullptr), parentScene(parentScene),
	  shadowsEnabled(false), shadowMapSize(0), debugPrimitive(nullptr), lightImportance(0), markerMesh(nullptr) {
	// The marker only gives the light a size for culling.
	markerMesh = new Mesh(Mesh::MESH_QUADS);
	markerMesh->createBox(kMarkerSize, kMarkerSize, kMarkerSize);
	setBBoxRadius(markerMesh->getRadius());
	bBox = markerMesh->calculateBBox();
	depthWrite = false;
}

SceneLight::~SceneLight() {
	Logger::info("Destroying scene light...");
	delete markerMesh;
	// The camera is removed from the light's children before it is deleted, so the light keeps no
	// pointer to it.
	if (shadowCamera) {
		removeChild(shadowCamera);
		delete shadowCamera;
	}
	if (zBufferTexture) {
		// The depth texture goes back through the renderer while one exists and is deleted
		// directly otherwise.
		Renderer *renderer = CoreServices::hasInstance() ? CoreServices::getInstance()->getRenderer() : nullptr;
		if (renderer)
			renderer->destroyTexture(zBufferTexture);
		else
			delete zBufferTexture;
	}
}

void SceneLight::setAttenuation(double constant, double linear, double quadratic) {
	constantAttenuation = constant;
	linearAttenuation = linear;
	quadraticAttenuation = quadratic;
}

void SceneLight::enableDebugDraw(bool enable) {
	if (debugPrimitive)
		debugPrimitive->visible = enable;
}

void SceneLight::enableShadows(bool enable, double resolution) {
	// Disabling keeps the texture and camera, so enabling again reuses them.
	if (!enable) {
		shadowsEnabled = false;
		return;
	}
	// The depth texture is created only once, at the resolution given the first time a renderer is
	// present.
	if (!zBufferTexture) {
		Renderer *renderer = CoreServices::getInstance()->getRenderer();
		if (renderer)
			renderer->createRenderTextures(nullptr, &zBufferTexture, static_cast<int>(resolution),
				static_cast<int>(resolution), false);
	}
	if (!shadowCamera) {
		shadowCamera = new Camera(parentScene);
		addChild(shadowCamera);
	}
	shadowMapSize = resolution;
	shadowsEnabled = true;
}

void SceneLight::renderDepthMap(Scene *scene) {
	Renderer *renderer = CoreServices::getInstance()->getRenderer();
	if (!renderer || !scene || !shadowCamera || !zBufferTexture)
		return;
	// The pass may run inside a render texture's or a camera filter's pass: whatever viewport
	// and field of view that pass drew with are put back afterwards.
	const int width = static_cast<int>(renderer->getViewportWidth());
	const int height = static_cast<int>(renderer->getViewportHeight());
	const double fov = renderer->getFOV();
	renderer->pushMatrix();
	renderer->loadIdentity();
	// The shadow pass draws into a square viewport, shadowMapSize pixels on each side.
	const int size = static_cast<int>(shadowMapSize);
	renderer->setViewportSizeAndFOV(size, size, shadowMapFOV);
	// Only the depth target is cleared: what the frame drew so far stays.
	renderer->bindFrameBufferTexture(zBufferTexture);
	renderer->clearScreen();
	scene->RenderDepthOnly(shadowCamera);
	// Read while the shadow camera's transform is still loaded; Scene::Render multiplies it by its
	// bias matrix to form the shadow matrix.
	lightViewMatrix = renderer->getModelviewMatrix() * renderer->getProjectionMatrix();
	renderer->unbindFramebuffers();
	renderer->popMatrix();
	renderer->setViewportSizeAndFOV(width, height, fov);
}

} // namespace Kestrune
