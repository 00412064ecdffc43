/*
 * A vertex is a position plus its rest position, normal, tangent, colour and texture coordinate,
 * and it owns a list of heap-allocated bone assignments that copying duplicates and destruction
 * frees.
 */
#include "KesVertex.h"

namespace Kestrune {

Vertex::Vertex() : Vector3(0.0, 0.0, 0.0) {}

Vertex::Vertex(double x, double y, double z) : Vector3(x, y, z), restPosition(x, y, z) {}

Vertex::Vertex(double x, double y, double z, double u, double v)
	: Vector3(x, y, z), restPosition(x, y, z), texCoord(u, v) {}

Vertex::Vertex(double x, double y, double z, double nx, double ny, double nz)
	: Vector3(x, y, z), restPosition(x, y, z), normal(nx, ny, nz) {}

Vertex::Vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v)
	: Vector3(x, y, z), restPosition(x, y, z), normal(nx, ny, nz), texCoord(u, v) {}

Vertex::Vertex(const Vertex &other)
	: Vector3(other),
	  restNormal(other.restNormal),
	  restPosition(other.restPosition),
	  normal(other.normal),
	  tangent(other.tangent),
	  vertexColor(other.vertexColor),
	  texCoord(other.texCoord) {
	// Each assignment is cloned, so the two vertices never share one or free it twice.
	for (const BoneAssignment *assignment : other.boneWeights)
		boneWeights.push_back(new BoneAssignment(*assignment));
}

Vertex &Vertex::operator=(const Vertex &other) {
	// Without this check, clearing the bone weights below would delete the very list being copied
	// from.
	if (this == &other)
		return *this;
	Vector3::operator=(other);
	restNormal = other.restNormal;
	restPosition = other.restPosition;
	normal = other.normal;
	tangent = other.tangent;
	vertexColor = other.vertexColor;
	texCoord = other.texCoord;
	clearBoneWeights();
	for (const BoneAssignment *assignment : other.boneWeights)
		boneWeights.push_back(new BoneAssignment(*assignment));
	return *this;
}

Vertex::~Vertex() {
	clearBoneWeights();
}

void Vertex::clearBoneWeights() {
	for (BoneAssignment *assignment : boneWeights)
		delete assignment;
	boneWeights.clear();
}

void Vertex::addBoneAssignment(unsigned int boneID, double weight) {
	BoneAssignment *assignment = new BoneAssignment();
	assignment->boneID = boneID;
	// Weights are clamped to 0..1, so 1.4 is stored as 1.0 and -0.2 as 0.
	if (weight < 0.0)
		weight = 0.0;
	if (weight > 1.0)
		weight = 1.0;
	assignment->weight = weight;
	boneWeights.push_back(assignment);
}

// An out-of-range index gives null, and the returned pointer stays owned by the vertex.
BoneAssignment *Vertex::getBoneAssignment(unsigned int index) const {
	if (index >= boneWeights.size())
		return nullptr;
	return boneWeights[index];
}

// Scales the weights to sum to one: 0.2 and 0.6 become 0.25 and 0.75.
void Vertex::normalizeWeights() {
	double total = 0.0;
	for (const BoneAssignment *assignment : boneWeights)
		total += assignment->weight;
	// All-zero weights would turn into NaN; they are left as they are.
	if (total <= 0.0)
		return;
	for (BoneAssignment *assignment : boneWeights)
		assignment->weight /= total;
}

} // namespace Kestrune
