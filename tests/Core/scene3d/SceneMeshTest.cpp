/*
 * Tests scene primitives and scene meshes, first as plain objects and then as pixels drawn by the
 * SceneEntityDrawTest fixture through its draw and readPixel helpers. A table-driven test checks
 * the mesh and bounding box each primitive type builds, including an unknown type and a NaN count.
 * The drawing tests look at the centre of the view, where a primitive placed at z = -5 lands, and
 * at an edge pixel that must stay black. Material tests check that a material without shaders is
 * refused and that one with a shader replaces the entity's own texture. Skinning tests write
 * skeleton files into the fixture's scratch folder, then check both the re-posed vertices and what
 * gets drawn.
 */
#include "SceneEntityDrawFixture.h"
#include "SkeletonFiles.h"
#include "TestFiles.h"

#include "KesBone.h"
#include "KesFixedShader.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesCoreServices.h"
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesSceneMesh.h"
#include "KesScenePrimitive.h"
#include "KesSkeleton.h"
#include "KesVertex.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

class SceneMeshTest : public KesTest::SceneEntityDrawTest {};

// Checks each component within the tolerance: the 1e-6 default absorbs floating-point error in
// computed positions, and passing 0 demands an exact value.
void expectNear(const Vector3 &v, double x, double y, double z, double tolerance = 1e-6) {
	EXPECT_NEAR(v.x, x, tolerance);
	EXPECT_NEAR(v.y, y, tolerance);
	EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(ScenePrimitiveTest, EachTypeBuildsItsShapeAndBoundingBox) {
	struct Case {
		int type;
		double p1, p2, p3, p4;
		Vector3 box;
		bool hasPolygons;
	};
	// Each row gives the four constructor parameters, the expected bBox and whether any polygons
	// are built. A sphere of radius 1.5 gets a box of 3 on every axis. A cylinder with p1 = 2 and
	// p2 = 0.5 gets (1, 2, 1): a diameter of 1 across and a height of 2. Type 9 matches no named
	// type, so it yields a zero box and an empty mesh.
	const Case cases[] = {
		{ScenePrimitive::TYPE_BOX, 1, 2, 3, 0, Vector3(1, 2, 3), true},
		{ScenePrimitive::TYPE_PLANE, 4, 5, 0, 0, Vector3(4, 0, 5), true},
		{ScenePrimitive::TYPE_SPHERE, 1.5, 6, 8, 0, Vector3(3, 3, 3), true},
		{ScenePrimitive::TYPE_CYLINDER, 2, 0.5, 8, 0, Vector3(1, 2, 1), true},
		{ScenePrimitive::TYPE_CONE, 3, 1, 8, 0, Vector3(2, 3, 2), true},
		{ScenePrimitive::TYPE_VPLANE, 4, 5, 0, 0, Vector3(4, 5, 0), true},
		{ScenePrimitive::TYPE_TORUS, 2, 0.5, 8, 6, Vector3(4, 0.5, 4), true},
		{ScenePrimitive::TYPE_UNCAPPED_CYLINDER, 2, 0.5, 8, 0, Vector3(1, 2, 1), true},
		{9, 1, 2, 3, 4, Vector3(0, 0, 0), false},
		// A count that is not a number builds nothing rather than misbehaving.
		{ScenePrimitive::TYPE_SPHERE, 1, std::nan(""), 8, 0, Vector3(2, 2, 2), false},
	};
	for (const Case &c : cases) {
		// Labels any failure inside the loop with the row's type number.
		SCOPED_TRACE("primitive type " + std::to_string(c.type));
		ScenePrimitive primitive(c.type, c.p1, c.p2, c.p3, c.p4, 0);
		expectNear(primitive.bBox, c.box.x, c.box.y, c.box.z);
		EXPECT_EQ(primitive.getMesh()->getPolygonCount() > 0, c.hasPolygons);
		// Primitives keep the radius of the empty mesh: scenes never cull them.
		EXPECT_EQ(primitive.bBoxRadius, 0.0);
	}

	// A cylinder with caps has two more triangles per segment than one without.
	ScenePrimitive capped(ScenePrimitive::TYPE_CYLINDER, 2, 0.5, 8, 0, 0);
	ScenePrimitive open(ScenePrimitive::TYPE_UNCAPPED_CYLINDER, 2, 0.5, 8, 0, 0);
	// With 8 segments, the caps add 2 × 8 = 16 triangles.
	EXPECT_EQ(capped.getMesh()->getPolygonCount(), open.getMesh()->getPolygonCount() + 16);
}

TEST_F(SceneMeshTest, PrimitivesAreDrawnInTheirColourAndUnknownTypesNot) {
	struct Case {
		int type;
		double p1, p2, p3;
		bool drawn;
	};
	const Case cases[] = {
		{ScenePrimitive::TYPE_BOX, 1, 1, 1, true},
		{ScenePrimitive::TYPE_SPHERE, 1, 8, 8, true},
		{ScenePrimitive::TYPE_VPLANE, 2, 2, 0, true},
		{9, 2, 2, 2, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("primitive type " + std::to_string(c.type));
		// Only p1 to p3 vary; p4 is 0 for every row.
		ScenePrimitive primitive(c.type, c.p1, c.p2, c.p3, 0, 0);
		primitive.setPosition(0, 0, -5);
		primitive.setColor(1, 0, 0, 1);
		draw(&primitive);
		// A drawn primitive fills the centre in its red colour; type 9 builds no polygons and
		// leaves the centre black.
		EXPECT_TRUE(pixelNear(readPixel(64, 48), c.drawn ? 255 : 0, 0, 0));
		// The corner stays black, so a primitive must not fill the whole view.
		EXPECT_TRUE(pixelNear(readPixel(5, 5), 0, 0, 0));
	}
}

TEST_F(SceneMeshTest, TexturedPlaneShowsItsPictureFromArraysAndFromAVertexBuffer) {
	// Top row red, green; bottom row blue, white.
	const std::string picture = writePicture("quarters.png", 2, 2, [](int x, int y) {
		if (y == 0)
			return x == 0 ? Color(1.0, 0.0, 0.0, 1.0) : Color(0.0, 1.0, 0.0, 1.0);
		return x == 0 ? Color(0.0, 0.0, 1.0, 1.0) : Color(1.0, 1.0, 1.0, 1.0);
	});
	// Runs the same checks once with client arrays and once with a vertex buffer, so both upload
	// paths must map the texture the same way.
	for (bool vertexBuffer : {false, true}) {
		SCOPED_TRACE(vertexBuffer ? "vertex buffer" : "client arrays");
		ScenePrimitive plane(ScenePrimitive::TYPE_VPLANE, 2, 2, 0, 0, 0);
		plane.setPosition(0, 0, -5);
		plane.loadTexture(picture.c_str(), true);
		ASSERT_NE(plane.getTexture(), nullptr);
		plane.cacheToVertexBuffer(vertexBuffer);
		EXPECT_EQ(plane.getMesh()->hasVertexBuffer(), vertexBuffer);
		draw(&plane);
		// The 2 × 2 plane spans about 46 pixels around the centre.
		EXPECT_TRUE(pixelNear(readPixel(54, 38), 255, 0, 0));
		EXPECT_TRUE(pixelNear(readPixel(74, 38), 0, 255, 0));
		EXPECT_TRUE(pixelNear(readPixel(54, 58), 0, 0, 255));
		EXPECT_TRUE(pixelNear(readPixel(74, 58), 255, 255, 255));
		EXPECT_TRUE(pixelNear(readPixel(64, 8), 0, 0, 0));
	}
	// Errors from both passes accumulate, so checking once at the end covers both.
	EXPECT_EQ(gl->takeGLError(), 0u);
}

TEST_F(SceneMeshTest, MaterialNeedsAShaderAndIsDrawnInsteadOfTheTexture) {
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	// Bytes of 255 are cast, since plain char may be signed.
	char green[4] = {0, static_cast<char>(255), 0, static_cast<char>(255)};
	char red[4] = {static_cast<char>(255), 0, 0, static_cast<char>(255)};
	Texture *ownTexture = materials->createTexture(1, 1, green, true, false, Image::IMAGE_RGBA);
	Texture *materialTexture = materials->createTexture(1, 1, red, true, false, Image::IMAGE_RGBA);

	FixedShader shader;
	Material withoutShaders("empty");
	Material material("red");
	FixedShaderBinding *binding = static_cast<FixedShaderBinding *>(shader.createBinding());
	binding->addTexture("diffuse", materialTexture);
	material.addShader(&shader, binding);

	ScenePrimitive plane(ScenePrimitive::TYPE_VPLANE, 2, 2, 0, 0, 0);
	plane.setPosition(0, 0, -5);
	plane.setTexture(ownTexture);

	// A material with no shaders is not taken: getMaterial stays null, no local options are made,
	// and the plane still shows its own green texture.
	plane.setMaterial(&withoutShaders);
	EXPECT_EQ(plane.getMaterial(), nullptr);
	EXPECT_EQ(plane.getLocalShaderOptions(), nullptr);
	draw(&plane);
	EXPECT_TRUE(pixelNear(readPixel(64, 48), 0, 255, 0));

	// Once the material has a shader, its binding's red diffuse texture is what is drawn, even
	// though the local options hold the green texture.
	plane.setMaterial(&material);
	ASSERT_EQ(plane.getMaterial(), &material);
	// The entity's own options carry its texture as the diffuse texture.
	FixedShaderBinding *options = static_cast<FixedShaderBinding *>(plane.getLocalShaderOptions());
	ASSERT_NE(options, nullptr);
	EXPECT_EQ(options->getDiffuseTexture(), ownTexture);
	draw(&plane);
	EXPECT_TRUE(pixelNear(readPixel(64, 48), 255, 0, 0));

	// Clearing the material also drops the local options, so drawing falls back to the green
	// texture.
	plane.clearMaterial();
	EXPECT_EQ(plane.getLocalShaderOptions(), nullptr);
	draw(&plane);
	EXPECT_TRUE(pixelNear(readPixel(64, 48), 0, 255, 0));
}

TEST_F(SceneMeshTest, SkinningWeighsTheBonesAndLeavesUnboundVerticesAtTheOrigin) {
	// Bone 0 sits at (2, 0, 0) with its rest pose at (-1, 0, 0); bone 1 hangs from it at
	// (0, 3, 0), turned 90 degrees about z, resting at the origin.
	const float half = static_cast<float>(std::sqrt(0.5));
	const std::string file = scratch / "two.skeleton";
	KesTest::writeBytes(file, KesTest::skeletonFile({
		KesTest::BoneRecord{"hip"}.at(2, 0, 0).restingAt(-1, 0, 0),
		KesTest::BoneRecord{"knee"}.withParent(0).at(0, 3, 0).turned(half, 0, 0, half),
	}).bytes);

	// Three vertices: one with two weights, one with no assignment and one naming bone 7, which
	// the two-bone skeleton lacks, so its bone pointer stays null.
	Mesh *mesh = new Mesh(Mesh::MESH_POINTS);
	Polygon *polygon = new Polygon();
	Vertex *weighted = polygon->addVertex(1, 0, 0);
	weighted->restNormal = Vector3(1, 0, 0);
	weighted->addBoneAssignment(0, 0.25);
	weighted->addBoneAssignment(1, 0.75);
	Vertex *unassigned = polygon->addVertex(4, 5, 6);
	Vertex *unknownBone = polygon->addVertex(1, 0, 0);
	unknownBone->addBoneAssignment(7, 1.0);
	mesh->addPolygon(polygon);

	SceneMesh sceneMesh(mesh);
	sceneMesh.loadSkeleton(file.c_str());
	ASSERT_NE(sceneMesh.getSkeleton(), nullptr);
	ASSERT_EQ(sceneMesh.getSkeleton()->getNumBones(), 2u);
	EXPECT_EQ(weighted->getBoneAssignment(1)->bone, sceneMesh.getSkeleton()->getBone(1));
	EXPECT_EQ(unknownBone->getBoneAssignment(0)->bone, nullptr);

	sceneMesh.setRenderer(renderer);
	// renderMeshLocally applies the skeleton to the vertices and fills the render arrays checked
	// below.
	sceneMesh.renderMeshLocally();

	// 0.25 × (2, 0, 0) from bone 0 plus 0.75 × (2, 4, 0) from bone 1.
	expectNear(*weighted, 2, 3, 0);
	// The rest normal (1, 0, 0) becomes 0.25 × (1, 0, 0) from bone 0 plus 0.75 × (0, 1, 0) from
	// bone 1, which is turned 90 degrees. That gives (0.25, 0.75, 0), of length sqrt(0.0625 +
	// 0.5625) = sqrt(0.625), then normalised.
	expectNear(weighted->normal, 0.25 / std::sqrt(0.625), 0.75 / std::sqrt(0.625), 0);
	// No bone that counts: the weighted sums are empty.
	expectNear(*unassigned, 0, 0, 0, 0);
	expectNear(*unknownBone, 0, 0, 0, 0);

	// What was drawn is the re-posed mesh.
	RenderDataArray *positions = mesh->renderDataArrays[RenderDataArray::ARRAY_POSITIONS];
	ASSERT_NE(positions, nullptr);
	// 3 vertices × 3 coordinates; index 3 is the unassigned vertex's x.
	ASSERT_EQ(positions->arrayData.size(), 9u);
	EXPECT_NEAR(positions->arrayData[0], 2.0f, 1e-5);
	EXPECT_NEAR(positions->arrayData[1], 3.0f, 1e-5);
	EXPECT_EQ(positions->arrayData[3], 0.0f);
}

TEST_F(SceneMeshTest, SkinnedMeshIsDrawnWhereItsBonePutsIt) {
	const std::string file = scratch / "one.skeleton";
	KesTest::writeBytes(file, KesTest::skeletonFile({KesTest::BoneRecord{"root"}.at(0, 0, -5)}).bytes);

	// A triangle around the origin, at the camera: outside the view until the bone moves it.
	Mesh *mesh = new Mesh(Mesh::MESH_TRIANGLES);
	Polygon *polygon = new Polygon();
	for (Vertex *vertex : {polygon->addVertex(-1, -1, 0), polygon->addVertex(1, -1, 0), polygon->addVertex(0, 1, 0)})
		vertex->addBoneAssignment(0, 1.0);
	mesh->addPolygon(polygon);
	SceneMesh sceneMesh(mesh);
	// Culling is turned off so the triangle's winding cannot hide it.
	sceneMesh.backfaceCulled = false;

	draw(&sceneMesh);
	EXPECT_TRUE(pixelNear(readPixel(64, 48), 0, 0, 0));

	sceneMesh.loadSkeleton(file.c_str());
	draw(&sceneMesh);
	// The bone at (0, 0, -5) carries all three vertices in front of the camera, where they are
	// drawn in the default white.
	EXPECT_TRUE(pixelNear(readPixel(64, 48), 255, 255, 255));
	// The triangle is small enough to leave pixel (64, 10) black.
	EXPECT_TRUE(pixelNear(readPixel(64, 10), 0, 0, 0));
}
