/*
 * Loads, saves, builds and edits a mesh held as a list of owned polygons, each owning its
 * vertices. It also keeps per-slot dirty flags that tell the renderer which cached render arrays
 * to rebuild. Reading goes through readMeshData, which parses a little-endian binary file into a
 * side list and appends it to the mesh only after every record has been read. Writing refuses
 * meshes whose polygons do not match the fixed per-type vertex count the reader assumes. The
 * primitive builders append polygons with addPolygon and end with finishPrimitive. Any change to
 * positions, normals or tangents must set the matching dirty flag, or pushDataArrayForMesh keeps
 * pushing the old cached array.
 */
#include "KesMesh.h"

#include "KesLogger.h"
#include "KesOSBasics.h"
#include "KesPolygon.h"
#include "KesVertex.h"
#include "MathPrivate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

namespace Kestrune {

namespace {

// Mesh file layout (little-endian): meshType (int32), polygon count (uint32), then the vertex
// records of every polygon back to back.
const size_t kHeaderSize = 8;
/// Position, normal, colour and texture coordinate floats, then the bone count.
const size_t kVertexFixedSize = 12 + 12 + 16 + 8 + 4;
// Each bone assignment that follows a vertex record is a uint32 bone ID followed by a float
// weight.
const size_t kBonePairSize = 8;

// Assembles the four bytes least significant first, so the value is the same on any host byte
// order.
uint32_t getU32(const unsigned char *p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
		(static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Copies the unsigned bits into the signed type and reads them as two's complement, so bytes FF FF
// FF FF give -1.
int32_t getI32(const unsigned char *p) {
	uint32_t u = getU32(p);
	int32_t v;
	std::memcpy(&v, &u, sizeof(v));
	return v;
}

// Reinterprets the assembled bits as a single-precision float, the only float width the file
// stores.
float getF32(const unsigned char *p) {
	uint32_t u = getU32(p);
	float f;
	std::memcpy(&f, &u, sizeof(f));
	return f;
}

void putU32(unsigned char *p, uint32_t v) {
	p[0] = static_cast<unsigned char>(v & 0xFF);
	p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
	p[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
	p[3] = static_cast<unsigned char>((v >> 24) & 0xFF);
}

void putI32(unsigned char *p, int32_t v) {
	uint32_t u;
	std::memcpy(&u, &v, sizeof(u));
	putU32(p, u);
}

// Narrows the double to float before writing, so values saved and read back keep only single
// precision.
void putF32(unsigned char *p, double value) {
	float f = static_cast<float>(value);
	uint32_t u;
	std::memcpy(&u, &f, sizeof(u));
	putU32(p, u);
}

/// Vertices per polygon record when reading: the file does not store the count.
unsigned int verticesPerPolygonRecord(int meshType) {
	// Any other mesh type is read as one vertex per polygon record, and fitsFileFormat applies the
	// same rule when saving, so both sides agree.
	if (meshType == Mesh::MESH_QUADS)
		return 4;
	if (meshType == Mesh::MESH_TRIANGLES)
		return 3;
	return 1;
}

/// Bytes from the current position to the end of the file, or -1 when the file cannot tell.
long long remainingBytes(OSFILE *file) {
	// Seeks to the end and back to measure, and restores the position so the caller keeps reading
	// where it was. A file that cannot report its position gives -1, which turns off the size
	// checks in readMeshData but not its short-read checks.
	long start = OSBasics::tell(file);
	if (start < 0)
		return -1;
	if (OSBasics::seek(file, 0, SEEK_END) != 0)
		return -1;
	long end = OSBasics::tell(file);
	OSBasics::seek(file, start, SEEK_SET);
	if (end < start)
		return -1;
	return static_cast<long long>(end) - start;
}

} // namespace

// The load result is not returned: a failed load logs an error and leaves an empty triangle mesh.
Mesh::Mesh(const String &fileName)
	: useVertexColors(false), meshType(MESH_TRIANGLES), vertexBuffer(nullptr), meshHasVertexBuffer(false) {
	for (int i = 0; i < NUM_ARRAY_SLOTS; i++) {
		arrayDirtyFlags[i] = false;
		renderDataArrays[i] = nullptr;
	}
	loadMesh(fileName);
}

Mesh::Mesh(int type)
	: useVertexColors(false), meshType(type), vertexBuffer(nullptr), meshHasVertexBuffer(false) {
	for (int i = 0; i < NUM_ARRAY_SLOTS; i++) {
		arrayDirtyFlags[i] = false;
		renderDataArrays[i] = nullptr;
	}
}

Mesh::~Mesh() {
	clearMesh();
}

// Frees every polygon, and through it each vertex, then the vertex buffer and all cached render
// arrays. meshType and the dirty flags are kept, but pushDataArrayForMesh rebuilds any slot whose
// array is null, so the freed arrays are rebuilt anyway.
void Mesh::clearMesh() {
	for (Polygon *polygon : polygons)
		delete polygon;
	polygons.clear();
	delete vertexBuffer;
	vertexBuffer = nullptr;
	for (int i = 0; i < NUM_ARRAY_SLOTS; i++) {
		delete renderDataArrays[i];
		renderDataArrays[i] = nullptr;
	}
	meshHasVertexBuffer = false;
	useVertexColors = false;
}

// Marks every slot numbered from ARRAY_POSITIONS through ARRAY_TANGENTS, so it relies on the
// geometry slots being consecutive in RenderDataArray's numbering.
void Mesh::dirtyGeometryArrays() {
	for (int i = RenderDataArray::ARRAY_POSITIONS; i <= RenderDataArray::ARRAY_TANGENTS; i++)
		arrayDirtyFlags[i] = true;
}

// The mesh takes ownership, and clearMesh and the destructor delete the polygon.
void Mesh::addPolygon(Polygon *polygon) {
	polygons.push_back(polygon);
	dirtyGeometryArrays();
}

// Sums each polygon's own vertices, so a position shared by two polygons is counted twice.
unsigned int Mesh::getVertexCount() const {
	unsigned int count = 0;
	for (const Polygon *polygon : polygons)
		count += polygon->getVertexCount();
	return count;
}

// Takes ownership of the buffer and deletes the previous one, except when the same buffer is
// passed again, which would otherwise be deleted while still held.
void Mesh::setVertexBuffer(VertexBuffer *buffer) {
	if (vertexBuffer != buffer)
		delete vertexBuffer;
	vertexBuffer = buffer;
	meshHasVertexBuffer = true;
}

void Mesh::dirtyArray(unsigned int index) {
	// Indexes past the slot table are ignored rather than written.
	if (index < NUM_ARRAY_SLOTS)
		arrayDirtyFlags[index] = true;
}

void Mesh::dirtyArrays() {
	for (int i = 0; i < NUM_ARRAY_SLOTS; i++)
		arrayDirtyFlags[i] = true;
}

// Only the normals array depends on this choice, so only that slot is marked dirty.
void Mesh::useVertexNormals(bool use) {
	for (Polygon *polygon : polygons)
		polygon->useVertexNormals = use;
	arrayDirtyFlags[RenderDataArray::ARRAY_NORMALS] = true;
}

// File access

bool Mesh::loadMesh(const String &fileName) {
	OSFILE *file = OSBasics::open(fileName, "rb");
	if (!file) {
		Logger::error("%s: %s", fileName.c_str(), OSBasics::openError(fileName).c_str());
		return false;
	}
	// The file is closed whether or not the read succeeded.
	bool loaded = readMeshData(file, fileName.c_str());
	OSBasics::close(file);
	if (loaded)
		dirtyGeometryArrays();
	return loaded;
}

// The caller keeps the open file and closes it, and reading starts at the file's current position.
bool Mesh::loadFromFile(OSFILE *file) {
	return readMeshData(file, "(open file)");
}

bool Mesh::readMeshData(OSFILE *file, const char *sourceName) {
	// Everything is read into a separate list first, so a bad file leaves the mesh as it was.
	// Nothing is allocated ahead of the bytes that justify it.
	long long remaining = remainingBytes(file);
	// Owns the polygons read so far until they are handed to the mesh. fail deletes them, and each
	// vertex goes with its polygon because it is added to the polygon as soon as it is made.
	std::vector<Polygon *> loaded;
	const char *failure = nullptr;

	auto fail = [&](const char *why) {
		for (Polygon *polygon : loaded)
			delete polygon;
		Logger::error("%s: unreadable mesh file (%s)", sourceName, why);
		return false;
	};
	// Reads one whole block or fails. remaining is counted down only while the file's size is
	// known, so later checks compare against the bytes still unread.
	auto readExactly = [&](unsigned char *buffer, size_t size) {
		if (size == 0)
			return true;
		if (OSBasics::read(buffer, size, 1, file) != 1)
			return false;
		if (remaining >= 0)
			remaining -= static_cast<long long>(size);
		return true;
	};

	unsigned char header[kHeaderSize];
	if (!readExactly(header, sizeof(header)))
		return fail("file shorter than its header");
	int fileMeshType = getI32(header);
	uint32_t polygonCount = getU32(header + 4);
	unsigned int verticesPerPolygon = verticesPerPolygonRecord(fileMeshType);

	// Each vertex needs at least its fixed record, so the count is checked against a lower bound:
	// 1000 triangles need 1000 times 3 times 52 = 156000 bytes before any bone data. A uint32
	// count times at most 4 times 52 cannot overflow 64 bits.
	if (remaining >= 0) {
		unsigned long long needed = static_cast<unsigned long long>(polygonCount) * verticesPerPolygon *
			kVertexFixedSize;
		if (needed > static_cast<unsigned long long>(remaining))
			return fail("polygon count exceeds the file");
	}

	// The loop stops at the first failure. failure is set inside the inner loops because a break
	// there leaves only one level.
	for (uint32_t p = 0; p < polygonCount && !failure; p++) {
		Polygon *polygon = new Polygon();
		loaded.push_back(polygon);
		for (unsigned int v = 0; v < verticesPerPolygon; v++) {
			unsigned char record[kVertexFixedSize];
			if (!readExactly(record, sizeof(record))) {
				failure = "file ends inside a vertex record";
				break;
			}
			Vertex *vertex = new Vertex(getF32(record), getF32(record + 4), getF32(record + 8));
			polygon->addVertex(vertex);
			vertex->setNormal(getF32(record + 12), getF32(record + 16), getF32(record + 20));
			// The normal as read is also kept as the rest normal.
			vertex->restNormal = vertex->normal;
			vertex->vertexColor.setColor(getF32(record + 24), getF32(record + 28), getF32(record + 32),
				getF32(record + 36));
			vertex->setTexCoord(getF32(record + 40), getF32(record + 44));

			int32_t boneCount = getI32(record + 48);
			// A negative count is rejected before it could become a huge unsigned product in the
			// next check.
			if (boneCount < 0) {
				failure = "negative bone count";
				break;
			}
			// Checked before any pair is read, so a corrupt count cannot make the loop run far
			// past the file's end.
			if (remaining >= 0 &&
				static_cast<unsigned long long>(boneCount) * kBonePairSize > static_cast<unsigned long long>(remaining)) {
				failure = "bone count exceeds the file";
				break;
			}
			for (int32_t b = 0; b < boneCount; b++) {
				unsigned char pair[kBonePairSize];
				if (!readExactly(pair, sizeof(pair))) {
					failure = "file ends inside the bone weights";
					break;
				}
				vertex->addBoneAssignment(getU32(pair), getF32(pair + 4));
			}
			if (failure)
				break;
			// Weights are normalised once all pairs for the vertex have been added.
			vertex->normalizeWeights();
		}
	}
	if (failure)
		return fail(failure);

	// Only a fully read file changes the mesh. The new polygons are appended after any the mesh
	// already holds, and the type read replaces the mesh's type.
	meshType = fileMeshType;
	for (Polygon *polygon : loaded)
		polygons.push_back(polygon);
	// Tangents are not stored in the file and are recomputed for every polygon, the earlier ones
	// included.
	for (Polygon *polygon : polygons)
		polygon->calculateTangent();
	dirtyGeometryArrays();
	return true;
}

bool Mesh::fitsFileFormat(String *why) const {
	// The reader takes the vertex count per polygon from the type alone, so a polygon of any other
	// size would shift every later record. A quad mesh holding a triangle fails here, with a
	// message naming that polygon's index, its 3 vertices and the 4 its type stores. why may be
	// null when no message is wanted.
	const unsigned int stored = verticesPerPolygonRecord(meshType);
	for (size_t i = 0; i < polygons.size(); i++) {
		const unsigned int count = polygons[i]->getVertexCount();
		if (count == stored)
			continue;
		if (why) {
			char text[160];
			std::snprintf(text, sizeof(text), "polygon %zu has %u vertices, and a mesh of type %d stores %u per polygon",
				i, count, meshType, stored);
			*why = text;
		}
		return false;
	}
	return true;
}

bool Mesh::saveToFile(const String &fileName) {
	// Checked before the file is opened, so an existing file is not cut short.
	String why;
	if (!fitsFileFormat(&why)) {
		Logger::error("%s: the mesh is not written: %s", fileName.c_str(), why.c_str());
		return false;
	}
	OSFILE *file = OSBasics::open(fileName, "wb");
	if (!file) {
		Logger::error("%s: cannot be opened for writing the mesh", fileName.c_str());
		return false;
	}
	bool written = saveToFile(file);
	// A failing close also makes the result false, so data lost at close is reported.
	if (OSBasics::close(file) != 0)
		written = false;
	return written;
}

bool Mesh::saveToFile(OSFILE *file) {
	// Repeats the format check because this overload can be called directly with an open file,
	// which the caller keeps and closes.
	String why;
	if (!fitsFileFormat(&why)) {
		Logger::error("A mesh is not written: %s", why.c_str());
		return false;
	}
	bool ok = true;
	// Later blocks are still attempted after a failed write; ok only records that some write
	// failed.
	auto writeBlock = [&](const unsigned char *data, size_t size) {
		if (OSBasics::write(data, size, 1, file) != 1)
			ok = false;
	};

	unsigned char header[kHeaderSize];
	putI32(header, meshType);
	// The polygon count is written as the uint32 field that readMeshData reads back.
	putU32(header + 4, static_cast<uint32_t>(polygons.size()));
	writeBlock(header, sizeof(header));

	for (const Polygon *polygon : polygons) {
		for (const Vertex *vertex : polygon->vertices) {
			unsigned char record[kVertexFixedSize];
			putF32(record, vertex->x);
			putF32(record + 4, vertex->y);
			putF32(record + 8, vertex->z);
			putF32(record + 12, vertex->normal.x);
			putF32(record + 16, vertex->normal.y);
			putF32(record + 20, vertex->normal.z);
			putF32(record + 24, vertex->vertexColor.r);
			putF32(record + 28, vertex->vertexColor.g);
			putF32(record + 32, vertex->vertexColor.b);
			putF32(record + 36, vertex->vertexColor.a);
			putF32(record + 40, vertex->texCoord.x);
			putF32(record + 44, vertex->texCoord.y);
			// The bone count sits at the end of the same record, before the pairs, in the order
			// the reader expects.
			putI32(record + 48, static_cast<int32_t>(vertex->boneWeights.size()));
			writeBlock(record, sizeof(record));
			for (const BoneAssignment *assignment : vertex->boneWeights) {
				unsigned char pair[kBonePairSize];
				putU32(pair, assignment->boneID);
				putF32(pair + 4, assignment->weight);
				writeBlock(pair, sizeof(pair));
			}
		}
	}
	return ok;
}

// Normals, tangents and bounds

std::vector<Polygon *> Mesh::getConnectedFaces(Vertex *vertex) const {
	// Matches by exact coordinate equality rather than by vertex identity, and adds each polygon
	// at most once because the inner loop stops at its first match.
	std::vector<Polygon *> faces;
	for (Polygon *polygon : polygons) {
		for (const Vertex *other : polygon->vertices) {
			if (other->x == vertex->x && other->y == vertex->y && other->z == vertex->z) {
				faces.push_back(polygon);
				break;
			}
		}
	}
	return faces;
}

void Mesh::calculateNormals(bool smooth, double smoothAngle) {
	(void)smoothAngle;
	// Flat normals come first: each polygon's normal is copied to its vertices, and that is the
	// result when smooth is false.
	for (Polygon *polygon : polygons)
		polygon->calculateNormal();

	if (smooth) {
		// The faces sharing each exact position, in polygon order, each polygon once: the same
		// sets `getConnectedFaces` finds, without a scan of the whole mesh per vertex. Positions
		// with a NaN coordinate equal nothing, so they are left out.
		typedef std::tuple<double, double, double> Key;
		std::map<Key, std::vector<Polygon *>> facesAt;
		for (Polygon *polygon : polygons) {
			for (const Vertex *vertex : polygon->vertices) {
				if (std::isnan(vertex->x) || std::isnan(vertex->y) || std::isnan(vertex->z))
					continue;
				std::vector<Polygon *> &faces = facesAt[Key(vertex->x, vertex->y, vertex->z)];
				// A polygon's vertices are visited together, so comparing with the last entry
				// lists each polygon once per position, even if two of its vertices coincide.
				if (faces.empty() || faces.back() != polygon)
					faces.push_back(polygon);
			}
		}
		for (Polygon *polygon : polygons) {
			for (Vertex *vertex : polygon->vertices) {
				auto found = facesAt.find(Key(vertex->x, vertex->y, vertex->z));
				if (found == facesAt.end() || found->second.empty())
					continue;
				Vector3 sum;
				for (const Polygon *face : found->second)
					sum += face->normal;
				// Each face counts equally: face normals (0,1,0) and (1,0,0) give about
				// (0.707,0.707,0). Dividing by the count does not change that direction.
				Vector3 average = sum / static_cast<double>(found->second.size());
				average.Normalize();
				vertex->normal = average;
			}
		}
	}
	// Positions are not touched, so only the normals slot is marked dirty.
	arrayDirtyFlags[RenderDataArray::ARRAY_NORMALS] = true;
}

void Mesh::calculateTangents() {
	for (Polygon *polygon : polygons)
		polygon->calculateTangent();
	arrayDirtyFlags[RenderDataArray::ARRAY_TANGENTS] = true;
}

double Mesh::getRadius() const {
	// Keeps the largest vertex length, so the radius is measured from the origin rather than from
	// the mesh's centre. An empty mesh gives 0.
	double radius = 0.0;
	for (const Polygon *polygon : polygons) {
		for (const Vertex *vertex : polygon->vertices) {
			double length = vertex->length();
			if (length > radius)
				radius = length;
		}
	}
	return radius;
}

// Each axis keeps the largest absolute coordinate and doubles it, giving the size of an
// origin-centred box that holds every vertex: x values -3 and 1 give a width of 6.
Vector3 Mesh::calculateBBox() const {
	Vector3 extent;
	for (const Polygon *polygon : polygons) {
		for (const Vertex *vertex : polygon->vertices) {
			extent.x = std::max(extent.x, std::fabs(vertex->x));
			extent.y = std::max(extent.y, std::fabs(vertex->y));
			extent.z = std::max(extent.z, std::fabs(vertex->z));
		}
	}
	return extent * 2.0;
}

// Shifts every vertex by the midpoint of the position range and returns that midpoint: x values
// from -2 to 6 give a centre of 2 and leave -4 to 4. Only positions change, so only that slot is
// marked dirty.
Vector3 Mesh::recenterMesh() {
	Vector3 maxPos, minPos;
	for (const Polygon *polygon : polygons) {
		for (const Vertex *vertex : polygon->vertices) {
			maxPos.x = std::max(maxPos.x, vertex->x);
			maxPos.y = std::max(maxPos.y, vertex->y);
			maxPos.z = std::max(maxPos.z, vertex->z);
			minPos.x = std::min(minPos.x, vertex->x);
			minPos.y = std::min(minPos.y, vertex->y);
			minPos.z = std::min(minPos.z, vertex->z);
		}
	}
	Vector3 center = (maxPos + minPos) * 0.5;
	for (Polygon *polygon : polygons) {
		for (Vertex *vertex : polygon->vertices) {
			vertex->x -= center.x;
			vertex->y -= center.y;
			vertex->z -= center.z;
		}
	}
	arrayDirtyFlags[RenderDataArray::ARRAY_POSITIONS] = true;
	return center;
}

// Primitives. Offsets that centre a primitive are applied as its vertices are made, so the
// rest positions match the positions.

void Mesh::finishPrimitive() {
	// Smooth normals are computed before tangents. Every geometry slot is then marked because the
	// primitive's positions are new.
	calculateNormals(true);
	for (Polygon *polygon : polygons)
		polygon->calculateTangent();
	dirtyGeometryArrays();
}

void Mesh::createPlane(double w, double h) {
	// Builds a single quad in the XZ plane at y = 0: for w = 2 and h = 4 the corners run from x -1
	// to 1 and z -2 to 2. Like every builder here, it appends to any polygons already present.
	meshType = MESH_QUADS;
	double ox = -w / 2.0, oz = -h / 2.0;
	Polygon *polygon = new Polygon();
	polygon->addVertex(0 + ox, 0, h + oz, 0, 0);
	polygon->addVertex(w + ox, 0, h + oz, 1, 0);
	polygon->addVertex(w + ox, 0, 0 + oz, 1, 1);
	polygon->addVertex(0 + ox, 0, 0 + oz, 0, 1);
	addPolygon(polygon);
	finishPrimitive();
}

void Mesh::createVPlane(double w, double h) {
	// Builds the same quad standing upright in the XY plane at z = 0.
	meshType = MESH_QUADS;
	double ox = -w / 2.0, oy = -h / 2.0;
	Polygon *polygon = new Polygon();
	polygon->addVertex(0 + ox, 0 + oy, 0, 0, 0);
	polygon->addVertex(w + ox, 0 + oy, 0, 1, 0);
	polygon->addVertex(w + ox, h + oy, 0, 1, 1);
	polygon->addVertex(0 + ox, h + oy, 0, 0, 1);
	addPolygon(polygon);
	finishPrimitive();
}

void Mesh::createBox(double w, double d, double h) {
	meshType = MESH_QUADS;
	struct Corner {
		double x, y, z, u, v;
	};
	// Each row is one face, with its four corners given in the uncentred ranges 0..w, 0..d and
	// 0..h plus their texture coordinates. The offsets below centre the box on the origin.
	const Corner faces[6][4] = {
		{{w, 0, h, 1, 1}, {0, 0, h, 1, 0}, {0, 0, 0, 0, 0}, {w, 0, 0, 0, 1}},
		{{w, d, h, 1, 1}, {w, d, 0, 1, 0}, {0, d, 0, 0, 0}, {0, d, h, 0, 1}},
		{{0, d, 0, 0, 1}, {w, d, 0, 1, 1}, {w, 0, 0, 1, 0}, {0, 0, 0, 0, 0}},
		{{0, 0, h, 0, 0}, {w, 0, h, 1, 0}, {w, d, h, 1, 1}, {0, d, h, 0, 1}},
		{{0, 0, h, 0, 1}, {0, d, h, 1, 1}, {0, d, 0, 1, 0}, {0, 0, 0, 0, 0}},
		{{w, 0, h, 0, 1}, {w, 0, 0, 1, 1}, {w, d, 0, 1, 0}, {w, d, h, 0, 0}},
	};
	double ox = -w / 2.0, oy = -d / 2.0, oz = -h / 2.0;
	for (const auto &face : faces) {
		Polygon *polygon = new Polygon();
		for (const Corner &c : face)
			polygon->addVertex(c.x + ox, c.y + oy, c.z + oz, c.u, c.v);
		addPolygon(polygon);
	}
	finishPrimitive();
}

void Mesh::createSphere(double radius, int numRings, int numSegments) {
	// Fewer than one ring or segment is ignored and leaves the mesh unchanged.
	if (numRings < 1 || numSegments < 1)
		return;
	meshType = MESH_TRIANGLES;

	// Row 0 is the bottom pole and row numRings the top pole, each repeated once per segment so
	// the triangle loop can index every row the same way.
	std::vector<std::vector<Vector3>> grid(numRings + 1, std::vector<Vector3>(numSegments));
	for (int j = 0; j <= numRings; j++) {
		for (int k = 0; k < numSegments; k++) {
			if (j == 0) {
				grid[j][k] = Vector3(0, -radius, 0);
			} else if (j == numRings) {
				grid[j][k] = Vector3(0, radius, 0);
			} else {
				double phi = static_cast<float>(j) / static_cast<float>(numRings) * kPi;
				double theta = static_cast<float>(k * 2) / static_cast<float>(numSegments) * kPi;
				grid[j][k] = Vector3(std::sin(phi) * radius * std::cos(theta), -std::cos(phi) * radius,
					std::sin(phi) * radius * std::sin(theta));
			}
		}
	}

	auto addTriangle = [this](const Vector3 &a, double ua, double va, const Vector3 &b, double ub,
		double vb, const Vector3 &c, double uc, double vc) {
		Polygon *polygon = new Polygon();
		polygon->addVertex(a.x, a.y, a.z, ua, va);
		polygon->addVertex(b.x, b.y, b.z, ub, vb);
		polygon->addVertex(c.x, c.y, c.z, uc, vc);
		addPolygon(polygon);
	};

	for (int j = 1; j <= numRings; j++) {
		for (int l = 0; l < numSegments; l++) {
			int k = l;
			// f is the previous segment, wrapping from 0 to numSegments - 1. For the seam column l
			// = 0, a is numSegments, so s is 1 rather than 0 and the texture does not run
			// backwards across the last strip.
			int f = (l - 1 + numSegments) % numSegments;
			int a = l > 0 ? l : numSegments;
			double s = static_cast<double>(a) / numSegments;
			double sPrev = static_cast<double>(a - 1) / numSegments;
			double t = static_cast<double>(j) / numRings;
			double tPrev = static_cast<double>(j - 1) / numRings;
			// On the top ring grid[j][f] and grid[j][k] are both the pole, so this triangle would
			// be degenerate and is skipped; the next test skips the matching one at the bottom
			// pole. With 4 rings and 8 segments that gives 8 + 16 + 16 + 8 = 48 triangles, and a
			// single ring gives none.
			if (j < numRings)
				addTriangle(grid[j - 1][f], sPrev, tPrev, grid[j][f], sPrev, t, grid[j][k], s, t);
			if (j > 1)
				addTriangle(grid[j - 1][k], s, tPrev, grid[j - 1][f], sPrev, tPrev, grid[j][k], s, t);
		}
	}
	finishPrimitive();
}

void Mesh::createTorus(double radius, double tubeRadius, int numRings, int numSegments) {
	if (numRings < 1 || numSegments < 1)
		return;
	meshType = MESH_TRIANGLES;

	// alpha runs round the main ring and beta round the tube, whose circle sits radius out from
	// the centre, so cos(beta) = 1 places a point radius + tubeRadius out.
	auto point = [&](int i, int j) {
		double alpha = static_cast<double>(i) / numRings * 2.0 * kPi;
		double beta = static_cast<double>(j) / numSegments * 2.0 * kPi;
		double ringRadius = std::cos(beta) * tubeRadius + radius;
		return Vector3(ringRadius * std::cos(alpha), std::sin(beta) * tubeRadius, ringRadius * std::sin(alpha));
	};

	for (int i = 0; i < numRings; i++) {
		for (int j = 0; j < numSegments; j++) {
			// Positions wrap with the modulo, but uNext and wNext use the unwrapped index, so the
			// last cell reaches texture coordinate 1 instead of folding back to 0.
			int iNext = (i + 1) % numRings;
			int jNext = (j + 1) % numSegments;
			double u = static_cast<double>(i) / numRings;
			double uNext = static_cast<double>(i + 1) / numRings;
			double w = static_cast<double>(j) / numSegments;
			double wNext = static_cast<double>(j + 1) / numSegments;
			Vector3 pA = point(i, jNext), pB = point(iNext, j), pC = point(i, j), pD = point(iNext, jNext);

			// Two triangles cover each cell, so the torus has 2 times numRings times numSegments
			// polygons.
			Polygon *first = new Polygon();
			first->addVertex(pA.x, pA.y, pA.z, u, wNext);
			first->addVertex(pB.x, pB.y, pB.z, uNext, w);
			first->addVertex(pC.x, pC.y, pC.z, u, w);
			addPolygon(first);

			Polygon *second = new Polygon();
			second->addVertex(pB.x, pB.y, pB.z, uNext, w);
			second->addVertex(pA.x, pA.y, pA.z, u, wNext);
			second->addVertex(pD.x, pD.y, pD.z, uNext, wNext);
			addPolygon(second);
		}
	}
	finishPrimitive();
}

void Mesh::createCylinder(double height, double radius, int numSegments, bool capped) {
	if (numSegments < 1)
		return;
	meshType = MESH_TRIANGLES;
	double step = 6.2831853 / numSegments;
	double oy = -height / 2.0;

	double prevX = 0, prevZ = 0, prevU = 0;
	// Runs one step past the last segment, so the closing strip reuses the start position with u =
	// 1. Iteration 0 only seeds the previous point.
	for (int i = 0; i <= numSegments; i++) {
		double a = i * step;
		double x = std::sin(a) * radius;
		double z = std::cos(a) * radius;
		double u = static_cast<double>(i) / numSegments;
		if (i > 0) {
			Polygon *side1 = new Polygon();
			side1->addVertex(prevX, 0 + oy, prevZ, prevU, 0);
			side1->addVertex(x, 0 + oy, z, u, 0);
			side1->addVertex(x, height + oy, z, u, 1);
			addPolygon(side1);

			Polygon *side2 = new Polygon();
			side2->addVertex(x, height + oy, z, u, 1);
			side2->addVertex(prevX, height + oy, prevZ, prevU, 1);
			side2->addVertex(prevX, 0 + oy, prevZ, prevU, 0);
			addPolygon(side2);

			if (capped) {
				// Cap coordinates map z and x from -radius..radius onto 0..1, so the rim point
				// with z = radius gets u = 1 and the centre gets 0.5, 0.5.
				double prevCapU = prevZ / radius * 0.5 + 0.5, prevCapV = prevX / radius * 0.5 + 0.5;
				double capU = z / radius * 0.5 + 0.5, capV = x / radius * 0.5 + 0.5;

				// The top and bottom fans list their corners in opposite orders, so their windings
				// are reversed relative to each other.
				Polygon *top = new Polygon();
				top->addVertex(prevX, height + oy, prevZ, prevCapU, prevCapV);
				top->addVertex(x, height + oy, z, capU, capV);
				top->addVertex(0, height + oy, 0, 0.5, 0.5);
				addPolygon(top);

				Polygon *bottom = new Polygon();
				bottom->addVertex(prevX, 0 + oy, prevZ, prevCapU, prevCapV);
				bottom->addVertex(0, 0 + oy, 0, 0.5, 0.5);
				bottom->addVertex(x, 0 + oy, z, capU, capV);
				addPolygon(bottom);
			}
		}
		prevX = x;
		prevZ = z;
		prevU = u;
	}
	finishPrimitive();
}

void Mesh::createCone(double height, double radius, int numSegments) {
	if (numSegments < 1)
		return;
	meshType = MESH_TRIANGLES;
	double step = 6.2831853 / numSegments;
	double oy = -height / 2.0;

	double prevX = 0, prevZ = 0;
	// As with the cylinder, iteration 0 only sets the starting rim point. Each later step adds a
	// side triangle to the apex and a base triangle to the centre.
	for (int i = 0; i <= numSegments; i++) {
		float a = static_cast<float>(i * step);
		double x = std::sin(a) * radius;
		double z = std::cos(a) * radius;
		if (i > 0) {
			Polygon *side = new Polygon();
			side->addVertex(prevX, 0 + oy, prevZ, 0, 0);
			side->addVertex(x, 0 + oy, z, 1, 0);
			side->addVertex(0, height + oy, 0, 1, 1);
			addPolygon(side);

			Polygon *base = new Polygon();
			base->addVertex(x, 0 + oy, z, 1, 1);
			base->addVertex(prevX, 0 + oy, prevZ, 1, 1);
			base->addVertex(0, 0 + oy, 0, 0, 0);
			addPolygon(base);
		}
		prevX = x;
		prevZ = z;
	}
	finishPrimitive();
}

} // namespace Kestrune
