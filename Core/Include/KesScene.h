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
/// Ownership and lifetime: a scene does not own the entities added to it unless ownsEntities is
/// set; what `loadScene` made (the static meshes and the custom entities) belongs to the scene
/// and is deleted with it, ownsEntities or not. Deleting a scene unregisters the scene render
/// textures that target it (they draw nothing from then on) and leaves every camera that named
/// it as its parent scene without one. Scene files (binary) load static meshes, the default
/// camera's placement and custom entities.
class Scene : public EventDispatcher {
public:
	/// A scene registered with the scene manager, with a default camera as its active camera.
	Scene();
	/// The same; a virtual scene is not registered.
	explicit Scene(bool virtualScene);
	/// Deletes the entities when it owns them and what loadScene made, unregisters the render
	/// textures that target it, clears the parent scene of the cameras that name it, leaves the
	/// scene manager and deletes the default camera.
	virtual ~Scene();

	Scene(const Scene &) = delete;
	Scene &operator=(const Scene &) = delete;

	/// Removes the first occurrence of the entity (not deleted). Safe during the scene's update
	/// walk: a removed entity is not touched again, so its Update may also delete it.
	virtual void removeEntity(SceneEntity *entity);
	/// Per-frame logic of the scene, before it is drawn; nothing here.
	virtual void Update() {}
	/// Gives a loaded mesh a collision shape; nothing here (physics modules override it).
	virtual void loadCollisionChild(SceneEntity *entity, bool autoCollide, int type);

	/// Gives the entity (not owned, not null) the renderer and appends it to the drawing order.
	/// Safe during the scene's update walk (from an entity's Update): an entity added then is
	/// drawn in this frame and updated from the next one.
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

	/// Draws the scene through the camera (null: the active camera): first every entity's
	/// Update (see `addEntity` and `removeEntity` for what an Update may change) and matrix,
	/// then lights, projection, camera transform, fog, and every entity whose bounding sphere
	/// the camera can see.
	void Render(Camera *camera);
	/// Draws the shadow casters' depth only, front faces culled, through the camera.
	void RenderDepthOnly(Camera *camera);

	/// Reads a scene file into the scene. A file that cannot be read whole leaves the scene as
	/// it was, with one log line naming the file and the cause. The meshes and custom entities
	/// it makes are the scene's (deleted with it): do not delete them yourself.
	void loadScene(const String &fileName);
	/// Writes the static meshes and the custom entities as a scene file. When a static mesh
	/// cannot be stored (Mesh::fitsFileFormat), nothing is written, with one log line.
	void saveScene(const String &fileName);

	Color clearColor;
	Color ambientColor;
	Color fogColor;
	bool useClearColor;
	bool ownsEntities;
	bool hasLightmaps;
	std::vector<SceneLight *> lights;
	/// The meshes saveScene writes; those loadScene read are owned by the scene, others not.
	std::vector<SceneMesh *> staticGeometry;
	/// Counted by saveScene; nothing fills it.
	std::vector<SceneEntity *> collisionGeometry;
	/// The custom entities saveScene writes; those loadScene read are owned by the scene, others
	/// not.
	std::vector<SceneEntity *> customEntities;
	/// In drawing order; not owned unless ownsEntities is set. Change it through addEntity and
	/// removeEntity while the scene may be updating.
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
	friend class Camera;

	void initScene(bool virtualScene);
	/// Every entity's Update over the list as it was when the walk began, then every matrix.
	void updateEntities();

	/// What loadScene made: deleted with the scene.
	std::vector<SceneEntity *> loadedEntities;
	/// The cameras whose parent scene this is (not owned); kept by Camera.
	std::vector<Camera *> boundCameras;
	/// The entity list as the update walk follows it; reused from frame to frame.
	std::vector<SceneEntity *> updateWalk;
	/// Changes with every change of `entities` made through the scene's own calls.
	unsigned int entityListVersion = 0;
};

} // namespace Kestrune
