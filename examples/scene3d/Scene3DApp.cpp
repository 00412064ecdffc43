#include "Scene3DApp.h"

#include "KestruneView.h"

#include "Kestrune.h"
#include "KesSDLCore.h"

#include <cmath>
#include <filesystem>
#include <system_error>

using namespace Kestrune;

namespace {

const double kPi = 3.14159265358979323846;
/// The camera's circle round the courtyard, and the point it looks at.
const double kOrbitRadius = 12.0;
const double kOrbitHeight = 6.5;
const double kOrbitSeconds = 40.0;
const Vector3 kLookAt(0, 1.2, 0);

} // namespace

std::string Scene3DApp::dataFolderBesideExecutable() {
	std::error_code error;
	std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
	return (exe.parent_path() / "data").string();
}

Scene3DApp::Scene3DApp(KestruneView *view) : Scene3DApp(view, [] {
	Scene3DOptions options;
	options.dataFolder = dataFolderBesideExecutable();
	return options;
}()) {}

Scene3DApp::Scene3DApp(KestruneView *view, const Scene3DOptions &options) {
	core = new SDLCore(view, options.width, options.height, options.fullScreen, false, 0, 0, 60, -1);
	build(options);
}

Vector3 Scene3DApp::markerAt(const char *type, const Vector3 &fallback) const {
	SceneEntity *found = scene->getCustomEntityByType(type);
	return found ? found->getPosition() : fallback;
}

void Scene3DApp::build(const Scene3DOptions &options) {
	CoreServices *services = CoreServices::getInstance();
	if (!services->getRenderer()) {
		// No display or no GL context (the core logged why): nothing to show.
		core->Shutdown();
		return;
	}
	core->setWindowTitle("Kestrune 3D showcase");

	// The data folder joins the search path; the materials library, and the GLSL programs and
	// pictures it names, are read from there. Materials must be loaded before the scene file,
	// which names them.
	ResourceManager *resources = services->getResourceManager();
	resources->addArchive(options.dataFolder.c_str());
	resources->addDirResource("shaders", false);
	services->getFontManager()->registerFont("DejaVu", "fonts/DejaVuSans.ttf");

	scene = new Scene();
	scene->ownsEntities = true;
	scene->loadScene("scene/courtyard.scene");
	scene->useClearColor = true;
	scene->enableLighting(true);

	camera = scene->getDefaultCamera();
	camera->setFOV(50);

	// A cool spot light high above one corner, casting the shadows.
	spot = new SceneLight(SceneLight::SPOT_LIGHT, scene, 1.15, 1.0, 0.0, 0.0);
	spot->color = Color(0.78, 0.84, 1.0, 1.0);
	spot->spotlightCutoff = 38;
	spot->setPosition(7, 11, 6);
	spot->lookAt(Vector3(0, 0, 0), Vector3(0, 1, 0));
	spot->setShadowMapFOV(80);
	spot->enableShadows(true, 1024);
	scene->addLight(spot);

	// The brazier: a brick drum with sparks rising from it and a warm light that flickers.
	const Vector3 brazierAt = markerAt("brazier", Vector3(-3, 0, 3));
	ScenePrimitive *drum = new ScenePrimitive(ScenePrimitive::TYPE_CYLINDER, 0.9, 0.45, 16, 0, 0);
	drum->setMaterialByName("Bricks");
	drum->setPosition(brazierAt.x, brazierAt.y + 0.45, brazierAt.z);
	scene->addEntity(drum);

	brazierLight = new SceneLight(SceneLight::AREA_LIGHT, scene, 1.0, 1.0, 0.12, 0.06);
	brazierLight->color = Color(1.0, 0.55, 0.22, 1.0);
	brazierLight->setPosition(brazierAt.x, brazierAt.y + 1.4, brazierAt.z);
	scene->addLight(brazierLight);

	sparks = new SceneParticleEmitter("textures/spark.png", ParticleEmitter::PARTICLE_BILLBOARD,
		ParticleEmitter::CONTINUOUS_EMITTER, 1.8, 70, Vector3(0, 1.4, 0), Vector3(0, -0.35, 0), Vector3(0.35, 0.25, 0.35),
		Vector3(0.25, 0.05, 0.25));
	sparks->setPosition(brazierAt.x, brazierAt.y + 0.95, brazierAt.z);
	sparks->setParticleBlendingMode(Renderer::BLEND_ADD);
	sparks->particleSize = 0.16;
	sparks->setColor(1.0, 0.6, 0.25, 1.0);
	sparks->castShadows = false;
	scene->addEntity(sparks);

	// The worm on the plinth, swaying.
	worm = new SceneMesh("meshes/worm.mesh");
	worm->setMaterialByName("Scales");
	const Vector3 wormAt = markerAt("worm", Vector3(0, 0.4, 0));
	worm->setPosition(wormAt);
	worm->loadSkeleton("meshes/worm.skeleton");
	if (Skeleton *skeleton = worm->getSkeleton()) {
		skeleton->addAnimation("sway", "meshes/sway.anim");
		skeleton->playAnimation("sway", false);
	}
	scene->addEntity(worm);

	ornament = new ScenePrimitive(ScenePrimitive::TYPE_TORUS, 0.75, 0.22, 32, 16, 0);
	ornament->setMaterialByName("Brass");
	ornament->setPosition(markerAt("ornament", Vector3(3, 1.5, 2)));
	scene->addEntity(ornament);

	orb = new ScenePrimitive(ScenePrimitive::TYPE_SPHERE, 0.6, 24, 24, 0, 0);
	orb->setMaterialByName("Brass");
	orbHome = markerAt("orb", Vector3(3, 0.7, -3));
	orb->setPosition(orbHome);
	scene->addEntity(orb);

	// The engine's name above the worm, turned towards the camera.
	banner = new SceneLabel("DejaVu", "Kestrune", 64, 0.018, Label::AA_GRAY, false);
	banner->setColor(1.0, 0.92, 0.75, 1.0);
	banner->setPosition(markerAt("banner", Vector3(0, 4.7, 0)));
	banner->castShadows = false;
	scene->addEntity(banner);

	orbitTween = new Tween(&orbitAngle, Tween::EASE_NONE, 0, 360, kOrbitSeconds, true, false, 0);

	// 2D: the title and the keys, drawn over the scene.
	overlay = new Screen();
	ScreenLabel *title = new ScreenLabel("Kestrune 3D showcase", 22, "DejaVu", Label::AA_GRAY, false);
	title->setPosition(16, 12);
	ScreenLabel *hint = new ScreenLabel("F: screen filter    B: bones    Esc: quit", 14, "DejaVu", Label::AA_GRAY, false);
	hint->setColor(0.8, 0.82, 0.9, 1);
	hint->setPosition(16, 42);
	for (ScreenLabel *label : {title, hint}) {
		overlay->addChild(label);
		overlayLabels.push_back(label);
	}

	core->getInput()->addEventListener(this, InputEvent::EVENT_KEYDOWN);
	placeMovingThings();
}

Scene3DApp::~Scene3DApp() {
	if (core)
		core->getInput()->removeAllHandlersForListener(this);
	delete orbitTween;
	delete overlay;
	for (ScreenLabel *label : overlayLabels)
		delete label;
	delete scene; // with the meshes and markers it read from the scene file
	delete core;
}

void Scene3DApp::setFilterEnabled(bool enabled) {
	if (!camera || enabled == filterEnabled)
		return;
	filterEnabled = enabled;
	if (enabled)
		camera->setPostFilter("Dusk");
	else
		camera->removePostFilter();
}

void Scene3DApp::placeMovingThings() {
	const double angle = orbitAngle * kPi / 180.0;
	camera->setPosition(kOrbitRadius * std::sin(angle), kOrbitHeight, kOrbitRadius * std::cos(angle));
	camera->lookAt(kLookAt, Vector3(0, 1, 0));
	// An entity looks down its -z axis; the label faces +z, so it looks away from the camera.
	banner->lookAt(banner->getPosition() * 2.0 - camera->getPosition(), Vector3(0, 1, 0));
	ornament->setPitch(25);
	ornament->setYaw(clock * 60.0);
	ornament->setRoll(clock * 35.0);
	orb->setPosition(orbHome.x, orbHome.y + 0.25 + 0.25 * std::sin(clock * 1.7), orbHome.z);
	brazierLight->setIntensity(0.95 + 0.12 * std::sin(clock * 13.0) + 0.07 * std::sin(clock * 31.0 + 1.0));
}

bool Scene3DApp::Update() {
	if (!scene)
		return false;
	// Placed before the frame is drawn, from the clock of the frame before.
	placeMovingThings();
	const bool running = core->Update();
	clock += core->getElapsed();
	return running;
}

void Scene3DApp::handleEvent(Event *event) {
	if (event->getDispatcher() != core->getInput() || event->getEventCode() != InputEvent::EVENT_KEYDOWN)
		return;
	switch (static_cast<InputEvent *>(event)->keyCode) {
	case KEY_ESCAPE:
		core->Shutdown();
		break;
	case KEY_f:
		setFilterEnabled(!filterEnabled);
		break;
	case KEY_b:
		if (Skeleton *skeleton = worm->getSkeleton()) {
			Entity *bones = skeleton->getBonesRoot();
			skeleton->bonesVisible(!(bones && bones->visible));
		}
		break;
	default:
		break;
	}
}
