/*
 * Shows a texture as a rectangle shape sized to the texture's pixels, where the texture comes from
 * a file path, an image in memory or an existing texture. fitToTexture records the picture size
 * and sizes the shape to it. setImageCoordinates then uses that size to select a pixel
 * sub-rectangle by rewriting the quad's corners and texture coordinates. Clone reloads by path
 * when the texture has one and otherwise shares the texture.
 */
#include "KesScreenImage.h"

#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesTexture.h"
#include "KesVertex.h"

#include <cmath>

namespace Kestrune {

ScreenImage::ScreenImage(const String &fileName)
	: ScreenShape(SHAPE_RECT, 1, 1, 0, 0), imageWidth(0), imageHeight(0) {
	loadTexture(fileName);
	fitToTexture();
}

ScreenImage::ScreenImage(Image *image) : ScreenShape(SHAPE_RECT, 1, 1, 0, 0), imageWidth(0), imageHeight(0) {
	loadTexture(image);
	fitToTexture();
}

ScreenImage::ScreenImage(Texture *texture) : ScreenShape(SHAPE_RECT, 1, 1, 0, 0), imageWidth(0), imageHeight(0) {
	setTexture(texture);
	fitToTexture();
}

ScreenImage::~ScreenImage() {}

// A null texture gives a size of 0 by 0. The top-left mode is set last, overriding any mode set
// before.
void ScreenImage::fitToTexture() {
	imageWidth = texture ? texture->getWidth() : 0;
	imageHeight = texture ? texture->getHeight() : 0;
	width = imageWidth;
	height = imageHeight;
	setShapeSize(width, height);
	positionMode = POSITION_TOPLEFT;
}

void ScreenImage::setImageCoordinates(double x, double y, double w, double h) {
	width = w;
	height = h;
	setHitbox(w, h);
	const double hw = std::floor(0.5 * w);
	const double hh = std::floor(0.5 * h);
	// Without a picture size there is nothing to select: the coordinates collapse to 0.
	const double pw = imageWidth > 0 ? 1.0 / imageWidth : 0.0;
	const double ph = imageHeight > 0 ? 1.0 / imageHeight : 0.0;
	const double left = x * pw;
	const double top = 1.0 - y * ph;
	const double right = left + w * pw;
	const double bottom = top - h * ph;

	// Only the first polygon's first four vertices are rewritten. If it has fewer, only the size,
	// hitbox and matrix change.
	if (mesh->getPolygonCount() > 0 && mesh->getPolygon(0)->getVertexCount() >= 4) {
		Polygon *polygon = mesh->getPolygon(0);
		Vertex *v = polygon->getVertex(0);
		v->set(-hw, -hh, 0);
		v->setTexCoord(left, top);
		v = polygon->getVertex(1);
		v->set(w - hw, -hh, 0);
		v->setTexCoord(right, top);
		v = polygon->getVertex(2);
		v->set(w - hw, h - hh, 0);
		v->setTexCoord(right, bottom);
		v = polygon->getVertex(3);
		v->set(-hw, h - hh, 0);
		v->setTexCoord(left, bottom);
		mesh->dirtyArray(RenderDataArray::ARRAY_POSITIONS);
		mesh->dirtyArray(RenderDataArray::ARRAY_TEXCOORDS);
	}
	rebuildTransformMatrix();
	matrixDirty = true;
}

Entity *ScreenImage::Clone(bool deepClone, bool ignoreEditorOnly) {
	// A texture made from an image in memory has no path to look up again (an empty path would
	// match whichever held texture has none), so such a clone shares the texture directly.
	ScreenImage *clone = (texture && !texture->getResourcePath().empty())
		? new ScreenImage(texture->getResourcePath())
		: new ScreenImage(texture);
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

void ScreenImage::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	ScreenShape::applyClone(clone, deepClone, ignoreEditorOnly);
}

} // namespace Kestrune
