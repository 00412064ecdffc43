#pragma once

#include "KesEventDispatcher.h"

#include <vector>

namespace Kestrune {

class Config;
class Core;
class CoreMutex;
class Event;
class KestruneModule;
class Renderer;
class ResourceManager;
class ScreenEntity;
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
	/// Deletes the managers it created (timer, tween, resource managers and the config), then
	/// clears the singleton. Installed modules, the renderer, the core and the render mutex
	/// stay.
	virtual ~CoreServices();

	/// The singleton; the first call creates it and logs "Creating new core services
	/// instance...". Not guarded: the first call happens on the main thread before any other
	/// thread exists.
	static CoreServices *getInstance();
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
	TimerManager *getTimerManager() const { return timerManager; }
	TweenManager *getTweenManager() const { return tweenManager; }
	ResourceManager *getResourceManager() const { return resourceManager; }

	/// Not owned; set by the platform core. Rendering steps of Update are skipped while null.
	void setRenderer(Renderer *renderer) { this->renderer = renderer; }
	Renderer *getRenderer() const { return renderer; }

	/// Keeps the module (not owned) and, when it asks for it, updates it every frame.
	void installModule(KestruneModule *module);
	unsigned int getNumModules() const { return (unsigned int)modules.size(); }

	/// One frame; elapsed in milliseconds of the core clock (at most 1000). In order: updating
	/// modules, timers, tweens, then rendering when a renderer is set.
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
	TimerManager *timerManager;       ///< Owned.
	TweenManager *tweenManager;       ///< Owned.
	ResourceManager *resourceManager; ///< Owned.
	Renderer *renderer;               ///< Not owned.
};

} // namespace Kestrune
