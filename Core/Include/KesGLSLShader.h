#pragma once

#include "KesShader.h"

namespace Kestrune {

class GLSLProgram;

/// A linked GLSL program pair built from a "glsl" shader definition of a materials file.
/// Owned by the material manager; needs the GL context it was made in until it is deleted.
class GLSLShader : public Shader {
public:
	/// Links the two programs (not owned; owned by the resource manager). A link failure is
	/// logged with the driver's message and the program files, and leaves the shader unusable:
	/// isLinked() is false and passes with it draw without a program.
	/// @param name the shader's name, set before linking so that a link failure can name it.
	GLSLShader(GLSLProgram *vertexProgram, GLSLProgram *fragmentProgram, const String &name = String());
	/// Detaches the program objects and deletes the linked program.
	virtual ~GLSLShader();

	/// A new GLSLShaderBinding for this shader, owned by the caller.
	virtual ShaderBinding *createBinding();
	/// Deletes the linked program and links the programs' current objects again.
	virtual void reload();

	bool isLinked() const { return linked; }

	unsigned int programObject;     ///< GL program name.
	GLSLProgram *vertexProgram;     ///< Not owned.
	GLSLProgram *fragmentProgram;   ///< Not owned.

protected:
	void linkProgram();
	void releaseProgram();

	bool linked;
	/// The shader objects attached at the last link (kept so that releasing the program never
	/// reads the programs, which may already be gone).
	unsigned int attachedVertexObject;
	unsigned int attachedFragmentObject;
};

} // namespace Kestrune
