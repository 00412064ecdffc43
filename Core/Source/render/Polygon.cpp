/*
 * Holds a polygon's vertices, which it owns and deletes, and derives a flat face normal and a
 * tangent from its first three vertices, copying each onto every vertex.
 */
#include "KesPolygon.h"

#include "KesVertex.h"

namespace Kestrune {

Polygon::Polygon() : useVertexNormals(true) {}

Polygon::~Polygon() {
	for (Vertex *vertex : vertices)
		delete vertex;
}

Vertex *Polygon::addVertex(double x, double y, double z) {
	Vertex *vertex = new Vertex(x, y, z);
	vertices.push_back(vertex);
	return vertex;
}

Vertex *Polygon::addVertex(double x, double y, double z, double u, double v) {
	Vertex *vertex = new Vertex(x, y, z, u, v);
	vertices.push_back(vertex);
	return vertex;
}

void Polygon::addVertex(Vertex *vertex) {
	vertices.push_back(vertex);
}

void Polygon::removeVertex(int index) {
	// Out-of-range indexes are ignored. A removed vertex is deleted, so any pointer to it returned
	// by addVertex no longer holds.
	if (index < 0 || static_cast<size_t>(index) >= vertices.size())
		return;
	delete vertices[index];
	vertices.erase(vertices.begin() + index);
}

void Polygon::calculateNormal() {
	// With fewer than three vertices the previous normal is kept, and only the first three
	// vertices decide it.
	if (vertices.size() < 3)
		return;
	Vector3 e1 = *vertices[0] - *vertices[1];
	Vector3 e2 = *vertices[1] - *vertices[2];
	normal = e1.crossProduct(e2);
	normal.Normalize();
	for (Vertex *vertex : vertices)
		vertex->normal = normal;
}

void Polygon::calculateTangent() {
	if (vertices.size() < 3)
		return;
	const Vertex &v0 = *vertices[0];
	const Vertex &v1 = *vertices[1];
	const Vertex &v2 = *vertices[2];
	double s0 = v0.texCoord.x, t0 = v0.texCoord.y;
	double s1 = v1.texCoord.x, t1 = v1.texCoord.y;
	double s2 = v2.texCoord.x, t2 = v2.texCoord.y;

	Vector3 e0 = Vector3(v0) - Vector3(v1);
	Vector3 e1 = Vector3(v2) - Vector3(v0);
	Vector3 n = e1.crossProduct(e0);
	n.Normalize();

	Vector3 faceTangent = e0 * (t2 - t0) - e1 * (t0 - t1);
	faceTangent.Normalize();
	Vector3 binormal = e0 * (s2 - s0) - e1 * (s0 - s1);
	binormal.Normalize();

	// The tangent is flipped when the cross product of tangent and binormal points away from the
	// face normal, so mirrored texture coordinates still give a tangent on a consistent side.
	if (faceTangent.crossProduct(binormal).dot(n) < 0.0)
		faceTangent = -faceTangent;

	tangent = faceTangent;
	for (Vertex *vertex : vertices)
		vertex->tangent = faceTangent;
}

Rectangle Polygon::getBounds2D() const {
	// Minimums are found in a first pass and extents are measured from them in a second; width and
	// height start at 0.
	Rectangle bounds(1e9, 1e9, 0.0, 0.0);
	for (const Vertex *vertex : vertices) {
		if (vertex->x < bounds.x)
			bounds.x = vertex->x;
		if (vertex->y < bounds.y)
			bounds.y = vertex->y;
	}
	for (const Vertex *vertex : vertices) {
		if (vertex->x - bounds.x > bounds.w)
			bounds.w = vertex->x - bounds.x;
		if (vertex->y - bounds.y > bounds.h)
			bounds.h = vertex->y - bounds.y;
	}
	return bounds;
}

void Polygon::flipUVY() {
	for (Vertex *vertex : vertices)
		vertex->texCoord.y = 1.0 - vertex->texCoord.y;
}

} // namespace Kestrune
