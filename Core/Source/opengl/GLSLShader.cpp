/*
 * Links the compiled shader objects of a vertex and a fragment program into one GL program object,
 * and tears it down again. The constructor links at once, reload releases and then links again
 * with whatever objects the programs hold at that moment, and the destructor releases.
 * attachedVertexObject and attachedFragmentObject remember which objects were attached, so
 * releaseProgram detaches exactly those even after the programs have been recompiled.
 */
#include "KesGLSLShader.h"

#include "KesGLSLProgram.h"
#include "KesGLSLShaderBinding.h"
#include "KesLogger.h"

#include <epoxy/gl.h>

#include <vector>

namespace Kestrune {

GLSLShader::GLSLShader(GLSLProgram *vertexProgram, GLSLProgram *fragmentProgram, const String &name)
	: Shader(Shader::MODULE_SHADER), programObject(0), vertexProgram(vertexProgram),
	  fragmentProgram(fragmentProgram), linked(false), attachedVertexObject(0), attachedFragmentObject(0) {
	setName(name);
	linkProgram();
}

GLSLShader::~GLSLShader() { releaseProgram(); }

ShaderBinding *GLSLShader::createBinding() { return new GLSLShaderBinding(this); }

void GLSLShader::reload() {
	releaseProgram();
	linkProgram();
}

void GLSLShader::releaseProgram() {
	if (!programObject)
		return;
	if (attachedFragmentObject)
		glDetachShader(programObject, attachedFragmentObject);
	if (attachedVertexObject)
		glDetachShader(programObject, attachedVertexObject);
	glDeleteProgram(programObject);
	programObject = 0;
	attachedVertexObject = 0;
	attachedFragmentObject = 0;
	linked = false;
}

void GLSLShader::linkProgram() {
	linked = false;
	// Without both programs nothing is created, so programObject keeps the 0 set by the
	// constructor or releaseProgram.
	if (!vertexProgram || !fragmentProgram)
		return;
	programObject = glCreateProgram();
	attachedFragmentObject = fragmentProgram->shaderObject;
	attachedVertexObject = vertexProgram->shaderObject;
	if (attachedFragmentObject)
		glAttachShader(programObject, attachedFragmentObject);
	if (attachedVertexObject)
		glAttachShader(programObject, attachedVertexObject);
	// Attribute index 6 is bound before linking because such a binding takes effect only when the
	// program is linked.
	glBindAttribLocation(programObject, 6, "vTangent");
	glLinkProgram(programObject);

	GLint status = 0;
	glGetProgramiv(programObject, GL_LINK_STATUS, &status);
	linked = status != 0;
	if (!linked) {
		GLint length = 0;
		glGetProgramiv(programObject, GL_INFO_LOG_LENGTH, &length);
		// The extra byte keeps the message NUL-terminated even when the driver reports a log
		// length of zero.
		std::vector<char> message((size_t)(length > 0 ? length : 0) + 1, '\0');
		if (length > 0)
			glGetProgramInfoLog(programObject, length, nullptr, message.data());
		Logger::error("GLSL shader %s (%s, %s) does not link: %s", name.c_str(),
			vertexProgram->getResourcePath().c_str(), fragmentProgram->getResourcePath().c_str(), message.data());
	}
}

} // namespace Kestrune
