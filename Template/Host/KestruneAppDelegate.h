#pragma once

#include "KestruneView.h"

/// The host's main loop: creates the application with the view, then, every frame, hands the
/// pending SDL events to the view and calls the application's Update() (which holds the frame
/// rate), until Update() returns false or the window is closed. The application is deleted
/// before run() returns, and with it its platform core, window and GL context.
///
/// App needs a constructor App(KestruneView *) and bool Update().
class KestruneAppDelegate {
public:
	explicit KestruneAppDelegate(KestruneView *view) : mainView(view) {}

	/// Hands every pending SDL event to the view. False once the window's close button (or a
	/// quit request of the session) asked to end.
	bool pumpEvents();

	template <class App> int run() {
		App *app = new App(mainView);
		while (pumpEvents() && app->Update()) {
		}
		delete app;
		return 0;
	}

	KestruneView *mainView; ///< Not owned.
};
