# Audio: sounds and the sound manager (OpenAL).
set(KES_LAYER_SOURCES
  SoundManager.cpp
  Sound.cpp
)
