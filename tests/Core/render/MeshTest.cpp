/*
 * Tests the mesh, polygon and vertex code: saving and loading mesh files, error handling on bad or
 * missing files (with stderr captured to check the exact log), the primitive builders, normal and
 * tangent computation, bounds and recentering, dirty flags, and the lifetime of owned data.
 * tempPath and fileSize give each test a scratch file and let it check byte counts of the written
 * format. MeshBytes writes raw little-endian files by hand, so malformed input can be built that
 * saveToFile would never produce. triangle builds a heap polygon in the z = 0 plane that callers
 * hand to a mesh or wrap in a unique_ptr.
 */
#include "TestFiles.h"

#include "Kestrune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

/// A file of this process's scratch folder (removed at exit).
std::string tempPath(const char *name) {
	// The folder is built once, on the first call, and shared by every test, so the same name
	// always gives the same path; the bad-file loop rewrites "bad.mesh" for each case.
	static const KesTest::ScratchFolder scratch("mesh");
	return scratch / name;
}

// The refused-save check relies on this reporting 0 for a file the writer never created, which is
// why that file is removed first.
size_t fileSize(const std::string &path) {
	return KesTest::readBytes(path).size();
}

/// Little-endian mesh file builder.
struct MeshBytes {
	// The bits go through memcpy into an unsigned value so negative counts are written as two's
	// complement, e.g. -3 becomes FD FF FF FF.
	void i32(int32_t v) {
		uint32_t u;
		memcpy(&u, &v, 4);
		u32(u);
	}
	// Least significant byte first: 0x01020304 is written as 04 03 02 01.
	void u32(uint32_t v) {
		for (int i = 0; i < 4; i++)
			bytes.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
	}
	// The float's raw bit pattern is written, so the reader sees exactly this value.
	void f32(float f) {
		uint32_t u;
		memcpy(&u, &f, 4);
		u32(u);
	}
	/// A vertex record without bones, its floats all equal to value.
	void vertex(float value, int32_t boneCount = 0) {
		// Each record is twelve floats plus an i32 bone count, 52 bytes in all; bone pairs are not
		// written here, so the caller must append one u32 id and f32 weight per pair.
		for (int i = 0; i < 12; i++)
			f32(value);
		i32(boneCount);
	}
	std::vector<unsigned char> bytes;
};

// Returns an owning raw pointer; addPolygon takes it into the mesh, otherwise the caller must free
// it.
Polygon *triangle(double x0, double y0, double x1, double y1, double x2, double y2) {
	Polygon *p = new Polygon();
	p->addVertex(x0, y0, 0);
	p->addVertex(x1, y1, 0);
	p->addVertex(x2, y2, 0);
	return p;
}

} // namespace

TEST(Mesh, FileRoundTripKeepsEveryVertexField) {
	Mesh mesh(Mesh::MESH_TRIANGLES);
	for (int p = 0; p < 2; p++) {
		Polygon *polygon = new Polygon();
		for (int v = 0; v < 3; v++) {
			// A right triangle in a z plane, u along x and v along y.
			double u = v == 1 ? 1.0 : 0.0, t = v == 2 ? 1.0 : 0.0;
			// Both triangles share the same uvs and normals; x is offset by 10 and z by -1 for the
			// second so their positions differ.
			Vertex *vertex = new Vertex(p * 10 + u, 0.5 + t, -p, u, t);
			vertex->setNormal(0, 0, 1);
			vertex->vertexColor = Color(0.1 * v, 0.2, 0.3, 1.0);
			polygon->addVertex(vertex);
		}
		mesh.addPolygon(polygon);
	}
	// Only this vertex carries bones, so the file holds exactly two 8-byte bone pairs.
	mesh.getPolygon(1)->getVertex(2)->addBoneAssignment(7, 0.2);
	mesh.getPolygon(1)->getVertex(2)->addBoneAssignment(3, 0.6);

	std::string path = tempPath("roundtrip.mesh");
	ASSERT_TRUE(mesh.saveToFile(String(path.c_str())));
	// 8-byte header, six 52-byte vertex records and two bone pairs: 8 + 312 + 16 = 336 bytes.
	EXPECT_EQ(8u + 2 * 3 * 52 + 2 * 8, fileSize(path));

	Mesh loaded(String(path.c_str()));
	EXPECT_EQ(Mesh::MESH_TRIANGLES, loaded.getMeshType());
	ASSERT_EQ(2u, loaded.getPolygonCount());
	EXPECT_EQ(6u, loaded.getVertexCount());
	for (unsigned int p = 0; p < 2; p++) {
		for (unsigned int v = 0; v < 3; v++) {
			const Vertex *a = mesh.getPolygon(p)->getVertex(v);
			const Vertex *b = loaded.getPolygon(p)->getVertex(v);
			EXPECT_FLOAT_EQ(a->x, b->x);
			EXPECT_FLOAT_EQ(a->y, b->y);
			EXPECT_FLOAT_EQ(a->z, b->z);
			// Loading also sets the rest position to the loaded position and the rest normal to
			// the normal.
			EXPECT_EQ(*static_cast<const Vector3 *>(b), b->restPosition);
			EXPECT_EQ(Vector3(0, 0, 1), b->normal);
			EXPECT_EQ(b->normal, b->restNormal);
			EXPECT_FLOAT_EQ(a->vertexColor.r, b->vertexColor.r);
			EXPECT_FLOAT_EQ(0.3, b->vertexColor.b);
			EXPECT_FLOAT_EQ(a->texCoord.x, b->texCoord.x);
			EXPECT_FLOAT_EQ(a->texCoord.y, b->texCoord.y);
		}
	}
	// Weights 0.2 and 0.6 come back normalised to 0.25 and 0.75, in order.
	const Vertex *boned = loaded.getPolygon(1)->getVertex(2);
	ASSERT_EQ(2u, boned->getNumBoneAssignments());
	EXPECT_EQ(7u, boned->getBoneAssignment(0)->boneID);
	EXPECT_NEAR(0.25, boned->getBoneAssignment(0)->weight, 1e-6);
	EXPECT_EQ(3u, boned->getBoneAssignment(1)->boneID);
	EXPECT_NEAR(0.75, boned->getBoneAssignment(1)->weight, 1e-6);
	// Only id and weight are stored in the file; the bone pointer is left null after load.
	EXPECT_EQ(nullptr, boned->getBoneAssignment(0)->bone);
	// Tangents are computed on load: u grows along x in the first triangle's plane.
	EXPECT_NEAR(1.0, loaded.getPolygon(0)->getFaceTangent().x, 1e-6);
	EXPECT_NEAR(1.0, loaded.getPolygon(1)->getVertex(0)->tangent.x, 1e-6);
	// Every slot from positions through tangents is dirty after a load, so cached render arrays
	// get rebuilt.
	for (int i = 0; i <= RenderDataArray::ARRAY_TANGENTS; i++)
		EXPECT_TRUE(loaded.arrayDirtyFlags[i]);
	std::remove(path.c_str());
}

// A mesh file stores no vertex count per polygon: the type says it (one for a fan). A fan of
// one-vertex polygons round-trips; a polygon of another count is refused by the writer, since the
// reader would take its vertices for other polygons.
TEST(Mesh, FanStoresOneVertexPerPolygonAndLongerPolygonsAreRefused) {
	Mesh fan(Mesh::MESH_TRIANGLE_FAN);
	for (int i = 0; i < 10; i++) {
		Polygon *polygon = new Polygon();
		polygon->addVertex(i, 2 * i, 0);
		fan.addPolygon(polygon);
	}
	std::string path = tempPath("fan.mesh");
	ASSERT_TRUE(fan.saveToFile(String(path.c_str())));
	// No bones, so the size is the header plus ten 52-byte records: 8 + 520 = 528.
	EXPECT_EQ(8u + 10 * 52, fileSize(path));
	Mesh loaded(String(path.c_str()));
	EXPECT_EQ(Mesh::MESH_TRIANGLE_FAN, loaded.getMeshType());
	ASSERT_EQ(10u, loaded.getPolygonCount());
	EXPECT_EQ(1u, loaded.getPolygon(9)->getVertexCount());
	EXPECT_EQ(9, loaded.getPolygon(9)->getVertex(0)->x);

	Mesh longFan(Mesh::MESH_TRIANGLE_FAN);
	Polygon *polygon = new Polygon();
	for (int i = 0; i < 10; i++)
		polygon->addVertex(i, 2 * i, 0);
	longFan.addPolygon(polygon);
	const std::string refused = tempPath("long-fan.mesh");
	// Clearing any earlier file lets the zero size below prove the writer created nothing.
	std::remove(refused.c_str());
	testing::internal::CaptureStderr();
	EXPECT_FALSE(longFan.saveToFile(String(refused.c_str())));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrune: error: " + refused +
		": the mesh is not written: polygon 0 has 10 vertices, and a mesh of type 2 stores 1 per polygon\n");
	EXPECT_EQ(fileSize(refused), 0u);
	std::remove(path.c_str());
}

// Truncated and malformed files fail the load with one log line and leave the mesh as it was.
TEST(Mesh, BadFilesFailWithOneLineAndLeaveTheMeshUnchanged) {
	struct Case {
		const char *name;
		std::vector<unsigned char> bytes;
	};
	std::vector<Case> cases;
	{
		// No header at all.
		cases.push_back({"empty", {}});
		// Only the four type bytes; the polygon count is missing.
		cases.push_back({"half header", {1, 0, 0, 0}});
		MeshBytes b;
		b.i32(1);
		// Two polygons of type 1 need six records, but only four follow.
		b.u32(2);
		b.vertex(1);
		b.vertex(2);
		b.vertex(3);
		b.vertex(4); // the second triangle stops after one vertex
		cases.push_back({"missing polygon", b.bytes});
		MeshBytes c;
		c.i32(1);
		// Claims 0xFFFFFFFF polygons while a single record follows; the count alone must not be
		// taken as valid.
		c.u32(0xFFFFFFFFu);
		c.vertex(1);
		cases.push_back({"absurd polygon count", c.bytes});
		MeshBytes d;
		d.i32(5);
		d.u32(1);
		// A negative bone count inside an otherwise complete record.
		d.vertex(1, -3);
		cases.push_back({"negative bone count", d.bytes});
		MeshBytes e;
		e.i32(5);
		e.u32(1);
		// Claims 0x7FFFFFFF bones while one pair follows.
		e.vertex(1, 0x7FFFFFFF);
		e.u32(1);
		e.f32(0.5f);
		cases.push_back({"absurd bone count", e.bytes});
		MeshBytes f;
		f.i32(5);
		f.u32(1);
		f.vertex(1, 2);
		f.u32(1);
		f.f32(0.5f);
		// The second pair has its id but is missing its 4-byte weight.
		f.u32(2); // the second pair stops after its bone id
		cases.push_back({"truncated bone pairs", f.bytes});
		MeshBytes g;
		g.i32(1);
		g.u32(1);
		g.vertex(1);
		g.vertex(2);
		// Twenty zero bytes stand in for a 52-byte record, so the file ends inside it.
		g.bytes.resize(g.bytes.size() + 20); // third vertex cut inside its record
		cases.push_back({"cut vertex record", g.bytes});
	}

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = tempPath("bad.mesh");
		KesTest::writeBytes(path, c.bytes);

		// The type, polygon and vertex counts, and the cleared positions flag make up a known
		// state, so any partial load that replaced data, changed the type or dirtied arrays would
		// show up below.
		Mesh mesh(Mesh::MESH_QUADS);
		mesh.addPolygon(triangle(0, 0, 1, 0, 0, 1));
		mesh.arrayDirtyFlags[RenderDataArray::ARRAY_POSITIONS] = false;

		testing::internal::CaptureStderr();
		bool loaded = mesh.loadMesh(String(path.c_str()));
		std::string log = testing::internal::GetCapturedStderr();

		EXPECT_FALSE(loaded);
		EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
		// Position 0 means the single line starts with this prefix; the detail in parentheses
		// differs from case to case and is not checked.
		EXPECT_EQ(0u, log.find("kestrune: error: " + path + ": unreadable mesh file (")) << log;
		EXPECT_EQ(Mesh::MESH_QUADS, mesh.getMeshType());
		EXPECT_EQ(1u, mesh.getPolygonCount());
		EXPECT_EQ(3u, mesh.getVertexCount());
		EXPECT_FALSE(mesh.arrayDirtyFlags[RenderDataArray::ARRAY_POSITIONS]);
		std::remove(path.c_str());
	}
}

TEST(Mesh, MissingFileIsLoggedAndChangesNothing) {
	Mesh mesh(Mesh::MESH_LINES);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(mesh.loadMesh("no/such/file.mesh"));
	// A missing file gets its own message, not the unreadable-file one.
	EXPECT_EQ("kestrune: error: no/such/file.mesh: no such file\n", testing::internal::GetCapturedStderr());
	EXPECT_EQ(Mesh::MESH_LINES, mesh.getMeshType());
	EXPECT_EQ(0u, mesh.getPolygonCount());

	testing::internal::CaptureStderr();
	// The parent directory does not exist, so opening for writing fails before anything is
	// written.
	EXPECT_FALSE(mesh.saveToFile(String("no/such/dir/out.mesh")));
	EXPECT_EQ("kestrune: error: no/such/dir/out.mesh: cannot be opened for writing the mesh\n",
		testing::internal::GetCapturedStderr());
}

TEST(Mesh, PrimitiveCountsAndTypes) {
	struct Case {
		const char *name;
		void (*build)(Mesh &);
		unsigned int polygons;
		unsigned int verticesPerPolygon;
		int meshType;
	};
	const Case cases[] = {
		{"plane", [](Mesh &m) { m.createPlane(2, 3); }, 1, 4, Mesh::MESH_QUADS},
		{"vplane", [](Mesh &m) { m.createVPlane(2, 3); }, 1, 4, Mesh::MESH_QUADS},
		{"box", [](Mesh &m) { m.createBox(1, 2, 3); }, 6, 4, Mesh::MESH_QUADS},
		{"cone", [](Mesh &m) { m.createCone(2, 3, 8); }, 16, 3, Mesh::MESH_TRIANGLES},
		{"sphere", [](Mesh &m) { m.createSphere(1, 4, 6); }, 36, 3, Mesh::MESH_TRIANGLES},
		{"torus", [](Mesh &m) { m.createTorus(2, 0.5, 8, 6); }, 96, 3, Mesh::MESH_TRIANGLES},
		{"capped cylinder", [](Mesh &m) { m.createCylinder(2, 1, 8, true); }, 32, 3, Mesh::MESH_TRIANGLES},
		{"open cylinder", [](Mesh &m) { m.createCylinder(2, 1, 8, false); }, 16, 3, Mesh::MESH_TRIANGLES},
		{"no segments", [](Mesh &m) { m.createSphere(1, 4, 0); }, 0, 0, Mesh::MESH_QUADS},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case starts from a fresh QUADS mesh, so the type check shows whether the builder
		// set the type itself.
		Mesh mesh(Mesh::MESH_QUADS);
		c.build(mesh);
		EXPECT_EQ(c.meshType, mesh.getMeshType());
		ASSERT_EQ(c.polygons, mesh.getPolygonCount());
		// Vertices are counted per polygon, not shared, so the total is polygons times vertices
		// per polygon.
		EXPECT_EQ(c.polygons * c.verticesPerPolygon, mesh.getVertexCount());
		for (unsigned int p = 0; p < mesh.getPolygonCount(); p++)
			EXPECT_EQ(c.verticesPerPolygon, mesh.getPolygon(p)->getVertexCount());
	}
}

// Closed primitives centred on the origin: every smoothed vertex normal is a unit vector pointing
// away from the centre, and the extents match the arguments.
TEST(Mesh, PrimitiveNormalsPointOutwardsAndExtentsMatch) {
	{
		Mesh box(Mesh::MESH_QUADS);
		box.createBox(2, 2, 2);
		// calculateBBox gives extents: a 2 by 2 by 2 box centred on the origin yields (2, 2, 2).
		EXPECT_EQ(Vector3(2, 2, 2), box.calculateBBox());
		for (Polygon *p : box.polygons) {
			for (Vertex *v : p->vertices) {
				// A corner is shared by three faces: the average of their normals is the diagonal.
				Vector3 corner(*v);
				corner.Normalize();
				EXPECT_NEAR(1.0, v->normal.dot(corner), 1e-5);
			}
			// The face normal points out of the face.
			Vector3 centre;
			for (Vertex *v : p->vertices)
				centre += Vector3(*v) * 0.25;
			// Face centres lie at distance 1 on a unit normal, so the dot product is near 1 only
			// if the normal faces outwards.
			EXPECT_GT(p->getFaceNormal().dot(centre), 0.99);
		}
	}
	{
		Mesh sphere(Mesh::MESH_QUADS);
		sphere.createSphere(2, 8, 12);
		// The radius is the largest vertex distance from the origin, here the sphere's radius of
		// 2.
		EXPECT_NEAR(2.0, sphere.getRadius(), 1e-6);
		for (Polygon *p : sphere.polygons) {
			for (Vertex *v : p->vertices) {
				Vector3 radial(*v);
				radial.Normalize();
				EXPECT_NEAR(1.0, v->normal.length(), 1e-5);
				EXPECT_GT(v->normal.dot(radial), 0.9);
			}
		}
	}
	{
		Mesh cone(Mesh::MESH_QUADS);
		cone.createCone(2, 3, 8);
		Vector3 box = cone.calculateBBox();
		EXPECT_NEAR(2.0, box.y, 1e-6); // from -1 to 1
		// The cone's second argument, 3, shows up as an x extent of 6, twice its value.
		EXPECT_NEAR(6.0, box.x, 1e-5);
	}
	{
		Mesh plane(Mesh::MESH_QUADS);
		plane.createPlane(4, 6);
		// The plane lies in y = 0, with its first vertex at (-2, 0, 3), half of each size.
		EXPECT_EQ(Vector3(4, 0, 6), plane.calculateBBox());
		Polygon *quad = plane.getPolygon(0);
		EXPECT_EQ(Vector3(-2, 0, 3), Vector3(*quad->getVertex(0)));
		// fabs accepts a normal facing either up or down the y axis.
		EXPECT_NEAR(1.0, std::fabs(quad->getFaceNormal().y), 1e-9);
	}
}

TEST(Mesh, PolygonNormalTangentAndBounds) {
	Polygon p;
	p.addVertex(0, 0, 0, 0, 0);
	p.addVertex(1, 0, 0, 1, 0);
	p.addVertex(0, 1, 0, 0, 1);
	p.calculateNormal();
	// Counter-clockwise in the xy plane gives +z; calculateNormal also copies it to each vertex
	// normal.
	EXPECT_EQ(Vector3(0, 0, 1), p.getFaceNormal());
	EXPECT_EQ(Vector3(0, 0, 1), p.getVertex(2)->normal);
	p.calculateTangent();
	// The tangent follows increasing u.
	EXPECT_EQ(Vector3(1, 0, 0), p.getFaceTangent());
	EXPECT_EQ(Vector3(1, 0, 0), p.getVertex(1)->tangent);

	// Fewer than three vertices: nothing is computed.
	Polygon line;
	line.addVertex(0, 0, 0);
	line.addVertex(1, 1, 1);
	line.calculateNormal();
	line.calculateTangent();
	// Both stay zero vectors, as on a default-built polygon.
	EXPECT_EQ(Vector3(), line.getFaceNormal());
	EXPECT_EQ(Vector3(), line.getFaceTangent());

	std::unique_ptr<Polygon> t(triangle(1, 2, 4, 0, 2, 5));
	// Min x 1 and min y 0; width 4 - 1 = 3, height 5 - 0 = 5.
	Rectangle r = t->getBounds2D();
	EXPECT_EQ(1, r.x);
	EXPECT_EQ(0, r.y);
	EXPECT_EQ(3, r.w);
	EXPECT_EQ(5, r.h);
	Polygon empty;
	Rectangle e = empty.getBounds2D();
	// An empty polygon reports a 1e9 origin with zero size, not a zero rectangle.
	EXPECT_EQ(1e9, e.x);
	EXPECT_EQ(1e9, e.y);
	EXPECT_EQ(0, e.w);
	EXPECT_EQ(0, e.h);

	// v becomes 1 - v: vertex 0 goes from 0 to 1 and vertex 2 from 1 to 0.
	p.flipUVY();
	EXPECT_EQ(1, p.getVertex(0)->texCoord.y);
	EXPECT_EQ(0, p.getVertex(2)->texCoord.y);
	p.removeVertex(0);
	p.removeVertex(7); // out of range: nothing
	EXPECT_EQ(2u, p.getVertexCount());
}

TEST(Mesh, SmoothNormalsAverageFacesSharingAPosition) {
	// Two triangles folded along the x axis at a right angle share the edge (0,0,0)-(1,0,0).
	Mesh mesh(Mesh::MESH_TRIANGLES);
	Polygon *flat = new Polygon();
	flat->addVertex(0, 0, 0);
	flat->addVertex(1, 0, 0);
	flat->addVertex(0, 1, 0); // normal +z
	Polygon *wall = new Polygon();
	wall->addVertex(1, 0, 0);
	wall->addVertex(0, 0, 0);
	wall->addVertex(0, 0, 1); // normal +y
	mesh.addPolygon(flat);
	mesh.addPolygon(wall);
	// Faces are matched by position: the wall has its own Vertex object at the origin, yet both
	// faces count.
	EXPECT_EQ(2u, mesh.getConnectedFaces(flat->getVertex(0)).size());
	EXPECT_EQ(1u, mesh.getConnectedFaces(flat->getVertex(2)).size());

	mesh.arrayDirtyFlags[RenderDataArray::ARRAY_NORMALS] = false;
	// Without smoothing each vertex keeps its own face normal, +z for the flat triangle.
	mesh.calculateNormals(false);
	EXPECT_EQ(Vector3(0, 0, 1), flat->getVertex(0)->normal);
	mesh.calculateNormals(true);
	// The average of +z and +y, normalised, is (0, √½, √½).
	const double d = std::sqrt(0.5);
	EXPECT_NEAR(0, flat->getVertex(0)->normal.x, 1e-6);
	EXPECT_NEAR(d, flat->getVertex(0)->normal.y, 1e-6);
	EXPECT_NEAR(d, flat->getVertex(0)->normal.z, 1e-6);
	EXPECT_NEAR(d, wall->getVertex(0)->normal.z, 1e-6);
	EXPECT_EQ(Vector3(0, 0, 1), flat->getVertex(2)->normal); // not on the shared edge
	EXPECT_EQ(Vector3(0, 1, 0), wall->getVertex(2)->normal);
	EXPECT_TRUE(mesh.arrayDirtyFlags[RenderDataArray::ARRAY_NORMALS]);
}

TEST(Mesh, BoundsRadiusAndRecentering) {
	Mesh mesh(Mesh::MESH_TRIANGLES);
	// A mesh with no polygons has radius 0.
	EXPECT_EQ(0, mesh.getRadius());
	mesh.addPolygon(triangle(2, 0, 4, 0, 4, 2));
	// Extents are twice the largest absolute coordinate on each axis: x max 4 gives 8, y max 2
	// gives 4.
	EXPECT_EQ(Vector3(8, 4, 0), mesh.calculateBBox());
	// The farthest vertex is (4, 2, 0): √(16 + 4) = √20.
	EXPECT_NEAR(std::sqrt(20.0), mesh.getRadius(), 1e-6);

	mesh.arrayDirtyFlags[RenderDataArray::ARRAY_POSITIONS] = false;
	// The extent is taken with the origin included: min (0, 0, 0), max (4, 2, 0).
	EXPECT_EQ(Vector3(2, 1, 0), mesh.recenterMesh());
	EXPECT_TRUE(mesh.arrayDirtyFlags[RenderDataArray::ARRAY_POSITIONS]);
	EXPECT_EQ(Vector3(0, -1, 0), Vector3(*mesh.getPolygon(0)->getVertex(0)));
	EXPECT_EQ(Vector3(2, 1, 0), Vector3(*mesh.getPolygon(0)->getVertex(2)));
}

TEST(Mesh, DirtyFlagsAndOwnedCaches) {
	Mesh mesh(Mesh::MESH_QUADS);
	for (int i = 0; i < Mesh::NUM_ARRAY_SLOTS; i++) {
		EXPECT_FALSE(mesh.arrayDirtyFlags[i]);
		EXPECT_EQ(nullptr, mesh.renderDataArrays[i]);
	}
	// An index equal to the slot count is ignored and sets no flag.
	mesh.dirtyArray(Mesh::NUM_ARRAY_SLOTS);
	for (int i = 0; i < Mesh::NUM_ARRAY_SLOTS; i++)
		EXPECT_FALSE(mesh.arrayDirtyFlags[i]);
	mesh.dirtyArray(Mesh::NUM_ARRAY_SLOTS - 1);
	EXPECT_TRUE(mesh.arrayDirtyFlags[Mesh::NUM_ARRAY_SLOTS - 1]);
	mesh.addPolygon(triangle(0, 0, 1, 0, 0, 1));
	// addPolygon dirties positions through tangents only, leaving the next slot clear.
	for (int i = RenderDataArray::ARRAY_POSITIONS; i <= RenderDataArray::ARRAY_TANGENTS; i++)
		EXPECT_TRUE(mesh.arrayDirtyFlags[i]);
	EXPECT_FALSE(mesh.arrayDirtyFlags[RenderDataArray::ARRAY_TANGENTS + 1]);
	// dirtyArrays sets every slot, including those past tangents.
	mesh.dirtyArrays();
	EXPECT_TRUE(mesh.arrayDirtyFlags[9]);

	mesh.arrayDirtyFlags[RenderDataArray::ARRAY_NORMALS] = false;
	// The setting is passed to each polygon, and normals are marked dirty so they are rebuilt.
	mesh.useVertexNormals(false);
	EXPECT_FALSE(mesh.getPolygon(0)->useVertexNormals);
	EXPECT_TRUE(mesh.arrayDirtyFlags[RenderDataArray::ARRAY_NORMALS]);

	// The caches and the vertex buffer belong to the mesh; the sanitizer's leak check sees
	// whether clearMesh releases them.
	RenderDataArray *cached = new RenderDataArray();
	cached->arrayData.assign(12, 1.0f);
	mesh.renderDataArrays[RenderDataArray::ARRAY_POSITIONS] = cached;
	mesh.setVertexBuffer(new VertexBuffer());
	mesh.setVertexBuffer(new VertexBuffer()); // the first one is released
	mesh.useVertexColors = true;
	EXPECT_TRUE(mesh.hasVertexBuffer());
	// clearMesh drops the polygons, deletes the cached arrays and vertex buffer, and resets
	// useVertexColors.
	mesh.clearMesh();
	EXPECT_EQ(0u, mesh.getPolygonCount());
	EXPECT_EQ(nullptr, mesh.renderDataArrays[RenderDataArray::ARRAY_POSITIONS]);
	EXPECT_EQ(nullptr, mesh.getVertexBuffer());
	EXPECT_FALSE(mesh.hasVertexBuffer());
	EXPECT_FALSE(mesh.useVertexColors);
}

TEST(Mesh, VertexConstructorsAndBoneWeights) {
	Vertex plain;
	EXPECT_EQ(Vector3(), Vector3(plain));
	// Arguments are position, normal, then uv; the rest position is set to the position.
	Vertex full(1, 2, 3, 0, 1, 0, 0.5, 0.25);
	EXPECT_EQ(Vector3(1, 2, 3), full.restPosition);
	EXPECT_EQ(Vector3(0, 1, 0), full.normal);
	EXPECT_EQ(0.25, full.getTexCoord().y);
	Vertex normalOnly(1, 2, 3, 0, 0, -1);
	EXPECT_EQ(Vector3(0, 0, -1), normalOnly.normal);
	EXPECT_EQ(Vector2(), normalOnly.texCoord);

	// Weights are clamped to [0, 1]: 1.5 becomes 1 and -2 becomes 0.
	full.addBoneAssignment(3, 1.5);
	full.addBoneAssignment(4, -2);
	EXPECT_EQ(1.0, full.getBoneAssignment(0)->weight);
	EXPECT_EQ(0.0, full.getBoneAssignment(1)->weight);
	// An index past the last assignment returns null.
	EXPECT_EQ(nullptr, full.getBoneAssignment(2));

	Vertex copy(full); // owns its own assignments
	// Normalising the original after the copy shows that the copy keeps its own two assignments at
	// different addresses.
	full.normalizeWeights();
	EXPECT_EQ(2u, copy.getNumBoneAssignments());
	EXPECT_NE(full.getBoneAssignment(0), copy.getBoneAssignment(0));

	Vertex zero(0, 0, 0);
	zero.addBoneAssignment(1, 0);
	zero.normalizeWeights(); // all-zero weights stay 0 rather than becoming NaN
	EXPECT_EQ(0.0, zero.getBoneAssignment(0)->weight);
}
