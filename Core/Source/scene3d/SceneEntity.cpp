/*
 * Base scene entity: shadows on by default, and a mouse hit test that never succeeds.
 */
#include "KesSceneEntity.h"

namespace Kestrune {

SceneEntity::SceneEntity() : Entity(), castShadows(true) {}

SceneEntity::~SceneEntity() {}

bool SceneEntity::testMouseCollision(double, double) {
	return false;
}

} // namespace Kestrune
