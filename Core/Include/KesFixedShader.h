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

/// Textures and cube maps of a fixed-function pass; the first texture is the diffuse one. Names
/// only serve to find or clear a texture again; parameters are ignored.
class FixedShaderBinding : public ShaderBinding {
public:
	/// @param shader Not owned.
	explicit FixedShaderBinding(FixedShader *shader);
	virtual ~FixedShaderBinding();

	virtual void addTexture(const String &name, Texture *texture);
	/// The first texture added under name, or null.
	virtual Texture *getTexture(const String &name);
	/// Forgets every texture added under name (a released texture must not stay bound).
	virtual void clearTexture(const String &name);
	virtual void addParam(const String &type, const String &name, const String &value);
	virtual void addCubemap(const String &name, Cubemap *cubemap);

	/// The first texture added, or null.
	Texture *getDiffuseTexture() const;

	std::vector<Texture *> textures; ///< Not owned.
	std::vector<Cubemap *> cubemaps; ///< Not owned.
	FixedShader *fixedShader;        ///< Not owned.

private:
	std::vector<String> textureNames; ///< The name each texture was added under.
};

} // namespace Kestrune
