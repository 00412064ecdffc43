/*
 * Holds a shader's per-material inputs: it owns the local parameters and render-target bindings it
 * is given and deletes them on destruction, and it sorts each binding into an input or an output
 * list for lookup by index.
 */
#include "KesShaderBinding.h"

#include "KesLogger.h"

#include <cstdio>

namespace Kestrune {

ShaderBinding::ShaderBinding() {}

// Only the full binding list is walked, because the in and out lists point at the same objects and
// deleting through them too would free them twice.
ShaderBinding::~ShaderBinding() {
	for (LocalShaderParam *param : localParams)
		delete param;
	for (RenderTargetBinding *binding : renderTargetBindings)
		delete binding;
}

Texture *ShaderBinding::getTexture(const String &name) {
	(void)name;
	return nullptr;
}

void ShaderBinding::clearTexture(const String &name) { (void)name; }

void ShaderBinding::addTexture(const String &name, Texture *texture) {
	(void)name;
	(void)texture;
}

void ShaderBinding::addParam(const String &type, const String &name, const String &value) {
	(void)type;
	(void)name;
	(void)value;
}

void ShaderBinding::addCubemap(const String &name, Cubemap *cubemap) {
	(void)name;
	(void)cubemap;
}

// The binding takes ownership of the new parameter, and data is stored as the pointer given.
LocalShaderParam *ShaderBinding::addLocalParam(const String &name, void *data) {
	LocalShaderParam *param = new LocalShaderParam();
	param->name = name;
	param->data = data;
	localParams.push_back(param);
	return param;
}

LocalShaderParam *ShaderBinding::getLocalParam(unsigned int index) const {
	return index < localParams.size() ? localParams[index] : nullptr;
}

// When names repeat, the first parameter added wins.
LocalShaderParam *ShaderBinding::getLocalParamByName(const String &name) const {
	for (LocalShaderParam *param : localParams) {
		if (param->name == name)
			return param;
	}
	return nullptr;
}

// Null is ignored. Every binding goes into the owned list, and any mode other than MODE_OUT counts
// as an input.
void ShaderBinding::addRenderTargetBinding(RenderTargetBinding *binding) {
	if (!binding)
		return;
	renderTargetBindings.push_back(binding);
	if (binding->mode == RenderTargetBinding::MODE_OUT) {
		Logger::info("Adding out target binding [%s]", binding->id.c_str());
		outTargetBindings.push_back(binding);
	} else {
		Logger::info("Adding in target binding [%s] [%s]", binding->id.c_str(), binding->name.c_str());
		inTargetBindings.push_back(binding);
	}
}

// An out-of-range index gives null rather than failing, as in the two lookups below.
RenderTargetBinding *ShaderBinding::getRenderTargetBinding(unsigned int index) const {
	return index < renderTargetBindings.size() ? renderTargetBindings[index] : nullptr;
}

RenderTargetBinding *ShaderBinding::getInTargetBinding(unsigned int index) const {
	return index < inTargetBindings.size() ? inTargetBindings[index] : nullptr;
}

RenderTargetBinding *ShaderBinding::getOutTargetBinding(unsigned int index) const {
	return index < outTargetBindings.size() ? outTargetBindings[index] : nullptr;
}

} // namespace Kestrune
