/*
 * Keeps the list of scenes and the list of scene render textures. Update updates and draws each
 * enabled non-virtual scene to the screen. UpdateVirtual draws each render texture's scene into
 * its texture, updating the scene first only when it is virtual. Scenes add and remove themselves
 * as they are built and destroyed. A destroyed scene or camera is cleared out of the render
 * textures through unregisterRenderTexturesOf and forgetCamera.
 */
#include "KesSceneManager.h"

#include "KesCamera.h"
#include "KesCoreServices.h"
#include "KesLogger.h"
#include "KesRenderer.h"
#include "KesScene.h"
#include "KesSceneRenderTexture.h"
#include "KesTexture.h"

#include <algorithm>

namespace Kestrune {

SceneManager::SceneManager() {}

SceneManager::~SceneManager() {
	// Each scene leaves the list as it is deleted: take the list first.
	std::vector<Scene *> owned;
	owned.swap(scenes);
	for (Scene *scene : owned)
		delete scene;
	renderTextures.clear();
}

void SceneManager::addScene(Scene *scene) {
	scenes.push_back(scene);
}

void SceneManager::removeScene(Scene *scene) {
	Logger::info("Removing scene");
	auto found = std::find(scenes.begin(), scenes.end(), scene);
	if (found != scenes.end())
		scenes.erase(found);
}

void SceneManager::registerRenderTexture(SceneRenderTexture *renderTexture) {
	renderTextures.push_back(renderTexture);
}

void SceneManager::unregisterRenderTexture(SceneRenderTexture *renderTexture) {
	auto found = std::find(renderTextures.begin(), renderTextures.end(), renderTexture);
	if (found != renderTextures.end())
		renderTextures.erase(found);
}

// Clears the scene and camera of each texture aimed at this scene, then drops every entry left
// without a scene, including entries that had none before.
void SceneManager::unregisterRenderTexturesOf(Scene *scene) {
	for (SceneRenderTexture *renderTexture : renderTextures) {
		if (renderTexture->targetScene == scene) {
			renderTexture->targetScene = nullptr;
			renderTexture->targetCamera = nullptr;
		}
	}
	renderTextures.erase(std::remove_if(renderTextures.begin(), renderTextures.end(),
							 [](SceneRenderTexture *renderTexture) { return !renderTexture->targetScene; }),
		renderTextures.end());
}

// The entry stays listed; with a null camera, Scene::Render falls back to the scene's active
// camera.
void SceneManager::forgetCamera(Camera *camera) {
	for (SceneRenderTexture *renderTexture : renderTextures) {
		if (renderTexture->targetCamera == camera)
			renderTexture->targetCamera = nullptr;
	}
}

void SceneManager::UpdateVirtual() {
	Renderer *renderer = CoreServices::getInstance()->getRenderer();
	if (!renderer)
		return;
	// A virtual scene's Update may delete scenes and render textures: walk a copy.
	const std::vector<SceneRenderTexture *> current = renderTextures;
	for (SceneRenderTexture *renderTexture : current) {
		if (std::find(renderTextures.begin(), renderTextures.end(), renderTexture) == renderTextures.end())
			continue;
		Texture *target = renderTexture->getTargetTexture();
		Scene *scene = renderTexture->getTargetScene();
		Camera *camera = renderTexture->getTargetCamera();
		if (!target || !scene)
			continue;
		// Each texture is drawn at its own size; the screen size is restored after the loop.
		renderer->setViewportSize(static_cast<int>(target->getWidth()), static_cast<int>(target->getHeight()));
		renderer->loadIdentity();
		// Only a virtual scene is updated here; non-virtual scenes get their Update from Update
		// instead.
		if (scene->isVirtual()) {
			scene->Update();
			// The Update may have unregistered this texture or changed its camera, so both are
			// looked up again.
			if (std::find(renderTextures.begin(), renderTextures.end(), renderTexture) == renderTextures.end())
				continue;
			camera = renderTexture->getTargetCamera();
		}
		// A camera with a filter shader draws through its filter into the target instead of a
		// plain Render.
		if (camera && camera->hasFilterShader()) {
			camera->drawFilter(target, target->getWidth(), target->getHeight(),
				renderTexture->getFilterColorBufferTexture(), renderTexture->getFilterZBufferTexture());
		} else {
			renderer->bindFrameBufferTexture(target);
			scene->Render(camera);
			renderer->unbindFramebuffers();
		}
		renderer->clearScreen();
		renderer->loadIdentity();
	}
	renderer->setViewportSize(renderer->getXRes(), renderer->getYRes());
}

void SceneManager::Update() {
	Renderer *renderer = CoreServices::getInstance()->getRenderer();
	if (!renderer)
		return;
	// A scene's Update may add or remove scenes: walk a copy.
	const std::vector<Scene *> current = scenes;
	for (Scene *scene : current) {
		if (std::find(scenes.begin(), scenes.end(), scene) == scenes.end())
			continue;
		// Disabled scenes are skipped, and virtual scenes are left to UpdateVirtual.
		if (!scene->isEnabled() || scene->isVirtual())
			continue;
		renderer->loadIdentity();
		scene->Update();
		Camera *camera = scene->getActiveCamera();
		// With a filter shader, the active camera draws through its filter to the screen instead
		// of Render being called.
		if (camera && camera->hasFilterShader())
			camera->drawFilter(nullptr, 0, 0, nullptr, nullptr);
		else
			scene->Render(nullptr);
	}
}

} // namespace Kestrune
