// Scenes and the scene manager: where scenes and render textures fall in the services' frame,
// culling through the camera, and scene files written, read back and refused when bad.

#include "KesCamera.h"
#include "KesCoreServices.h"
#include "KesMesh.h"
#include "KesOSBasics.h"
#include "KesPolygon.h"
#include "KesScene.h"
#include "KesSceneEntity.h"
#include "KesSceneManager.h"
#include "KesSceneMesh.h"
#include "KesSceneRenderTexture.h"
#include "KesScreen.h"
#include "KesScreenEntity.h"

#include "RecordingRenderer.h"
#include "TestCore.h"
#include "TestFiles.h"

#include "LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;
using KesTest::RecordingRenderer;

namespace {

RecordingRenderer *recorder(Renderer *renderer) {
	return static_cast<RecordingRenderer *>(renderer);
}

/// A scene entity that notes its Render in the recording renderer's log.
class NotedSceneEntity : public SceneEntity {
public:
	explicit NotedSceneEntity(const char *name, double radius = 0) : name(name) { setBBoxRadius(radius); }
	void Render() override { recorder(renderer)->note("Render " + name); }
	std::string name;
};

class NotedScreenEntity : public ScreenEntity {
public:
	explicit NotedScreenEntity(const char *name) : name(name) { setPositionMode(POSITION_CENTER); }
	void Render() override { recorder(renderer)->note("Render " + name); }
	std::string name;
};

/// A test core whose services draw through a recording renderer (640 × 480). Scenes made by a
/// test are deleted before the core (a scene still registered when the services go is deleted
/// by the scene manager).
class SceneFrame : public ::testing::Test {
protected:
	/// The tests read the engine's progress (info) lines.
	KesTest::LogLevel progressLines{Kestrune::Logger::LEVEL_INFO};
	void SetUp() override {
		core = std::make_unique<TestCore>(60, 640, 480);
		services = core->getServices();
		services->setRenderer(&renderer);
	}
	void TearDown() override {
		renderTextures.clear();
		scenes.clear();
		core.reset();
	}

	Scene *addScene(bool isVirtual = false) {
		scenes.emplace_back(new Scene(isVirtual));
		return scenes.back().get();
	}

	/// The frame's draws and render-target switches.
	std::vector<std::string> frame() {
		renderer.clearCalls();
		core->advanceTicks(16);
		core->Update();
		std::vector<std::string> picked;
		for (const std::string &call : renderer.calls) {
			for (const char *prefix : {"Render ", "bindFrameBufferTexture", "unbindFramebuffers"}) {
				if (call.rfind(prefix, 0) == 0) {
					picked.push_back(call);
					break;
				}
			}
		}
		return picked;
	}

	RecordingRenderer renderer;
	std::unique_ptr<TestCore> core;
	CoreServices *services = nullptr;
	std::vector<std::unique_ptr<SceneRenderTexture>> renderTextures;
	std::vector<std::unique_ptr<Scene>> scenes;
};

TEST_F(SceneFrame, RenderTexturesThenScenesThenScreensAndScreensFirstWhenAsked) {
	Scene *shown = addScene();
	Scene *off = addScene();
	Scene *mirror = addScene(true);
	NotedSceneEntity a("scene"), hidden("disabled scene"), v("virtual scene");
	shown->addEntity(&a);
	off->addEntity(&hidden);
	off->setEnabled(false);
	mirror->addEntity(&v);
	renderTextures.emplace_back(new SceneRenderTexture(mirror, mirror->getDefaultCamera(), 64, 32, false));
	Screen screen;
	NotedScreenEntity flat("screen");
	screen.addChild(&flat);

	EXPECT_EQ(frame(), (std::vector<std::string>{"bindFrameBufferTexture 64 32", "Render virtual scene",
		                   "unbindFramebuffers", "Render scene", "Render screen"}));

	services->drawScreensFirst = true;
	EXPECT_EQ(frame(), (std::vector<std::string>{"bindFrameBufferTexture 64 32", "Render virtual scene",
		                   "unbindFramebuffers", "Render screen", "Render scene"}));

	// A scene deleted by its owner leaves the manager; a render texture likewise.
	renderTextures.clear();
	scenes.erase(scenes.begin());
	services->drawScreensFirst = false;
	EXPECT_EQ(frame(), (std::vector<std::string>{"Render screen"}));
	screen.removeChild(&flat);
}

TEST_F(SceneFrame, EntitiesOutsideTheCamerasViewAreCulledUnlessCullingIsOff) {
	// The recording renderer's projection is the identity: the view is the cube from -1 to 1.
	Scene *scene = addScene();
	NotedSceneEntity inside("inside", 0.5), grazing("grazing", 0.5), outside("outside", 0.5), unsized("unsized");
	grazing.setPosition(1.4, 0, 0);
	outside.setPosition(0, -3, 0);
	unsized.setPosition(50, 0, 0);
	for (NotedSceneEntity *e : {&inside, &grazing, &outside, &unsized})
		scene->addEntity(e);

	EXPECT_EQ(frame(), (std::vector<std::string>{"Render inside", "Render grazing", "Render unsized"}));

	scene->getActiveCamera()->setFrustumCulling(false);
	EXPECT_EQ(frame(),
		(std::vector<std::string>{"Render inside", "Render grazing", "Render outside", "Render unsized"}));

	// Moving the camera moves the view: now only the far entity is near enough to the centre.
	scene->getActiveCamera()->setFrustumCulling(true);
	scene->getActiveCamera()->setPosition(0, -3, 0);
	EXPECT_EQ(frame(), (std::vector<std::string>{"Render outside", "Render unsized"}));
}

TEST_F(SceneFrame, TheManagerDeletesTheScenesStillRegisteredWhenTheServicesGo) {
	// Left registered on purpose: the services' scene manager owns it. LeakSanitizer would
	// report it if it were not deleted.
	Scene *left = new Scene();
	left->ownsEntities = true;
	left->addEntity(new NotedSceneEntity("owned"));
	EXPECT_EQ(services->getSceneManager()->scenes.size(), 1u);
	::testing::internal::CaptureStderr();
	core.reset();
	EXPECT_NE(::testing::internal::GetCapturedStderr().find("Removing scene"), std::string::npos);
}

/// Counts its Updates; notes its Render like NotedSceneEntity.
class CountedSceneEntity : public NotedSceneEntity {
public:
	explicit CountedSceneEntity(const char *name) : NotedSceneEntity(name) {}
	void Update() override { updates++; }
	int updates = 0;
};

/// On every Update adds `perUpdate` new entities to its scene (a gun firing), enough to make the
/// scene's list grow while the scene walks it.
class SpawningEntity : public NotedSceneEntity {
public:
	SpawningEntity(Scene *scene, int perUpdate) : NotedSceneEntity("spawner"), scene(scene), perUpdate(perUpdate) {}
	void Update() override {
		for (int i = 0; i < perUpdate; i++) {
			spawned.emplace_back(new CountedSceneEntity("spawned"));
			scene->addEntity(spawned.back().get());
		}
	}
	Scene *scene;
	int perUpdate;
	std::vector<std::unique_ptr<CountedSceneEntity>> spawned;
};

/// Leaves its scene and deletes itself in its first Update (a projectile that hit).
class VanishingEntity : public SceneEntity {
public:
	explicit VanishingEntity(Scene *scene) : scene(scene) {}
	void Update() override {
		scene->removeEntity(this);
		delete this;
	}
	Scene *scene;
};

TEST_F(SceneFrame, AnEntityMayAddRemoveAndDeleteEntitiesFromItsUpdate) {
	Scene *scene = addScene();
	SpawningEntity gun(scene, 8);
	CountedSceneEntity before("before"), after("after");
	scene->addEntity(&before);
	scene->addEntity(new VanishingEntity(scene));
	scene->addEntity(&gun);
	scene->addEntity(&after);

	// The walk goes on over the entities that were there: the one after the vanished entity and
	// the one after the spawner are updated; the new ones are drawn, and updated from the next
	// frame on.
	std::vector<std::string> drawn = frame();
	EXPECT_EQ(before.updates, 1);
	EXPECT_EQ(after.updates, 1);
	ASSERT_EQ(gun.spawned.size(), 8u);
	EXPECT_EQ(gun.spawned.front()->updates, 0);
	EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Render spawned"), 8);
	EXPECT_EQ(scene->entities.size(), 3u + 8u);

	drawn = frame();
	EXPECT_EQ(after.updates, 2);
	EXPECT_EQ(gun.spawned.front()->updates, 1);
	EXPECT_EQ(gun.spawned.back()->updates, 0); // spawned in this frame
	EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Render spawned"), 16);
	scene->entities.clear();
}

TEST_F(SceneFrame, WhatPointsAtADeletedSceneOrCameraIsLeftWithoutIt) {
	// A render texture of a scene deleted before it, and a free camera of that scene.
	Scene *mirror = addScene(true);
	NotedSceneEntity reflected("mirrored");
	mirror->addEntity(&reflected);
	renderTextures.emplace_back(new SceneRenderTexture(mirror, mirror->getDefaultCamera(), 64, 32, false));
	Camera spare(mirror);
	EXPECT_EQ(frame(), (std::vector<std::string>{"bindFrameBufferTexture 64 32", "Render mirrored",
		                   "unbindFramebuffers"}));
	scenes.clear();
	EXPECT_EQ(frame(), std::vector<std::string>{});
	EXPECT_EQ(renderTextures[0]->getTargetScene(), nullptr);
	EXPECT_EQ(renderTextures[0]->getTargetCamera(), nullptr);
	EXPECT_EQ(spare.getParentScene(), nullptr);
	EXPECT_TRUE(services->getSceneManager()->renderTextures.empty());
	renderTextures.clear();

	// A render texture whose camera was deleted draws through the scene's active camera.
	Scene *monitor = addScene(true);
	NotedSceneEntity shown("monitored");
	monitor->addEntity(&shown);
	Camera *watcher = new Camera(monitor);
	renderTextures.emplace_back(new SceneRenderTexture(monitor, watcher, 32, 32, false));
	delete watcher;
	EXPECT_EQ(frame(), (std::vector<std::string>{"bindFrameBufferTexture 32 32", "Render monitored",
		                   "unbindFramebuffers"}));
	EXPECT_EQ(renderTextures[0]->getTargetCamera(), nullptr);
}

// Scene files

/// Little-endian bytes for hand-built scene files.
class Bytes {
public:
	Bytes &f64(double v) {
		unsigned char b[8];
		std::memcpy(b, &v, 8);
		data.insert(data.end(), b, b + 8);
		return *this;
	}
	Bytes &u32(uint32_t v) {
		for (int i = 0; i < 4; i++)
			data.push_back(static_cast<char>(v >> (8 * i)));
		return *this;
	}
	Bytes &byte(unsigned char v) {
		data.push_back(static_cast<char>(v));
		return *this;
	}
	Bytes &str(const std::string &s) {
		u32(static_cast<uint32_t>(s.size()));
		data.insert(data.end(), s.begin(), s.end());
		return *this;
	}
	Bytes &raw(const std::string &s) {
		data.insert(data.end(), s.begin(), s.end());
		return *this;
	}
	/// Clear colour, ambient colour, no lightmaps, and the object count.
	Bytes &header(uint32_t objects) {
		for (double c : {0.25, 0.5, 0.75, 0.1, 0.2, 0.3})
			f64(c);
		return byte(0).u32(objects);
	}
	/// Position, identity rotation and type.
	Bytes &placement(double x, double y, double z, uint32_t type) {
		f64(x).f64(y).f64(z).f64(1).f64(0).f64(0).f64(0);
		return u32(type);
	}
	std::string data;
};

std::string readFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &bytes) {
	std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

class SceneFile : public SceneFrame {
protected:
	void SetUp() override {
		SceneFrame::SetUp();
		folder = std::make_unique<KesTest::ScratchFolder>("scene-files");
	}
	void TearDown() override {
		SceneFrame::TearDown();
		folder.reset();
	}
	std::string path(const char *name) const { return folder->path + "/" + name; }

	/// A one-triangle mesh in the mesh file format.
	std::string triangleMeshBytes() {
		Mesh mesh(Mesh::MESH_TRIANGLES);
		Polygon *triangle = new Polygon();
		triangle->addVertex(0, 0, 0);
		triangle->addVertex(1, 0, 0);
		triangle->addVertex(0, 1, 0);
		mesh.addPolygon(triangle);
		const std::string file = path("triangle.mesh");
		EXPECT_TRUE(mesh.saveToFile(String(file.c_str())));
		return readFile(file);
	}

	std::unique_ptr<KesTest::ScratchFolder> folder;
};

TEST_F(SceneFile, StaticMeshesAndCustomEntitiesSurviveSavingAndLoading) {
	Scene *saved = addScene();
	saved->clearColor = Color(0.25, 0.5, 0.75, 1.0);
	saved->ambientColor = Color(0.1, 0.2, 0.3, 1.0);
	Mesh *box = new Mesh(Mesh::MESH_QUADS);
	box->createBox(1, 2, 3);
	SceneMesh *mesh = new SceneMesh(box);
	mesh->setPosition(1, 2, 3);
	mesh->setRotationQuat(0.5, 0.5, 0.5, 0.5);
	mesh->setColor(0.9, 0.8, 0.7, 0.6);
	mesh->setEntityProp("vertexnormals", "false");
	saved->staticGeometry.push_back(mesh);
	SceneEntity spawn;
	spawn.entityType = "spawnPoint";
	spawn.setPosition(-4, 0, 2);
	spawn.setEntityProp("wave", "3");
	saved->customEntities.push_back(&spawn);

	const std::string file = path("round.scene");
	saved->saveScene(String(file.c_str()));
	saved->customEntities.clear();
	saved->staticGeometry.clear();
	delete mesh;

	Scene *loaded = addScene();
	loaded->ownsEntities = true;
	loaded->loadScene(String(file.c_str()));
	EXPECT_DOUBLE_EQ(loaded->clearColor.b, 0.75);
	EXPECT_DOUBLE_EQ(loaded->ambientColor.g, 0.2);
	ASSERT_EQ(loaded->getNumStaticGeometry(), 1);
	SceneMesh *back = loaded->getStaticGeometry(0);
	EXPECT_EQ(loaded->entities, std::vector<SceneEntity *>{back});
	EXPECT_EQ(back->getMesh()->getPolygonCount(), 6u);
	EXPECT_EQ(back->getPosition().z, 3.0);
	EXPECT_DOUBLE_EQ(back->getRotationQuat().w, 0.5);
	EXPECT_DOUBLE_EQ(back->color.a, 0.6);
	EXPECT_EQ(back->getEntityProp("vertexnormals"), "false");
	EXPECT_EQ(back->getMaterial(), nullptr);

	ASSERT_EQ(loaded->getCustomEntitiesByType("spawnPoint").size(), 1u);
	SceneEntity *point = loaded->getCustomEntityByType("spawnPoint");
	EXPECT_EQ(point->getPosition().x, -4.0);
	EXPECT_EQ(point->getEntityProp("wave"), "3");
	EXPECT_EQ(loaded->getCustomEntityByType("spawn"), nullptr);
}

TEST_F(SceneFile, AnUnknownRecordTypeEndsItsRecordAndTheCameraRecordMovesTheDefaultCamera) {
	Bytes file;
	file.header(3);
	file.placement(7, 7, 7, 5);                             // ends right after its type
	file.placement(0, 0, -2, 0).str("NoSuchMaterial").f64(1).f64(0).f64(0).f64(1).raw(triangleMeshBytes()).u32(0);
	file.placement(0, 1, 10, 2).u32(1).str("role").str("main");
	writeFile(path("mixed.scene"), file.data);

	Scene *scene = addScene();
	scene->ownsEntities = true;
	::testing::internal::CaptureStderr();
	scene->loadScene(String(path("mixed.scene").c_str()));
	const std::string log = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("kestrune: info: Loading scene " + path("mixed.scene") + " (3 objects)\n"), std::string::npos)
		<< log;
	EXPECT_NE(log.find("kestrune: info: adding mesh (texture: NoSuchMaterial)\n"), std::string::npos) << log;
	ASSERT_EQ(scene->getNumStaticGeometry(), 1);
	EXPECT_EQ(scene->getStaticGeometry(0)->getPosition().z, -2.0);
	EXPECT_EQ(scene->getStaticGeometry(0)->getMaterial(), nullptr);
	EXPECT_EQ(scene->getStaticGeometry(0)->getMesh()->getPolygonCount(), 1u);
	EXPECT_EQ(scene->getDefaultCamera()->getPosition().z, 10.0);
	EXPECT_EQ(scene->getDefaultCamera()->getEntityProp("role"), "main");
}

TEST_F(SceneFile, AFileThatCannotBeReadWholeLeavesTheSceneAsItWasWithOneLine) {
	const std::string mesh = triangleMeshBytes();
	struct Case {
		const char *what;
		std::string bytes;
	};
	const std::string longName(1024, 'x');
	std::vector<Case> cases = {
		{"count beyond the file", Bytes().header(4000000000u).placement(0, 0, 0, 3).str("a").u32(0).data},
		{"string of 1024 bytes", Bytes().header(1).placement(0, 0, 0, 3).str(longName).u32(0).data},
		{"property count beyond the file", Bytes().header(1).placement(0, 0, 0, 3).str("a").u32(900000000u).data},
		{"cut inside a string", Bytes().header(1).placement(0, 0, 0, 3).u32(10).raw("abc").data},
		{"cut inside the header", Bytes().f64(1).f64(2).data},
		{"mesh cut short", Bytes().header(1).placement(0, 0, 0, 0).str("m").f64(1).f64(1).f64(1).f64(1)
			                   .raw(mesh.substr(0, mesh.size() / 2)).data},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		writeFile(path("bad.scene"), c.bytes);
		Scene *scene = addScene();
		const Color before = scene->clearColor;
		::testing::internal::CaptureStderr();
		scene->loadScene(String(path("bad.scene").c_str()));
		const std::string log = ::testing::internal::GetCapturedStderr();
		// The scene's line comes last (a mesh record cut short has the mesh reader's line first).
		const std::string line = "kestrune: error: " + path("bad.scene") + ": unreadable scene file (";
		EXPECT_NE(log.find(line), std::string::npos) << log;
		EXPECT_EQ(log.find(line), log.rfind("kestrune: error: ")) << log;
		EXPECT_TRUE(scene->entities.empty());
		EXPECT_TRUE(scene->customEntities.empty());
		EXPECT_EQ(scene->clearColor.r, before.r);
		EXPECT_EQ(scene->getDefaultCamera()->getPosition().z, 0.0);
	}

	Scene *scene = addScene();
	::testing::internal::CaptureStderr();
	scene->loadScene(String(path("absent.scene").c_str()));
	EXPECT_EQ(::testing::internal::GetCapturedStderr(),
		"kestrune: error: " + path("absent.scene") + ": no such file\n");
}

/// Counts the deletions of the entities it is attached to (as an owned child).
class DeathNote : public Entity {
public:
	explicit DeathNote(int &deaths) : deaths(deaths) {}
	~DeathNote() override { deaths++; }
	int &deaths;
};

TEST_F(SceneFile, TheSceneDeletesWhatItLoadedWhetherItOwnsItsEntitiesOrNot) {
	Bytes file;
	file.header(2);
	file.placement(0, 0, -2, 0).str("NoSuchMaterial").f64(1).f64(1).f64(1).f64(1).raw(triangleMeshBytes()).u32(0);
	file.placement(0, 0, 0, 3).str("spawnPoint").u32(0);
	writeFile(path("two.scene"), file.data);

	for (bool owns : {false, true}) {
		SCOPED_TRACE(owns ? "ownsEntities" : "not ownsEntities");
		Scene *scene = addScene();
		scene->ownsEntities = owns;
		::testing::internal::CaptureStderr();
		scene->loadScene(String(path("two.scene").c_str()));
		::testing::internal::GetCapturedStderr();
		ASSERT_EQ(scene->getNumStaticGeometry(), 1);
		ASSERT_EQ(scene->customEntities.size(), 1u);
		int deaths = 0;
		for (Entity *loaded : {static_cast<Entity *>(scene->getStaticGeometry(0)), static_cast<Entity *>(scene->customEntities[0])}) {
			loaded->ownsChildren = true;
			loaded->addChild(new DeathNote(deaths));
		}
		scenes.pop_back();
		EXPECT_EQ(deaths, 2);
	}
}

TEST_F(SceneFile, ABoxMeshSurvivesSavingAndLoadingAndAMeshTheFileCannotHoldIsRefused) {
	// A box built into a mesh made for triangles: the box makes it a quad mesh.
	Mesh *box = new Mesh(Mesh::MESH_TRIANGLES);
	box->createBox(1, 2, 3);
	EXPECT_EQ(box->getMeshType(), Mesh::MESH_QUADS);
	Mesh *plane = new Mesh(Mesh::MESH_TRIANGLES);
	plane->createPlane(4, 4);
	EXPECT_EQ(plane->getMeshType(), Mesh::MESH_QUADS);
	SceneMesh boxEntity(box), planeEntity(plane);
	boxEntity.setEntityProp("kind", "box");
	Scene *saved = addScene();
	saved->staticGeometry = {&boxEntity, &planeEntity};
	const std::string file = path("box.scene");
	::testing::internal::CaptureStderr();
	saved->saveScene(String(file.c_str()));
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

	Scene *loaded = addScene();
	::testing::internal::CaptureStderr();
	loaded->loadScene(String(file.c_str()));
	const std::string log = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(log.find("error"), std::string::npos) << log;
	ASSERT_EQ(loaded->getNumStaticGeometry(), 2);
	Mesh *back = loaded->getStaticGeometry(0)->getMesh();
	EXPECT_EQ(back->getMeshType(), Mesh::MESH_QUADS);
	ASSERT_EQ(back->getPolygonCount(), 6u);
	for (unsigned i = 0; i < 6; i++)
		EXPECT_EQ(back->getPolygon(i)->getVertexCount(), 4u);
	EXPECT_EQ(loaded->getStaticGeometry(0)->getEntityProp("kind"), "box");
	EXPECT_EQ(loaded->getStaticGeometry(1)->getMesh()->getPolygonCount(), 1u);

	// A quad added by hand to a triangle mesh: neither the mesh nor a scene holding it is written,
	// each with one line, and the file written before is kept.
	Polygon *quad = new Polygon();
	for (int i = 0; i < 4; i++)
		quad->addVertex(i, i % 2, 0);
	Mesh *odd = new Mesh(Mesh::MESH_TRIANGLES);
	odd->addPolygon(quad);
	const std::string meshFile = path("odd.mesh");
	::testing::internal::CaptureStderr();
	EXPECT_FALSE(odd->saveToFile(String(meshFile.c_str())));
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrune: error: " + meshFile +
		": the mesh is not written: polygon 0 has 4 vertices, and a mesh of type 1 stores 3 per polygon\n");
	EXPECT_FALSE(std::filesystem::exists(meshFile));

	SceneMesh oddEntity(odd);
	saved->staticGeometry.push_back(&oddEntity);
	const std::string before = readFile(file);
	::testing::internal::CaptureStderr();
	saved->saveScene(String(file.c_str()));
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrune: error: " + file +
		": the scene is not written: a static mesh cannot be stored: polygon 0 has 4 vertices, and a mesh of type 1 "
		"stores 3 per polygon\n");
	EXPECT_EQ(readFile(file), before);
	saved->staticGeometry.clear();
}

} // namespace
