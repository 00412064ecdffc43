# 3D scenes: scene entities, scenes and their manager, cameras, lights, meshes, primitives,
# lines, labels, skeletons and bone animation.
set(KES_LAYER_SOURCES
  SceneEntity.cpp
  SceneMesh.cpp
  ScenePrimitive.cpp
  SceneLine.cpp
  SceneLabel.cpp
  Bone.cpp
  Skeleton.cpp
  SkeletonAnimation.cpp
  BoneTrack.cpp
  Camera.cpp
  SceneLight.cpp
  Scene.cpp
  SceneManager.cpp
  SceneRenderTexture.cpp
  SceneParticleEmitter.cpp
)
