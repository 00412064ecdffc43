#pragma once

#include "KesEventHandler.h"

#include <string>

class KestruneView;
class Level;
class SessionTape;

namespace Kestrune {
class Event;
}

/// The game's application: creates the platform core, registers the data sources and fonts,
/// starts the music, builds the first level, and on every tick runs one engine frame, inside
/// which the game loop runs as many simulation steps of 1/60 s as the frame's time is worth
/// (GameLoop) before the frame is drawn. A level is thrown away and built afresh between two
/// frames when the player asks for it (N toggles the noise shaders and rebuilds, backspace
/// rebuilds; the key-downs of a key's auto-repeat do not count). Escape shuts the core down,
/// which ends the host's main loop.
class Controls;
class GameLoop;

class KestruneTemplateApp : public Kestrune::EventHandler {
public:
	/// Full screen at the main display's size; the data tree is the executable's folder.
	explicit KestruneTemplateApp(KestruneView *view);
	/// A window of width × height (0 × 0 with fullScreen: the display's size), and the data
	/// tree in runFolder, which becomes the working folder (empty: the executable's folder).
	/// frameRate: the core's frame-rate cap (a benchmark lifts it to time the frames' own
	/// work). tape (not owned, may be null): the session to record or replay; it begins once
	/// the window is open, before the level is built, and is finished with the final world
	/// when the application is deleted.
	KestruneTemplateApp(KestruneView *view, int width, int height, bool fullScreen, const std::string &runFolder,
		int frameRate = 60, SessionTape *tape = nullptr);
	/// Deletes the level, the game loop, the controls, the music and the platform core (with
	/// the services, the window and the GL context), in that order.
	virtual ~KestruneTemplateApp();

	KestruneTemplateApp(const KestruneTemplateApp &) = delete;
	KestruneTemplateApp &operator=(const KestruneTemplateApp &) = delete;

	/// One tick (false at once when the session tape wants no more frames): the core's frame
	/// (input, the game's steps, drawing), the cursor hidden again, then a rebuild when one was
	/// asked for. Returns what the core's frame returned.
	bool Update();
	/// Key-downs of N (shaders toggled, rebuild), backspace (rebuild) and Escape (quit); a
	/// key's auto-repeat is not a press.
	void handleEvent(Kestrune::Event *event) override;

	/// Set by N or backspace, consumed by Update.
	bool restartRequested;
	/// Owned. Null when the core could not open a window.
	Level *level;
	/// The controls: keyboard, mouse and gamepad, read at every step. Owned.
	Controls *controls;
	/// Runs the level's steps inside every frame. Owned.
	GameLoop *loop;

private:
	void build(KestruneView *view, int width, int height, bool fullScreen, const std::string &runFolder, int frameRate,
		SessionTape *tape);
	/// Says at start when one of the engine's fallbacks in the data tree (the pictures drawn and
	/// the sound played in place of files that fail) is missing or broken.
	void checkFallbacks();
	SessionTape *tape; ///< Not owned.
};
