#pragma once

namespace Kestrune {

class CoreServices;
class GLSLShaderModule;

/// Registers the engine's built-in GLSL materials ("basicLit") with the services' resource and
/// material managers: the programs compiled by `module` from the text carried in the library,
/// the shaders and materials of their materials file, and a 1 × 1 white texture as every
/// material's "diffuse" (an entity's own texture replaces it). Does nothing when the services
/// have no renderer or already hold a material of that name. Logs only failures.
void addBuiltInMaterials(CoreServices *services, GLSLShaderModule *module);

} // namespace Kestrune
