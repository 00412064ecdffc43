#include "KesFixedShader.h"

namespace Kestrune {

FixedShader::FixedShader() : Shader(Shader::FIXED_SHADER) {}

FixedShader::~FixedShader() {}

ShaderBinding *FixedShader::createBinding() { return new FixedShaderBinding(this); }

FixedShaderBinding::FixedShaderBinding(FixedShader *shader) : fixedShader(shader) {
	this->shader = shader;
}

FixedShaderBinding::~FixedShaderBinding() {}

void FixedShaderBinding::addTexture(const String &name, Texture *texture) {
	(void)name;
	textures.push_back(texture);
}

void FixedShaderBinding::addParam(const String &type, const String &name, const String &value) {
	(void)type;
	(void)name;
	(void)value;
}

void FixedShaderBinding::addCubemap(const String &name, Cubemap *cubemap) {
	(void)name;
	cubemaps.push_back(cubemap);
}

Texture *FixedShaderBinding::getDiffuseTexture() const { return textures.empty() ? nullptr : textures[0]; }

} // namespace Kestrune
