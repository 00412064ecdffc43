/*
 * A scene camera that registers itself in its scene's boundCameras list. doCameraTransform hands
 * the renderer its world matrix and multiplies the view by the inverse. buildFrustrumPlanes then
 * reads the renderer's projection and modelview, so it must follow that call, and canSee tests
 * spheres against the six planes. A post filter renders the scene into offscreen colour and depth
 * targets. It then runs the filter material's shader passes; the last one draws a screen quad onto
 * the frame or a target texture. Every rendering call uses the entity's own renderer when it has
 * one, otherwise the services' renderer.
 */
#include "KesCamera.h"

#include "KesCore.h"
#include "KesCoreServices.h"
#include "KesLogger.h"
#include "KesMaterial.h"
#include "KesRenderer.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesScene.h"
#include "KesSceneManager.h"
#include "KesShaderBinding.h"
#include "KesTexture.h"

#include <algorithm>
#include <cmath>

namespace Kestrune {

namespace {

constexpr double kDefaultFOV = 45.0;

/// The services' renderer; null once the services are gone (never brings them back).
Renderer *servicesRenderer() {
	return CoreServices::hasInstance() ? CoreServices::getInstance()->getRenderer() : nullptr;
}

} // namespace

Camera::Camera(Scene *parentScene)
	: SceneEntity(), parentScene(parentScene), orthoMode(false), orthoSizeX(0), orthoSizeY(0), fov(kDefaultFOV),
	  fovSet(false), frustumCulling(true), frustumPlanes(), exposureLevel(1.0), filterMaterial(nullptr),
	  filterColorTarget(nullptr), filterDepthTarget(nullptr), hasFilter(false) {
	if (parentScene)
		parentScene->boundCameras.push_back(this);
}

Camera::~Camera() {
	// Unregisters from the scene's list so the scene keeps no dangling camera.
	setParentScene(nullptr);
	// A render texture that draws through this camera draws through its scene's active camera
	// from now on.
	if (CoreServices::hasInstance()) {
		if (SceneManager *manager = CoreServices::getInstance()->getSceneManager())
			manager->forgetCamera(this);
	}
	for (ShaderBinding *binding : filterBindings)
		delete binding;
	filterBindings.clear();
	// Through the renderer, which also forgets a texture it still has bound.
	Renderer *r = servicesRenderer();
	// Without a renderer the targets are deleted directly.
	for (Texture *target : {filterColorTarget, filterDepthTarget}) {
		if (r)
			r->destroyTexture(target);
		else
			delete target;
	}
}

// Every entry for this camera is removed before it is added again, so setting the same scene twice
// leaves one entry.
void Camera::setParentScene(Scene *scene) {
	if (parentScene) {
		std::vector<Camera *> &bound = parentScene->boundCameras;
		bound.erase(std::remove(bound.begin(), bound.end(), this), bound.end());
	}
	parentScene = scene;
	if (parentScene)
		parentScene->boundCameras.push_back(this);
}

// The renderer's field of view is only overridden once it has been set here.
void Camera::setFOV(double degrees) {
	fov = degrees;
	fovSet = true;
}

// Only stores the values; nothing in this class applies them.
void Camera::setOrthoMode(bool mode, double sizeX, double sizeY) {
	orthoMode = mode;
	orthoSizeX = sizeX;
	orthoSizeY = sizeY;
}

void Camera::doCameraTransform() {
	Renderer *r = renderer ? renderer : servicesRenderer();
	if (!r)
		return;
	if (fovSet)
		r->setFOV(fov);
	r->setExposureLevel(exposureLevel);
	// Rebuilt first so the concatenated matrix isn't stale.
	if (matrixDirty)
		rebuildTransformMatrix();
	const Matrix4 m = getConcatenatedMatrix();
	r->setCameraMatrix(m);
	r->multModelviewMatrix(m.inverse());
}

void Camera::buildFrustrumPlanes() {
	Renderer *r = renderer ? renderer : servicesRenderer();
	if (!r)
		return;
	// The planes come from the renderer's current modelview, so they match only the camera
	// transform applied just before.
	const Matrix4 p = r->getProjectionMatrix();
	const Matrix4 v = r->getModelviewMatrix();
	double k[16];
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			double sum = 0;
			for (int n = 0; n < 4; n++)
				sum += v.ml[4 * i + n] * p.ml[4 * n + j];
			k[4 * i + j] = sum;
		}
	}
	// Column j of the combined matrix, and the planes as sums and differences of columns.
	auto column = [&](int j, int row) { return k[4 * row + j]; };
	// Each row picks a column j and a sign, giving column 3 minus or plus columns 0, 1 and 2: six
	// planes.
	static const int kSign[6][2] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};
	for (int plane = 0; plane < 6; plane++) {
		const int j = kSign[plane][0];
		const double sign = kSign[plane][1];
		double *out = frustumPlanes[plane];
		for (int row = 0; row < 4; row++)
			out[row] = column(3, row) + sign * column(j, row);
		// Normalising makes the plane value a true distance, which the radius test needs; a
		// zero-length plane is left as it is.
		const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
		if (length > 0) {
			for (int row = 0; row < 4; row++)
				out[row] /= length;
		}
	}
}

bool Camera::isSphereInFrustrum(Vector3 center, double radius) const {
	if (!frustumCulling)
		return true;
	for (const double *plane : frustumPlanes) {
		// Culled only when the sphere lies wholly behind some plane: distance -3 with radius 2 is
		// culled, while -1 with radius 2 is kept.
		if (plane[0] * center.x + plane[1] * center.y + plane[2] * center.z + plane[3] <= -radius)
			return false;
	}
	return true;
}

// Tests the entity's position with its bounding-box radius; null is never visible.
bool Camera::canSee(SceneEntity *entity) const {
	return entity && isSphereInFrustrum(entity->getPosition(), entity->getBBoxRadius());
}

void Camera::setPostFilter(const String &materialName) {
	CoreServices *services = CoreServices::getInstance();
	ResourceManager *resources = services ? services->getResourceManager() : nullptr;
	// A name that isn't found, or isn't a material, leaves the filter unchanged.
	Resource *resource = resources ? resources->getResource(Resource::RESOURCE_MATERIAL, materialName) : nullptr;
	if (Material *material = dynamic_cast<Material *>(resource))
		createPostFilter(material);
}

void Camera::createPostFilter(Material *material) {
	if (!material || material->getNumShaders() == 0)
		return;
	Renderer *r = renderer ? renderer : servicesRenderer();
	if (!r)
		return;
	// Every pass needs a binding; a material with a pass that has no shader is refused whole
	// rather than leaving the passes and their bindings out of step.
	unsigned int failedPass = 0;
	std::vector<ShaderBinding *> bindings = material->createPassBindings(&failedPass);
	if (bindings.empty()) {
		Logger::error("Camera filter %s: pass %u has no shader", material->getResourceName().c_str(), failedPass);
		return;
	}

	filterMaterial = material;
	// Targets are made once, at the core's resolution when there is a core, otherwise the
	// renderer's; drawFilter resizes them later.
	if (!filterColorTarget) {
		int width = r->getXRes(), height = r->getYRes();
		if (Core *core = CoreServices::getInstance()->getCore()) {
			width = static_cast<int>(core->getXRes());
			height = static_cast<int>(core->getYRes());
		}
		r->createRenderTextures(&filterColorTarget, &filterDepthTarget, width, height, material->fp16RenderTargets);
	}
	for (size_t i = 0; i < bindings.size(); i++) {
		// Only the first pass reads the scene's buffers; every pass gets a pointer to
		// exposureLevel, so later exposure changes reach them.
		if (i == 0) {
			bindings[i]->addTexture("screenColorBuffer", filterColorTarget);
			bindings[i]->addTexture("screenDepthBuffer", filterDepthTarget);
		}
		bindings[i]->addLocalParam("exposure", &exposureLevel);
	}
	// The passes index the bindings by position: a new filter replaces the old bindings.
	for (ShaderBinding *binding : filterBindings)
		delete binding;
	filterBindings.swap(bindings);
	hasFilter = true;
}

// Keeps the bindings and targets; drawFilter returns early once filterMaterial is null.
void Camera::removePostFilter() {
	if (hasFilter) {
		filterMaterial = nullptr;
		hasFilter = false;
	}
}

void Camera::setLightDepthTexture(Texture *texture) {
	// Replaces the texture on every pass's binding.
	for (ShaderBinding *binding : filterBindings) {
		binding->clearTexture("KesLight0ZBuffer");
		binding->addTexture("KesLight0ZBuffer", texture);
	}
}

void Camera::drawFilter(Texture *targetTexture, double targetWidth, double targetHeight, Texture *targetColorBuffer,
	Texture *targetZBuffer) {
	Renderer *r = renderer ? renderer : servicesRenderer();
	if (!filterMaterial || !r || filterBindings.empty())
		return;

	// Drawn on the frame, the filter's own targets follow the window's size.
	if (!targetTexture && r->getXRes() > 0 && r->getYRes() > 0) {
		// Only when drawing on the frame; with a target texture the caller's sizes are used.
		for (Texture *target : {filterColorTarget, filterDepthTarget}) {
			if (target && (target->getWidth() != r->getXRes() || target->getHeight() != r->getYRes()))
				r->resizeRenderTexture(target, r->getXRes(), r->getYRes());
		}
		filterMaterial->fitRenderTargets(r, r->getXRes(), r->getYRes());
	}

	// With a target texture the scene renders into the caller's buffers, not the filter's own.
	Texture *colorBuffer = targetTexture ? targetColorBuffer : filterColorTarget;
	Texture *depthBuffer = targetTexture ? targetZBuffer : filterDepthTarget;
	ShaderBinding *first = filterBindings[0];
	first->clearTexture("screenColorBuffer");
	first->clearTexture("screenDepthBuffer");
	first->addTexture("screenColorBuffer", colorBuffer);
	first->addTexture("screenDepthBuffer", depthBuffer);
	const double width = targetTexture ? targetWidth : r->getXRes();
	const double height = targetTexture ? targetHeight : r->getYRes();

	r->setViewportSize(static_cast<int>(width), static_cast<int>(height));
	r->bindFrameBufferTexture(colorBuffer);
	// The scene draws into the colour buffer through this camera first; the passes then read it.
	if (parentScene)
		parentScene->Render(this);
	r->unbindFramebuffers();

	const unsigned int passes = filterMaterial->getNumShaders();
	// Pass counts and bindings are bounded together. With 3 passes, passes 0 and 1 draw into the
	// material's out targets and pass 2 draws the final quad.
	for (unsigned int i = 0; i < passes && i < filterBindings.size(); i++) {
		r->applyMaterial(filterMaterial, filterBindings[i], i);
		if (i == passes - 1 && targetTexture) {
			r->setViewportSize(static_cast<int>(targetWidth), static_cast<int>(targetHeight));
			r->bindFrameBufferTexture(targetTexture);
			r->clearScreen();
			r->loadIdentity();
			r->drawScreenQuad(targetWidth, targetHeight);
			r->unbindFramebuffers();
		} else if (i == passes - 1) {
			r->setViewportSize(r->getXRes(), r->getYRes());
			r->clearScreen();
			r->loadIdentity();
			r->drawScreenQuad(r->getXRes(), r->getYRes());
		} else if (ShaderBinding *materialBinding = filterMaterial->getShaderBinding(i)) {
			for (unsigned int j = 0; j < materialBinding->getNumOutTargetBindings(); j++) {
				RenderTargetBinding *target = materialBinding->getOutTargetBinding(j);
				if (!target || !target->texture)
					continue;
				r->setViewportSize(static_cast<int>(target->width), static_cast<int>(target->height));
				r->bindFrameBufferTexture(target->texture);
				r->drawScreenQuad(target->width, target->height);
				r->unbindFramebuffers();
			}
		}
		r->clearShader();
		r->loadIdentity();
	}
}

} // namespace Kestrune
