#pragma once

#include "KesEventDispatcher.h"

#include <vector>

namespace Kestrune {

class Config;
class Core;
class CoreMutex;
class Event;
class FontManager;
class KestruneModule;
class MaterialManager;
class Renderer;
class ResourceManager;
class SceneManager;
class ScreenEntity;
class ScreenManager;
class SoundManager;
class TimerManager;
class TweenManager;

/// The process-wide holder of the engine's managers, and the place where one frame's work is
/// sequenced. Reach it with CoreServices::getInstance(). Created by the first getInstance (from
/// the core's constructor), linked to the core by setCore, given the renderer by the platform
/// core, deleted by the core's destructor.
///
/// The services listen to the core's input object and re-announce every input event from
/// themselves (a fresh InputEvent with the same code), so the screen manager and anyone else can
/// listen to one long-lived dispatcher. Frame thread only, except for the render mutex.
class CoreServices : public EventDispatcher {
public:
	CoreServices();
	/// Deletes the managers it created and the config, then clears the singleton. Installed
	/// modules, the renderer, the core and the render mutex stay.
	virtual ~CoreServices();

	/// The singleton; the first call creates it and logs "Creating new core services
	/// instance...". Not guarded: the first call happens on the main thread before any other
	/// thread exists.
	static CoreServices *getInstance();
	/// Whether the singleton exists, without creating it (for destructors that run during
	/// shut-down).
	static bool hasInstance() { return overrideInstance != nullptr; }
	/// Replaces the singleton pointer (the previous object is not deleted) and logs
	/// "Overriding core instance...".
	static void setInstance(CoreServices *instance);
	/// The mutex the platform core holds around each whole frame; any other thread that must
	/// not see a half-drawn frame takes it too. Created on first use through the singleton's
	/// core (logs "Creating render mutex..."); null while the singleton has no core.
	static CoreMutex *getRenderMutex();

	/// Stores the core (not owned) and registers with its input object for the input event
	/// codes 0, 2, 1, 8, 7, 13, 14, 20, 22, 21.
	void setCore(Core *core);
	Core *getCore() const { return core; }

	Config *getConfig() const { return config; }
	MaterialManager *getMaterialManager() const { return materialManager; }
	TimerManager *getTimerManager() const { return timerManager; }
	TweenManager *getTweenManager() const { return tweenManager; }
	ResourceManager *getResourceManager() const { return resourceManager; }
	ScreenManager *getScreenManager() const { return screenManager; }
	SceneManager *getSceneManager() const { return sceneManager; }
	SoundManager *getSoundManager() const { return soundManager; }
	FontManager *getFontManager() const { return fontManager; }

	/// Not owned; set by the platform core. The rendering steps of Update are skipped while null.
	void setRenderer(Renderer *renderer) { this->renderer = renderer; }
	Renderer *getRenderer() const { return renderer; }

	/// Keeps the module (not owned) and, when it asks for it, updates it every frame. A shader
	/// module is handed to the resource and material managers and the renderer. With the GLSL
	/// module installed and a renderer set, the engine's built-in materials ("basicLit") are
	/// there for the resource manager's getResource: made at their first request.
	void installModule(KestruneModule *module);
	/// Takes the module out of the services (it is not deleted); unknown modules are ignored.
	/// Shader modules stay known to the resource, material and renderer code they were given to.
	void removeModule(KestruneModule *module);
	unsigned int getNumModules() const { return (unsigned int)modules.size(); }

	/// One frame; elapsed in milliseconds of the core clock (at most 1000). In order: updating
	/// modules, timers, tweens, materials, then (only with a renderer set) the rendering.
	void Update(int elapsed);

	/// Re-announces events of the core's input object; ignores every other dispatcher's events.
	virtual void handleEvent(Event *event);

	/// Selects the order of 3D and 2D rendering; false (3D scenes first) by default.
	bool drawScreensFirst;
	/// The screen entity with the keyboard focus; not owned; maintained by screen entities.
	ScreenEntity *focusedChild;

protected:
	static CoreServices *overrideInstance;
	static CoreMutex *renderMutex; ///< Created once through a core; lives for the process.

	std::vector<KestruneModule *> modules;         ///< Not owned.
	std::vector<KestruneModule *> updatingModules; ///< Not owned.

	Core *core;                       ///< Not owned.
	Config *config;                   ///< Owned.
	MaterialManager *materialManager; ///< Owned; deleted first, while the GL context is still current.
	TimerManager *timerManager;       ///< Owned.
	TweenManager *tweenManager;       ///< Owned.
	ResourceManager *resourceManager; ///< Owned.
	ScreenManager *screenManager;     ///< Owned; its screens are not.
	SceneManager *sceneManager;       ///< Owned, with the scenes still registered.
	SoundManager *soundManager;       ///< Owned; holds the audio device.
	FontManager *fontManager;         ///< Owned; owns the registered fonts.
	Renderer *renderer;               ///< Not owned.
};

} // namespace Kestrune
