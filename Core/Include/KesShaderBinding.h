#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <vector>

namespace Kestrune {

class Cubemap;
class Shader;
class Texture;

/// A named value a shader reads at every draw. The data pointer is borrowed: it is the address of
/// the variable that holds the value (a double for Number parameters, a Vector2, Vector3 or Color
/// otherwise), so changing that variable changes what the next draw uses without further calls.
class LocalShaderParam {
public:
	String name;
	void *data = nullptr; ///< Not owned; must outlive every draw with the binding.
};

/// Connects a pass to a material render target: an input is sampled under `name`, an output is
/// drawn into.
class RenderTargetBinding {
public:
	static constexpr int MODE_IN = 0;
	static constexpr int MODE_OUT = 1;

	String id;   ///< The render target it refers to.
	String name; ///< Sampler name of an input.
	int mode = MODE_OUT;
	Texture *texture = nullptr; ///< Not owned; the target's colour texture, null until matched.
	double width = 0;           ///< Pixels.
	double height = 0;          ///< Pixels.
};

/// One material's values for one shader: textures, cube maps, parameters and render-target
/// connections. The base stores local parameters and render-target bindings; the per-shader
/// subclasses store textures and parsed parameters.
class ShaderBinding : public KesBase {
public:
	ShaderBinding();
	/// Deletes the local parameter records (not the values they point at) and the render-target
	/// bindings.
	virtual ~ShaderBinding();

	ShaderBinding(const ShaderBinding &) = delete;
	ShaderBinding &operator=(const ShaderBinding &) = delete;

	/// The first texture bound under name; the base has none.
	virtual Texture *getTexture(const String &name);
	virtual void clearTexture(const String &name);
	/// @param texture Not owned (the material manager owns textures); may be null.
	virtual void addTexture(const String &name, Texture *texture);
	/// Parses value as a parameter of the given type and keeps it as this binding's default for
	/// name. The base ignores it.
	virtual void addParam(const String &type, const String &name, const String &value);
	/// @param cubemap Not owned (the resource manager owns cube maps); may be null.
	virtual void addCubemap(const String &name, Cubemap *cubemap);

	/// Appends a parameter read from data at every draw. A name already present is not replaced:
	/// look-ups return the first.
	/// @param data Not owned; see LocalShaderParam.
	/// @return the new record, owned by the binding.
	LocalShaderParam *addLocalParam(const String &name, void *data);
	unsigned int getNumLocalParams() const { return (unsigned int)localParams.size(); }
	/// Null when index is out of range.
	LocalShaderParam *getLocalParam(unsigned int index) const;
	/// The first parameter with exactly that name, or null.
	LocalShaderParam *getLocalParamByName(const String &name) const;

	/// Takes ownership of binding and files it under its mode (logging "Adding in/out target
	/// binding" as info).
	void addRenderTargetBinding(RenderTargetBinding *binding);
	unsigned int getNumRenderTargetBindings() const { return (unsigned int)renderTargetBindings.size(); }
	RenderTargetBinding *getRenderTargetBinding(unsigned int index) const;
	unsigned int getNumInTargetBindings() const { return (unsigned int)inTargetBindings.size(); }
	RenderTargetBinding *getInTargetBinding(unsigned int index) const;
	unsigned int getNumOutTargetBindings() const { return (unsigned int)outTargetBindings.size(); }
	RenderTargetBinding *getOutTargetBinding(unsigned int index) const;

	Shader *shader = nullptr; ///< Not owned.

protected:
	std::vector<LocalShaderParam *> localParams;              ///< Owned.
	std::vector<RenderTargetBinding *> renderTargetBindings;  ///< Owned, each once.
	std::vector<RenderTargetBinding *> inTargetBindings;      ///< The inputs above; not owning.
	std::vector<RenderTargetBinding *> outTargetBindings;     ///< The outputs above; not owning.
};

} // namespace Kestrune
