/*
 * Holds one shared set of engine services. It creates the resource, config, material, screen,
 * scene, timer, tween, sound and font managers, and deletes them in its destructor. Input from the
 * core's input object comes into handleEvent and goes out again as fresh copies to this
 * dispatcher's own listeners, the screen manager among them. Update runs each frame: first
 * modules, timers, tweens and materials, then scenes and screens once a renderer is set. setCore
 * must be called before input flows or getRenderMutex returns a mutex.
 */
#include "KesCoreServices.h"

#include "BuiltInMaterials.h"
#include "KesConfig.h"
#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesFontManager.h"
#include "KesGLSLShaderModule.h"
#include "KesInputEvent.h"
#include "KesLogger.h"
#include "KesMaterialManager.h"
#include "KesModule.h"
#include "KesRenderer.h"
#include "KesResourceManager.h"
#include "KesSceneManager.h"
#include "KesScreenManager.h"
#include "KesShaderModule.h"
#include "KesSoundManager.h"
#include "KesTimerManager.h"
#include "KesTweenManager.h"

#include <algorithm>

namespace Kestrune {

// Set by getInstance on first use or by setInstance. The destructor of the instance it points to
// clears it.
CoreServices *CoreServices::overrideInstance = nullptr;
// Created from the core on the first getRenderMutex call made after a core is set, then kept.
CoreMutex *CoreServices::renderMutex = nullptr;

// The input codes the services re-announce, in registration order.
static const int kInputCodesFromCore[] = {
	InputEvent::EVENT_MOUSEDOWN, InputEvent::EVENT_MOUSEMOVE, InputEvent::EVENT_MOUSEUP,
	InputEvent::EVENT_MOUSEWHEEL_DOWN, InputEvent::EVENT_MOUSEWHEEL_UP,
	InputEvent::EVENT_KEYDOWN, InputEvent::EVENT_KEYUP, InputEvent::EVENT_TOUCHES_BEGAN,
	InputEvent::EVENT_TOUCHES_ENDED, InputEvent::EVENT_TOUCHES_MOVED};

CoreServices::CoreServices()
	: EventDispatcher(), drawScreensFirst(false), focusedChild(nullptr), core(nullptr),
	  config(nullptr), materialManager(nullptr), timerManager(nullptr), tweenManager(nullptr), resourceManager(nullptr), screenManager(nullptr), sceneManager(nullptr),
	  soundManager(nullptr), fontManager(nullptr),
	  renderer(nullptr) {
	// Construction order: resource manager, config, material manager, screen manager
	// (registered here for the input codes 0, 2, 1, 7, 8, 13, 14, 20, 22, 21), scene manager,
	// timer manager, tween manager, sound manager, font manager.
	resourceManager = new ResourceManager();
	// The engine's built-in materials are made at their first use, by the GLSL module (so a
	// program that never asks for them compiles nothing).
	resourceManager->setMissingResourceHandler([this](int type, const String &name) {
		// Only built-in material requests get an answer; any other missing name returns with
		// nothing added.
		if (!isBuiltInMaterial(type, name))
			return;
		// The module list is read when a resource goes missing, not at construction, so a GLSL
		// module installed later still serves. With none installed, the request stays unmet, and
		// only the first GLSL module found is used.
		for (KestruneModule *module : modules) {
			if (GLSLShaderModule *glsl = dynamic_cast<GLSLShaderModule *>(module)) {
				addBuiltInMaterials(this, glsl);
				return;
			}
		}
	});
	config = new Config();
	materialManager = new MaterialManager();
	screenManager = new ScreenManager();
	static const int kScreenInputCodes[] = {InputEvent::EVENT_MOUSEDOWN, InputEvent::EVENT_MOUSEMOVE,
		InputEvent::EVENT_MOUSEUP, InputEvent::EVENT_MOUSEWHEEL_UP, InputEvent::EVENT_MOUSEWHEEL_DOWN,
		InputEvent::EVENT_KEYDOWN, InputEvent::EVENT_KEYUP, InputEvent::EVENT_TOUCHES_BEGAN,
		InputEvent::EVENT_TOUCHES_ENDED, InputEvent::EVENT_TOUCHES_MOVED};
	for (int code : kScreenInputCodes) {
		// Events this object dispatches, including the copies made in handleEvent, reach the
		// screen manager through these registrations.
		addEventListener(screenManager, code);
	}
	sceneManager = new SceneManager();
	timerManager = new TimerManager();
	tweenManager = new TweenManager();
	soundManager = new SoundManager(); // opens the audio device
	fontManager = new FontManager();
}

CoreServices::~CoreServices() {
	// Deletion order: material manager, screen manager, scene manager, timer, tween, resource managers,
	// sound manager, font manager, then the config.
	delete materialManager;
	materialManager = nullptr;
	// The constructor's registrations are dropped before the screen manager is deleted, so this
	// dispatcher keeps no pointer to it.
	removeAllHandlersForListener(screenManager);
	delete screenManager; // its screens stay
	screenManager = nullptr;
	delete sceneManager; // with the scenes still registered
	sceneManager = nullptr;
	delete timerManager;
	timerManager = nullptr;
	delete tweenManager;
	tweenManager = nullptr;
	delete resourceManager;
	resourceManager = nullptr;
	delete soundManager;
	soundManager = nullptr;
	delete fontManager;
	fontManager = nullptr;
	delete config;
	config = nullptr;
	if (overrideInstance == this) {
		overrideInstance = nullptr;
	}
}

CoreServices *CoreServices::getInstance() {
	if (!overrideInstance) {
		overrideInstance = new CoreServices();
		overrideInstance->drawScreensFirst = false;
		Logger::info("Creating new core services instance...");
	}
	return overrideInstance;
}

// The previous instance is not deleted here. Passing null makes the next getInstance build a fresh
// one.
void CoreServices::setInstance(CoreServices *instance) {
	overrideInstance = instance;
	Logger::info("Overriding core instance...");
}

// Returns null while no core is set, without caching that result, so a call after setCore still
// creates the mutex.
CoreMutex *CoreServices::getRenderMutex() {
	if (!renderMutex) {
		Core *core = getInstance()->getCore();
		if (!core) {
			return nullptr;
		}
		Logger::info("Creating render mutex...");
		renderMutex = core->createMutex();
	}
	return renderMutex;
}

void CoreServices::setCore(Core *core) {
	this->core = core;
	// The core is stored even when it is null or has no input; it is subscribed to only when it
	// has an input object.
	if (!core || !core->getInput()) {
		return;
	}
	for (int code : kInputCodesFromCore) {
		core->getInput()->addEventListener(this, code);
	}
}

// Every occurrence is removed from both lists. The module is not deleted, and its shader
// registrations with the managers and renderer remain.
void CoreServices::removeModule(KestruneModule *module) {
	modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
	updatingModules.erase(std::remove(updatingModules.begin(), updatingModules.end(), module), updatingModules.end());
}

void CoreServices::installModule(KestruneModule *module) {
	if (!module) {
		return;
	}
	// There is no duplicate check, so installing one module twice makes it update twice per frame.
	modules.push_back(module);
	if (module->requiresUpdate()) {
		updatingModules.push_back(module);
	}
	if (module->getType() == KestruneModule::TYPE_SHADER) {
		KestruneShaderModule *shaderModule = static_cast<KestruneShaderModule *>(module);
		resourceManager->addShaderModule(shaderModule);
		materialManager->addShaderModule(shaderModule);
		// A renderer attached after this call does not get the shader module from here.
		if (renderer) {
			renderer->addShaderModule(shaderModule);
		}
	}
}

// elapsed goes to the modules as a double and to the material manager; the timer and tween
// managers take no time. These updates run even without a renderer.
void CoreServices::Update(int elapsed) {
	for (size_t i = 0; i < updatingModules.size(); i++) {
		updatingModules[i]->Update((double)elapsed);
	}
	timerManager->Update();
	tweenManager->Update();
	materialManager->Update(elapsed);

	if (!renderer) {
		return;
	}
	// Default order: render-to-texture scenes, an optional clear, the 3D scenes, then screens over
	// them. With drawScreensFirst set, screens come before the 3D scenes.
	if (!drawScreensFirst) {
		renderer->setPerspectiveMode();
		sceneManager->UpdateVirtual(); // render-to-texture targets
		if (renderer->getClearEachFrame()) {
			renderer->clearScreen();
		}
		sceneManager->Update(); // 3D scenes
		screenManager->Update();
	} else {
		if (renderer->getClearEachFrame()) {
			renderer->clearScreen();
		}
		renderer->setPerspectiveMode();
		sceneManager->UpdateVirtual();
		if (renderer->getClearEachFrame()) {
			renderer->clearScreen();
		}
		screenManager->Update();
		renderer->setPerspectiveMode();
		sceneManager->Update();
	}
}

void CoreServices::handleEvent(Event *event) {
	// Events from any other dispatcher, and all events before a core is set, are dropped. This is
	// what makes the InputEvent cast below hold.
	if (!event || !core || event->getDispatcher() != core->getInput()) {
		return;
	}
	InputEvent *inputEvent = static_cast<InputEvent *>(event);
	InputEvent *copy;
	// Touch events copy the touch list and ticks. Key events copy the key code, character, ticks
	// and repeat. All other codes (mouse and wheel) copy position, ticks and button code.
	switch (event->getEventCode()) {
	case InputEvent::EVENT_TOUCHES_BEGAN:
	case InputEvent::EVENT_TOUCHES_MOVED:
	case InputEvent::EVENT_TOUCHES_ENDED:
		copy = new InputEvent();
		copy->touchList = inputEvent->touchList;
		copy->ticks = inputEvent->ticks;
		break;
	case InputEvent::EVENT_KEYDOWN:
	case InputEvent::EVENT_KEYUP:
		copy = new InputEvent(inputEvent->keyCode, inputEvent->character, inputEvent->ticks);
		copy->repeat = inputEvent->repeat;
		break;
	default:
		copy = new InputEvent(inputEvent->position, inputEvent->ticks);
		copy->buttonCode = inputEvent->buttonCode;
		break;
	}
	// Sent on under the same code to this object's listeners.
	dispatchEvent(copy, event->getEventCode());
}

} // namespace Kestrune
