/*
 * Turns the text form of a shader parameter into heap values of its declared kind, holds the GL
 * shader object for one vertex or fragment stage, and records that stage's parameters.
 * createParamData produces the values that addParam stores, with the parameter's name, type text
 * and auto flags, in params, which the shader module reads when it sets uniforms.
 */
#include "KesGLSLProgram.h"

#include "KesColor.h"
#include "KesLogger.h"
#include "KesVector2.h"
#include "KesVector3.h"

#include <epoxy/gl.h>

#include <cstdlib>

namespace Kestrune {

void GLSLProgramParam::createParamData(int *paramType, const String &type, const String &value, const String &min,
	const String &max, void **data, void **minData, void **maxData) {
	*data = nullptr;
	*minData = nullptr;
	*maxData = nullptr;
	std::vector<String> parts;
	// Only Number gets min and max values; vector and colour types leave minData and maxData null,
	// and an unrecognised type string leaves all three null with PARAM_UNKNOWN.
	if (type == "Number") {
		*paramType = PARAM_NUMBER;
		*data = new double(atof(value.c_str()));
		*minData = new double(atof(min.c_str()));
		*maxData = new double(atof(max.c_str()));
	} else if (type == "Vector2") {
		*paramType = PARAM_VECTOR2;
		Vector2 *v = new Vector2(0.0, 0.0);
		parts = value.split(" ");
		// A wrong count only logs; the zero vector is still returned, so data is not null for this
		// kind.
		if (parts.size() == 2)
			v->set(atof(parts[0].c_str()), atof(parts[1].c_str()));
		else
			Logger::error("A Vector2 must have 2 values (%d provided)", (int)parts.size());
		*data = v;
	} else if (type == "Vector3") {
		*paramType = PARAM_VECTOR3;
		Vector3 *v = new Vector3(0.0, 0.0, 0.0);
		parts = value.split(" ");
		if (parts.size() == 3)
			v->set(atof(parts[0].c_str()), atof(parts[1].c_str()), atof(parts[2].c_str()));
		else
			Logger::error("A Vector3 must have 3 values (%d provided)", (int)parts.size());
		*data = v;
	} else if (type == "Color") {
		*paramType = PARAM_COLOR;
		Color *c = new Color(0.0, 0.0, 0.0, 0.0);
		parts = value.split(" ");
		if (parts.size() == 4)
			c->setColor(atof(parts[0].c_str()), atof(parts[1].c_str()), atof(parts[2].c_str()), atof(parts[3].c_str()));
		else
			Logger::error("A Color must have 4 values (%d provided)", (int)parts.size());
		*data = c;
	} else {
		*paramType = PARAM_UNKNOWN;
	}
}

GLSLProgram::GLSLProgram(int type)
	: Resource(Resource::RESOURCE_PROGRAM), shaderObject(0), type(type), compiled(false) {}

GLSLProgram::~GLSLProgram() {
	// Zero means no shader object was ever created.
	if (shaderObject)
		glDeleteShader(shaderObject);
}

ProgramParam GLSLProgram::addParam(const String &name, const String &type, const String &value, bool isAuto,
	int autoID, int paramType, void *defaultData, void *minValue, void *maxValue) {
	GLSLProgramParam param;
	param.name = name;
	param.type = type;
	param.value = value;
	param.isAuto = isAuto;
	param.autoID = autoID;
	// The double casts match what createParamData makes for Number; for other kinds min and max
	// are null.
	param.setData(paramType, defaultData, static_cast<double *>(minValue), static_cast<double *>(maxValue));
	params.push_back(param);
	return param;
}

} // namespace Kestrune
