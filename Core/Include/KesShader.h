#pragma once

#include "KesResource.h"
#include "KesString.h"

#include <memory>
#include <vector>

namespace Kestrune {

class ShaderBinding;

/// One parameter a GPU program declares: its uniform name, type, default and range.
/// The parsed default and range are shared by every copy of the record (a program keeps one copy,
/// its shader another) and released with the last copy.
class ProgramParam {
public:
	static constexpr int PARAM_UNKNOWN = 0;
	static constexpr int PARAM_NUMBER = 1;
	static constexpr int PARAM_VECTOR2 = 2;
	static constexpr int PARAM_VECTOR3 = 3;
	static constexpr int PARAM_COLOR = 4;

	ProgramParam();

	/// Takes joint ownership of blocks made by the parameter parser: data holds a double (Number),
	/// Vector2, Vector3 or Color according to newParamType; minData and maxData doubles or null.
	void setData(int newParamType, void *data, double *minData, double *maxData);

	/// Releases a block made by the parameter parser for that parameter type.
	static void deleteParamData(int paramType, void *data);

	String name;  ///< The uniform name.
	String type;  ///< "Number", "Vector2", "Vector3" or "Color".
	String value; ///< The default as written.
	bool isAuto;  ///< Bound to the renderer's ambient colour instead of a material value.
	int autoID;
	/// The parsed default (double, Vector2, Vector3 or Color by paramType), or null. Owned jointly
	/// by the copies of this record.
	void *defaultData;
	double *minValue; ///< Number only, else null. Owned jointly like defaultData.
	double *maxValue; ///< Number only, else null. Owned jointly like defaultData.
	int paramType;    ///< One of the PARAM_ codes.

private:
	std::shared_ptr<void> dataHolder;
	std::shared_ptr<double> minHolder;
	std::shared_ptr<double> maxHolder;
};

/// A GPU program pair shared between materials; a material pass pairs it with a ShaderBinding
/// holding that material's values. Shaders are created while materials files are read and are
/// owned by the material manager (the resource manager only lists them).
class Shader : public Resource {
public:
	static constexpr int FIXED_SHADER = 0;
	static constexpr int MODULE_SHADER = 1;

	explicit Shader(int type);
	virtual ~Shader();

	/// A new binding for this shader, owned by the caller (a material deletes its own).
	virtual ShaderBinding *createBinding() = 0;
	/// Rebuilds the graphics-library objects; the base does nothing.
	virtual void reload();

	int getType() const { return type; }
	const String &getName() const { return name; }
	void setName(const String &newName) { name = newName; }

	int numSpotLights;
	int numAreaLights;
	/// Texture (sampler) names the shader reads.
	std::vector<String> expectedTextures;
	std::vector<ProgramParam> expectedFragmentParams;
	std::vector<ProgramParam> expectedVertexParams;
	/// A screen (filter) shader.
	bool screenShader;

protected:
	String name;
	int type; ///< FIXED_SHADER or MODULE_SHADER.
};

} // namespace Kestrune
