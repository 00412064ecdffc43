#pragma once

#include "KesEventDispatcher.h"

#include <vector>

namespace Kestrune {

class Screen;

/// Keeps the 2D screens in creation order, draws them in that order every frame (later screens
/// cover earlier ones) and hands every input event the core services re-announce to each of
/// them. Created and deleted by the core services.
class ScreenManager : public EventDispatcher {
public:
	ScreenManager();
	/// Releases the list only; no screen is deleted.
	virtual ~ScreenManager();

	ScreenManager(const ScreenManager &) = delete;
	ScreenManager &operator=(const ScreenManager &) = delete;

	/// Gives the screen (not owned) the services' renderer and appends it. No duplicate check.
	void addScreen(Screen *screen);
	/// Removes the pointer; the screen is not deleted.
	void removeScreen(Screen *screen);
	unsigned int getNumScreens() const { return (unsigned int)screens.size(); }

	/// Hands an input event to every screen in order, enabled or not.
	virtual void handleEvent(Event *event);

	/// Draws every enabled screen in list order under its projection: window pixels, or
	/// normalised units with the origin at the centre. Called once per frame by the services.
	void Update();

	/// Not owned; creation order is drawing order.
	std::vector<Screen *> screens;
};

} // namespace Kestrune
