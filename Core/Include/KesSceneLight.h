#pragma once

#include "KesColor.h"
#include "KesMatrix4.h"
#include "KesSceneEntity.h"

namespace Kestrune {

class Camera;
class Mesh;
class Scene;
class Texture;

/// A light of a 3D scene: each time the scene is drawn it becomes one renderer light at the
/// light's position, shining along its −z axis. A spot light can also cast shadows: it then
/// renders the scene's depth from its own point of view into a depth texture that shaders
/// sample as a shadow map.
class SceneLight : public SceneEntity {
public:
	static constexpr int AREA_LIGHT = 0;
	static constexpr int SPOT_LIGHT = 1;

	SceneLight(int type, Scene *parentScene, double intensity, double constantAttenuation, double linearAttenuation,
		double quadraticAttenuation);
	virtual ~SceneLight();

	/// A light draws nothing.
	virtual void Render() {}

	void setAttenuation(double constant, double linear, double quadratic);
	void setIntensity(double value) { intensity = value; }
	double getIntensity() const { return intensity; }
	int getType() const { return type; }
	void setLightImportance(int importance) { lightImportance = importance; }
	int getLightImportance() const { return lightImportance; }
	void setShadowMapFOV(double degrees) { shadowMapFOV = degrees; }
	double getShadowMapFOV() const { return shadowMapFOV; }
	bool areShadowsEnabled() const { return shadowsEnabled; }
	Matrix4 getLightViewMatrix() const { return lightViewMatrix; }
	Texture *getZBufferTexture() const { return zBufferTexture; }
	Camera *getShadowCamera() const { return shadowCamera; }
	double getShadowMapSize() const { return shadowMapSize; }
	/// Shows or hides the debug marker, when there is one.
	void enableDebugDraw(bool enable);
	void setDebugPrimitive(SceneEntity *primitive) { debugPrimitive = primitive; }

	/// With true: a resolution × resolution depth texture and a shadow camera (a child of the
	/// light) are made when missing. With false shadows stop; both are kept.
	void enableShadows(bool enable, double resolution);
	/// Renders the scene's shadow casters into the depth texture through the shadow camera and
	/// keeps the model-view × projection of that pass as the light view matrix. The viewport and
	/// the field of view are what they were before (a render texture's or filter's own size).
	void renderDepthMap(Scene *scene);

	Color color;
	Color specularColor;
	Matrix4 lightViewMatrix;
	int type;
	double intensity;
	double constantAttenuation;
	double linearAttenuation;
	double quadraticAttenuation;
	double spotlightCutoff;
	double spotlightExponent;

private:
	double shadowMapFOV;
	Texture *zBufferTexture;
	Camera *shadowCamera;
	Scene *parentScene;
	bool shadowsEnabled;
	double shadowMapSize;
	SceneEntity *debugPrimitive;
	int lightImportance;
	Mesh *markerMesh;
};

} // namespace Kestrune
