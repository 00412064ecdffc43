#pragma once

#include "KesSceneEntity.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class Material;
class Scene;
class ShaderBinding;
class Texture;

/// The eye of a 3D scene: a scene entity whose concatenated matrix is the view. Before a scene
/// draws, its camera loads the inverse of that matrix, hands its matrix, field of view and
/// exposure to the renderer and extracts the six frustum planes that cull entities by their
/// bounding spheres. A camera may carry a post filter: a material whose passes run over an
/// image of the scene (with its depth buffer) before it reaches the window or a render texture.
class Camera : public SceneEntity {
public:
	/// parentScene: the scene the filter draws (not owned; may be null). When that scene is
	/// deleted first, the camera is left without a parent scene (its filter then draws nothing).
	explicit Camera(Scene *parentScene);
	/// Deletes the filter bindings and both filter targets; a scene render texture that drew
	/// through this camera draws through its scene's active camera from then on.
	virtual ~Camera();

	/// Not owned; may be null. See the constructor for what happens when it is deleted.
	void setParentScene(Scene *scene);
	Scene *getParentScene() const { return parentScene; }

	/// Degrees; from now on the camera hands it to the renderer every time it is applied.
	void setFOV(double degrees);
	double getFOV() const { return fov; }
	void setExposureLevel(double level) { exposureLevel = level; }
	double getExposureLevel() const { return exposureLevel; }

	/// An orthographic view sizeX by sizeY scene units instead of the perspective one.
	void setOrthoMode(bool mode, double sizeX, double sizeY);
	bool getOrthoMode() const { return orthoMode; }
	double getOrthoSizeX() const { return orthoSizeX; }
	double getOrthoSizeY() const { return orthoSizeY; }

	/// Field of view and exposure to the renderer, then the camera matrix and its inverse
	/// multiplied onto the model-view matrix.
	void doCameraTransform();
	/// The six planes (right, left, bottom, top, far, near) of the current projection and
	/// model-view matrices, normalised.
	void buildFrustrumPlanes();
	/// False as soon as the sphere lies wholly outside one plane; true with culling off.
	bool isSphereInFrustrum(Vector3 center, double radius) const;
	/// The sphere test with the entity's position and bounding radius.
	bool canSee(SceneEntity *entity) const;

	/// When false every sphere counts as visible.
	void setFrustumCulling(bool enable) { frustumCulling = enable; }
	bool getFrustumCulling() const { return frustumCulling; }
	/// Plane i (0 right, 1 left, 2 bottom, 3 top, 4 far, 5 near) as a, b, c, d.
	const double *getFrustumPlane(int index) const { return frustumPlanes[index]; }

	/// The post filter by material name (a material resource); nothing when there is none.
	void setPostFilter(const String &materialName);
	/// A material with passes becomes the filter; its first pass samples the scene's image as
	/// "screenColorBuffer" and its depth as "screenDepthBuffer", every pass gets "exposure".
	void createPostFilter(Material *material);
	/// Stops filtering; the bindings and targets are kept for a later filter.
	void removePostFilter();
	bool hasFilterShader() const { return hasFilter; }
	/// Hands a light's depth map to every filter pass as "KesLight0ZBuffer".
	void setLightDepthTexture(Texture *texture);
	/// Draws the parent scene through the filter: into targetTexture (targetWidth by
	/// targetHeight, the scene drawn into targetColorBuffer) or, without one, to the window;
	/// then the filter's own targets and the material's window-relative targets are first
	/// brought to the renderer's size, so they follow the window.
	void drawFilter(Texture *targetTexture, double targetWidth, double targetHeight, Texture *targetColorBuffer,
		Texture *targetZBuffer);

	Material *getFilterMaterial() const { return filterMaterial; }
	/// The scene's image and depth as the filter's first pass samples them; null before a filter.
	Texture *getFilterColorTarget() const { return filterColorTarget; }
	Texture *getFilterDepthTarget() const { return filterDepthTarget; }
	const std::vector<ShaderBinding *> &getFilterBindings() const { return filterBindings; }

private:
	Scene *parentScene;
	bool orthoMode;
	double orthoSizeX;
	double orthoSizeY;
	double fov;
	bool fovSet;
	bool frustumCulling;
	double frustumPlanes[6][4];
	double exposureLevel;
	Material *filterMaterial;
	Texture *filterColorTarget;
	Texture *filterDepthTarget;
	std::vector<ShaderBinding *> filterBindings;
	bool hasFilter;
};

} // namespace Kestrune
