#pragma once

#include "FrameTimer.h"
#include "KestruneView.h"

#include <utility>

/// The host's main loop: creates the application with the view, then fires frames from a
/// repeating 1/60 s timer: at every tick it hands the pending SDL events to the view and calls
/// the application's Update(), until Update() returns false or the window is closed. The ticks
/// come from a monotonic clock on a steady grid (FrameTimer): a light frame waits for the next
/// tick, a late frame makes the loop skip the ticks it missed. The core's own frame-rate sleep
/// inside Update() only tops this up. The application is deleted before run() returns, and with
/// it its platform core, window and GL context.
///
/// App needs a constructor App(KestruneView *) and bool Update().
///
/// run() returns 0 when the program ended normally, and 1 at once (after deleting the
/// application) when the platform core the application attached to the view could open no window, for instance without a
/// display: the core has said why on standard error, and the program does not run invisibly.
class KestruneAppDelegate {
public:
	explicit KestruneAppDelegate(KestruneView *view) : mainView(view) {}
	virtual ~KestruneAppDelegate() {}

	/// Hands every pending SDL event to the view. False once the window's close button (or a
	/// quit request of the session) asked to end.
	virtual bool pumpEvents();

	/// Seconds of the host's monotonic clock.
	virtual double clockSeconds();
	/// Waits for the given number of seconds.
	virtual void sleepSeconds(double seconds);

	/// Constructs App(view, args...) and runs it.
	template <class App, class... Args> int run(Args &&...args) {
		App *app = new App(mainView, std::forward<Args>(args)...);
		if (mainView->getCore() && !mainView->getWindow()) {
			delete app;
			return 1;
		}
		timer.start(clockSeconds());
		for (;;) {
			double wait = paced ? timer.waitTime(clockSeconds()) : 0;
			if (wait > 0) {
				sleepSeconds(wait);
			}
			if (!pumpEvents()) {
				break;
			}
			timer.fire();
			if (!app->Update()) {
				break;
			}
		}
		delete app;
		return 0;
	}

	KestruneView *mainView; ///< Not owned.
	FrameTimer timer;       ///< The frame timer; its interval may be changed before run().
	/// False: frames follow one another as fast as they run, without waiting for the timer.
	bool paced = true;
};
