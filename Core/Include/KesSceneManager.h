#pragma once

#include "KesBase.h"

#include <vector>

namespace Kestrune {

class Camera;
class Scene;
class SceneRenderTexture;

/// Keeps every 3D scene and every scene render texture. Each frame the core services first let
/// it draw the render textures (`UpdateVirtual`), then the scenes (`Update`). Created and
/// deleted by the core services; deleting it deletes the scenes still registered.
class SceneManager : public KesBase {
public:
	SceneManager();
	virtual ~SceneManager();

	SceneManager(const SceneManager &) = delete;
	SceneManager &operator=(const SceneManager &) = delete;

	/// Appends the scene (owned from now on).
	void addScene(Scene *scene);
	/// Removes the scene from the list (not deleted); logs "Removing scene".
	void removeScene(Scene *scene);
	void registerRenderTexture(SceneRenderTexture *renderTexture);
	void unregisterRenderTexture(SceneRenderTexture *renderTexture);
	/// Unregisters every render texture that targets the scene and leaves it without a target
	/// scene and camera (called by the scene's destructor).
	void unregisterRenderTexturesOf(Scene *scene);
	/// Render textures that drew through the camera draw through their scene's active camera
	/// from now on (called by the camera's destructor).
	void forgetCamera(Camera *camera);
	/// Nothing happens.
	void updateRenderTextures(Scene *) {}

	/// Draws every registered render texture's scene into its target.
	void UpdateVirtual();
	/// Updates and draws every enabled scene that is not virtual, in order.
	void Update();

	std::vector<Scene *> scenes;
	std::vector<SceneRenderTexture *> renderTextures;
};

} // namespace Kestrune
