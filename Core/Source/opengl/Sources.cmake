# OpenGL: the renderer, its textures, cube maps and vertex buffers, the GLSL shader module.
set(KES_LAYER_SOURCES
  OpenGLTexture.cpp
  OpenGLCubemap.cpp
  OpenGLVertexBuffer.cpp
  OpenGLRenderer.cpp
  GLSLProgram.cpp
  GLSLShader.cpp
  GLSLShaderBinding.cpp
  GLSLShaderModule.cpp
)
