/*
 * Holds a scene's entities, lights and render settings, updates and draws them each frame, and
 * reads and writes its static meshes and custom entities as a binary scene file. Adding or
 * removing an entity bumps entityListVersion, which lets an update walk in progress notice the
 * change. Render updates the entities, hands enabled lights to the renderer, running a shadowed
 * spot light's depth pass through RenderDepthOnly, and sets fog. It then draws each entity whose
 * bounding sphere meets the camera frustum. Loading collects every record first and changes the
 * scene only after the whole file has read.
 */
#include "KesScene.h"

#include "BinaryFile.h"
#include "KesCamera.h"
#include "KesCoreServices.h"
#include "KesLogger.h"
#include "KesMaterial.h"
#include "KesMesh.h"
#include "KesOSBasics.h"
#include "KesRenderer.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesSceneLight.h"
#include "KesSceneManager.h"
#include "KesSceneMesh.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace Kestrune {

namespace {

/// Object types of a scene file record.
constexpr int32_t kRecordMesh = 0;
// A camera record carries only placement and properties, which are applied to the default camera
// rather than making a new entity.
constexpr int32_t kRecordCamera = 2;
constexpr int32_t kRecordCustom = 3;
/// The smallest record: position, rotation and type.
constexpr unsigned kRecordHeaderBytes = 3 * 8 + 4 * 8 + 4;
/// The smallest property: two empty strings.
constexpr unsigned kPropertyBytes = 8;
/// The scene's default clear colour, single precision widened.
constexpr double kDefaultClear = static_cast<double>(0.13f);

// Checks hasInstance before getInstance, so this helper and the two below return null once the
// services are gone.
CoreServices *liveServices() {
	return CoreServices::hasInstance() ? CoreServices::getInstance() : nullptr;
}

Renderer *servicesRenderer() {
	CoreServices *services = liveServices();
	return services ? services->getRenderer() : nullptr;
}

SceneManager *sceneManager() {
	CoreServices *services = liveServices();
	return services ? services->getSceneManager() : nullptr;
}

/// One record read from a scene file, applied to the scene only once the whole file has read.
struct SceneRecord {
	// Holds any i32 from the file once read; only camera, custom and mesh records are applied, and
	// other types are kept but skipped.
	int32_t type = -1;
	Vector3 position;
	// Quaternion components in the order saveScene writes them (w, x, y, z), passed unchanged to
	// setRotationQuat; the default is the identity rotation.
	double rotation[4] = {1, 0, 0, 0};
	// Owns the new entity until the scene takes it with release(), so if loading stops, dropping
	// the records deletes every entity read so far.
	std::unique_ptr<SceneEntity> entity; ///< Mesh or custom entity; null for the camera.
	std::vector<EntityProp> properties;
};

} // namespace

Scene::Scene() {
	initScene(false);
}

Scene::Scene(bool virtualScene) {
	initScene(virtualScene);
}

// Shared by both constructors; the default camera made here belongs to the scene, which deletes it
// in the destructor.
void Scene::initScene(bool isVirtual) {
	clearColor = Color(kDefaultClear, kDefaultClear, kDefaultClear, 1.0);
	ambientColor = Color(0.0, 0.0, 0.0, 1.0);
	useClearColor = false;
	ownsEntities = false;
	hasLightmaps = false;
	defaultCamera = new Camera(this);
	activeCamera = defaultCamera;
	virtualScene = isVirtual;
	enabled = true;
	fogEnabled = false;
	lightingEnabled = false;
	fogMode = 0;
	fogDensity = 0;
	fogStartDepth = 0;
	fogEndDepth = 0;
	// Virtual scenes stay out of the manager's scene list, so SceneManager::Update never draws
	// them directly.
	if (!isVirtual) {
		if (SceneManager *manager = sceneManager())
			manager->addScene(this);
	}
}

Scene::~Scene() {
	// Whatever the scene deletes is deleted once, even when it is listed twice (a loaded mesh is
	// also an entity).
	std::vector<SceneEntity *> doomed = loadedEntities;
	// Entities from a loaded file are always deleted; entities added by callers are deleted only
	// when ownsEntities is set.
	if (ownsEntities)
		doomed.insert(doomed.end(), entities.begin(), entities.end());
	std::unordered_set<SceneEntity *> deleted;
	for (SceneEntity *entity : doomed) {
		if (deleted.insert(entity).second)
			delete entity;
	}
	entities.clear();
	staticGeometry.clear();
	customEntities.clear();
	loadedEntities.clear();
	// Nothing that outlives the scene keeps pointing at it. The manager is not brought back to
	// life for a scene that outlives the services.
	SceneManager *manager = sceneManager();
	if (manager)
		manager->unregisterRenderTexturesOf(this);
	// The bound cameras are moved out first, so boundCameras is already empty while each camera is
	// detached through setParentScene.
	std::vector<Camera *> cameras;
	cameras.swap(boundCameras);
	for (Camera *camera : cameras)
		camera->setParentScene(nullptr);
	if (manager)
		manager->removeScene(this);
	// Deleted only after the manager has dropped the scene; activeCamera is cleared as well, since
	// it may point at this camera.
	delete defaultCamera;
	defaultCamera = nullptr;
	activeCamera = nullptr;
}

// Removes only the first match and does not delete the entity; the version bump makes an update
// walk in progress start checking membership.
void Scene::removeEntity(SceneEntity *entity) {
	auto found = std::find(entities.begin(), entities.end(), entity);
	if (found != entities.end()) {
		entities.erase(found);
		entityListVersion++;
	}
}

void Scene::loadCollisionChild(SceneEntity *, bool, int) {}

// Appends even an entity that is already listed; the renderer it is given is null when the
// services are gone.
void Scene::addEntity(SceneEntity *entity) {
	entity->setRenderer(servicesRenderer());
	entities.push_back(entity);
	entityListVersion++;
}

void Scene::addChild(SceneEntity *entity) {
	addEntity(entity);
}

// A light sits both in lights, which Render hands to the renderer, and in entities, so it is
// updated, culled and drawn like any other entity.
void Scene::addLight(SceneLight *light) {
	lights.push_back(light);
	addEntity(light);
}

void Scene::removeLight(SceneLight *light) {
	removeEntity(light);
	auto found = std::find(lights.begin(), lights.end(), light);
	if (found != lights.end())
		lights.erase(found);
}

// Returns null for an index outside 0 to getNumLights() - 1.
SceneLight *Scene::getLight(int index) const {
	return index >= 0 && index < getNumLights() ? lights[(size_t)index] : nullptr;
}

// Returns the first light added, or null when there are none; the position argument is not
// consulted.
SceneLight *Scene::getNearestLight(Vector3) const {
	return lights.empty() ? nullptr : lights.front();
}

void Scene::enableLighting(bool enable) {
	lightingEnabled = enable;
	if (Renderer *renderer = servicesRenderer())
		renderer->enableLighting(enable);
}

// Only stores the values; Render passes them on each frame, with a density of zero while fog is
// disabled.
void Scene::setFogProperties(int mode, Color color, double density, double startDepth, double endDepth) {
	fogMode = mode;
	fogColor = color;
	fogDensity = density;
	fogStartDepth = startDepth;
	fogEndDepth = endDepth;
}

// Returns the first entity in list order whose hit test succeeds; a plain SceneEntity never
// reports a hit.
SceneEntity *Scene::getEntityAtScreenPosition(double x, double y) {
	for (SceneEntity *entity : entities) {
		if (entity->testMouseCollision(x, y))
			return entity;
	}
	return nullptr;
}

// Searches customEntities, which loadScene fills from custom records, matching the type string
// read from each record.
std::vector<SceneEntity *> Scene::getCustomEntitiesByType(const String &type) const {
	std::vector<SceneEntity *> found;
	for (SceneEntity *entity : customEntities) {
		if (entity->entityType == type)
			found.push_back(entity);
	}
	return found;
}

SceneEntity *Scene::getCustomEntityByType(const String &type) const {
	for (SceneEntity *entity : customEntities) {
		if (entity->entityType == type)
			return entity;
	}
	return nullptr;
}

SceneMesh *Scene::getStaticGeometry(int index) const {
	return index >= 0 && index < getNumStaticGeometry() ? staticGeometry[(size_t)index] : nullptr;
}

// Drawing

void Scene::updateEntities() {
	// An Update may add entities (a gun spawning a projectile) and remove or delete them (a
	// projectile that hit). The walk follows a copy of the list as it was; once the list has
	// changed it touches an entity only while it is still listed, and entities added during the
	// walk are updated from the next frame on. The copy is taken out of the member for the walk,
	// so a walk nested in an Update (another Render of this scene) gets a list of its own.
	std::vector<SceneEntity *> walk;
	// Taking the member's vector reuses its allocation from earlier frames; a nested walk finds
	// the member empty and builds its own.
	walk.swap(updateWalk);
	walk.assign(entities.begin(), entities.end());
	// While the version still equals this value, nothing was added or removed, so listed skips the
	// linear search.
	const unsigned int startVersion = entityListVersion;
	auto listed = [this, startVersion](SceneEntity *entity) {
		return entityListVersion == startVersion ||
			std::find(entities.begin(), entities.end(), entity) != entities.end();
	};
	for (SceneEntity *entity : walk) {
		if (!listed(entity))
			continue;
		entity->Update();
		// The Update may have removed (and deleted) the entity itself.
		if (listed(entity))
			entity->updateChildren();
	}
	walk.clear();
	walk.swap(updateWalk);
	// Matrices are rebuilt over the live list, so entities added during the walk get theirs this
	// frame.
	for (size_t i = 0; i < entities.size(); i++)
		entities[i]->updateEntityMatrix();
}

void Scene::Render(Camera *camera) {
	// A null camera means the scene's active camera; without a camera or a renderer, nothing is
	// updated or drawn.
	if (!camera)
		camera = activeCamera;
	Renderer *renderer = servicesRenderer();
	if (!camera || !renderer)
		return;

	// Entities update before anything is drawn, so the lights and culling below see this frame's
	// positions.
	updateEntities();
	camera->rebuildTransformMatrix();

	// Without useClearColor, whatever clear colour the renderer last had stays.
	if (useClearColor)
		renderer->setClearColor(clearColor.r, clearColor.g, clearColor.b, 1.0);
	renderer->setAmbientColor(ambientColor.r, ambientColor.g, ambientColor.b);
	// Lights are rebuilt from the enabled list every frame, so a removed or disabled light stops
	// lighting at once.
	renderer->clearLights();

	for (SceneLight *light : lights) {
		if (!light->enabled)
			continue;
		// A light shines along its local -Z axis, turned by its world matrix.
		Vector3 direction = light->getConcatenatedMatrix().rotateVector(Vector3(0, 0, -1));
		direction.Normalize();
		Matrix4 shadowMatrix;
		Matrix4 *shadowMatrixArg = nullptr;
		Texture *shadowTexture = nullptr;
		// Only shadowed spot lights draw a depth map; every other light reaches the renderer
		// without a shadow matrix or texture.
		if (light->areShadowsEnabled() && light->getType() == SceneLight::SPOT_LIGHT) {
			light->renderDepthMap(this);
			// The bias maps light clip coordinates from -1..1 into 0..1 texture space: -1 × 0.5 +
			// 0.5 = 0 and 1 × 0.5 + 0.5 = 1.
			Matrix4 bias;
			bias[0][0] = bias[1][1] = bias[2][2] = 0.5;
			bias.setPosition(0.5, 0.5, 0.5);
			shadowMatrix = light->getLightViewMatrix() * bias;
			shadowMatrixArg = &shadowMatrix;
			shadowTexture = light->getZBufferTexture();
		}
		// The position is local to the light's parent, so a parented light is moved into world
		// space by the parent's matrix.
		Vector3 position = light->getPosition();
		if (Entity *parent = light->getParentEntity())
			position = parent->getConcatenatedMatrix().transformPoint(position);
		renderer->addLight(light->getLightImportance(), position, direction, light->getType(), light->color,
			light->specularColor, light->constantAttenuation, light->linearAttenuation, light->quadraticAttenuation,
			light->getIntensity(), light->spotlightCutoff, light->spotlightExponent, light->areShadowsEnabled(),
			shadowMatrixArg, shadowTexture);
	}

	// Ortho mode is switched on only for this draw and set back to perspective at the end.
	if (camera->getOrthoMode())
		renderer->_setOrthoMode(camera->getOrthoSizeX(), camera->getOrthoSizeY());
	camera->doCameraTransform();
	camera->buildFrustrumPlanes();

	renderer->enableFog(fogEnabled);
	renderer->setFogProperties(fogMode, fogColor, fogEnabled ? fogDensity : 0.0, fogStartDepth, fogEndDepth);

	for (size_t i = 0; i < entities.size(); i++) {
		SceneEntity *entity = entities[i];
		const double radius = entity->getBBoxRadius();
		// An entity with no bounding radius is always drawn; any other entity is drawn only if the
		// sphere around its position meets the frustum.
		if (radius <= 0 || camera->isSphereInFrustrum(entity->getPosition(), radius))
			entity->transformAndRender();
	}

	if (camera->getOrthoMode())
		renderer->setPerspectiveMode();
}

// Draws only shadow-casting entities into whatever target is bound, with front faces culled, no
// texture and shaders off, then restores culling and shaders. Entities are not updated here, so
// the current frame's matrices are used.
void Scene::RenderDepthOnly(Camera *camera) {
	Renderer *renderer = servicesRenderer();
	if (!camera || !renderer)
		return;
	renderer->cullFrontFaces(true);
	camera->rebuildTransformMatrix();
	camera->doCameraTransform();
	camera->buildFrustrumPlanes();
	renderer->setTexture(nullptr);
	renderer->enableShaders(false);
	for (SceneEntity *entity : entities) {
		if (!entity->castShadows)
			continue;
		const double radius = entity->getBBoxRadius();
		if (radius <= 0 || camera->isSphereInFrustrum(entity->getPosition(), radius))
			entity->transformAndRender();
	}
	renderer->enableShaders(true);
	renderer->cullFrontFaces(false);
}

// Scene files

void Scene::loadScene(const String &fileName) {
	// Reads go through a BinaryFileReader; ok() is tested where a failed read would steer what is
	// read next, and once after the loop.
	OSFILE *file = OSBasics::open(fileName, "rb");
	if (!file) {
		Logger::error("%s: %s", fileName.c_str(), OSBasics::openError(fileName).c_str());
		return;
	}
	BinaryFileReader in(file);
	// Header layout: three clear-colour doubles, three ambient doubles, a one-byte lightmap flag
	// and a u32 record count.
	double clear[3], ambient[3];
	for (double &c : clear)
		c = in.f64();
	for (double &c : ambient)
		c = in.f64();
	unsigned char lightmapFlag = 0;
	in.bytes(&lightmapFlag, 1);
	// Only a flag byte of exactly 1 turns lightmaps on, and this flag also decides whether each
	// mesh record carries a lightmap index.
	const bool lightmaps = lightmapFlag == 1;
	const uint32_t count = in.u32();
	if (in.ok())
		Logger::info("Loading scene %s (%u objects)", fileName.c_str(), static_cast<unsigned int>(count));
	// Each record takes at least kRecordHeaderBytes (24 + 32 + 4 = 60 bytes), so the count is
	// checked against that minimum before it drives the loop.
	in.fits(count, kRecordHeaderBytes, "the object count exceeds the file");

	ResourceManager *resources = liveServices() ? liveServices()->getResourceManager() : nullptr;
	std::vector<SceneRecord> records;
	for (uint32_t i = 0; i < count && in.ok(); i++) {
		SceneRecord record;
		record.position.x = in.f64();
		record.position.y = in.f64();
		record.position.z = in.f64();
		for (double &q : record.rotation)
			q = in.f64();
		// Every record starts with three position doubles, four rotation doubles and an i32 type;
		// what follows depends on the type.
		record.type = in.i32();
		if (!in.ok())
			break;

		if (record.type == kRecordCustom) {
			Logger::info("loading entity");
			record.entity.reset(new SceneEntity());
			record.entity->entityType = in.string();
		} else if (record.type == kRecordMesh) {
			// A mesh record holds a lightmap index (only in a lightmap file), then the material
			// name, four colour doubles, the mesh data and finally the properties.
			const int32_t lightmapIndex = lightmaps ? in.i32() : 0;
			const String materialName = in.string();
			if (!in.ok())
				break;
			Logger::info("adding mesh (texture: %s)", materialName.c_str());
			Color color;
			color.r = in.f64();
			color.g = in.f64();
			color.b = in.f64();
			color.a = in.f64();
			if (!in.ok())
				break;
			Mesh *mesh = new Mesh(Mesh::MESH_TRIANGLES);
			// The mesh reads straight from the file handle outside the reader, so the reader's
			// measure is called before the reader is used again.
			const bool meshRead = mesh->loadFromFile(file);
			in.measure();
			// A failed mesh is deleted here because no record owns it yet; fail makes in.ok()
			// false, so the whole load is dropped.
			if (!meshRead) {
				delete mesh;
				in.fail("a mesh record cannot be read");
				break;
			}
			SceneMesh *sceneMesh = new SceneMesh(mesh);
			record.entity.reset(sceneMesh);
			sceneMesh->setColor(color);
			sceneMesh->lightmapIndex = lightmapIndex;
			// A missing name, missing services, or a resource that is not a Material leaves the
			// mesh with its default material.
			Resource *material = resources ? resources->getResource(Resource::RESOURCE_MATERIAL, materialName) : nullptr;
			if (Material *found = dynamic_cast<Material *>(material))
				sceneMesh->setMaterial(found);
		} else if (record.type != kRecordCamera) {
			// Any other type ends its record here.
			records.push_back(std::move(record));
			continue;
		}

		// Camera, custom and mesh records end with a u32 property count and that many name/value
		// string pairs, each pair at least kPropertyBytes long.
		const uint32_t properties = in.u32();
		in.fits(properties, kPropertyBytes, "a property count exceeds the file");
		for (uint32_t p = 0; p < properties && in.ok(); p++) {
			const String name = in.string();
			const String value = in.string();
			record.properties.push_back(EntityProp(name, value));
		}
		records.push_back(std::move(record));
	}
	// Closed before any failure is reported, so no path after a successful open leaves the file
	// open.
	OSBasics::close(file);

	// Any read failure drops every record, and with it every entity read, leaving the scene as it
	// was, colours included.
	if (!in.ok()) {
		Logger::error("%s: unreadable scene file (%s)", fileName.c_str(), in.failure());
		return;
	}

	// The whole file has read: now the scene takes it.
	clearColor = Color(clear[0], clear[1], clear[2], 1.0);
	ambientColor = Color(ambient[0], ambient[1], ambient[2], 1.0);
	hasLightmaps = lightmaps;
	Renderer *renderer = servicesRenderer();
	for (SceneRecord &record : records) {
		Entity *target = nullptr;
		if (record.type == kRecordCamera) {
			target = defaultCamera;
		} else if (record.type == kRecordCustom) {
			// The scene now owns the entity through loadedEntities, which the destructor always
			// deletes.
			SceneEntity *entity = record.entity.release();
			customEntities.push_back(entity);
			loadedEntities.push_back(entity);
			target = entity;
		} else if (record.type == kRecordMesh) {
			// The mesh goes into the drawn list, into the static geometry that saveScene writes,
			// and into loadedEntities for deletion.
			SceneMesh *mesh = static_cast<SceneMesh *>(record.entity.release());
			mesh->setRenderer(renderer);
			entities.push_back(mesh);
			entityListVersion++;
			staticGeometry.push_back(mesh);
			loadedEntities.push_back(mesh);
			target = mesh;
		}
		if (!target)
			continue;
		// Properties are set before the mesh checks below read them and before the position and
		// rotation are applied.
		for (const EntityProp &property : record.properties)
			target->setEntityProp(property.propName, property.propValue);
		if (record.type == kRecordMesh) {
			SceneMesh *mesh = static_cast<SceneMesh *>(target);
			// The value must be exactly "false" (or "mesh" below) to take effect.
			if (mesh->getEntityProp("vertexnormals") == "false")
				mesh->getMesh()->useVertexNormals(false);
			if (mesh->getEntityProp("collision") == "mesh")
				loadCollisionChild(mesh, false, 3);
		}
		// Placement comes last and the matrix is rebuilt, so the entity is placed before its first
		// update.
		target->setPosition(record.position);
		target->setRotationQuat(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]);
		target->rebuildTransformMatrix();
	}
}

// Writes the layout loadScene reads, but only static meshes and custom entities: the record count
// is their sum, and no camera record is written.
void Scene::saveScene(const String &fileName) {
	// A mesh the file cannot hold would make the whole file unreadable: nothing is written
	// (and an existing file is kept).
	for (SceneMesh *mesh : staticGeometry) {
		String why;
		if (mesh->getMesh() && !mesh->getMesh()->fitsFileFormat(&why)) {
			Logger::error("%s: the scene is not written: a static mesh cannot be stored: %s", fileName.c_str(),
				why.c_str());
			return;
		}
	}
	OSFILE *file = OSBasics::open(fileName, "wb");
	if (!file) {
		Logger::error("%s: cannot be opened for writing the scene", fileName.c_str());
		return;
	}
	BinaryFileWriter out(file);
	for (double c : {clearColor.r, clearColor.g, clearColor.b, ambientColor.r, ambientColor.g, ambientColor.b})
		out.f64(c);
	const unsigned char lightmapFlag = hasLightmaps ? 1 : 0;
	out.bytes(&lightmapFlag, 1);
	out.u32(static_cast<uint32_t>(staticGeometry.size() + customEntities.size()));

	// The rotation is written w, x, y, z, the order loadScene hands back to setRotationQuat.
	auto writePlacement = [&](SceneEntity *entity, int32_t type) {
		const Vector3 p = entity->getPosition();
		out.f64(p.x);
		out.f64(p.y);
		out.f64(p.z);
		const Quaternion q = entity->getRotationQuat();
		out.f64(q.w);
		out.f64(q.x);
		out.f64(q.y);
		out.f64(q.z);
		out.i32(type);
	};
	auto writeProperties = [&](SceneEntity *entity) {
		out.u32(static_cast<uint32_t>(entity->entityProps.size()));
		for (const EntityProp &property : entity->entityProps) {
			out.string(property.propName);
			out.string(property.propValue);
		}
	};
	for (SceneMesh *mesh : staticGeometry) {
		writePlacement(mesh, kRecordMesh);
		// Written under the same flag that makes loadScene read it, which keeps every later field
		// aligned.
		if (hasLightmaps)
			out.i32(mesh->lightmapIndex);
		out.string(mesh->getMaterial() ? mesh->getMaterial()->getResourceName() : String());
		for (double c : {mesh->color.r, mesh->color.g, mesh->color.b, mesh->color.a})
			out.f64(c);
		// The mesh data is skipped once a write has failed; a mesh that fails to save is logged,
		// and the rest of the file is still written.
		if (out.ok() && !mesh->getMesh()->saveToFile(file))
			Logger::error("%s: a mesh of the scene could not be written", fileName.c_str());
		writeProperties(mesh);
	}
	for (SceneEntity *entity : customEntities) {
		writePlacement(entity, kRecordCustom);
		out.string(entity->entityType);
		writeProperties(entity);
	}
	// Any failed write is reported once here; the file is closed either way and may hold only part
	// of the scene.
	if (!out.ok())
		Logger::error("%s: the scene cannot be written whole", fileName.c_str());
	OSBasics::close(file);
}

} // namespace Kestrune
