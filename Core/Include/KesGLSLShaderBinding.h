#pragma once

#include "KesShader.h"
#include "KesShaderBinding.h"

#include <vector>

namespace Kestrune {

class Cubemap;
class GLSLShader;
class Texture;

/// A texture bound to a sampler name.
class GLSLTextureBinding {
public:
	Texture *texture = nullptr; ///< Not owned; null binds no texture.
	String name;
};

/// A cube map bound to a sampler name.
class GLSLCubemapBinding {
public:
	Cubemap *cubemap = nullptr; ///< Not owned; null binds no texture.
	String name;
};

/// One material's (or one screen's) values for a GLSL shader.
class GLSLShaderBinding : public ShaderBinding {
public:
	/// @param shader Not owned.
	explicit GLSLShaderBinding(GLSLShader *shader);
	/// Releases the values addParam parsed.
	virtual ~GLSLShaderBinding();

	/// The first texture bound under name, or null.
	virtual Texture *getTexture(const String &name);
	/// Removes the first texture bound under name.
	virtual void clearTexture(const String &name);
	/// Appends; an existing entry of that name is not replaced.
	virtual void addTexture(const String &name, Texture *texture);
	/// Parses value and adds it as a local parameter whose value this binding owns.
	virtual void addParam(const String &type, const String &name, const String &value);
	virtual void addCubemap(const String &name, Cubemap *cubemap);

	/// The parameter type (ProgramParam::PARAM_ codes) of a value addParam parsed, or -1 when
	/// data is not one of them (a borrowed pointer of unknown type).
	int getOwnedParamType(const void *data) const;

	std::vector<GLSLTextureBinding> textures;
	std::vector<GLSLCubemapBinding> cubemaps;
	GLSLShader *glslShader; ///< Not owned.

protected:
	/// Owners of the values addParam parsed.
	std::vector<ProgramParam> ownedValues;
};

} // namespace Kestrune
