#pragma once

#include "KesBase.h"

namespace Kestrune {

class Camera;
class Scene;
class Texture;

/// A scene drawn every frame through a camera into a texture instead of the window (a mirror,
/// a monitor in the scene, a picture for a 2D screen). Registers itself with the scene manager.
///
/// Lifetime: the target scene and camera are not owned. When the target scene is deleted
/// first, the render texture is unregistered and left without a target (it draws nothing from
/// then on; its textures stay until it is deleted). When the target camera is deleted first,
/// the scene is drawn through its active camera instead.
class SceneRenderTexture : public KesBase {
public:
	/// A width by height colour target with its depth buffer, and the filter buffers of the
	/// same size; floatingPointBuffer asks for half-float colour. targetCamera null: the
	/// scene's active camera.
	SceneRenderTexture(Scene *targetScene, Camera *targetCamera, int width, int height, bool floatingPointBuffer);
	/// Unregisters and destroys the four textures.
	virtual ~SceneRenderTexture();

	SceneRenderTexture(const SceneRenderTexture &) = delete;
	SceneRenderTexture &operator=(const SceneRenderTexture &) = delete;

	Texture *getTargetTexture() const { return targetTexture; }
	Texture *getTargetDepthTexture() const { return depthTexture; }
	Scene *getTargetScene() const { return targetScene; }
	Camera *getTargetCamera() const { return targetCamera; }
	Texture *getFilterColorBufferTexture() const { return filterColorBufferTexture; }
	Texture *getFilterZBufferTexture() const { return filterZBufferTexture; }
	/// Nothing happens.
	void drawScreen() {}

private:
	friend class SceneManager;

	Texture *targetTexture;
	Texture *depthTexture;
	Texture *filterColorBufferTexture;
	Texture *filterZBufferTexture;
	Scene *targetScene;
	Camera *targetCamera;
};

} // namespace Kestrune
