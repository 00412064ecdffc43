#pragma once

#include "KesResource.h"
#include "KesString.h"

#include <vector>

namespace Kestrune {

class KestruneShaderModule;
class Renderer;
class Shader;
class ShaderBinding;
class Texture;

/// A render target a material declares; its passes connect to it by id.
class ShaderRenderTarget {
public:
	String id;
	double width = 0;  ///< Pixels.
	double height = 0; ///< Pixels.
	int sizeMode = 0;
	/// The size as fractions of the resolution, which it follows (see
	/// `Material::fitRenderTargets`); 0 for a size fixed in pixels.
	double widthFraction = 0;
	double heightFraction = 0;
	/// The target's colour texture. Not owned: the material manager keeps render-target textures
	/// and deletes them with itself.
	Texture *texture = nullptr;
};

/// A named, ordered list of shader passes: each pass is a shared Shader and this material's
/// ShaderBinding for it. Materials are owned by the material manager (the resource manager only
/// lists them).
class Material : public Resource {
public:
	explicit Material(const String &name);
	/// Logs "deleting material (name)" and releases the bindings and render-target records.
	virtual ~Material();

	Material(const Material &) = delete;
	Material &operator=(const Material &) = delete;

	const String &getName() const { return name; }
	void setName(const String &newName) { name = newName; }

	/// Appends a pass. Every non-automatic parameter the shader declares (fragment program first,
	/// then vertex program) that the binding has no local parameter for gets the declared default
	/// through binding->addParam; automatic parameters are then bound by the renderer.
	/// @param shader Not owned. @param binding Owned from now on (deleted at once, adding no pass, when
	/// either is null).
	void addShader(Shader *shader, ShaderBinding *binding);
	unsigned int getNumShaders() const { return (unsigned int)shaders.size(); }
	/// Null when index is out of range.
	Shader *getShader(unsigned int index) const;
	ShaderBinding *getShaderBinding(unsigned int index) const;
	/// A new binding of every pass's shader, in pass order, owned by the caller (the per-entity or
	/// per-filter options of the passes). When a pass has no shader, or its shader makes no
	/// binding, nothing is kept: the result is empty and *failedPass (when given) names the pass.
	std::vector<ShaderBinding *> createPassBindings(unsigned int *failedPass = nullptr) const;

	/// @param renderTarget Owned from now on (the record; not its texture).
	void addShaderRenderTarget(ShaderRenderTarget *renderTarget);
	unsigned int getNumShaderRenderTargets() const { return (unsigned int)renderTargets.size(); }
	ShaderRenderTarget *getShaderRenderTarget(unsigned int index) const;
	/// Gives every render target sized as a fraction of the resolution the size that fraction
	/// makes of xRes × yRes (the texture keeps its identity, see
	/// `Renderer::resizeRenderTexture`), and the passes' bindings of it the new size. Nothing
	/// happens for targets already at that size; screens and camera filters call it before
	/// drawing their passes, so the targets follow the window.
	void fitRenderTargets(Renderer *renderer, int xRes, int yRes);

	/// Empties the pass list, deleting every binding and render-target record.
	void clearShaders();

	/// Does nothing: materials come from materials files through the material manager.
	void loadMaterial(const String &fileName);

	/// Floating-point render targets for this material and the screens that use it.
	bool fp16RenderTargets;
	/// The module that draws this material's shaders; not owned; found by the renderer.
	KestruneShaderModule *shaderModule;
	/// Renderer blending mode (Renderer::BLEND_ALPHA ...).
	int blendingMode;

protected:
	std::vector<Shader *> shaders;                  ///< Not owned (the material manager owns shaders).
	std::vector<ShaderBinding *> shaderBindings;    ///< Owned; parallel to shaders.
	std::vector<ShaderRenderTarget *> renderTargets; ///< Owned.
	String name;
};

} // namespace Kestrune
