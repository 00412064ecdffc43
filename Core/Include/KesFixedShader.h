#pragma once

#include "KesShader.h"
#include "KesShaderBinding.h"

#include <vector>

namespace Kestrune {

class FixedShaderBinding;

/// The fixed-function pass: plain texturing with the binding's first texture.
class FixedShader : public Shader {
public:
	FixedShader();
	virtual ~FixedShader();

	/// A new FixedShaderBinding for this shader, owned by the caller.
	virtual ShaderBinding *createBinding();
};

/// Textures and cube maps of a fixed-function pass; names and parameters are ignored.
class FixedShaderBinding : public ShaderBinding {
public:
	/// @param shader Not owned.
	explicit FixedShaderBinding(FixedShader *shader);
	virtual ~FixedShaderBinding();

	virtual void addTexture(const String &name, Texture *texture);
	virtual void addParam(const String &type, const String &name, const String &value);
	virtual void addCubemap(const String &name, Cubemap *cubemap);

	/// The first texture added, or null.
	Texture *getDiffuseTexture() const;

	std::vector<Texture *> textures; ///< Not owned.
	std::vector<Cubemap *> cubemaps; ///< Not owned.
	FixedShader *fixedShader;        ///< Not owned.
};

} // namespace Kestrune
