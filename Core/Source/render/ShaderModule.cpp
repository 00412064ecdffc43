/*
 * A shader module marked TYPE_SHADER that finds a shader in its list by pointer identity.
 */
#include "KesShaderModule.h"

namespace Kestrune {

KestruneShaderModule::KestruneShaderModule() { type = TYPE_SHADER; }

KestruneShaderModule::~KestruneShaderModule() {}

bool KestruneShaderModule::hasShader(Shader *shader) const {
	for (Shader *s : shaders) {
		if (s == shader)
			return true;
	}
	return false;
}

} // namespace Kestrune
