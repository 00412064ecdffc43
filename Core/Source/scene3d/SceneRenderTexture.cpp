/*
 * Gives a scene and camera a colour and depth pair of render textures, plus a second pair of the
 * same size for filtering. The object registers with the scene manager when it is created and
 * unregisters when it is destroyed.
 */
#include "KesSceneRenderTexture.h"

#include "KesCoreServices.h"
#include "KesRenderer.h"
#include "KesSceneManager.h"
#include "KesTexture.h"

namespace Kestrune {

SceneRenderTexture::SceneRenderTexture(Scene *targetScene, Camera *targetCamera, int width, int height,
	bool floatingPointBuffer)
	: targetTexture(nullptr), depthTexture(nullptr), filterColorBufferTexture(nullptr),
	  filterZBufferTexture(nullptr), targetScene(targetScene), targetCamera(targetCamera) {
	CoreServices *services = CoreServices::getInstance();
	if (Renderer *renderer = services->getRenderer()) {
		// Without a renderer, all four textures stay null.
		renderer->createRenderTextures(&targetTexture, &depthTexture, width, height, floatingPointBuffer);
		renderer->createRenderTextures(&filterColorBufferTexture, &filterZBufferTexture, width, height,
			floatingPointBuffer);
	}
	if (SceneManager *manager = services->getSceneManager())
		manager->registerRenderTexture(this);
}

SceneRenderTexture::~SceneRenderTexture() {
	// Services already gone are not brought back: the textures are then deleted directly.
	Renderer *renderer = nullptr;
	if (CoreServices::hasInstance()) {
		CoreServices *services = CoreServices::getInstance();
		if (SceneManager *manager = services->getSceneManager())
			manager->unregisterRenderTexture(this);
		renderer = services->getRenderer();
	}
	// Each of the four textures is released through the renderer while the services still have
	// one.
	for (Texture *texture : {targetTexture, depthTexture, filterColorBufferTexture, filterZBufferTexture}) {
		if (renderer)
			renderer->destroyTexture(texture);
		else
			delete texture;
	}
}

} // namespace Kestrune
