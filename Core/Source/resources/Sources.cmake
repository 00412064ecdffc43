# Resources and data objects: the object format (XML and binary), the resource manager, the materials library.
set(KES_LAYER_SOURCES
  ObjectEntry.cpp
  Object.cpp
  BinaryObjectReader.cpp
  BinaryObjectWriter.cpp
  ResourceManager.cpp
  MaterialManager.cpp
)
