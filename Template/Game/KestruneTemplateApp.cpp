#include "KestruneTemplateApp.h"

#include "Controls.h"
#include "GameLoop.h"
#include "Globals.h"
#include "KestruneView.h"
#include "Level.h"
#include "SessionTape.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesFontManager.h"
#include "KesInputEvent.h"
#include "KesLogger.h"
#include "KesMaterialManager.h"
#include "KesOSBasics.h"
#include "KesRenderer.h"
#include "KesResourceManager.h"
#include "KesSDLCore.h"
#include "KesSound.h"

#include <unistd.h>

using namespace Kestrune;

KestruneTemplateApp::KestruneTemplateApp(KestruneView *view)
	: restartRequested(false), level(nullptr), controls(nullptr), loop(nullptr), tape(nullptr) {
	build(view, 0, 0, true, std::string(), 60, nullptr);
}

KestruneTemplateApp::KestruneTemplateApp(KestruneView *view, int width, int height, bool fullScreen,
	const std::string &runFolder, int frameRate, SessionTape *tape)
	: restartRequested(false), level(nullptr), controls(nullptr), loop(nullptr), tape(nullptr) {
	build(view, width, height, fullScreen, runFolder, frameRate, tape);
}

void KestruneTemplateApp::build(KestruneView *view, int width, int height, bool fullScreen, const std::string &runFolder,
	int frameRate, SessionTape *sessionToPlay) {
	// The core makes the executable's folder, where the data tree lives, the working folder.
	core = new SDLCore(view, width, height, fullScreen, false, 0, 0, frameRate, -1);
	if (!runFolder.empty() && chdir(runFolder.c_str()) != 0)
		Logger::error("Cannot enter the data folder %s", runFolder.c_str());

	CoreServices *services = CoreServices::getInstance();
	if (!services->getRenderer()) {
		// No display or no GL context (the core said why): nothing to play.
		core->Shutdown();
		return;
	}
	if (sessionToPlay) {
		// Seeded and clocked by the tape from here on, so the level is built as it was recorded.
		tape = sessionToPlay;
		sessionTape = tape;
		tape->begin(static_cast<SDLCore *>(core));
	}

	ResourceManager *resources = services->getResourceManager();
	resources->addArchive("default.pak");
	resources->addDirResource("default", true);
	resources->addDirResource("data/shaders", false);
	checkFallbacks();

	services->getRenderer()->setTextureFilteringMode(Renderer::FILTER_NEAREST);
	// Every layer is 2D and drawn through the renderer: the frame's depth is never used, so it
	// is not cleared.
	services->getRenderer()->setDepthClearOnDemand(true);
	applyResolution();
	// The dusk sky: the background picture's top rows, so the sky above it joins without a seam.
	// Alpha 0: the layers drawn through screen shaders are rendered into textures cleared with
	// this colour, and only what they draw may cover the layers behind them (the window itself
	// has no alpha, so the sky shows as it is).
	services->getRenderer()->setClearColor(38 / 255.0, 30 / 255.0, 62 / 255.0, 0);

	core->getInput()->addEventListener(this, InputEvent::EVENT_KEYDOWN);
	core->getInput()->addEventListener(this, InputEvent::EVENT_KEYUP);

	services->getFontManager()->registerFont("Xtreem", "data/fonts/XtreemFat.ttf");
	services->getFontManager()->registerFont("Chango", "data/fonts/Chango-Regular.ttf");

	bgMusic = new Sound("data/music/murked.ogg");
	bgMusic->Play(true);

	level = new Level();
	controls = new Controls(core);
	loop = new GameLoop(core, controls);
	loop->setLevel(level);
	restartRequested = false;
}

void KestruneTemplateApp::applyResolution() {
	// The pictures are drawn for a view ScreenHeight units tall: at that many pixels they look
	// the same, nearest-scaled, for a quarter of the fill at twice the height.
	CoreServices::getInstance()->getRenderer()->setFrameHeightLimit(lowResolution ? (int)ScreenHeight : 0);
}

void KestruneTemplateApp::checkFallbacks() {
	CoreServices *services = CoreServices::getInstance();
	const String fallbackPicture = ResourceManager::DEFAULT_TEXTURE;
	// A picture file that cannot be loaded is drawn as the texture loaded from this file...
	// (a file that is there but broken has said so while it was loaded).
	if (!services->getMaterialManager()->getTextureByResourcePath(fallbackPicture) &&
		OSBasics::itemType(fallbackPicture) != OSFileEntry::TYPE_FILE)
		Logger::error("%s: %s; a picture that cannot be loaded will not be drawn", fallbackPicture.c_str(),
			OSBasics::openError(fallbackPicture).c_str());
	// ...and a texture asked for by a name that is not there, as the one the "default" folder
	// holds under that name.
	const String namedFallback = "default/" + fallbackPicture;
	if (OSBasics::itemType(namedFallback) != OSFileEntry::TYPE_FILE)
		Logger::error("%s: %s; a texture asked for by a name that is not there will not be drawn",
			namedFallback.c_str(), OSBasics::openError(namedFallback).c_str());
	// A sound file that cannot be opened plays this one: loaded once now, so a fault in it shows
	// at start and not only when another sound fails. Missing from the data tree, the engine's own
	// clip stands in for it.
	const String fallbackSoundFile = "default/default.wav";
	if (OSBasics::itemType(fallbackSoundFile) != OSFileEntry::TYPE_FILE)
		Logger::warning("%s: %s; a sound that cannot be opened plays the engine's own clip", fallbackSoundFile.c_str(),
			OSBasics::openError(fallbackSoundFile).c_str());
	Sound fallbackSound(fallbackSoundFile);
}

KestruneTemplateApp::~KestruneTemplateApp() {
	if (core)
		core->getInput()->removeAllHandlersForListener(this);
	if (tape) {
		tape->finish(level ? level->gameScreen->getWorld() : nullptr);
		if (sessionTape == tape)
			sessionTape = nullptr;
	}
	if (loop)
		loop->setLevel(nullptr);
	delete level;
	level = nullptr;
	delete loop;
	loop = nullptr;
	delete controls;
	controls = nullptr;
	delete bgMusic;
	bgMusic = nullptr;
	delete core;
	core = nullptr;
}

bool KestruneTemplateApp::Update() {
	if (tape && !tape->wantsFrame())
		return false;
	// The host's input, the game's steps (the GameLoop, inside the core's frame), the drawing.
	const bool running = core->Update();
	core->enableMouse(false);
	if (restartRequested && level) {
		loop->setLevel(nullptr);
		delete level;
		level = new Level();
		loop->setLevel(level);
		restartRequested = false;
	}
	return running;
}

void KestruneTemplateApp::handleEvent(Event *event) {
	if (event->getDispatcher() != core->getInput() || event->getEventCode() != InputEvent::EVENT_KEYDOWN ||
		static_cast<InputEvent *>(event)->repeat)
		return;
	switch ((int)static_cast<InputEvent *>(event)->keyCode) {
	case 110: // N: the next level with or without the noise shaders
		screenShaders = !screenShaders;
		restartRequested = true;
		break;
	case 8: // backspace
		restartRequested = true;
		break;
	case 108: // L: the low resolution on or off
		lowResolution = !lowResolution;
		applyResolution();
		break;
	case 27: // Escape
		core->Shutdown();
		break;
	default:
		break;
	}
}
