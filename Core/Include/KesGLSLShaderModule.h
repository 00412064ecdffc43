#pragma once

#include "KesShader.h"
#include "KesShaderModule.h"

#include <vector>

namespace Kestrune {

class GLSLProgram;
class GLSLShader;
class GLSLShaderBinding;

/// The shader module for GLSL: compiles "vert" and "frag" program files from the data tree,
/// builds linked shaders from "glsl" shader definitions and, for every pass of one of its
/// shaders, binds the program and feeds it lights, parameters and textures. All calls need the
/// current GL context (OpenGL 2.0 shader entry points).
class GLSLShaderModule : public KestruneShaderModule {
public:
	GLSLShaderModule();
	/// Programs and shaders are not deleted: the resource manager owns programs and the material
	/// manager owns shaders.
	virtual ~GLSLShaderModule();

	/// True for exactly "vert" and "frag".
	virtual bool acceptsExtension(const String &extension);
	/// A new GLSLProgram compiled from the file (owned by the caller), or null for another
	/// extension.
	virtual Resource *createProgramFromFile(const String &extension, const String &fullPath);
	/// "glsl".
	virtual String getShaderType();
	/// A new GLSLShader from a definition whose "vp" and "fp" sources name program resources;
	/// null when either is missing.
	virtual Shader *createShader(TiXmlNode *node);
	/// Binds the pass's program and hands it: the fixed-function light sources (the shader's
	/// area lights first, then its spot lights, in eye space); "shadowMap0" to "shadowMap3" and
	/// "shadowMatrix0" to "shadowMatrix3" for the first four shadowed spot lights, in order;
	/// the int array "spotShadowMaps" (per spot slot, the number of its shadow map or -1);
	/// "modelMatrix" (the drawn entity's own transform) and "cameraMatrix" (the camera's world
	/// matrix: eye space to world space); the declared parameters; then the material's and the
	/// entity's textures under their names.
	virtual bool applyShaderMaterial(Renderer *renderer, Material *material, ShaderBinding *localOptions,
		unsigned int shaderIndex);
	/// glUseProgram(0).
	virtual void clearShader();
	/// Recompiles every program from its file, or from its source when it was made from one (a
	/// new shader object replaces the old name).
	virtual void reloadPrograms();

	/// A new program of that type (GLSLProgram::TYPE_VERTEX or TYPE_FRAGMENT) compiled from
	/// fileName and appended to the program list.
	GLSLProgram *createGLSLProgram(const String &fileName, int type);
	/// A new program of that type compiled from source (kept in the program, which is compiled
	/// from it again by reloadPrograms) and appended to the program list; name stands for the
	/// file in log lines.
	GLSLProgram *createGLSLProgramFromSource(const String &name, const String &source, int type);
	/// Compiles fileName into a new shader object for the program. A file that cannot be opened
	/// changes nothing and logs "<file>: <cause>"; a compile error logs "<file>: the GLSL program
	/// does not compile: <driver message>".
	void recreateGLSLProgram(GLSLProgram *program, const String &fileName, int type);
	/// Compiles source into a new shader object for the program; a compile error logs
	/// "<name>: the GLSL program does not compile: <driver message>".
	void compileGLSLProgram(GLSLProgram *program, const String &name, const char *source, int type);
	/// Reads one "param" element (name, type, default, min, max, auto) into the program's params
	/// and returns the record. A non-element gives a Number named "Unknown".
	ProgramParam addParamToProgram(GLSLProgram *program, TiXmlNode *node);

	/// Not owned (the resource manager owns programs).
	std::vector<GLSLProgram *> programs;

protected:
	void updateGLSLParam(Renderer *renderer, GLSLShader *shader, const ProgramParam &param,
		ShaderBinding *materialOptions, ShaderBinding *localOptions);
};

} // namespace Kestrune
