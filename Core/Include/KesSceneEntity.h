#pragma once

#include "KesEntity.h"
#include "KesString.h"

namespace Kestrune {

/// An entity of a 3D scene: drawn by the scene through its camera, in perspective or in the
/// camera's orthographic projection. Meshes, lights, lines, labels, cameras and bones all
/// derive from it.
class SceneEntity : public Entity {
public:
	SceneEntity();
	virtual ~SceneEntity();

	/// True when the window point (x, y) lies on the entity; the base entity answers false.
	virtual bool testMouseCollision(double x, double y);

	/// Drawn into a shadowed spot light's depth map when set (true by default).
	bool castShadows;
	/// The custom type of an entity read from a scene file; empty otherwise.
	String entityType;
};

} // namespace Kestrune
