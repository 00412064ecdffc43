#pragma once

#include "KesColor.h"
#include "KesVector2.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class Bone;

/// The influence of one skeleton bone on a vertex.
class BoneAssignment {
public:
	BoneAssignment() : boneID(0), weight(0.0), bone(nullptr) {}

	unsigned int boneID;
	double weight; ///< 0..1; a vertex's weights are normalised to sum 1 when loaded.
	Bone *bone;    ///< Not owned; null until a skeleton binds it.
};

/// One mesh vertex: the Vector3 part is the position; it also carries a normal, a tangent, a
/// colour, a texture coordinate and bone weights. Owned by its polygon.
class Vertex : public Vector3 {
public:
	/// Everything zero.
	Vertex();
	Vertex(double x, double y, double z);
	Vertex(double x, double y, double z, double u, double v);
	Vertex(double x, double y, double z, double nx, double ny, double nz);
	Vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v);
	/// Copies everything, bone assignments included (deep copy).
	Vertex(const Vertex &other);
	Vertex &operator=(const Vertex &other);
	/// Deletes the bone assignments.
	virtual ~Vertex();

	void setNormal(double x, double y, double z) { normal.set(x, y, z); }
	Vector2 getTexCoord() const { return texCoord; }
	void setTexCoord(double u, double v) { texCoord.set(u, v); }

	/// The weight is clamped to [0, 1]; the bone pointer starts null.
	void addBoneAssignment(unsigned int boneID, double weight);
	unsigned int getNumBoneAssignments() const { return static_cast<unsigned int>(boneWeights.size()); }
	/// Null when index is out of range. Owned by the vertex.
	BoneAssignment *getBoneAssignment(unsigned int index) const;
	/// Divides every weight by their sum; nothing when there are none or the sum is 0.
	void normalizeWeights();

	Vector3 restNormal;
	/// The position the vertex was created at.
	Vector3 restPosition;
	Vector3 normal;
	Vector3 tangent;
	Color vertexColor;
	Vector2 texCoord;
	/// Owned; deleted with the vertex.
	std::vector<BoneAssignment *> boneWeights;

private:
	void clearBoneWeights();
};

} // namespace Kestrune
