#pragma once

#include "KesBase.h"
#include "KesString.h"

namespace Kestrune {

/// A named, typed asset held by the resource manager (textures, materials, shaders, GLSL
/// programs, cube maps derive from it).
class Resource : public KesBase {
public:
	/// Resource type codes, the argument of `Resource(int)` and of the manager's look-ups.
	/// Codes 4 and 5 are not used.
	static constexpr int RESOURCE_TEXTURE = 0;
	static constexpr int RESOURCE_MATERIAL = 1;
	static constexpr int RESOURCE_SHADER = 2;
	static constexpr int RESOURCE_PROGRAM = 3;
	static constexpr int RESOURCE_CUBEMAP = 6;

	/// @param type one of the type codes above; fixed for the resource's life.
	explicit Resource(int type);
	virtual ~Resource();

	int getResourceType() const;

	const String &getResourceName() const;
	void setResourceName(const String &name);

	const String &getResourcePath() const;
	void setResourcePath(const String &path);

protected:
	int resourceType;
	/// The file the resource came from; empty unless a loader sets it.
	String resourcePath;
	/// The name look-ups compare byte for byte.
	String resourceName;
};

} // namespace Kestrune
