/*
 * A material resource that holds an ordered list of shader passes, each a shader with its binding,
 * plus shader render targets that can be sized as fractions of the resolution. addShader registers
 * a pass and fills in default parameters. fitRenderTargets resizes those targets and the bindings
 * that reference them. clearShaders, which the destructor runs, deletes the bindings and targets
 * but not the shaders.
 */
#include "KesMaterial.h"

#include "KesCoreServices.h"
#include "KesLogger.h"
#include "KesRenderer.h"
#include "KesShader.h"
#include "KesShaderBinding.h"

namespace Kestrune {

Material::Material(const String &name)
	: Resource(Resource::RESOURCE_MATERIAL), fp16RenderTargets(false), shaderModule(nullptr),
	  blendingMode(0), name(name) {}

Material::~Material() {
	Logger::info("deleting material (%s)", name.c_str());
	clearShaders();
}

namespace {

// Adds each declared, non-automatic parameter that the binding does not already define locally, so
// values set earlier win over the shader's defaults.
void addDefaults(ShaderBinding *binding, const std::vector<ProgramParam> &params) {
	for (const ProgramParam &param : params) {
		if (!param.isAuto && !binding->getLocalParamByName(param.name))
			binding->addParam(param.type, param.name, param.value);
	}
}

} // namespace

void Material::addShader(Shader *shader, ShaderBinding *binding) {
	if (!shader || !binding) {
		// No pass without both halves; the binding was handed over, so it goes.
		delete binding;
		return;
	}
	// Shaders and bindings stay index-aligned, so pass i is shaders[i] with shaderBindings[i].
	// From here the material deletes the binding in clearShaders.
	shaders.push_back(shader);
	shaderBindings.push_back(binding);
	addDefaults(binding, shader->expectedFragmentParams);
	addDefaults(binding, shader->expectedVertexParams);
	Renderer *renderer = CoreServices::getInstance()->getRenderer();
	// Without a renderer, the pass is stored but renderer-side parameter setup is skipped.
	if (renderer)
		renderer->setRendererShaderParams(shader, binding);
}

// Creates a fresh binding for each pass. If a shader is null or returns no binding, the bindings
// already made are deleted, the pass index is reported through failedPass and an empty list is
// returned. The caller owns the returned bindings.
std::vector<ShaderBinding *> Material::createPassBindings(unsigned int *failedPass) const {
	std::vector<ShaderBinding *> bindings;
	for (unsigned int i = 0; i < getNumShaders(); i++) {
		Shader *shader = getShader(i);
		ShaderBinding *binding = shader ? shader->createBinding() : nullptr;
		if (!binding) {
			for (ShaderBinding *made : bindings)
				delete made;
			if (failedPass)
				*failedPass = i;
			return {};
		}
		bindings.push_back(binding);
	}
	return bindings;
}

Shader *Material::getShader(unsigned int index) const {
	return index < shaders.size() ? shaders[index] : nullptr;
}

ShaderBinding *Material::getShaderBinding(unsigned int index) const {
	return index < shaderBindings.size() ? shaderBindings[index] : nullptr;
}

void Material::addShaderRenderTarget(ShaderRenderTarget *renderTarget) { renderTargets.push_back(renderTarget); }

void Material::fitRenderTargets(Renderer *renderer, int xRes, int yRes) {
	if (!renderer || xRes <= 0 || yRes <= 0)
		return;
	for (ShaderRenderTarget *target : renderTargets) {
		// Targets without positive fractions keep a fixed size and are left alone.
		if (target->widthFraction <= 0.0 || target->heightFraction <= 0.0)
			continue;
		// For example, a fraction of 0.5 at 1280 × 720 gives 640 × 360.
		const double width = target->widthFraction * xRes;
		const double height = target->heightFraction * yRes;
		// An unchanged size skips both the texture resize and the walk over bindings.
		if (width == target->width && height == target->height)
			continue;
		target->width = width;
		target->height = height;
		// A size below one pixel is recorded, but the texture and bindings keep their previous
		// size.
		if (target->texture && (static_cast<int>(width) < 1 || static_cast<int>(height) < 1))
			continue;
		if (target->texture)
			renderer->resizeRenderTexture(target->texture, static_cast<int>(width), static_cast<int>(height));
		for (ShaderBinding *binding : shaderBindings) {
			for (unsigned int i = 0; i < binding->getNumRenderTargetBindings(); i++) {
				RenderTargetBinding *targetBinding = binding->getRenderTargetBinding(i);
				// Every binding that references this target's id gets the unrounded size.
				if (targetBinding->id == target->id) {
					targetBinding->width = width;
					targetBinding->height = height;
				}
			}
		}
	}
}

ShaderRenderTarget *Material::getShaderRenderTarget(unsigned int index) const {
	return index < renderTargets.size() ? renderTargets[index] : nullptr;
}

void Material::clearShaders() {
	// Shaders are removed from the list without being deleted, while bindings and render targets
	// are deleted.
	shaders.clear();
	for (ShaderBinding *binding : shaderBindings)
		delete binding;
	shaderBindings.clear();
	for (ShaderRenderTarget *target : renderTargets)
		delete target;
	renderTargets.clear();
}

void Material::loadMaterial(const String &fileName) { (void)fileName; }

} // namespace Kestrune
