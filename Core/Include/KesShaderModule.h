#pragma once

#include "KesModule.h"
#include "KesString.h"

#include <vector>

class TiXmlNode;

namespace Kestrune {

class Material;
class Renderer;
class Resource;
class Shader;
class ShaderBinding;

/// A module that supplies GPU programs and shaders: it compiles program files found in the data
/// tree, builds shaders from materials files and applies its shaders' passes for the renderer.
/// Installed through CoreServices::installModule, which hands it to the resource manager, the
/// material manager and the renderer. Not owned by any of them.
class KestruneShaderModule : public KestruneModule {
public:
	KestruneShaderModule();
	virtual ~KestruneShaderModule();

	/// Whether program files with this extension (without the dot) are compiled by the module.
	virtual bool acceptsExtension(const String &extension) = 0;
	/// A new program compiled from the file; the caller (the resource manager) owns it.
	virtual Resource *createProgramFromFile(const String &extension, const String &fullPath) = 0;
	/// The "type" attribute value of shader definitions this module builds.
	virtual String getShaderType() = 0;
	/// A new shader from a shader definition of a materials file, or null. The material manager
	/// owns it.
	virtual Shader *createShader(TiXmlNode *node) = 0;
	/// Activates pass shaderIndex of the material; localOptions (may be null) win over the
	/// material's own values.
	virtual bool applyShaderMaterial(Renderer *renderer, Material *material, ShaderBinding *localOptions,
		unsigned int shaderIndex) = 0;
	/// Deactivates what applyShaderMaterial activated.
	virtual void clearShader() = 0;
	/// Recompiles every program from its file.
	virtual void reloadPrograms() = 0;

	/// Whether the shader was created by this module.
	bool hasShader(Shader *shader) const;

	/// The shaders this module created; not owned (the material manager owns shaders).
	std::vector<Shader *> shaders;
};

} // namespace Kestrune
