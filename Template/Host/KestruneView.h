#pragma once

#include "KesSDLCore.h"

struct SDL_Window;
union SDL_Event;

/// The host view: the window the platform core draws into, seen from the host side. It turns
/// every SDL mouse, keyboard, text, focus and size event of its window into a host event
/// record (window pixels, origin top left; engine key values by physical key) and appends it
/// to the attached core's queue, which the core drains once per frame. A change of the window's
/// drawable size is queued as a resize record, which the core applies with resizeTo.
///
/// Every key, modifiers included (shifts, controls, alts, super keys, caps lock), is reported
/// as a plain key down and key up; the key downs of the host's auto-repeat are marked as
/// repeats. The character a key produced comes from SDL text input and rides on the key-down
/// record (and on its key up).
///
/// Main thread only. Must outlive the core attached to it; events that arrive while no core
/// is attached are dropped.
class KestruneView : public Kestrune::SDLHostView {
public:
	static const int KEYMAP_SIZE = 512;

	KestruneView();
	virtual ~KestruneView();

	/// Fills the key map first, then stores the core (not owned); null detaches.
	void setCore(Kestrune::SDLCore *core) override;
	/// The core's window (not owned); the view takes its size as the size already reported.
	void setWindow(SDL_Window *window) override;
	SDL_Window *getWindow() const { return window; }
	Kestrune::SDLCore *getCore() const { return core; }

	/// Fills `keymap`: SDL scancode -> engine key value, 0 for keys the engine does not know.
	void initKeymap();

	/// Translates one SDL event. Events of other windows, and kinds the view does not handle,
	/// are ignored. A close of the window (or a quit request) sets `closeRequested`.
	void handleEvent(const SDL_Event &event);

	/// Engine key values by SDL scancode.
	int keymap[KEYMAP_SIZE];
	/// Last pointer position in window pixels.
	int mouseX = 0;
	int mouseY = 0;
	/// The drawable size last reported to the core.
	int glSizeX = 0;
	int glSizeY = 0;
	/// True once a window is set.
	bool viewReady = false;
	/// Set by a close of the window or a quit request; the main loop then ends.
	bool closeRequested = false;

private:
	/// Appends the record under the core's event mutex; nothing without a core.
	void queue(const Kestrune::HostEvent &record);
	void queueMouse(int code, int x, int y, int button);
	void queueKey(int code, int scancode, bool repeat);
	/// Puts the character on the key-down record queued just before, if it is still waiting.
	void attachText(const char *utf8);
	void checkSize();

	Kestrune::SDLCore *core = nullptr; ///< Not owned.
	SDL_Window *window = nullptr;      ///< Not owned (the core's).
	unsigned int windowId = 0;
	/// The core's ticket of the key-down record still waiting for its character.
	unsigned long long pendingKeyDown = 0;
	bool hasPendingKeyDown = false;
	int pendingScancode = 0;
	/// The character each key produced on its last press, for its key up.
	int charForScancode[KEYMAP_SIZE];
};
