// Writes the seed files of the scene, skeleton and animation harnesses:
//
//   build/fuzz/tests/fuzz/fuzz-seeds-3d tests/fuzz/corpus
//
// fills corpus/scene, corpus/skeleton and corpus/animation (which must exist). Scenes with
// meshes and custom entities are written by Scene::saveScene (with Mesh::saveToFile for the
// meshes); the camera record, which saveScene never writes, is built field by field.

#include "BinaryFile.h"
#include "KesMesh.h"
#include "KesOSBasics.h"
#include "KesPolygon.h"
#include "KesScene.h"
#include "KesSceneEntity.h"
#include "KesSceneMesh.h"
#include "KesVertex.h"
#include "SkeletonFiles.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace Kestrune;
using KesTest::BoneRecord;
using KesTest::CurveRecord;
using KesTest::TrackRecord;

namespace {

std::string folder;

std::string pathOf(const char *name) {
	return folder + "/" + name;
}

void writeBytes(const char *name, const KesTest::LittleEndianBytes &contents) {
	std::ofstream out(pathOf(name), std::ios::binary);
	out.write(reinterpret_cast<const char *>(contents.bytes.data()), static_cast<std::streamsize>(contents.bytes.size()));
	if (!out)
		perror(pathOf(name).c_str());
}

/// One triangle; its first vertex is weighted to two bones, so the mesh's bone pairs are there.
Mesh *triangleMesh() {
	Mesh *mesh = new Mesh(Mesh::MESH_TRIANGLES);
	Polygon *triangle = new Polygon();
	Vertex *weighted = triangle->addVertex(0, 0, 0, 0, 0);
	weighted->addBoneAssignment(0, 0.75);
	weighted->addBoneAssignment(1, 0.25);
	triangle->addVertex(1, 0, 0, 1, 0);
	triangle->addVertex(0, 1, 0, 0, 1);
	mesh->addPolygon(triangle);
	return mesh;
}

void writeScenes() {
	{
		Scene scene(true);
		SceneMesh mesh(triangleMesh());
		mesh.setPosition(0, 0, -2);
		mesh.setRotationQuat(0.5, 0.5, 0.5, 0.5);
		mesh.setColor(0.9, 0.8, 0.7, 1.0);
		mesh.setEntityProp("vertexnormals", "false");
		SceneEntity spawn;
		spawn.entityType = "spawnPoint";
		spawn.setPosition(-4, 0, 2);
		spawn.setEntityProp("wave", "3");
		scene.staticGeometry.push_back(&mesh);
		scene.customEntities.push_back(&spawn);
		scene.saveScene(String(pathOf("scene/mesh-and-entity.scene").c_str()));
	}
	{
		Scene scene(true);
		scene.hasLightmaps = true;
		Mesh *box = new Mesh(Mesh::MESH_QUADS);
		box->createBox(1, 2, 3);
		SceneMesh mesh(box);
		mesh.lightmapIndex = 2;
		mesh.setEntityProp("collision", "mesh");
		scene.staticGeometry.push_back(&mesh);
		scene.saveScene(String(pathOf("scene/lightmapped-box.scene").c_str()));
	}
	// A camera record with a property, then a record of a type the reader skips.
	OSFILE *file = OSBasics::open(String(pathOf("scene/camera.scene").c_str()), "wb");
	if (!file) {
		perror("camera.scene");
		return;
	}
	BinaryFileWriter out(file);
	for (double c : {0.25, 0.5, 0.75, 0.1, 0.2, 0.3})
		out.f64(c);
	const unsigned char noLightmaps = 0;
	out.bytes(&noLightmaps, 1);
	out.u32(2);
	for (double v : {0.0, 1.0, 10.0, 1.0, 0.0, 0.0, 0.0})
		out.f64(v);
	out.i32(2);
	out.u32(1);
	out.string("role");
	out.string("main");
	for (double v : {7.0, 7.0, 7.0, 1.0, 0.0, 0.0, 0.0})
		out.f64(v);
	out.i32(5);
	OSBasics::close(file);
}

void writeSkeletons() {
	// The harness's own skeleton: hip, spine above it, head above the spine.
	writeBytes("skeleton/three-bones.skeleton", KesTest::skeletonFile({
		BoneRecord{"hip"},
		BoneRecord{"spine"}.withParent(0).at(0, 1, 0),
		BoneRecord{"head"}.withParent(1).at(0, 1, 0),
	}));
	// A parent past the end, two bones naming each other, turned and resting elsewhere.
	writeBytes("skeleton/tangled.skeleton", KesTest::skeletonFile({
		BoneRecord{"stray"}.withParent(7),
		BoneRecord{"left"}.withParent(2).turned(0.5f, 0.5f, 0.5f, 0.5f),
		BoneRecord{"right"}.withParent(1).restingAt(1, 2, 3),
	}));
}

void writeAnimations() {
	// The spine slides along x and y while the hip turns a quarter about z.
	const float half = 0.70710678f;
	writeBytes("animation/walk.anim", KesTest::animationFile(1.0f, {
		TrackRecord{0, {
			CurveRecord{3, {{0, 1}, {0.5f, 0.9f}, {1, half}}},
			CurveRecord{4, {{0, 0}, {0.5f, 0}, {1, 0}}},
			CurveRecord{5, {{0, 0}, {0.5f, 0}, {1, 0}}},
			CurveRecord{6, {{0, 0}, {0.5f, 0.4f}, {1, half}}},
		}},
		TrackRecord{1, {
			CurveRecord{7, {{0, 0}, {1, 2}}},
			CurveRecord{8, {{0, 1}, {0.5f, 1.5f}, {1, 1}}},
		}},
	}));
	// Scale curves, a rotation whose curves differ in length, a track for a bone the skeleton
	// lacks and a curve of an unknown type.
	writeBytes("animation/strays.anim", KesTest::animationFile(0.25f, {
		TrackRecord{2, {
			CurveRecord{0, {{0, 1}, {1, 2}}},
			CurveRecord{3, {{0, 1}, {1, 0}}},
			CurveRecord{4, {{0, 0}}},
			CurveRecord{5, {{0, 0}, {1, 0}}},
			CurveRecord{6, {{0, 0}, {1, 1}}},
			CurveRecord{12, {{0, 5}}},
		}},
		TrackRecord{9, {CurveRecord{9, {{0, 0}, {1, 1}}}}},
	}));
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
		return 1;
	}
	folder = argv[1];
	writeScenes();
	writeSkeletons();
	writeAnimations();
	return 0;
}
