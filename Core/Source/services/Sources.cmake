# Services: the one object that creates every manager and wires them together.
set(KES_LAYER_SOURCES
  BuiltInMaterials.cpp
  CoreServices.cpp
)
