/*
 * Draws a Mesh as a screen entity with an optional texture and line settings. The entity deletes
 * the mesh when ownsMesh is set, and every constructor sets it. updateHitBox fits the hitbox to
 * the vertex bounds. Render pushes positions first so that off-screen meshes are culled cheaply.
 */
#include "KesScreenMesh.h"

#include "KesCoreServices.h"
#include "KesMaterialManager.h"
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesRenderer.h"
#include "KesVertex.h"

#include <algorithm>

namespace Kestrune {

ScreenMesh::ScreenMesh(Mesh *mesh)
	: lineSmooth(false), lineWidth(1.0), ownsMesh(true), mesh(mesh), texture(nullptr) {
	// Only this constructor fits the hitbox; the path and type constructors leave it as the base
	// entity set it.
	updateHitBox();
}

ScreenMesh::ScreenMesh(const String &fileName)
	: lineSmooth(false), lineWidth(1.0), ownsMesh(true), mesh(new Mesh(fileName)), texture(nullptr) {}

ScreenMesh::ScreenMesh(int meshType)
	: lineSmooth(false), lineWidth(1.0), ownsMesh(true), mesh(new Mesh(meshType)), texture(nullptr) {}

ScreenMesh::~ScreenMesh() {
	if (ownsMesh) {
		delete mesh;
	}
}

ScreenMesh *ScreenMesh::ScreenMeshWithMesh(Mesh *mesh) {
	return new ScreenMesh(mesh);
}

ScreenMesh *ScreenMesh::ScreenMeshWithType(int meshType) {
	return new ScreenMesh(meshType);
}

void ScreenMesh::loadTexture(const String &fileName) {
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	// Without a material manager the texture becomes null, and Render then sets a null texture.
	texture = materials ? materials->createTextureFromFile(fileName, true, false) : nullptr;
}

void ScreenMesh::loadTexture(Image *image) {
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	texture = (materials && image) ? materials->createTextureFromImage(image, true, false) : nullptr;
}

// The first vertex seeds the bounds. Example: vertices (-2,1) and (3,4) give a 5 by 3 hitbox at
// offset (-2,1). A null or vertex-less mesh gives a 0 by 0 hitbox at the origin.
void ScreenMesh::updateHitBox() {
	bool any = false;
	double minX = 0, minY = 0, maxX = 0, maxY = 0;
	if (mesh) {
		for (Polygon *polygon : mesh->polygons) {
			for (Vertex *vertex : polygon->vertices) {
				if (!any) {
					minX = maxX = vertex->x;
					minY = maxY = vertex->y;
					any = true;
					continue;
				}
				minX = std::min(minX, vertex->x);
				maxX = std::max(maxX, vertex->x);
				minY = std::min(minY, vertex->y);
				maxY = std::max(maxY, vertex->y);
			}
		}
	}
	setHitbox(maxX - minX, maxY - minY, minX, minY);
}

void ScreenMesh::Render() {
	Renderer *renderer = CoreServices::getInstance()->getRenderer();
	if (!renderer || !mesh) {
		return;
	}
	// The positions first: a mesh wholly outside the view is dropped before it changes any state.
	renderer->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_POSITIONS);
	// On a cull, none of the line, texture, colour or texcoord state is touched.
	if (renderer->cullPendingDraw(mesh->getMeshType())) {
		return;
	}
	renderer->setLineSize(lineWidth);
	renderer->setLineSmooth(lineSmooth);
	renderer->setTexture(texture);
	// Colours are pushed only for meshes using vertex colours; texture coordinates are pushed
	// every time.
	if (mesh->useVertexColors) {
		renderer->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_COLORS);
	}
	renderer->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_TEXCOORDS);
	renderer->drawArrays(mesh->getMeshType());
}

} // namespace Kestrune
