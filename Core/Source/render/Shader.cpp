/*
 * Describes a shader parameter by type, default value and optional bounds, kept alive by shared
 * holders that free each block as its type; Shader sets up a shader resource with no lights
 * counted.
 */
#include "KesShader.h"

#include "KesColor.h"
#include "KesVector2.h"
#include "KesVector3.h"

namespace Kestrune {

ProgramParam::ProgramParam()
	: isAuto(false), autoID(0), defaultData(nullptr), minValue(nullptr), maxValue(nullptr),
	  paramType(PARAM_UNKNOWN) {}

// Deletes through the matching type so the right destructor runs; any other type frees nothing.
void ProgramParam::deleteParamData(int paramType, void *data) {
	switch (paramType) {
	case PARAM_NUMBER:
		delete static_cast<double *>(data);
		break;
	case PARAM_VECTOR2:
		delete static_cast<Vector2 *>(data);
		break;
	case PARAM_VECTOR3:
		delete static_cast<Vector3 *>(data);
		break;
	case PARAM_COLOR:
		delete static_cast<Color *>(data);
		break;
	default:
		// The parser makes no block for unknown types.
		break;
	}
}

void ProgramParam::setData(int newParamType, void *data, double *minData, double *maxData) {
	paramType = newParamType;
	defaultData = data;
	minValue = minData;
	maxValue = maxData;
	// The deleter keeps newParamType, so the block is freed as the type it was set with even if
	// paramType changes later.
	dataHolder = std::shared_ptr<void>(data, [newParamType](void *p) { deleteParamData(newParamType, p); });
	minHolder = std::shared_ptr<double>(minData);
	maxHolder = std::shared_ptr<double>(maxData);
}

Shader::Shader(int type)
	: Resource(Resource::RESOURCE_SHADER), numSpotLights(0), numAreaLights(0), screenShader(false),
	  type(type) {}

Shader::~Shader() {}

void Shader::reload() {}

} // namespace Kestrune
