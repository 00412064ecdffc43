/*
 * Builds one of the engine's primitive shapes into the inherited quad mesh and sets the bounding
 * box to the shape's full extents, taken from the same parameters.
 */
#include "KesScenePrimitive.h"

#include "KesMesh.h"

#include <cmath>
#include <climits>

namespace Kestrune {

namespace {

/// A ring or segment count given as a double: truncated; 0 when it does not fit an int.
int toCount(double value) {
	// Both limits are excluded and the fraction is dropped: 2.9 gives 2, -1.5 gives -1, and NaN or
	// 3e9 give 0.
	if (!std::isfinite(value) || value >= static_cast<double>(INT_MAX) || value <= static_cast<double>(INT_MIN))
		return 0;
	return static_cast<int>(value);
}

} // namespace

ScenePrimitive::ScenePrimitive(int type, double p1, double p2, double p3, double p4, double p5)
	: SceneMesh(Mesh::MESH_QUADS), primitiveType(type) {
	(void)p5;
	// A sphere of radius 2 gets a 4 × 4 × 4 box. A cylinder or cone is p1 tall and 2·p2 wide. An
	// unknown type leaves the mesh empty.
	switch (type) {
	case TYPE_BOX:
		mesh->createBox(p1, p2, p3);
		bBox.set(p1, p2, p3);
		break;
	case TYPE_PLANE:
		mesh->createPlane(p1, p2);
		bBox.set(p1, 0, p2);
		break;
	case TYPE_SPHERE:
		mesh->createSphere(p1, toCount(p2), toCount(p3));
		bBox.set(2 * p1, 2 * p1, 2 * p1);
		break;
	case TYPE_CYLINDER:
		mesh->createCylinder(p1, p2, toCount(p3), true);
		bBox.set(2 * p2, p1, 2 * p2);
		break;
	case TYPE_CONE:
		mesh->createCone(p1, p2, toCount(p3));
		bBox.set(2 * p2, p1, 2 * p2);
		break;
	case TYPE_VPLANE:
		mesh->createVPlane(p1, p2);
		bBox.set(p1, p2, 0);
		break;
	case TYPE_TORUS:
		mesh->createTorus(p1, p2, toCount(p3), toCount(p4));
		bBox.set(2 * p1, p2, 2 * p1);
		break;
	case TYPE_UNCAPPED_CYLINDER:
		mesh->createCylinder(p1, p2, toCount(p3), false);
		bBox.set(2 * p2, p1, 2 * p2);
		break;
	default:
		break;
	}
}

ScenePrimitive::~ScenePrimitive() {}

} // namespace Kestrune
