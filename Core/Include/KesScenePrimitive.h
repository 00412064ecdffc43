#pragma once

#include "KesSceneMesh.h"

namespace Kestrune {

/// A scene mesh built from one of the mesh primitives, centred on the entity's origin. Its
/// bounding radius stays 0, so scenes draw it without a frustum test; its bounding box is set
/// from the primitive's size.
class ScenePrimitive : public SceneMesh {
public:
	static constexpr int TYPE_BOX = 0;              ///< p1 width (x), p2 depth (y), p3 height (z)
	static constexpr int TYPE_PLANE = 1;            ///< p1 width (x), p2 height (z), in the x-z plane
	static constexpr int TYPE_SPHERE = 2;           ///< p1 radius, p2 rings, p3 segments
	static constexpr int TYPE_CYLINDER = 3;         ///< p1 height (y), p2 radius, p3 segments; capped
	static constexpr int TYPE_CONE = 4;             ///< p1 height (y), p2 radius, p3 segments
	static constexpr int TYPE_VPLANE = 5;           ///< p1 width (x), p2 height (y), in the x-y plane
	static constexpr int TYPE_TORUS = 6;            ///< p1 radius, p2 tube radius, p3 rings, p4 segments
	static constexpr int TYPE_UNCAPPED_CYLINDER = 7; ///< as TYPE_CYLINDER without caps

	/// A new quad mesh (owned) holding the primitive of that type. Ring and segment counts are
	/// truncated to integers (a count that is not a finite number in int range counts as 0, which
	/// builds nothing). Any other type leaves the mesh empty, so it draws nothing. p5 is not used.
	ScenePrimitive(int type, double p1, double p2, double p3, double p4, double p5);
	virtual ~ScenePrimitive();

	int getPrimitiveType() const { return primitiveType; }

protected:
	int primitiveType;
};

} // namespace Kestrune
