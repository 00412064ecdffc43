/*
 * Draws one line segment, either between two fixed points or between the world positions of two
 * entities. buildMesh makes a one-polygon line mesh once. Render rewrites its two vertices each
 * frame and draws the line untextured with its width and smoothing.
 */
#include "KesSceneLine.h"

#include "KesCoreServices.h"
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesRenderer.h"
#include "KesVertex.h"

namespace Kestrune {

SceneLine::SceneLine(Vector3 start, Vector3 end)
	: start(start), end(end), entity1(nullptr), entity2(nullptr), lineWidth(1.0), lineSmooth(false),
	  mesh(nullptr) {
	buildMesh();
}

SceneLine::SceneLine(SceneEntity *first, SceneEntity *second)
	: entity1(first), entity2(second), lineWidth(1.0), lineSmooth(false), mesh(nullptr) {
	buildMesh();
}

SceneLine::~SceneLine() {
	delete mesh;
}

void SceneLine::buildMesh() {
	// The vertices are set directly in the coordinates drawn, so the parent's matrix is not
	// applied on top.
	ignoreParentMatrix = true;
	mesh = new Mesh(Mesh::MESH_LINES);
	Polygon *polygon = new Polygon();
	polygon->addVertex(start.x, start.y, start.z, 0, 0);
	polygon->addVertex(end.x, end.y, end.z, 1, 0);
	mesh->addPolygon(polygon);
}

void SceneLine::Render() {
	Renderer *target = renderer ? renderer : CoreServices::getInstance()->getRenderer();
	if (!target)
		return;

	Vector3 from = start;
	Vector3 to = end;
	// Entity positions are used only when both entities are set; otherwise the stored end points
	// are drawn.
	if (entity1 && entity2) {
		from = entity1->getConcatenatedMatrix().getPosition();
		to = entity2->getConcatenatedMatrix().getPosition();
	}
	Polygon *polygon = mesh->getPolygon(0);
	polygon->getVertex(0)->set(from.x, from.y, from.z);
	polygon->getVertex(1)->set(to.x, to.y, to.z);
	// Marks the positions as changed, so the new vertices are pushed this frame.
	mesh->dirtyArray(RenderDataArray::ARRAY_POSITIONS);

	target->setLineSize(lineWidth);
	target->setLineSmooth(lineSmooth);
	target->setTexture(nullptr);
	target->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_POSITIONS);
	target->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_TEXCOORDS);
	target->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_NORMALS);
	target->drawArrays(Mesh::MESH_LINES);
}

} // namespace Kestrune
