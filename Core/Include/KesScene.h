#pragma once

#include "KesColor.h"
#include "KesEventDispatcher.h"
#include "KesString.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class Camera;
class SceneEntity;
class SceneLight;
class SceneMesh;

/// A 3D layer: a flat list of scene entities drawn in drawing order through one camera, with
/// its own clear and ambient colours, fog and lights. A scene registers itself with the scene
/// manager, which draws it every frame (before the 2D screens unless the services say
/// otherwise); a virtual scene is drawn only into the render textures that target it.
///
/// A scene does not own its entities unless ownsEntities is set. Scene files (binary) load
/// static meshes, the default camera's placement and custom entities.
class Scene : public EventDispatcher {
public:
	/// A scene registered with the scene manager, with a default camera as its active camera.
	Scene();
	/// The same; a virtual scene is not registered.
	explicit Scene(bool virtualScene);
	/// Deletes the entities when it owns them, leaves the scene manager and deletes the
	/// default camera.
	virtual ~Scene();

	Scene(const Scene &) = delete;
	Scene &operator=(const Scene &) = delete;

	/// Removes the first occurrence of the entity (not deleted).
	virtual void removeEntity(SceneEntity *entity);
	/// Per-frame logic of the scene, before it is drawn; nothing here.
	virtual void Update() {}
	/// Gives a loaded mesh a collision shape; nothing here (physics modules override it).
	virtual void loadCollisionChild(SceneEntity *entity, bool autoCollide, int type);

	/// Gives the entity (not owned, not null) the renderer and appends it to the drawing order.
	void addEntity(SceneEntity *entity);
	/// Same as `addEntity`.
	void addChild(SceneEntity *entity);

	/// A light is also an entity of the scene.
	void addLight(SceneLight *light);
	void removeLight(SceneLight *light);
	int getNumLights() const { return static_cast<int>(lights.size()); }
	/// Null out of range.
	SceneLight *getLight(int index) const;
	/// The first light, whatever the position; null without lights.
	SceneLight *getNearestLight(Vector3 position) const;

	Camera *getDefaultCamera() const { return defaultCamera; }
	Camera *getActiveCamera() const { return activeCamera; }
	void setActiveCamera(Camera *camera) { activeCamera = camera; }
	void setVirtual(bool value) { virtualScene = value; }
	bool isVirtual() const { return virtualScene; }
	void setEnabled(bool value) { enabled = value; }
	bool isEnabled() const { return enabled; }

	/// Stores the flag and switches the renderer's lighting.
	void enableLighting(bool enable);
	void enableFog(bool enable) { fogEnabled = enable; }
	void setFogProperties(int fogMode, Color color, double density, double startDepth, double endDepth);

	/// The first entity that reports the window point on it, or null.
	SceneEntity *getEntityAtScreenPosition(double x, double y);
	/// Custom entities read from a scene file, by their exact type.
	std::vector<SceneEntity *> getCustomEntitiesByType(const String &type) const;
	SceneEntity *getCustomEntityByType(const String &type) const;
	int getNumStaticGeometry() const { return static_cast<int>(staticGeometry.size()); }
	/// Null out of range.
	SceneMesh *getStaticGeometry(int index) const;

	/// Lightmaps are not generated; nothing happens.
	void generateLightmaps(double, double, int) {}

	/// Draws the scene through the camera (null: the active camera): lights, projection,
	/// camera transform, fog, then every entity whose bounding sphere the camera can see.
	void Render(Camera *camera);
	/// Draws the shadow casters' depth only, front faces culled, through the camera.
	void RenderDepthOnly(Camera *camera);

	/// Reads a scene file into the scene. A file that cannot be read whole leaves the scene as
	/// it was, with one log line naming the file and the cause.
	void loadScene(const String &fileName);
	/// Writes the static meshes and the custom entities as a scene file.
	void saveScene(const String &fileName);

	Color clearColor;
	Color ambientColor;
	Color fogColor;
	bool useClearColor;
	bool ownsEntities;
	bool hasLightmaps;
	std::vector<SceneLight *> lights;
	std::vector<SceneMesh *> staticGeometry;
	/// Counted by saveScene; nothing fills it.
	std::vector<SceneEntity *> collisionGeometry;
	std::vector<SceneEntity *> customEntities;
	/// In drawing order; not owned unless ownsEntities is set.
	std::vector<SceneEntity *> entities;

protected:
	Camera *defaultCamera;
	Camera *activeCamera;
	bool virtualScene;
	bool enabled;
	bool fogEnabled;
	bool lightingEnabled;
	int fogMode;
	double fogDensity;
	double fogStartDepth;
	double fogEndDepth;

private:
	void initScene(bool virtualScene);
};

} // namespace Kestrune
