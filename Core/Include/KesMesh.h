#pragma once

#include "KesAssert.h"
#include "KesBase.h"
#include "KesString.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class OSFILE;
class Polygon;
class Vertex;

/// A client-side vertex attribute array built from a mesh by the renderer, and cached by the
/// mesh per attribute type. The record owns its values: deleting it releases them.
class RenderDataArray {
public:
	static constexpr int ARRAY_POSITIONS = 0; ///< 3 components
	static constexpr int ARRAY_COLORS = 1;    ///< 4 components
	static constexpr int ARRAY_NORMALS = 2;   ///< 3 components
	static constexpr int ARRAY_TEXCOORDS = 3; ///< 2 components
	static constexpr int ARRAY_TANGENTS = 4;  ///< 3 components

	int arrayType = 0;             ///< One of the ARRAY_ types.
	int size = 0;                  ///< Components per entry.
	std::vector<float> arrayData;  ///< Entries of `size` components, one after another.
	int count = 0;                 ///< Vertices described (counted for position arrays only).
};

/// A GPU copy of a mesh; the renderer's concrete buffer adds the graphics-library names.
class VertexBuffer : public KesBase {
public:
	VertexBuffer() {}
	virtual ~VertexBuffer() {}

	int getVertexCount() const { return vertexCount; }
	int getMeshType() const { return meshType; }

	int meshType = 0;
	int vertexCount = 0;
};

/// The engine's geometry container: an ordered list of polygons, each an ordered list of
/// vertices, with one cached render data array and one dirty flag per attribute. Owns its
/// polygons, its vertex buffer and its cached arrays.
///
/// Whoever moves vertices outside the mesh's own operations marks the affected arrays dirty
/// (`dirtyArray`, `dirtyArrays`) so that the next draw rebuilds them.
class Mesh : public KesBase {
public:
	static constexpr int MESH_QUADS = 0;
	static constexpr int MESH_TRIANGLES = 1;
	static constexpr int MESH_TRIANGLE_FAN = 2;
	// Type 3 has no name; it is drawn as separate triangles.
	static constexpr int MESH_LINES = 4;
	static constexpr int MESH_POINTS = 5;
	static constexpr int MESH_LINE_STRIP = 6;
	static constexpr int MESH_LINE_LOOP = 7;

	static constexpr int NUM_ARRAY_SLOTS = 16;

	/// A triangle mesh loaded from a mesh file (see `loadMesh`).
	explicit Mesh(const String &fileName);
	/// An empty mesh of that type.
	explicit Mesh(int meshType);
	/// Same as `clearMesh`.
	virtual ~Mesh();

	Mesh(const Mesh &) = delete;
	Mesh &operator=(const Mesh &) = delete;

	/// Appends the file's polygons (opened with `OSBasics::open(fileName, "rb")`) and takes its
	/// mesh type. A file that cannot be opened or that is truncated or malformed logs one error
	/// line, "<file>: <cause>" ("no such file", "unreadable mesh file (...)"), and leaves the
	/// mesh unchanged.
	/// @return true when the file was loaded.
	bool loadMesh(const String &fileName);
	/// Reads a mesh from the current position of file (not owned) and appends its polygons;
	/// the mesh type is taken from the file. A short read, a negative or absurd count logs one
	/// line and leaves the mesh unchanged.
	/// @return true when the data was complete.
	bool loadFromFile(OSFILE *file);
	/// Whether the mesh file can hold the mesh: a file stores no vertex count per polygon, so
	/// every polygon must have the count the mesh type stores (4 for quads, 3 for triangles, 1
	/// for every other type). Otherwise false, with the first polygon that does not in why
	/// (may be null).
	bool fitsFileFormat(String *why) const;
	/// Writes the mesh file. A mesh that does not fit the file format (see fitsFileFormat) or a
	/// file that cannot be opened logs one line and writes nothing (an existing file is kept).
	/// @return true when everything was written.
	bool saveToFile(const String &fileName);
	/// Writes the mesh at the current position of file (not owned); a mesh that does not fit
	/// the file format logs one line and writes nothing.
	/// @return true when everything was written.
	bool saveToFile(OSFILE *file);

	/// Deletes the polygons, the vertex buffer and the cached arrays; clears the vertex-buffer
	/// flag and useVertexColors.
	void clearMesh();
	/// Appends; the mesh takes ownership. Marks arrays 0 to 4 dirty.
	void addPolygon(Polygon *polygon);
	unsigned int getPolygonCount() const { return static_cast<unsigned int>(polygons.size()); }
	/// index must be below `getPolygonCount()` (asserted in debug builds; unchecked otherwise).
	Polygon *getPolygon(unsigned int index) const {
		KES_ASSERT(index < polygons.size());
		return polygons[index];
	}
	/// The sum of the polygons' vertex counts.
	unsigned int getVertexCount() const;

	void setMeshType(int newType) { meshType = newType; }
	int getMeshType() const { return meshType; }

	VertexBuffer *getVertexBuffer() const { return vertexBuffer; }
	/// Takes ownership (the previous buffer is deleted) and sets the vertex-buffer flag.
	void setVertexBuffer(VertexBuffer *buffer);
	bool hasVertexBuffer() const { return meshHasVertexBuffer; }

	/// Marks one array type dirty; indices above 15 are ignored.
	void dirtyArray(unsigned int index);
	/// Marks all 16 slots dirty.
	void dirtyArrays();
	/// Sets every polygon's useVertexNormals; marks the normal array dirty.
	void useVertexNormals(bool use);

	/// Face normals for every polygon; with smooth, each vertex then gets the normalised
	/// average of the normals of the faces that share its exact position. smoothAngle is
	/// accepted and not used. Marks the normal array dirty.
	void calculateNormals(bool smooth, double smoothAngle = 90.0);
	/// `Polygon::calculateTangent` on every polygon; marks the tangent array dirty.
	void calculateTangents();
	/// Every polygon (each once) that has a vertex at exactly this vertex's position.
	std::vector<Polygon *> getConnectedFaces(Vertex *vertex) const;
	/// The largest vertex distance from the origin (single precision); 0 when empty.
	double getRadius() const;
	/// (2 max|x|, 2 max|y|, 2 max|z|): a box centred on the origin.
	Vector3 calculateBBox() const;
	/// Moves the vertices so the centre of their extent (taken with 0 included) is the origin;
	/// returns the old centre.
	Vector3 recenterMesh();

	// Primitives: each adds polygons to what the mesh holds, then recomputes smooth normals and
	// tangents for the whole mesh.

	/// One quad in the x-z plane, centred on the origin; sets the mesh type to quads.
	void createPlane(double w, double h);
	/// One quad in the x-y plane, centred on the origin; sets the mesh type to quads.
	void createVPlane(double w, double h);
	/// Six quads, extents w (x), d (y), h (z), centred on the origin; sets the mesh type to
	/// quads.
	void createBox(double w, double d, double h);
	/// Triangles; sets the mesh type to triangles. Nothing for fewer than 1 ring or segment.
	void createSphere(double radius, int numRings, int numSegments);
	/// Triangles; sets the mesh type to triangles. Nothing for fewer than 1 ring or segment.
	void createTorus(double radius, double tubeRadius, int numRings, int numSegments);
	/// Triangles along y, centred on the origin; sets the mesh type to triangles. Nothing for
	/// fewer than 1 segment.
	void createCylinder(double height, double radius, int numSegments, bool capped);
	/// Triangles along y, apex up, centred on the origin; sets the mesh type to triangles.
	/// Nothing for fewer than 1 segment.
	void createCone(double height, double radius, int numSegments);

	/// Set when the array of that type must be rebuilt; index = RenderDataArray type.
	bool arrayDirtyFlags[NUM_ARRAY_SLOTS];
	/// Owned cache filled by the renderer's `pushDataArrayForMesh`; null slots are empty.
	RenderDataArray *renderDataArrays[NUM_ARRAY_SLOTS];
	/// When true, screen meshes also push the colour array.
	bool useVertexColors;
	int meshType;
	/// Owned; deleted with the mesh.
	std::vector<Polygon *> polygons;
	/// Owned; null until `setVertexBuffer`.
	VertexBuffer *vertexBuffer;
	bool meshHasVertexBuffer;

private:
	void dirtyGeometryArrays();
	void finishPrimitive();
	bool readMeshData(OSFILE *file, const char *sourceName);
};

} // namespace Kestrune
