/*
 * Checks the 2D shape entity by drawing it through the shared screen-draw fixture and reading
 * pixels back, and by inspecting the mesh it builds. Rectangles, ellipses and point-by-point
 * custom shapes are placed, coloured, stroked or given gradients; then a frame is drawn and chosen
 * pixels are compared with expected colours. Other tests skip drawing and read the mesh's polygons
 * and vertices directly, to pin down vertex counts, corner coordinates, texture coordinates and
 * what a resize or type change rebuilds. A parameterised suite maps ellipse segment counts,
 * including zero, negative, tiny and NaN, to the vertex count of the triangle fan.
 */
#include "ScreenDrawFixture.h"

#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesScreenMesh.h"
#include "KesScreenShape.h"
#include "KesVertex.h"

#include <cmath>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

// One pixel check: window coordinates and the expected colour as 0–255 channel values.
struct Probe {
	int x;
	int y;
	int r;
	int g;
	int b;
};

class ScreenShapeTest : public KesTest::ScreenDrawTest {
protected:
	// Reads each probe's pixel from the last drawn frame and expects it within pixelNear's
	// tolerance of the probe colour; a failure names the coordinates, so the failing probe can be
	// found among many.
	void expectProbes(const std::vector<Probe> &probes) {
		for (const Probe &p : probes) {
			EXPECT_TRUE(pixelNear(readPixel(p.x, p.y), p.r, p.g, p.b)) << "at (" << p.x << ", " << p.y << ")";
		}
	}
};

TEST_F(ScreenShapeTest, RectangleIsCentredOnItsPosition) {
	// Width 40 and height 20 centred at (50, 30) span x 50±20 and y 30±10; the probes sit just
	// inside and just outside each edge.
	ScreenShape *rect = add(new ScreenShape(ScreenShape::SHAPE_RECT, 40, 20, 0, 0));
	rect->setPosition(50, 30);
	rect->setColor(1, 0, 0, 1);
	EXPECT_EQ(rect->getPositionMode(), ScreenEntity::POSITION_CENTER);
	drawFrame();
	// Covers x 30..70, y 20..40.
	expectProbes({{50, 30, 255, 0, 0},
		{31, 21, 255, 0, 0},
		{68, 38, 255, 0, 0},
		{28, 30, 0, 0, 0},
		{72, 30, 0, 0, 0},
		{50, 18, 0, 0, 0},
		{50, 42, 0, 0, 0}});
}

TEST_F(ScreenShapeTest, EllipseFillsItsOvalOnly) {
	// Width 60 and height 30 give radii 30 and 15, so x 37 and 91, 27 pixels from the centre, are
	// inside, and x 32, 32 pixels away, is outside.
	ScreenShape *oval = add(new ScreenShape(ScreenShape::SHAPE_CIRCLE, 60, 30, 0, 0));
	oval->setPosition(64, 48);
	oval->setColor(0, 1, 0, 1);
	drawFrame();
	// Radii 30 and 15 around (64, 48).
	expectProbes({{64, 48, 0, 255, 0},
		{37, 48, 0, 255, 0},
		{91, 48, 0, 255, 0},
		{64, 35, 0, 255, 0},
		{64, 61, 0, 255, 0},
		{32, 48, 0, 0, 0},
		{64, 65, 0, 0, 0},
		// Corners of the bounding box lie outside the oval.
		{37, 36, 0, 0, 0},
		{91, 60, 0, 0, 0}});
}

TEST_F(ScreenShapeTest, StrokedCustomPolygonDrawsFillAndOutline) {
	// A custom shape takes its outline from the added points, given relative to its position, so
	// these four form a 40 × 40 square around (64, 48).
	ScreenShape *shape = add(new ScreenShape(ScreenShape::SHAPE_CUSTOM, 40, 40, 0, 0));
	shape->addShapePoint(-20, -20);
	shape->addShapePoint(20, -20);
	shape->addShapePoint(20, 20);
	shape->addShapePoint(-20, 20);
	shape->setPosition(64, 48);
	shape->setColor(0, 0, 1, 1);
	// The stroke is a public flag; at width 3 the probes lying exactly on the edge lines x 44 and
	// 84 read white, while x 38 and 90 stay black.
	shape->strokeEnabled = true;
	shape->setStrokeColor(1, 1, 1, 1);
	shape->setStrokeWidth(3);
	drawFrame();
	// The square spans x 44..84, y 28..68: blue inside, white along the edges.
	expectProbes({{64, 48, 0, 0, 255},
		{50, 40, 0, 0, 255},
		{44, 48, 255, 255, 255},
		{84, 48, 255, 255, 255},
		{64, 28, 255, 255, 255},
		{64, 68, 255, 255, 255},
		{38, 48, 0, 0, 0},
		{90, 48, 0, 0, 0}});
	// Later frames draw the same again: the stroke restored the render state it changed.
	EXPECT_EQ(renderer->getRenderMode(), Renderer::RENDER_FILLED);
	// A second frame checks that the first left nothing behind that would change the fill or the
	// stroke.
	drawFrame();
	expectProbes({{64, 48, 0, 0, 255}, {44, 48, 255, 255, 255}});
}

TEST_F(ScreenShapeTest, StrokeColourIsNotTintedByEntityColour) {
	// Red fill and green stroke: the edge pixel must read pure green, so the stroke colour is
	// drawn as given and not multiplied by the entity colour.
	ScreenShape *rect = add(new ScreenShape(ScreenShape::SHAPE_RECT, 40, 40, 0, 0));
	rect->setPosition(64, 48);
	rect->setColor(1, 0, 0, 1);
	rect->strokeEnabled = true;
	rect->setStrokeColor(0, 1, 0, 1);
	rect->setStrokeWidth(3);
	drawFrame();
	// Left edge at x 44.
	expectProbes({{64, 48, 255, 0, 0}, {44, 48, 0, 255, 0}});
}

TEST_F(ScreenShapeTest, GradientRunsFromTopToBottomAndCanBeCleared) {
	ScreenShape *rect = add(new ScreenShape(ScreenShape::SHAPE_RECT, 60, 60, 0, 0));
	rect->setPosition(64, 48);
	// The first four values are the top colour (red) and the last four the bottom colour (blue).
	rect->setGradient(1, 0, 0, 1, 0, 0, 1, 1);
	drawFrame();
	// Rows 18 (top) to 78 (bottom).
	KesTest::Pixel top = readPixel(64, 19);
	KesTest::Pixel middle = readPixel(64, 48);
	KesTest::Pixel bottom = readPixel(64, 77);
	EXPECT_GT(top.r, 230);
	EXPECT_LT(top.b, 25);
	EXPECT_LT(bottom.r, 25);
	EXPECT_GT(bottom.b, 230);
	// Halfway down, red and blue are each about half, 128 of 255, within 12.
	EXPECT_NEAR(middle.r, 128, 12);
	EXPECT_NEAR(middle.b, 128, 12);

	// After the gradient is cleared, setColor colours the whole rectangle again, so both rows near
	// the edges read green.
	rect->clearGradient();
	rect->setColor(0, 1, 0, 1);
	drawFrame();
	EXPECT_TRUE(pixelNear(readPixel(64, 19), 0, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(64, 77), 0, 255, 0));
}

TEST_F(ScreenShapeTest, EllipseGradientLightsTheHubVertexOnly) {
	// Twelve segments give 14 vertices; the gradient's first colour lands on vertex 0 only and the
	// second on every other vertex.
	ScreenShape oval(ScreenShape::SHAPE_CIRCLE, 20, 20, 12, 0);
	oval.setGradient(1, 0, 0, 1, 0, 1, 0, 1);
	Polygon *polygon = oval.getMesh()->getPolygon(0);
	ASSERT_EQ(polygon->getVertexCount(), 14u);
	EXPECT_TRUE(oval.getMesh()->useVertexColors);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->vertexColor.r, 1.0);
	for (unsigned int i = 1; i < polygon->getVertexCount(); i++) {
		EXPECT_DOUBLE_EQ(polygon->getVertex(i)->vertexColor.g, 1.0) << i;
		EXPECT_DOUBLE_EQ(polygon->getVertex(i)->vertexColor.r, 0.0) << i;
	}
}

// The segment count passed to the constructor and the vertex count the fan is expected to have.
struct EllipseCase {
	double segments;
	unsigned int vertices;
};

class EllipseSegmentsTest : public KesTest::ScreenDrawTest, public ::testing::WithParamInterface<EllipseCase> {};

TEST_P(EllipseSegmentsTest, VertexCountFollowsSegmentCount) {
	// Width and height 100 put the rim at radius 50, so vertex 0, at angle 0, lies at (50, 0).
	ScreenShape oval(ScreenShape::SHAPE_CIRCLE, 100, 100, GetParam().segments, 0);
	ASSERT_EQ(oval.getMesh()->getPolygonCount(), 1u);
	Polygon *polygon = oval.getMesh()->getPolygon(0);
	EXPECT_EQ(polygon->getVertexCount(), GetParam().vertices);
	EXPECT_EQ(oval.getMesh()->getMeshType(), Mesh::MESH_TRIANGLE_FAN);
	// The hub is the rim point at angle 0.
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->x, 50.0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->y, 0.0);
}

// Each count is one vertex at the start plus the rim points from 0 to 360 degrees inclusive: 12
// segments give 13 rim points and 14 vertices, and zero, negative and NaN counts all fall back to
// 361 rim points.
INSTANTIATE_TEST_SUITE_P(Segments, EllipseSegmentsTest,
	::testing::Values(EllipseCase{0, 362}, // one rim point per degree, 0 to 360
		EllipseCase{-5, 362},
		EllipseCase{12, 14},      // 30 degree steps
		EllipseCase{360, 362},
		EllipseCase{1e-9, 2},     // a step past 360: the rim point at 0 only
		EllipseCase{std::nan(""), 362}));

TEST_F(ScreenShapeTest, RectangleCornersAndSnapping) {
	// Width 101 gives a half width of 50.5, so without snapping the corners sit at ±50.5.
	ScreenShape rect(ScreenShape::SHAPE_RECT, 101, 50, 0, 0);
	Polygon *polygon = rect.getMesh()->getPolygon(0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->x, -50.5);
	EXPECT_DOUBLE_EQ(polygon->getVertex(1)->x, 50.5);
	// Top edge first, the picture's top (v = 1) on it.
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->y, -25);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->getTexCoord().y, 1.0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(3)->getTexCoord().y, 0.0);

	// With snapping on, rebuilding moves each half-pixel corner up to the next whole pixel, -50.5
	// to -50 and 50.5 to 51, while the hitbox keeps x -50.5 and width 101.
	rect.snapToPixels = true;
	rect.setShapeType(ScreenShape::SHAPE_RECT);
	polygon = rect.getMesh()->getPolygon(0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->x, -50);
	EXPECT_DOUBLE_EQ(polygon->getVertex(1)->x, 51);

	Rectangle box = rect.getHitbox();
	EXPECT_DOUBLE_EQ(box.x, -50.5);
	EXPECT_DOUBLE_EQ(box.w, 101);
}

TEST_F(ScreenShapeTest, SetShapeSizeMovesRectangleButRebuildsEllipse) {
	ScreenShape rect(ScreenShape::SHAPE_RECT, 10, 10, 0, 0);
	Polygon *before = rect.getMesh()->getPolygon(0);
	// Resizing a rectangle reuses the same polygon; 31 × 21 puts its corners at (-15, -10) and
	// (16, 11), whole numbers, while the hitbox keeps the exact half height, -10.5.
	rect.setShapeSize(31, 21);
	ASSERT_EQ(rect.getMesh()->getPolygonCount(), 1u);
	EXPECT_EQ(rect.getMesh()->getPolygon(0), before);
	EXPECT_DOUBLE_EQ(before->getVertex(0)->x, -15);
	EXPECT_DOUBLE_EQ(before->getVertex(0)->y, -10);
	EXPECT_DOUBLE_EQ(before->getVertex(2)->x, 16);
	EXPECT_DOUBLE_EQ(before->getVertex(2)->y, 11);
	EXPECT_DOUBLE_EQ(rect.getWidth(), 31);
	EXPECT_DOUBLE_EQ(rect.getHitbox().y, -10.5);

	ScreenShape oval(ScreenShape::SHAPE_CIRCLE, 10, 10, 12, 0);
	// An ellipse is rebuilt instead: with 12 segments the new half sizes 20 and 10 put vertex 0 at
	// x 20 and vertex 4 at y 10.
	oval.setShapeSize(40, 20);
	ASSERT_EQ(oval.getMesh()->getPolygonCount(), 1u);
	Polygon *rebuilt = oval.getMesh()->getPolygon(0);
	EXPECT_DOUBLE_EQ(rebuilt->getVertex(0)->x, 20);
	// The rim point at 90 degrees (vertex 4 with 30 degree steps) lies at half the new height.
	EXPECT_NEAR(rebuilt->getVertex(4)->y, 10, 1e-6);
}

TEST_F(ScreenShapeTest, ShapePointsOnlyGoToCustomShapes) {
	ScreenShape rect(ScreenShape::SHAPE_RECT, 10, 10, 0, 0);
	// On a rectangle the point is dropped: the polygon keeps its four corners and no custom
	// polygon is created.
	rect.addShapePoint(1, 2);
	EXPECT_EQ(rect.getMesh()->getPolygon(0)->getVertexCount(), 4u);
	EXPECT_EQ(rect.customShapePolygon, nullptr);

	ScreenShape custom(ScreenShape::SHAPE_CUSTOM, 10, 10, 0, 0);
	custom.addShapePoint(1, 2);
	ASSERT_NE(custom.customShapePolygon, nullptr);
	EXPECT_EQ(custom.customShapePolygon->getVertexCount(), 1u);
	// Switching type deletes the custom polygon with the old mesh; later points are ignored.
	custom.setShapeType(ScreenShape::SHAPE_RECT);
	EXPECT_EQ(custom.customShapePolygon, nullptr);
	custom.addShapePoint(3, 4);
	EXPECT_EQ(custom.getMesh()->getVertexCount(), 4u);

	// Type 7 builds no polygon at all.
	ScreenShape empty(7, 10, 10, 0, 0);
	EXPECT_EQ(empty.getMesh()->getPolygonCount(), 0u);
}

TEST_F(ScreenShapeTest, CloneCopiesShapeAndEndsInCentreMode) {
	// The last constructor argument lands in option4, which the clone must copy; 12 segments give
	// 14 vertices.
	ScreenShape source(ScreenShape::SHAPE_CIRCLE, 30, 20, 12, 7);
	source.setPosition(5, 6);
	source.strokeEnabled = true;
	source.setStrokeColor(0.25, 0.5, 0.75, 1);
	source.setStrokeWidth(4);
	source.lineSmooth = true;
	// Top-left mode on the source, yet the clone must read centre mode.
	source.setPositionMode(ScreenEntity::POSITION_TOPLEFT);

	std::unique_ptr<Entity> cloned(source.Clone(false, false));
	ScreenShape *clone = dynamic_cast<ScreenShape *>(cloned.get());
	ASSERT_NE(clone, nullptr);
	EXPECT_EQ(clone->getShapeType(), ScreenShape::SHAPE_CIRCLE);
	EXPECT_DOUBLE_EQ(clone->getWidth(), 30);
	EXPECT_DOUBLE_EQ(clone->getHeight(), 20);
	EXPECT_DOUBLE_EQ(clone->option4, 7);
	EXPECT_EQ(clone->getMesh()->getVertexCount(), 14u);
	EXPECT_TRUE(clone->strokeEnabled);
	EXPECT_DOUBLE_EQ(clone->strokeColor.b, 0.75);
	EXPECT_DOUBLE_EQ(clone->strokeWidth, 4);
	EXPECT_TRUE(clone->lineSmooth);
	EXPECT_DOUBLE_EQ(clone->getPosition().x, 5);
	EXPECT_EQ(clone->getPositionMode(), ScreenEntity::POSITION_CENTER);
	// The clone builds its own mesh rather than sharing the source's.
	EXPECT_NE(clone->getMesh(), source.getMesh());
}

TEST_F(ScreenShapeTest, ScreenMeshFitsHitBoxAndDrawsItsMesh) {
	// A right triangle from (-10, -5) to (30, 25): the hitbox is its bounding box, 40 × 30 at
	// (-10, -5).
	Mesh *mesh = new Mesh(Mesh::MESH_TRIANGLES);
	Polygon *triangle = new Polygon();
	triangle->addVertex(-10, -5, 0);
	triangle->addVertex(30, -5, 0);
	triangle->addVertex(-10, 25, 0);
	mesh->addPolygon(triangle);
	ScreenMesh *screenMesh = add(ScreenMesh::ScreenMeshWithMesh(mesh));
	Rectangle box = screenMesh->getHitbox();
	EXPECT_DOUBLE_EQ(box.x, -10);
	EXPECT_DOUBLE_EQ(box.y, -5);
	EXPECT_DOUBLE_EQ(box.w, 40);
	EXPECT_DOUBLE_EQ(box.h, 30);

	// In centre mode at (40, 40), the pixel (33, 38) falls inside the triangle and (60, 60)
	// outside it.
	screenMesh->setPositionMode(ScreenEntity::POSITION_CENTER);
	screenMesh->setPosition(40, 40);
	screenMesh->setColor(1, 1, 0, 1);
	drawFrame();
	expectProbes({{33, 38, 255, 255, 0}, {60, 60, 0, 0, 0}});

	// A mesh with no polygons gets a zero-sized hitbox at the origin.
	std::unique_ptr<ScreenMesh> emptyMesh(ScreenMesh::ScreenMeshWithType(Mesh::MESH_QUADS));
	emptyMesh->updateHitBox();
	box = emptyMesh->getHitbox();
	EXPECT_DOUBLE_EQ(box.w, 0);
	EXPECT_DOUBLE_EQ(box.h, 0);
	EXPECT_DOUBLE_EQ(box.x, 0);
}

} // namespace
