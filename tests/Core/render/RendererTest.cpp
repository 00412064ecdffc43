/*
 * Drives the shared logic of the abstract Renderer through a subclass whose graphics calls do
 * nothing except record sizes, matrices, translations and data-array traffic. Each test builds a
 * fresh RecordingRenderer and sets base-class state through setters or public fields. It then
 * calls one base-class routine and checks either that state or what the recorder captured. The
 * routines covered are defaults and setters, billboarding, light lists and their sorting,
 * ray-triangle intersection, per-mesh data-array caching and picking a polygon in ortho mode. The
 * base class can reach the recorder's modelview field only through getModelviewMatrix and
 * setModelviewMatrix, so tests plant matrices there and read results back.
 */
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesRenderer.h"
#include "KesVertex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace Kestrune;

namespace {

/// The abstract renderer with every graphics-library operation reduced to a no-op, recording
/// what the base class asks of it.
class RecordingRenderer : public Renderer {
public:
	// Writes the base class's resolution fields; the picking test sets a 100 × 100 window here so
	// window pixels line up with a 100 × 100 ortho extent.
	void Resize(int x, int y) override {
		xRes = x;
		yRes = y;
	}
	void BeginRender() override {}
	void EndRender() override {}
	Cubemap *createCubemap(Texture *, Texture *, Texture *, Texture *, Texture *, Texture *) override {
		return nullptr;
	}
	Texture *createTexture(unsigned int, unsigned int, char *, bool, bool, int) override { return nullptr; }
	void destroyTexture(Texture *) override {}
	void createRenderTextures(Texture **, Texture **, int, int, bool) override {}
	Texture *createFramebufferTexture(unsigned int, unsigned int) override { return nullptr; }
	void bindFrameBufferTexture(Texture *) override {}
	void unbindFramebuffers() override {}
	Image *renderScreenToImage() override { return nullptr; }
	// Counted so a test can check how many setters reset the viewport.
	void resetViewport() override { resetViewportCalls++; }
	void loadIdentity() override {}
	void setOrthoMode(double, double, bool) override {}
	// Stores the ortho extent in the base class's fields and makes no library call, so picking can
	// be tested without a graphics context.
	void _setOrthoMode(double x, double y) override {
		orthoSizeX = x;
		orthoSizeY = y;
	}
	void setPerspectiveMode() override {}
	void setTexture(Texture *) override {}
	void enableBackfaceCulling(bool) override {}
	void clearScreen() override {}
	void translate2D(double, double) override {}
	void rotate2D(double) override {}
	void scale2D(Vector2 *) override {}
	void setVertexColor(double, double, double, double) override {}
	void pushRenderDataArray(RenderDataArray *array) override { pushed.push_back(array); }
	// Counts each build and stores the mesh's vertex count as the array's only element, so a test
	// can tell a fresh build (after a vertex was added) from a cached array handed back again.
	RenderDataArray *createRenderDataArrayForMesh(Mesh *mesh, int arrayType) override {
		builds++;
		RenderDataArray *array = new RenderDataArray();
		array->arrayType = arrayType;
		array->arrayData.push_back(static_cast<float>(mesh->getVertexCount()));
		return array;
	}
	RenderDataArray *createRenderDataArray(int) override { return nullptr; }
	void setRenderArrayData(RenderDataArray *, double *) override {}
	void drawArrays(int) override {}
	// Both overloads record the offset, so the translation that setCameraPosition applies can be
	// read back.
	void translate3D(Vector3 *position) override { translations.push_back(*position); }
	void translate3D(double x, double y, double z) override { translations.push_back(Vector3(x, y, z)); }
	void scale3D(Vector3 *) override {}
	void pushMatrix() override {}
	void popMatrix() override {}
	void setLineSmooth(bool) override {}
	void setLineSize(double) override {}
	void enableLighting(bool) override {}
	void enableFog(bool) override {}
	void setFogProperties(int, Color, double, double, double) override {}
	void multModelviewMatrix(Matrix4) override {}
	// Paired with getModelviewMatrix below: billboarding reads the matrix, changes it and writes
	// it back, and the test sees the result in this field.
	void setModelviewMatrix(Matrix4 m) override { modelview = m; }
	void setBlendingMode(int) override {}
	void applyMaterial(Material *, ShaderBinding *, unsigned int) override {}
	void clearShader() override {}
	void setDepthFunction(int) override {}
	void createVertexBufferForMesh(Mesh *) override {}
	void drawVertexBuffer(VertexBuffer *, bool) override {}
	void enableDepthTest(bool) override {}
	void enableDepthWrite(bool) override {}
	void setClippingPlanes(double, double) override {}
	void enableAlphaTest(bool) override {}
	void clearBuffer(bool, bool) override {}
	void drawToColorBuffer(bool) override {}
	void drawScreenQuad(double, double) override {}
	void cullFrontFaces(bool) override {}
	Vector3 projectRayFrom2DCoordinate(double, double) override { return Vector3(0, 0, -1); }
	Matrix4 getProjectionMatrix() override { return Matrix4(); }
	Matrix4 getModelviewMatrix() override { return modelview; }
	Vector3 Unproject(double, double) override { return Vector3(); }

	// Exposes the base class's shadersEnabled flag to the defaults test.
	bool shadersOn() const { return shadersEnabled; }

	Matrix4 modelview;
	int builds = 0;
	int resetViewportCalls = 0;
	std::vector<RenderDataArray *> pushed;
	std::vector<Vector3> translations;
};

// Only importance, position and type vary. The direction is down -z, the colour is (1, 0.5, 0.25)
// with alpha 0.1, shadows are off and there is no texture matrix, so lists and sorting can be
// checked without the other arguments mattering.
void addSimpleLight(Renderer &r, int importance, Vector3 position, int type) {
	r.addLight(importance, position, Vector3(0, 0, -1), type, Color(1.0, 0.5, 0.25, 0.1), Color(), 1.0, 0.0, 0.0,
		1.0, 45.0, 2.0, false, nullptr, nullptr);
}

} // namespace

TEST(RendererTest, FreshRendererDefaults) {
	RecordingRenderer r;
	// The expected grey is 0.2f widened to double, which differs from the double 0.2.
	const double grey = static_cast<double>(0.2f);
	EXPECT_EQ(r.clearColor, Color(grey, grey, grey, 0.0));
	EXPECT_EQ(r.ambientColor, Color(0.0, 0.0, 0.0, 1.0));
	EXPECT_DOUBLE_EQ(r.getFOV(), 45.0);
	EXPECT_EQ(r.getTextureFilteringMode(), Renderer::FILTER_LINEAR);
	EXPECT_EQ(r.getRenderMode(), Renderer::RENDER_FILLED);
	EXPECT_TRUE(r.shadersOn());
	EXPECT_TRUE(r.getClearEachFrame());
	EXPECT_FALSE(r.isScissorEnabled());
	EXPECT_FALSE(r.isOrthoMode());
	EXPECT_EQ(r.getXRes(), 0);
	EXPECT_DOUBLE_EQ(r.exposureLevel, 1.0);
	EXPECT_EQ(r.numLights, 0);
	// Name lookup is exact: the underscored name yields the address of the ambient colour field,
	// while the camel-case spelling finds nothing.
	EXPECT_EQ(r.getDataPointerForName("ambient_color"), static_cast<void *>(&r.ambientColor));
	EXPECT_EQ(r.getDataPointerForName("ambientColor"), nullptr);

	r.setClearColor(Color(0.1, 0.2, 0.3, 0.4));
	EXPECT_EQ(r.clearColor, Color(0.1, 0.2, 0.3, 0.4));
	r.setFOV(60.0);
	r.setViewportSize(320, 200);
	// setFOV and setViewportSize together must reset the viewport twice.
	EXPECT_EQ(r.resetViewportCalls, 2);
	EXPECT_DOUBLE_EQ(r.getViewportWidth(), 320.0);
	r.setCameraPosition(Vector3(1, 2, 3));
	ASSERT_EQ(r.translations.size(), 1u);
	// The camera position is applied as the opposite translation, so (1, 2, 3) becomes (-1, -2,
	// -3).
	EXPECT_EQ(r.translations[0], Vector3(-1, -2, -3));
}

TEST(RendererTest, BillboardKeepsTranslationAndDropsRotation) {
	RecordingRenderer r;
	// The first values hold a quarter turn about z, and the last four place the matrix at (5, 6,
	// 7).
	r.modelview = Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
	r.billboardMatrixWithScale(Vector3(2, 3, 4));
	// The rotation block becomes a diagonal of the scale (2, 3, 4), while the translation row
	// stays as it was.
	EXPECT_EQ(r.modelview, Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1));
}

TEST(RendererTest, AddLightFillsTheListsByType) {
	RecordingRenderer r;
	Matrix4 shadowMatrix;
	shadowMatrix.setPosition(1, 2, 3);
	// Every argument is distinct, so each field copied into the LightInfo can be told apart. The
	// texture matrix comes in by pointer and carries a translation, so it differs from identity.
	r.addLight(3, Vector3(1, 2, 3), Vector3(0, -1, 0), Renderer::LIGHT_SPOT, Color(0.5, 0.6, 0.7, 0.8),
		Color(0.1, 0.2, 0.3, 0.4), 1.0, 0.5, 0.25, 2.0, 30.0, 4.0, true, &shadowMatrix, nullptr);
	addSimpleLight(r, 0, Vector3(), Renderer::LIGHT_AREA);
	// Type 2 adds to neither the area count nor the spot count below; it lands only in the full
	// list.
	addSimpleLight(r, 0, Vector3(), 2);

	EXPECT_EQ(r.numLights, 3);
	EXPECT_EQ(r.lights.size(), 3u);
	EXPECT_EQ(r.numAreaLights, 1);
	EXPECT_EQ(r.areaLights.size(), 1u);
	EXPECT_EQ(r.numSpotLights, 1);
	ASSERT_EQ(r.spotLights.size(), 1u);

	const LightInfo &spot = r.spotLights[0];
	EXPECT_EQ(spot.lightImportance, 3);
	// Only red, green and blue of the colour are kept; the 0.8 alpha is not part of the Vector3.
	EXPECT_EQ(spot.color, Vector3(0.5, 0.6, 0.7));
	EXPECT_EQ(spot.specularColor, Color(0.1, 0.2, 0.3, 0.4));
	EXPECT_EQ(spot.dir, Vector3(0, -1, 0));
	EXPECT_DOUBLE_EQ(spot.linearAttenuation, 0.5);
	EXPECT_DOUBLE_EQ(spot.quadraticAttenuation, 0.25);
	EXPECT_DOUBLE_EQ(spot.intensity, 2.0);
	EXPECT_DOUBLE_EQ(spot.spotlightCutoff, 30.0);
	EXPECT_DOUBLE_EQ(spot.spotlightExponent, 4.0);
	EXPECT_TRUE(spot.shadowsEnabled);
	EXPECT_EQ(spot.textureMatrix, shadowMatrix);
	// A null texture-matrix pointer leaves the identity.
	EXPECT_EQ(r.areaLights[0].textureMatrix, Matrix4());
	EXPECT_EQ(r.lights[2].type, 2);

	r.clearLights();
	// clearLights resets all three counters and empties all three lists.
	EXPECT_EQ(r.numLights + r.numAreaLights + r.numSpotLights, 0);
	EXPECT_TRUE(r.lights.empty() && r.areaLights.empty() && r.spotLights.empty());
}

TEST(RendererTest, SortLightsByImportanceThenDistance) {
	struct Case {
		const char *what;
		Vector3 modelviewTranslation;
		Vector3 cameraTranslation;
		std::vector<int> expectedImportanceOrder; // lights tagged by x position below
		std::vector<double> expectedX;
	};
	// Lights: importance 0 at x 5, importance 0 at x 1, importance 1 at x 10.
	const Case cases[] = {
		{"base at origin: nearest first, important ahead", Vector3(), Vector3(), {1, 0, 0}, {10, 1, 5}},
		{"base at x 10 from the model-view", Vector3(10, 0, 0), Vector3(), {1, 0, 0}, {10, 5, 1}},
		{"camera at x 4: lights seen from the camera", Vector3(), Vector3(4, 0, 0), {1, 0, 0}, {10, 5, 1}},
	};
	// Higher importance sorts first, so the x 10 light leads every case. The other two go by
	// distance from a reference point. From the origin, x 1 (distance 1) precedes x 5 (5). From
	// the model-view's x 10, x 5 (5) precedes x 1 (9). From the camera at x 4, x 5 (1) precedes x
	// 1 (3).
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The area list and the spot list are each sorted by the same rule.
		for (int type : {Renderer::LIGHT_AREA, Renderer::LIGHT_SPOT}) {
			RecordingRenderer r;
			// Planted straight into the recorder's field, which the base class reads through
			// getModelviewMatrix.
			r.modelview.setPosition(c.modelviewTranslation);
			Matrix4 camera;
			camera.setPosition(c.cameraTranslation);
			r.setCameraMatrix(camera);
			addSimpleLight(r, 0, Vector3(5, 0, 0), type);
			addSimpleLight(r, 0, Vector3(1, 0, 0), type);
			addSimpleLight(r, 1, Vector3(10, 0, 0), type);
			r.sortLights();
			const std::vector<LightInfo> &sorted = type == Renderer::LIGHT_AREA ? r.areaLights : r.spotLights;
			ASSERT_EQ(sorted.size(), 3u);
			for (size_t i = 0; i < 3; i++) {
				EXPECT_EQ(sorted[i].lightImportance, c.expectedImportanceOrder[i]) << "position " << i;
				EXPECT_DOUBLE_EQ(sorted[i].position.x, c.expectedX[i]) << "position " << i;
			}
			// The full list keeps the order of addition.
			EXPECT_DOUBLE_EQ(r.lights[0].position.x, 5.0);
		}
	}
}

TEST(RendererTest, RayTriangleIntersectCases) {
	// Triangle in the z = 0 plane: u runs along y (towards c1), v along x (towards c2).
	const Vector3 c0(0, 0, 0), c1(0, 1, 0), c2(1, 0, 0);
	struct Case {
		const char *what;
		Vector3 origin;
		Vector3 direction;
		bool reversedWinding;
		bool hit;
	};
	// u is the origin's y and v its x. A hit needs u and v each at least -0.001 and u + v at most
	// 1.001. So y -0.0005 and x -0.0009 hit, while y -0.002 misses; 0.5 + 0.5005 = 1.0005 hits and
	// 0.6 + 0.6 = 1.2 misses. The test is one-sided, since swapping c1 and c2 turns a hit into a
	// miss.
	const Case cases[] = {
		{"inside, from the front", Vector3(0.25, 0.25, 1), Vector3(0, 0, -1), false, true},
		{"inside, opposite winding", Vector3(0.25, 0.25, 1), Vector3(0, 0, -1), true, false},
		{"triangle behind the origin", Vector3(0.25, 0.25, -1), Vector3(0, 0, -1), false, false},
		{"u slightly below 0 still hits", Vector3(0.25, -0.0005, 1), Vector3(0, 0, -1), false, true},
		{"u below -0.001 misses", Vector3(0.25, -0.002, 1), Vector3(0, 0, -1), false, false},
		{"v slightly below 0 still hits", Vector3(-0.0009, 0.5, 1), Vector3(0, 0, -1), false, true},
		{"u + v just above 1 within tolerance", Vector3(0.5, 0.5005, 1), Vector3(0, 0, -1), false, true},
		{"u + v beyond 1.001", Vector3(0.6, 0.6, 1), Vector3(0, 0, -1), false, false},
		{"ray parallel to the plane", Vector3(0.25, 0.25, 0.5), Vector3(1, 0, 0), false, false},
	};
	RecordingRenderer r;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A miss must leave this value untouched. A hit must overwrite it with the point on z = 0
		// straight below the origin.
		Vector3 hit(-7, -7, -7);
		bool result = c.reversedWinding ? r.rayTriangleIntersect(c.origin, c.direction, c0, c2, c1, &hit)
		                                : r.rayTriangleIntersect(c.origin, c.direction, c0, c1, c2, &hit);
		EXPECT_EQ(result, c.hit);
		if (c.hit) {
			EXPECT_NEAR(hit.x, c.origin.x, 1e-9);
			EXPECT_NEAR(hit.y, c.origin.y, 1e-9);
			EXPECT_NEAR(hit.z, 0.0, 1e-9);
		} else {
			EXPECT_EQ(hit, Vector3(-7, -7, -7));
		}
	}
}

TEST(RendererTest, PushDataArrayForMeshRebuildsOnlyWhenDirty) {
	RecordingRenderer r;
	Mesh mesh(Mesh::MESH_TRIANGLES);
	Polygon *polygon = new Polygon();
	polygon->addVertex(0, 0, 0);
	polygon->addVertex(1, 0, 0);
	polygon->addVertex(0, 1, 0);
	mesh.addPolygon(polygon);

	// The first push builds the array and caches it in the mesh; the second pushes the same
	// pointer without building.
	r.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_POSITIONS);
	r.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_POSITIONS);
	ASSERT_EQ(r.pushed.size(), 2u);
	EXPECT_EQ(r.builds, 1);
	EXPECT_EQ(r.pushed[0], r.pushed[1]);
	EXPECT_EQ(r.pushed[0], mesh.renderDataArrays[RenderDataArray::ARRAY_POSITIONS]);
	// A build clears that type's dirty flag, which is what lets later pushes reuse the array.
	EXPECT_FALSE(mesh.arrayDirtyFlags[RenderDataArray::ARRAY_POSITIONS]);

	// Another type is built and cached on its own.
	r.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_TEXCOORDS);
	EXPECT_EQ(r.builds, 2);

	polygon->addVertex(1, 1, 0);
	// Marking the slot stale makes exactly one of the next two pushes build, and the new array
	// records 4 vertices.
	mesh.dirtyArray(RenderDataArray::ARRAY_POSITIONS);
	r.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_POSITIONS);
	r.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_POSITIONS);
	EXPECT_EQ(r.builds, 3);
	ASSERT_EQ(r.pushed.size(), 5u);
	EXPECT_EQ(r.pushed[3], r.pushed[4]);
	EXPECT_FLOAT_EQ(r.pushed[4]->arrayData[0], 4.0f);

	// Out-of-range types are ignored rather than indexing past the cache.
	r.pushDataArrayForMesh(&mesh, Mesh::NUM_ARRAY_SLOTS);
	r.pushDataArrayForMesh(&mesh, -1);
	EXPECT_EQ(r.builds, 3);
}

TEST(RendererTest, PickingAPolygonInOrthoMode) {
	// 100 × 100 window under a 100 × 100 ortho extent: window pixel (x, y) casts a ray down
	// -z from (x - 50, 50 - y). Shapes sit at z -10, in front of the ray's origin.
	struct Case {
		const char *what;
		int vertices; // 3: triangle, 4: quad, other: unsupported
		bool counterClockwise;
		// Tests the vertices in the opposite order; see the note on triangle and quad order among
		// the cases.
		bool reverseDirection;
		bool testBackfacing;
		Vector3 modelTranslation;
		bool withAdjust; // an extra translation of (-30, 0, 0) put before the model matrix
		Vector3 cameraTranslation;
		double x, y;
		bool expected;
	};
	// The quad at model x 10 spans ortho x 0 to 20, so pixel 60 maps to x 10 (inside) and pixel 75
	// to x 25 (outside). Raised to y 20, it spans y 10 to 30, so pixel y 30 maps to y 20 (inside).
	// The adjust matrix moves it to x -30 to -10, reached by pixel 30 (x -20). A camera at x 20
	// shows it at -20 to 0, reached by pixel 40 (x -10).
	const Case cases[] = {
		{"quad, front winding, inside", 4, true, false, false, Vector3(10, 0, -10), false, Vector3(), 60, 50, true},
		{"quad, front winding, past its right edge", 4, true, false, false, Vector3(10, 0, -10), false, Vector3(), 75, 50, false},
		{"quad, window y grows downwards", 4, true, false, false, Vector3(0, 20, -10), false, Vector3(), 50, 30, true},
		{"quad, window y grows downwards, below it", 4, true, false, false, Vector3(0, 20, -10), false, Vector3(), 50, 70, false},
		{"quad, reversed winding misses its back", 4, true, true, false, Vector3(10, 0, -10), false, Vector3(), 60, 50, false},
		{"quad, reversed winding hits with back faces", 4, true, true, true, Vector3(10, 0, -10), false, Vector3(), 60, 50, true},
		{"clockwise quad, reversed winding", 4, false, true, false, Vector3(10, 0, -10), false, Vector3(), 60, 50, true},
		// Triangles are tested in vertex order first, quads in reverse order: a triangle's front
		// winding is the quad's back winding.
		{"clockwise triangle, front winding", 3, false, false, false, Vector3(0, 0, -10), false, Vector3(), 55, 52, true},
		{"counter-clockwise triangle, front only", 3, true, false, false, Vector3(0, 0, -10), false, Vector3(), 55, 52, false},
		{"counter-clockwise triangle, reversed", 3, true, true, false, Vector3(0, 0, -10), false, Vector3(), 55, 52, true},
		{"counter-clockwise triangle, back faces", 3, true, false, true, Vector3(0, 0, -10), false, Vector3(), 55, 52, true},
		{"five vertices are never picked", 5, true, false, true, Vector3(0, 0, -10), false, Vector3(), 50, 50, false},
		{"adjust matrix moves the quad left", 4, true, false, false, Vector3(10, 0, -10), true, Vector3(), 30, 50, true},
		{"adjust matrix: old place is empty", 4, true, false, false, Vector3(10, 0, -10), true, Vector3(), 60, 50, false},
		{"camera moved right sees the quad further left", 4, true, false, false, Vector3(10, 0, -10), false, Vector3(20, 0, 0), 40, 50, true},
		{"shape behind the ray origin", 4, true, false, true, Vector3(0, 0, 10), false, Vector3(), 50, 50, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RecordingRenderer r;
		r.Resize(100, 100);
		r._setOrthoMode(100, 100);
		Matrix4 camera;
		camera.setPosition(c.cameraTranslation);
		r.setCameraMatrix(camera);

		// A 20 × 20 square (or the triangle of its first three corners) centred on its origin,
		// counter-clockwise with y up unless stated otherwise.
		const double corners[5][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}, {-12, 0}};
		Polygon polygon;
		for (int i = 0; i < c.vertices; i++) {
			// Clockwise shapes take the same corners in reverse. The triangle becomes (10, 10),
			// (10, -10), (-10, -10), which still contains pixel (55, 52), mapped to (5, -2).
			const int k = c.counterClockwise ? i : (c.vertices - 1 - i);
			polygon.addVertex(corners[k][0], corners[k][1], 0.0);
		}
		Matrix4 model;
		model.setPosition(c.modelTranslation);
		Matrix4 adjust;
		adjust.setPosition(-30, 0, 0);
		EXPECT_EQ(r.test2DCoordinateInPolygon(c.x, c.y, &polygon, model, true, c.testBackfacing, false,
					  c.reverseDirection, c.withAdjust ? &adjust : nullptr),
			c.expected);
	}
	RecordingRenderer r;
	// A null polygon is never picked, whatever the flags.
	EXPECT_FALSE(r.test2DCoordinateInPolygon(0, 0, nullptr, Matrix4(), true, true, false, false, nullptr));
}
