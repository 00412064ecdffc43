#include "KestruneAppDelegate.h"

#include <SDL.h>

bool KestruneAppDelegate::pumpEvents() {
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		mainView->handleEvent(event);
	}
	return !mainView->closeRequested;
}
