/*
 * Builds the mesh for a 2D shape sized by width and height: a centred rectangle of quads, an
 * ellipse drawn as a triangle fan, or a custom fan polygon whose points the caller adds one by
 * one. buildShapeMesh throws the old polygons away and makes new ones from shapeType, width,
 * height, option3 and snapToPixels, so those must be set before it runs. Resizing a rectangle
 * moves its four corners in place, which keeps their texture coordinates and vertex colours.
 * Render draws the fill, then, if stroke is on, the same positions again in wireframe. Copy
 * assignment rebuilds from the other shape's type and size, and cloning relies on it.
 */
#include "KesScreenShape.h"

#include "KesCoreServices.h"
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesRenderer.h"
#include "KesVertex.h"
#include "MathPrivate.h"

#include <cmath>

namespace Kestrune {

// option1 and option2 become width and height; option3 is read as the circle's point count when
// the mesh is built.
ScreenShape::ScreenShape(int shapeType, double option1, double option2, double option3, double option4)
	: ScreenMesh(Mesh::MESH_QUADS), strokeEnabled(false), strokeColor(1.0, 1.0, 1.0, 1.0), strokeWidth(1.0),
	  option1(option1), option2(option2), option3(option3), option4(option4), customShapePolygon(nullptr),
	  shapeType(shapeType) {
	width = option1;
	height = option2;
	setHitbox(option1, option2);
	buildShapeMesh();
	// Set after the build: the vertices are already laid out around the origin.
	positionMode = POSITION_CENTER;
	strokeEnabled = false;
}

ScreenShape::~ScreenShape() {}

void ScreenShape::buildShapeMesh() {
	mesh->clearMesh();
	// clearMesh deleted the custom polygon with the others.
	customShapePolygon = nullptr;
	const double w = width;
	const double h = height;
	switch (shapeType) {
	case SHAPE_RECT: {
		mesh->setMeshType(Mesh::MESH_QUADS);
		double hw = 0.5 * w;
		double hh = 0.5 * h;
		// Only the half-size is floored, while the far edges use w - hw and h - hh, so the full
		// size is kept: w = 5 gives hw = 2 and x from -2 to 3.
		if (snapToPixels) {
			hw = std::floor(hw);
			hh = std::floor(hh);
		}
		Polygon *polygon = new Polygon();
		// Top edge first (y grows downwards); v = 1 is the top of the picture.
		polygon->addVertex(-hw, -hh, 0, 0, 1);
		polygon->addVertex(w - hw, -hh, 0, 1, 1);
		polygon->addVertex(w - hw, h - hh, 0, 1, 0);
		polygon->addVertex(-hw, h - hh, 0, 0, 0);
		mesh->addPolygon(polygon);
		break;
	}
	case SHAPE_CIRCLE: {
		mesh->setMeshType(Mesh::MESH_TRIANGLE_FAN);
		// Degrees between rim points. A non-positive (or NaN) count means one per degree; a
		// huge step leaves the single rim point at 0 degrees.
		int step = 1;
		// Worked steps: option3 = 12 gives ceil(30) = 30, so rim points at 0, 30, ..., 360 (13
		// points); option3 = 0.5 gives 720, clamped to 361; option3 = 1000 gives ceil(0.36) = 1.
		if (option3 > 0) {
			const double s = std::ceil(360.0 / option3);
			step = s > 360.0 ? 361 : (s < 1.0 ? 1 : static_cast<int>(s));
		}
		Polygon *polygon = new Polygon();
		// The rim point at angle 0 is the hub of the fan.
		polygon->addVertex(0.5 * w, 0, 0, 1, 0.5);
		// The bound is inclusive, so when the step divides 360 the last rim point lands on 0
		// degrees again and closes the ring.
		for (int a = 0; a <= 360; a += step) {
			const double theta = a * kDegreesToRadiansRounded;
			const double c = std::cos(theta);
			const double s = std::sin(theta);
			// u maps cos from [-1, 1] onto [0, 1]; v is flipped the same way so the picture's top
			// stays at v = 1.
			polygon->addVertex(0.5 * w * c, 0.5 * h * s, 0, 0.5 * c + 0.5, 1.0 - (0.5 * s + 0.5));
		}
		mesh->addPolygon(polygon);
		break;
	}
	// Starts empty; addShapePoint fills it through the kept pointer, which stays valid only until
	// the next buildShapeMesh.
	case SHAPE_CUSTOM:
		mesh->setMeshType(Mesh::MESH_TRIANGLE_FAN);
		customShapePolygon = new Polygon();
		mesh->addPolygon(customShapePolygon);
		break;
	default:
		break;
	}
	mesh->dirtyArray(RenderDataArray::ARRAY_POSITIONS);
}

void ScreenShape::setShapeType(unsigned int type) {
	shapeType = static_cast<int>(type);
	buildShapeMesh();
}

// For a rectangle with at least four vertices, only positions change, so sprite frame coordinates
// and gradient colours survive. Unlike buildShapeMesh, the halves here are floored whether or not
// snapToPixels is set. Any other shape is rebuilt from scratch.
void ScreenShape::setShapeSize(double newWidth, double newHeight) {
	width = newWidth;
	height = newHeight;
	setHitbox(newWidth, newHeight);
	Polygon *rect = nullptr;
	if (shapeType == SHAPE_RECT && mesh->getPolygonCount() > 0 && mesh->getPolygon(0)->getVertexCount() >= 4) {
		rect = mesh->getPolygon(0);
	}
	if (rect) {
		const double hw = std::floor(newWidth * 0.5);
		const double hh = std::floor(newHeight * 0.5);
		rect->getVertex(0)->set(-hw, -hh, 0);
		rect->getVertex(1)->set(newWidth - hw, -hh, 0);
		rect->getVertex(2)->set(newWidth - hw, newHeight - hh, 0);
		rect->getVertex(3)->set(-hw, newHeight - hh, 0);
		mesh->dirtyArray(RenderDataArray::ARRAY_POSITIONS);
	} else {
		buildShapeMesh();
	}
	rebuildTransformMatrix();
	matrixDirty = true;
}

// Points become fan vertices in call order, with texture coordinates 0; calls on any other shape
// type are ignored.
void ScreenShape::addShapePoint(double x, double y) {
	if (shapeType != SHAPE_CUSTOM || !customShapePolygon) {
		return;
	}
	customShapePolygon->addVertex(x, y, 0, 0, 0);
	mesh->dirtyArrays();
}

// A circle gets a radial gradient: hub vertex in the first colour, every rim vertex in the second.
// A rectangle goes from the first colour on its top edge (vertices 0 and 1) to the second on its
// bottom edge. Other shapes keep their colours, but vertex colours are still switched on.
void ScreenShape::setGradient(double r1, double g1, double b1, double a1, double r2, double g2, double b2,
	double a2) {
	mesh->useVertexColors = true;
	if (mesh->getPolygonCount() > 0) {
		Polygon *polygon = mesh->getPolygon(0);
		const unsigned int count = polygon->getVertexCount();
		if (shapeType == SHAPE_CIRCLE) {
			for (unsigned int i = 0; i < count; i++) {
				if (i == 0) {
					polygon->getVertex(i)->vertexColor.setColor(r1, g1, b1, a1);
				} else {
					polygon->getVertex(i)->vertexColor.setColor(r2, g2, b2, a2);
				}
			}
		} else if (shapeType == SHAPE_RECT && count >= 4) {
			polygon->getVertex(0)->vertexColor.setColor(r1, g1, b1, a1);
			polygon->getVertex(1)->vertexColor.setColor(r1, g1, b1, a1);
			polygon->getVertex(2)->vertexColor.setColor(r2, g2, b2, a2);
			polygon->getVertex(3)->vertexColor.setColor(r2, g2, b2, a2);
		}
	}
	mesh->dirtyArray(RenderDataArray::ARRAY_COLORS);
}

void ScreenShape::clearGradient() {
	mesh->useVertexColors = false;
	mesh->dirtyArray(RenderDataArray::ARRAY_COLORS);
}

// The fill is drawn first so the outline lies on top. The texture is cleared so the stroke is one
// flat colour. Afterwards the render mode is restored, but line size and smoothing are set to 1
// and off rather than restored.
void ScreenShape::Render() {
	ScreenMesh::Render();
	if (!strokeEnabled) {
		return;
	}
	Renderer *renderer = CoreServices::getInstance()->getRenderer();
	if (!renderer) {
		return;
	}
	renderer->setTexture(nullptr);
	if (lineSmooth) {
		renderer->setLineSmooth(true);
	}
	renderer->setLineSize(strokeWidth);
	renderer->setVertexColor(strokeColor.r, strokeColor.g, strokeColor.b, strokeColor.a);
	const int previousMode = renderer->getRenderMode();
	renderer->setRenderMode(Renderer::RENDER_WIREFRAME);
	renderer->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_POSITIONS);
	renderer->drawArrays(mesh->getMeshType());
	renderer->setRenderMode(previousMode);
	renderer->setLineSize(1);
	renderer->setLineSmooth(false);
}

// option1 and option2 are not copied; width and height take their place. buildShapeMesh makes new
// polygons, so a custom shape ends up with no points.
ScreenShape &ScreenShape::operator=(const ScreenShape &other) {
	if (this == &other) {
		return *this;
	}
	strokeWidth = other.strokeWidth;
	shapeType = other.shapeType;
	width = other.width;
	height = other.height;
	setHitbox(width, height);
	option3 = other.option3;
	option4 = other.option4;
	lineSmooth = other.lineSmooth;
	buildShapeMesh();
	strokeColor = other.strokeColor;
	positionMode = POSITION_CENTER;
	strokeEnabled = other.strokeEnabled;
	return *this;
}

Entity *ScreenShape::Clone(bool deepClone, bool ignoreEditorOnly) {
	// A 1 by 1 placeholder rectangle; applyClone overwrites its type, size and stroke.
	ScreenShape *clone = new ScreenShape(SHAPE_RECT, 1, 1, 0, 0);
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

// Entity state is copied first, then the shape fields through operator=; a clone that isn't a
// ScreenShape gets only the entity state.
void ScreenShape::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	ScreenEntity::applyClone(clone, deepClone, ignoreEditorOnly);
	ScreenShape *shape = dynamic_cast<ScreenShape *>(clone);
	if (shape) {
		*shape = *this;
	}
}

} // namespace Kestrune
