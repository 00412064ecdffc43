// The binary mesh reader, through a file, then the mesh operations that read every vertex.

#include "FuzzFiles.h"
#include "KesMesh.h"

#include <cstddef>
#include <cstdint>

using namespace Kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string path = KesFuzz::writeScratchFile("mesh", data, size);
	Mesh mesh(Mesh::MESH_TRIANGLES);
	if (!mesh.loadMesh(path)) return 0;
	mesh.calculateNormals(true);
	mesh.calculateTangents();
	mesh.getRadius();
	mesh.calculateBBox();
	mesh.recenterMesh();
	return 0;
}
