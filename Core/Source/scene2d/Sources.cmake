# 2D scene graph: entities, screens, screen entities, particles and entity files.
set(KES_LAYER_SOURCES
  Entity.cpp
  ScreenEntity.cpp
  Screen.cpp
  ScreenManager.cpp
  ScreenMesh.cpp
  ScreenShape.cpp
  ScreenImage.cpp
  ScreenSprite.cpp
  ScreenLabel.cpp
  ScreenSound.cpp
  ScreenSoundListener.cpp
  ScreenEntityInstance.cpp
  Particle.cpp
  ParticleEmitter.cpp
  ScreenParticleEmitter.cpp
)
