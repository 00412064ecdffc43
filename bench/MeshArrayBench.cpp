// The client arrays a renderer caches per mesh.
//
// Target: 2D meshes rebuild their client arrays only when the mesh marks them dirty.
// Renderer::pushDataArrayForMesh hands the cached array of an unchanged mesh straight to the
// graphics library and rebuilds it exactly once after the mesh marks the type dirty, so a
// steady mesh costs the same whatever its size (BM_PushMeshArrayReuse), while a rebuild is
// linear in its vertices (BM_PushMeshArrayRebuild).
//
// The graphics-library renderer needs a GL context even to be constructed, so the renderer
// here is the recording test renderer with an array builder of the same shape as the real one
// (one pass over polygons and vertices into the array's own float block). The caching under test is
// the engine's own.

#include "RecordingRenderer.h"

#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesVertex.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Kestrune;

namespace {

/// Builds position and texture-coordinate arrays from a mesh; pushes nothing.
class ArrayRenderer : public KesTest::RecordingRenderer {
public:
	RenderDataArray *createRenderDataArrayForMesh(Mesh *mesh, int arrayType) override {
		builds++;
		RenderDataArray *array = new RenderDataArray();
		array->arrayType = arrayType;
		array->size = arrayType == RenderDataArray::ARRAY_TEXCOORDS ? 2 : 3;
		std::vector<float> &values = array->arrayData;
		int entries = 0;
		for (unsigned int p = 0; p < mesh->getPolygonCount(); p++) {
			Polygon *polygon = mesh->getPolygon(p);
			for (unsigned int v = 0; v < polygon->getVertexCount(); v++) {
				Vertex *vertex = polygon->getVertex(v);
				if (arrayType == RenderDataArray::ARRAY_TEXCOORDS) {
					values.insert(values.end(),
						{static_cast<float>(vertex->texCoord.x), static_cast<float>(vertex->texCoord.y)});
				} else {
					values.insert(values.end(), {static_cast<float>(vertex->x), static_cast<float>(vertex->y),
						static_cast<float>(vertex->z)});
					entries++;
				}
			}
		}
		array->count = entries;
		return array;
	}
	void pushRenderDataArray(RenderDataArray *array) override { benchmark::DoNotOptimize(array->arrayData.data()); }

	long builds = 0;
};

/// A screen mesh of `quads` textured quads in a row.
void buildMesh(Mesh &mesh, int quads) {
	for (int q = 0; q < quads; q++) {
		Polygon *polygon = new Polygon();
		const double x = q * 10.0;
		polygon->addVertex(x, 0, 0, 0, 0);
		polygon->addVertex(x + 10, 0, 0, 1, 0);
		polygon->addVertex(x + 10, 10, 0, 1, 1);
		polygon->addVertex(x, 10, 0, 0, 1);
		mesh.addPolygon(polygon);
	}
}

/// One draw's pushes (positions and texture coordinates) of a mesh that did not change.
void BM_PushMeshArrayReuse(benchmark::State &state) {
	ArrayRenderer renderer;
	Mesh mesh(Mesh::MESH_QUADS);
	buildMesh(mesh, static_cast<int>(state.range(0)));
	renderer.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_POSITIONS);
	renderer.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_TEXCOORDS);
	const long buildsBefore = renderer.builds;
	for (auto _ : state) {
		renderer.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_POSITIONS);
		renderer.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_TEXCOORDS);
	}
	if (renderer.builds != buildsBefore)
		state.SkipWithError("an unchanged mesh had its arrays rebuilt");
	state.counters["vertices"] = mesh.getVertexCount();
}
BENCHMARK(BM_PushMeshArrayReuse)->Arg(1)->Arg(64)->Arg(1024);

/// The same after the mesh marks both arrays dirty each draw (a mesh edited every frame).
void BM_PushMeshArrayRebuild(benchmark::State &state) {
	ArrayRenderer renderer;
	Mesh mesh(Mesh::MESH_QUADS);
	buildMesh(mesh, static_cast<int>(state.range(0)));
	for (auto _ : state) {
		mesh.dirtyArray(RenderDataArray::ARRAY_POSITIONS);
		mesh.dirtyArray(RenderDataArray::ARRAY_TEXCOORDS);
		renderer.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_POSITIONS);
		renderer.pushDataArrayForMesh(&mesh, RenderDataArray::ARRAY_TEXCOORDS);
	}
	state.counters["vertices"] = mesh.getVertexCount();
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * mesh.getVertexCount());
}
BENCHMARK(BM_PushMeshArrayRebuild)->Arg(1)->Arg(64)->Arg(1024);

} // namespace
