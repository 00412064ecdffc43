/*
 * Supplies the run loop's platform hooks: pending SDL events drained into the view, the steady
 * clock in seconds for FrameTimer, and the sleep between ticks.
 */
#include "KestruneAppDelegate.h"

#include <SDL.h>

#include <chrono>
#include <thread>

bool KestruneAppDelegate::pumpEvents() {
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		mainView->handleEvent(event);
	}
	return !mainView->closeRequested;
}

double KestruneAppDelegate::clockSeconds() {
	using namespace std::chrono;
	return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void KestruneAppDelegate::sleepSeconds(double seconds) {
	std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

