#include "KesScreenManager.h"

#include "KesCoreServices.h"
#include "KesInputEvent.h"
#include "KesRenderer.h"
#include "KesScreen.h"

#include <algorithm>

namespace Kestrune {

ScreenManager::ScreenManager() : EventDispatcher() {}

ScreenManager::~ScreenManager() {}

void ScreenManager::addScreen(Screen *screen) {
	if (!screen)
		return;
	screen->setRenderer(CoreServices::getInstance()->getRenderer());
	screens.push_back(screen);
}

void ScreenManager::removeScreen(Screen *screen) {
	auto it = std::find(screens.begin(), screens.end(), screen);
	if (it != screens.end())
		screens.erase(it);
}

void ScreenManager::handleEvent(Event *event) {
	// Only the services' re-announced input events are listened to.
	InputEvent *inputEvent = dynamic_cast<InputEvent *>(event);
	if (!inputEvent)
		return;
	// A listener reached through a screen may add or remove screens: walk by position and
	// step on only when the screen just handled is still in its place.
	size_t i = 0;
	while (i < screens.size()) {
		Screen *screen = screens[i];
		screen->handleInputEvent(inputEvent);
		if (i < screens.size() && screens[i] == screen)
			i++;
	}
}

void ScreenManager::Update() {
	size_t i = 0;
	while (i < screens.size()) {
		Screen *screen = screens[i];
		Renderer *renderer = screen->getRenderer();
		if (screen->enabled && renderer) {
			if (screen->normalizedCoordinates) {
				double ratio = renderer->getYRes() > 0
					? static_cast<double>(renderer->getXRes()) / static_cast<double>(renderer->getYRes())
					: 1.0;
				renderer->setOrthoMode(ratio * screen->normalizedHeight, screen->normalizedHeight, true);
			} else {
				renderer->setOrthoMode(renderer->getXRes(), renderer->getYRes(), false);
			}
			if (screen->hasFilterShader())
				screen->drawFilter();
			else
				screen->Render();
		}
		if (i < screens.size() && screens[i] == screen)
			i++;
	}
}

} // namespace Kestrune
