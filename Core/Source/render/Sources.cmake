# Rendering: images, geometry, textures, shaders, materials and the renderer interface.
set(KES_LAYER_SOURCES
  Image.cpp
  Vertex.cpp
  Polygon.cpp
  Mesh.cpp
  Cubemap.cpp
  Texture.cpp
  Renderer.cpp
  Shader.cpp
  ShaderBinding.cpp
  FixedShader.cpp
  ShaderModule.cpp
  Material.cpp
)
