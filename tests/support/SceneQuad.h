#pragma once

// A scene entity that draws an untextured width × height quad in its x–y plane, centred on its
// origin, in its colour: the plainest visible thing for 3D scene tests.

#include "KesMesh.h"
#include "KesRenderer.h"
#include "KesSceneEntity.h"

namespace KesTest {

class SceneQuad : public Kestrune::SceneEntity {
public:
	SceneQuad(double w, double h) : mesh(Kestrune::Mesh::MESH_QUADS) {
		mesh.createVPlane(w, h);
		backfaceCulled = false;
	}

	void Render() override {
		renderer->setTexture(nullptr);
		renderer->pushDataArrayForMesh(&mesh, Kestrune::RenderDataArray::ARRAY_POSITIONS);
		renderer->drawArrays(mesh.getMeshType());
	}

	Kestrune::Mesh mesh;
};

} // namespace KesTest
