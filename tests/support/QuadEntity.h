#pragma once

// A screen entity that draws an untextured width × height quad centred on its origin in its
// combined colour, through the renderer's vertex arrays: the plainest visible thing for
// rendering tests of screens and entity state.

#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesRenderer.h"
#include "KesScreenEntity.h"

namespace KesTest {

class QuadEntity : public Kestrune::ScreenEntity {
public:
	QuadEntity(double w, double h) : mesh(Kestrune::Mesh::MESH_QUADS) {
		width = w;
		height = h;
		setHitbox(w, h);
		Kestrune::Polygon *quad = new Kestrune::Polygon();
		quad->addVertex(-w / 2, -h / 2, 0);
		quad->addVertex(w / 2, -h / 2, 0);
		quad->addVertex(w / 2, h / 2, 0);
		quad->addVertex(-w / 2, h / 2, 0);
		mesh.addPolygon(quad);
	}

	void Render() override {
		renderer->setTexture(nullptr);
		renderer->pushDataArrayForMesh(&mesh, Kestrune::RenderDataArray::ARRAY_POSITIONS);
		renderer->drawArrays(mesh.getMeshType());
	}

	Kestrune::Mesh mesh;
};

} // namespace KesTest
