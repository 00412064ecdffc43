/*
 * Holds the per-material or per-object inputs for a GLSLShader: named 2D textures, cubemaps, and
 * parameter values parsed from text. Values made by addParam are also kept in ownedValues with
 * their parsed kind, so getOwnedParamType can tell the module which kind a local parameter's data
 * pointer holds.
 */
#include "KesGLSLShaderBinding.h"

#include "KesGLSLProgram.h"
#include "KesGLSLShader.h"

namespace Kestrune {

GLSLShaderBinding::GLSLShaderBinding(GLSLShader *shader) : glslShader(shader) { this->shader = shader; }

GLSLShaderBinding::~GLSLShaderBinding() {}

Texture *GLSLShaderBinding::getTexture(const String &name) {
	// Linear search; addTexture does not check for repeated names, so the first binding with the
	// name wins.
	for (const GLSLTextureBinding &binding : textures) {
		if (binding.name == name)
			return binding.texture;
	}
	return nullptr;
}

void GLSLShaderBinding::clearTexture(const String &name) {
	for (auto it = textures.begin(); it != textures.end(); ++it) {
		// Only the first binding with the name is removed.
		if (it->name == name) {
			textures.erase(it);
			return;
		}
	}
}

void GLSLShaderBinding::addTexture(const String &name, Texture *texture) {
	GLSLTextureBinding binding;
	binding.name = name;
	binding.texture = texture;
	textures.push_back(binding);
}

void GLSLShaderBinding::addParam(const String &type, const String &name, const String &value) {
	int paramType = ProgramParam::PARAM_UNKNOWN;
	void *data = nullptr;
	void *minData = nullptr;
	void *maxData = nullptr;
	// Empty min and max strings are passed, so a Number gets min and max of 0.0 from atof.
	GLSLProgramParam::createParamData(&paramType, type, value, "", "", &data, &minData, &maxData);
	ProgramParam owner;
	owner.setData(paramType, data, static_cast<double *>(minData), static_cast<double *>(maxData));
	ownedValues.push_back(owner);
	addLocalParam(name, data);
}

int GLSLShaderBinding::getOwnedParamType(const void *data) const {
	for (const ProgramParam &owner : ownedValues) {
		if (owner.defaultData == data)
			return owner.paramType;
	}
	// -1 means the pointer was not made by this binding's addParam.
	return -1;
}

void GLSLShaderBinding::addCubemap(const String &name, Cubemap *cubemap) {
	GLSLCubemapBinding binding;
	binding.name = name;
	binding.cubemap = cubemap;
	cubemaps.push_back(binding);
}

} // namespace Kestrune
