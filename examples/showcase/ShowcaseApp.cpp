#include "ShowcaseApp.h"

#include "KestruneView.h"

#include "Kestrune.h"
#include "KestrunePhysics2D.h"

#include <filesystem>
#include <system_error>

using namespace Kestrune;

const double ShowcaseApp::kSwatchColors[4][3] = {
	{0.2, 0.4, 1.0}, // blue
	{1.0, 0.55, 0.1}, // orange
	{0.3, 0.85, 0.35}, // green
	{0.85, 0.3, 0.8}, // purple
};

std::string ShowcaseApp::dataFolderBesideExecutable() {
	std::error_code error;
	std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
	return (exe.parent_path() / "data").string();
}

ShowcaseApp::ShowcaseApp(KestruneView *view) {
	ShowcaseOptions options;
	options.dataFolder = dataFolderBesideExecutable();
	core = new SDLCore(view, windowOptions(options));
	build(options);
}

ShowcaseApp::ShowcaseApp(KestruneView *view, const ShowcaseOptions &options) {
	core = new SDLCore(view, windowOptions(options));
	build(options);
}

SDLCoreOptions ShowcaseApp::windowOptions(const ShowcaseOptions &options) {
	SDLCoreOptions window; // 60 frames a second on the main display, no vsync or multisampling
	window.width = options.width;
	window.height = options.height;
	window.fullScreen = options.fullScreen;
	window.title = "Kestrune showcase";
	return window;
}

void ShowcaseApp::build(const ShowcaseOptions &options) {
	CoreServices *services = CoreServices::getInstance();
	if (!services->getRenderer()) {
		// No display or no GL context (the core logged why): nothing to show.
		core->Shutdown();
		return;
	}

	// Data: the folder joins the search path, so "pictures/crate.png" names a file in it; the
	// materials library (and the GLSL programs it names) is read from its shaders folder.
	services->getResourceManager()->addArchive(options.dataFolder.c_str());
	services->getResourceManager()->addDirResource("shaders", false);
	services->getFontManager()->registerFont("DejaVu", "fonts/DejaVuSans.ttf");
	services->getRenderer()->setClearColor(0.05, 0.05, 0.1, 1);
	core->getInput()->addEventListener(this, InputEvent::EVENT_KEYDOWN);

	const double w = core->getXRes();
	const double h = core->getYRes();

	// Back layer: diagonal stripes, drawn through the "Vignette" material's screen shader.
	background = new Screen();
	for (int i = 0; i < 8; i++) {
		ScreenShape *stripe = new ScreenShape(ScreenShape::SHAPE_RECT, w / 8 + 2, h * 1.6, 0, 0);
		stripe->setPosition(w / 16 + i * w / 8, h / 2);
		stripe->setRotation(12);
		stripe->setGradient(0.12, 0.1 + 0.02 * i, 0.3, 1, 0.25, 0.12, 0.35 - 0.02 * i, 1);
		background->addChild(stripe);
		owned.push_back(stripe);
	}
	background->setScreenShader("Vignette");

	// Physics layer: a floor along the bottom; boxes fall onto it.
	world = new PhysicsScreen();
	ScreenShape *floor = new ScreenShape(ScreenShape::SHAPE_RECT, w * 0.9, 16, 0, 0);
	floor->setColor(0.6, 0.6, 0.65, 1);
	floor->setPosition(w / 2, h - 20);
	world->addPhysicsChild(floor, PhysicsScreenEntity::ENTITY_RECT, true, 0.8, 1, 0.1, false, false);
	owned.push_back(floor);
	for (int i = 0; i < 3; i++) {
		dropBox(w * (0.6 + 0.1 * i), 0.9, 0.75 - 0.2 * i, 0.3);
	}

	// Front layer.
	front = new Screen();

	title = new ScreenLabel("Kestrune engine showcase", 28, "DejaVu", Label::AA_GRAY, false);
	title->setPosition(20, 16);
	front->addChild(title);
	ScreenLabel *hint = new ScreenLabel("Hover and click the swatches.  Esc quits.", 14, "DejaVu", Label::AA_GRAY, false);
	hint->setColor(0.8, 0.8, 0.9, 1);
	hint->setPosition(20, 52);
	front->addChild(hint);
	owned.push_back(hint);

	// Shapes are centred on their position.
	redBox = new ScreenShape(ScreenShape::SHAPE_RECT, 80, 60, 0, 0);
	redBox->setColor(0.9, 0.15, 0.15, 1);
	redBox->setPosition(w * 0.12, h * 0.4);
	front->addChild(redBox);

	greenEllipse = new ScreenShape(ScreenShape::SHAPE_CIRCLE, 80, 60, 48, 0);
	greenEllipse->setColor(0.2, 0.8, 0.3, 1);
	greenEllipse->setPosition(w * 0.27, h * 0.4);
	front->addChild(greenEllipse);

	// A five-pointed star: a fan of points around its centre.
	star = new ScreenShape(ScreenShape::SHAPE_CUSTOM, 80, 80, 0, 0);
	star->addShapePoint(0, 0);
	for (int i = 0; i <= 10; i++) {
		double radius = (i % 2) ? 16 : 40;
		double angle = (i * 36.0 - 90.0) * 3.14159265358979 / 180.0;
		star->addShapePoint(radius * cos(angle), radius * sin(angle));
	}
	star->setColor(1, 0.85, 0.2, 1);
	star->setPosition(w * 0.42, h * 0.4);
	front->addChild(star);

	crate = new ScreenImage("pictures/crate.png");
	crate->setPosition(w * 0.57, h * 0.4);
	crate->positionMode = ScreenEntity::POSITION_CENTER;
	front->addChild(crate);

	// 4 frames of 32 x 32 pixels, a tenth of a second each, drawn twice as large.
	bouncer = new ScreenSprite("pictures/walker.png", 32, 32);
	bouncer->addAnimation("bounce", "0,1,2,3,2,1", 0.1);
	bouncer->playAnimation("bounce", 0, false);
	bouncer->setScale(2, 2);
	bouncer->setPosition(w * 0.72, h * 0.4);
	front->addChild(bouncer);

	// Sparks shooting up and falling back (gravity is subtracted, so down is negative).
	fountain = new ScreenParticleEmitter("pictures/spark.png", ParticleEmitter::PARTICLE_BILLBOARD,
		ParticleEmitter::CONTINUOUS_EMITTER, 1.6, 80, Vector3(0, -160, 0), Vector3(0, -200, 0), Vector3(60, 30, 0),
		Vector3(6, 2, 0), nullptr, nullptr);
	fountain->setColor(1, 0.7, 0.3, 1);
	fountain->setPosition(w * 0.88, h * 0.5);
	front->addChild(fountain);

	// Swatches: they announce pointer over (3), pointer out (4) and presses (0). Each has a
	// white 3-pixel outline that is switched on while the pointer is over it (handleEvent
	// turns `strokeEnabled` on and off); a press recolours it and drops a box.
	for (int i = 0; i < 3; i++) {
		ScreenShape *swatch = new ScreenShape(ScreenShape::SHAPE_RECT, 64, 64, 0, 0);
		swatch->setPosition(w * 0.12 + i * 90, h * 0.68);
		swatch->setColor(kSwatchColors[i][0], kSwatchColors[i][1], kSwatchColors[i][2], 1);
		swatch->setStrokeColor(1, 1, 1, 1);
		swatch->setStrokeWidth(3);
		swatch->strokeEnabled = false; // until the pointer comes over it
		swatch->processInputEvents = true;
		swatch->addEventListener(this, InputEvent::EVENT_MOUSEOVER);
		swatch->addEventListener(this, InputEvent::EVENT_MOUSEOUT);
		swatch->addEventListener(this, InputEvent::EVENT_MOUSEDOWN);
		front->addChild(swatch);
		swatches.push_back(swatch);
		swatchColorIndex.push_back(i);
	}

	music = new Sound("sounds/loop.wav");
	music->setVolume(0.3);
	music->Play(true);
}

ShowcaseApp::~ShowcaseApp() {
	if (core) {
		core->getInput()->removeAllHandlersForListener(this);
	}
	// Layers first (the physics layer deletes its bodies), then the entities, the sound, and
	// last the core, which releases the services, the renderer and the GL context.
	delete front;
	delete world;
	delete background;
	for (ScreenShape *swatch : swatches) {
		delete swatch;
	}
	for (ScreenShape *box : fallingBoxes) {
		delete box;
	}
	for (ScreenEntity *entity : owned) {
		delete entity;
	}
	delete redBox;
	delete greenEllipse;
	delete star;
	delete crate;
	delete bouncer;
	delete title;
	delete fountain;
	delete music;
	delete core;
}

void ShowcaseApp::dropBox(double x, double r, double g, double b) {
	// Keep the pile small: the oldest box leaves first.
	if (fallingBoxes.size() >= 30) {
		delete world->removePhysicsChild(fallingBoxes.front());
		delete fallingBoxes.front();
		fallingBoxes.erase(fallingBoxes.begin());
	}
	ScreenShape *box = new ScreenShape(ScreenShape::SHAPE_RECT, 28, 28, 0, 0);
	box->setColor(r, g, b, 1);
	box->setPosition(x + (fallingBoxes.size() % 5) * 7.0, 80);
	box->setRotation(fallingBoxes.size() * 17.0);
	world->addPhysicsChild(box, PhysicsScreenEntity::ENTITY_RECT, false, 0.6, 1, 0.2, false, false);
	fallingBoxes.push_back(box);
}

bool ShowcaseApp::Update() {
	bool running = core->Update();
	if (!crate) {
		return false;
	}
	crate->setRotation(crate->getRotation() + 45 * core->getElapsed());
	return running;
}

void ShowcaseApp::handleEvent(Event *event) {
	if (event->getDispatcher() == core->getInput()) {
		if (event->getEventCode() == InputEvent::EVENT_KEYDOWN &&
			static_cast<InputEvent *>(event)->keyCode == KEY_ESCAPE) {
			core->Shutdown();
		}
		return;
	}
	for (size_t i = 0; i < swatches.size(); i++) {
		ScreenShape *swatch = swatches[i];
		if (event->getDispatcher() != swatch) {
			continue;
		}
		switch (event->getEventCode()) {
		case InputEvent::EVENT_MOUSEOVER:
			swatch->strokeEnabled = true;
			break;
		case InputEvent::EVENT_MOUSEOUT:
			swatch->strokeEnabled = false;
			break;
		case InputEvent::EVENT_MOUSEDOWN: {
			int next = (swatchColorIndex[i] + 1) % 4;
			swatchColorIndex[i] = next;
			swatch->setColor(kSwatchColors[next][0], kSwatchColors[next][1], kSwatchColors[next][2], 1);
			dropBox(swatch->getPosition2D().x + core->getXRes() * 0.4, kSwatchColors[next][0], kSwatchColors[next][1],
				kSwatchColors[next][2]);
			break;
		}
		default:
			break;
		}
	}
}
