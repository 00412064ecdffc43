/*
 * A fixed-function shader whose bindings keep textures and cubemaps in plain lists. Textures are
 * paired with names by position in two parallel vectors. Lookup and removal work by name, and the
 * diffuse texture is simply the first one in the list.
 */
#include "KesFixedShader.h"

namespace Kestrune {

FixedShader::FixedShader() : Shader(Shader::FIXED_SHADER) {}

FixedShader::~FixedShader() {}

ShaderBinding *FixedShader::createBinding() { return new FixedShaderBinding(this); }

// Sets both the typed pointer and the inherited shader field, so either view reaches the same
// shader.
FixedShaderBinding::FixedShaderBinding(FixedShader *shader) : fixedShader(shader) {
	this->shader = shader;
}

FixedShaderBinding::~FixedShaderBinding() {}

void FixedShaderBinding::addTexture(const String &name, Texture *texture) {
	textures.push_back(texture);
	textureNames.push_back(name);
}

// Returns the first texture whose name matches. The loop stops at the shorter vector, so a texture
// without a name entry is never found by name.
Texture *FixedShaderBinding::getTexture(const String &name) {
	for (size_t i = 0; i < textures.size() && i < textureNames.size(); i++) {
		if (textureNames[i] == name)
			return textures[i];
	}
	return nullptr;
}

void FixedShaderBinding::clearTexture(const String &name) {
	// Textures pushed straight onto the public list have no name.
	textureNames.resize(textures.size());
	// Compacts in place and keeps the order. Every entry with a matching name is dropped,
	// duplicates included; for example, names a, b, a cleared of a leave only b.
	size_t kept = 0;
	for (size_t i = 0; i < textures.size(); i++) {
		if (textureNames[i] == name)
			continue;
		textures[kept] = textures[i];
		textureNames[kept] = textureNames[i];
		kept++;
	}
	textures.resize(kept);
	textureNames.resize(kept);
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

// The first texture in the list counts as diffuse; the result is null when the list is empty.
Texture *FixedShaderBinding::getDiffuseTexture() const { return textures.empty() ? nullptr : textures[0]; }

} // namespace Kestrune
