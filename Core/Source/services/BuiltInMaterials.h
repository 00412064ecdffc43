#pragma once

#include "KesString.h"

namespace Kestrune {

class CoreServices;
class GLSLShaderModule;

/// Whether a shader (resource type 2) or material (type 1) of that name is one of the engine's
/// built-in ones ("basicLit").
bool isBuiltInMaterial(int type, const String &name);

/// Registers the engine's built-in GLSL materials with the services' resource and material
/// managers: the programs compiled by `module` from the text carried in the library, the
/// shaders and materials of their materials file, and a 1 × 1 white texture as every
/// material's "diffuse" (an entity's own texture replaces it). What is already registered is
/// left alone; nothing happens while the services have no renderer. Logs only failures.
void addBuiltInMaterials(CoreServices *services, GLSLShaderModule *module);

} // namespace Kestrune
