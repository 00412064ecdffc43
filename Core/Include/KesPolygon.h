#pragma once

#include "KesBase.h"
#include "KesRectangle.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class Vertex;

/// An ordered list of vertices with a face normal and a face tangent. Owned by its mesh.
class Polygon : public KesBase {
public:
	Polygon();
	/// Deletes the vertices.
	virtual ~Polygon();

	Polygon(const Polygon &) = delete;
	Polygon &operator=(const Polygon &) = delete;

	/// A new vertex at (x, y, z), appended and returned (owned by the polygon).
	Vertex *addVertex(double x, double y, double z);
	/// A new vertex at (x, y, z) with texture coordinate (u, v), appended and returned.
	Vertex *addVertex(double x, double y, double z, double u, double v);
	/// Appends a vertex made by the caller; the polygon takes ownership.
	void addVertex(Vertex *vertex);

	unsigned int getVertexCount() const { return static_cast<unsigned int>(vertices.size()); }
	/// @warning No bounds check: index must be below `getVertexCount()`.
	Vertex *getVertex(unsigned int index) const { return vertices[index]; }
	/// Removes and deletes the vertex; an index out of range changes nothing.
	void removeVertex(int index);

	Vector3 getFaceNormal() const { return normal; }
	Vector3 getFaceTangent() const { return tangent; }
	void setNormal(Vector3 newNormal) { normal = newNormal; }

	/// normalize((p0 − p1) × (p1 − p2)), stored as the face normal and every vertex's normal.
	/// Nothing with fewer than 3 vertices.
	void calculateNormal();
	/// The texture-space tangent of the first three vertices, stored as the face tangent and
	/// every vertex's tangent. Nothing with fewer than 3 vertices.
	void calculateTangent();

	/// Smallest x and y of the vertices, and the largest extents from them. An empty polygon
	/// gives (1e9, 1e9, 0, 0).
	Rectangle getBounds2D() const;
	/// Every vertex's v becomes 1 − v.
	void flipUVY();

	/// When true, the normal array takes each vertex's normal instead of the face normal.
	bool useVertexNormals;
	/// Owned; deleted with the polygon.
	std::vector<Vertex *> vertices;
	Vector3 normal;
	Vector3 tangent;
};

} // namespace Kestrune
