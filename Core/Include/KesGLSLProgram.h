#pragma once

#include "KesResource.h"
#include "KesShader.h"
#include "KesString.h"

#include <vector>

namespace Kestrune {

/// A parameter a GLSL program declares (a float, vec2, vec3 or vec4 uniform).
class GLSLProgramParam : public ProgramParam {
public:
	/// Parses a parameter value of a type name. "Number": paramType 1 and new doubles for data,
	/// minData and maxData; "Vector2", "Vector3", "Color": paramType 2, 3, 4 and a new Vector2,
	/// Vector3 or Color from the space-separated value (a wrong count of parts is logged and
	/// keeps zeros), minData and maxData null; any other type: paramType 0 and nulls.
	/// The new blocks belong to the caller (ProgramParam::setData takes them over).
	static void createParamData(int *paramType, const String &type, const String &value, const String &min,
		const String &max, void **data, void **minData, void **maxData);
};

/// One compiled vertex or fragment program file. Owned by the resource manager, which names it
/// after its file; the GLSL module lists it too.
class GLSLProgram : public Resource {
public:
	static constexpr int TYPE_VERTEX = 0;
	static constexpr int TYPE_FRAGMENT = 1;

	explicit GLSLProgram(int type);
	/// Deletes the GL shader object (the current GL context must be the one it was made in).
	virtual ~GLSLProgram();

	GLSLProgram(const GLSLProgram &) = delete;
	GLSLProgram &operator=(const GLSLProgram &) = delete;

	/// Appends a parameter record and returns a copy of it. Takes over defaultData, minValue and
	/// maxValue (blocks made by GLSLProgramParam::createParamData for paramType).
	ProgramParam addParam(const String &name, const String &type, const String &value, bool isAuto, int autoID,
		int paramType, void *defaultData, void *minValue, void *maxValue);

	std::vector<GLSLProgramParam> params;
	unsigned int shaderObject; ///< GL shader object name; 0 before the first compile.
	int type;                  ///< TYPE_VERTEX or TYPE_FRAGMENT.
	/// Whether the last compile succeeded. A failed object is kept; shaders linking it stay
	/// unusable.
	bool compiled;
	/// The text of a program made from source rather than a file (the engine's built-in
	/// materials); empty for a file's program.
	String source;
};

} // namespace Kestrune
