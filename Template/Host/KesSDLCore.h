#pragma once

#include "KesCore.h"
#include "KesString.h"

#include <cstdint>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace Kestrune {

class GLSLShaderModule;
class SDLCore;

/// One host event record: what the host view saw, in engine terms, waiting in the platform
/// core's queue until the next frame step applies it. Fields a kind of event does not use are 0.
///
/// Everything that reaches the engine from outside goes through this queue (keys, the mouse,
/// focus, the window's size and gamepads), so a frame tap that records the records of each frame
/// records everything a frame was given.
struct HostEvent {
	static constexpr int GROUP_INPUT = 0;
	/// Focus and the window (the group of focus changes and resizes).
	static constexpr int GROUP_FOCUS = 1;
	/// Gamepads: keyCode is the device id the input object knows the device by.
	static constexpr int GROUP_GAMEPAD = 2;

	/// Input codes (group 0).
	static constexpr int MOUSE_DOWN = 0;
	static constexpr int MOUSE_UP = 1;
	static constexpr int MOUSE_MOVE = 2;
	static constexpr int MOUSE_WHEEL_UP = 7;
	static constexpr int MOUSE_WHEEL_DOWN = 8;
	static constexpr int KEY_DOWN = 13;
	static constexpr int KEY_UP = 14;
	/// Focus and window codes (group 1).
	static constexpr int FOCUS_LOST = 1;
	static constexpr int FOCUS_GAINED = 2;
	/// The window's drawable area is now mouseX by mouseY pixels.
	static constexpr int WINDOW_RESIZED = 3;
	/// Gamepad codes (group 2). mouseX is the axis or button index, mouseY the value: an axis
	/// position in millionths (-1000000 to 1000000), 1 or 0 for a button pressed or released; for
	/// GAMEPAD_ADDED, 1 when the host knows the device's standard layout.
	static constexpr int GAMEPAD_ADDED = 0;
	static constexpr int GAMEPAD_REMOVED = 1;
	static constexpr int GAMEPAD_AXIS = 2;
	static constexpr int GAMEPAD_BUTTON = 3;
	static constexpr int GAMEPAD_STANDARD_AXIS = 4;
	static constexpr int GAMEPAD_STANDARD_BUTTON = 5;
	/// Axis positions travel in millionths.
	static constexpr int AXIS_SCALE = 1000000;

	int eventGroup = 0;
	int eventCode = 0;
	int mouseX = 0; ///< Window pixels, origin at the top left.
	int mouseY = 0;
	int keyCode = 0;     ///< Engine key value (KesKEY).
	int unicodeChar = 0; ///< The character the key produced, or 0.
	unsigned char mouseButton = 0; ///< 0 left, 1 right, 2 any other.
	/// A key down of the host's auto-repeat, for a key already held.
	bool repeat = false;
};

/// What the SDL platform core needs from the host's view (the view itself lives with the host
/// application). The view must outlive the core attached to it.
class SDLHostView {
public:
	virtual ~SDLHostView() {}
	/// Attaches the core (the view fills its key map first); null detaches it, after which the
	/// view queues nothing.
	virtual void setCore(SDLCore *core) = 0;
	/// The window of the current video mode, created and owned by the core; null when the core
	/// releases it. The view reads its id and size from it.
	virtual void setWindow(SDL_Window *window) = 0;
};

/// Sees every frame of a platform core as it is stepped: its clock and its host event records
/// before they are applied, and its picture once drawn. A recorder keeps copies; a replayer
/// puts back what was recorded, so the frame runs as it ran then.
class SDLFrameTap {
public:
	virtual ~SDLFrameTap() {}
	/// At the start of frame `frame` (1 for the first frame after the tap was set), before any
	/// record is applied. `ticks` holds the clock's reading and `records` the queued records in
	/// arrival order; what the tap leaves in them is what the frame uses, and getTicks()
	/// returns `ticks` until the next frame.
	virtual void takeFrame(unsigned long long frame, unsigned int &ticks, std::vector<HostEvent> &records) = 0;
	/// After the frame was drawn, before the buffers are swapped: `readFrame` reads it.
	virtual void frameDrawn(unsigned long long frame) { (void)frame; }
	/// False: the frame step does not sleep for the frame-rate cap.
	virtual bool paced() const { return true; }
	/// False: gamepads' sticks, triggers and buttons are ignored (devices still come and go).
	virtual bool takesLiveGamepadInput() const { return true; }
};

/// The platform core for desktop Linux, on SDL2: the window and GL context of the video mode,
/// the host event queue drained once per frame, the clock, mutexes and threads, cursor,
/// clipboard, file and shell services, and gamepads.
///
/// Construction creates (through Core) the core services and the input object, makes the
/// executable's folder the working directory, attaches to the view, opens the first video
/// mode (the OpenGLRenderer is created as soon as that mode's GL context exists, and handed to
/// the services) and installs the GLSL shader module.
///
/// Destruction releases, in this order: the view link, the gamepads, full screen, the core
/// services with every manager (materials, textures, shaders, sounds), the renderer, the shader
/// module, and only then the GL context and the window, so every GL object is deleted while its
/// context is current and nothing twice.
///
/// Ctrl plays the role of the command key for the editing shortcuts (core events 3-8).
/// What a window opens with, by name; `SDLCore(view, options)` takes it.
struct SDLCoreOptions {
	/// Window size in pixels; 0 by 0 with fullScreen takes the main display's current size.
	int width = 1280;
	int height = 720;
	bool fullScreen = false;
	bool vSync = false;
	/// Multisampling samples (0: none).
	int aaLevel = 0;
	/// Anisotropic filtering level of linearly filtered textures (0: off).
	int anisotropyLevel = 0;
	/// Frame-rate cap of the frame loop.
	int frameRate = 60;
	/// -1: the main display.
	int monitorIndex = -1;
	String title = "Kestrune";
};

class SDLCore : public Core {
public:
	/// view: not owned; may be null (no view attached). A 0 by 0 full-screen resolution takes
	/// the main display's current size. monitorIndex -1 is the main display.
	SDLCore(SDLHostView *view, int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
		int anisotropyLevel, int frameRate, int monitorIndex);
	/// The same, from named options (the window opens with options.title).
	SDLCore(SDLHostView *view, const SDLCoreOptions &options);
	virtual ~SDLCore();

	/// One frame: false at once after Shutdown; otherwise, under the render mutex, checkEvents,
	/// the renderer's BeginRender, updateCore, EndRender, the frame tap's frameDrawn and the
	/// buffer swap; then doSleep, unless a frame tap says the frames are not paced.
	bool Update() override;

	/// Applies every queued host event in arrival order, under the event mutex, then empties
	/// the queue. Each record reads getTicks() when it is applied. With a frame tap, this starts
	/// the tap's next frame: the tap takes the clock and the records first.
	void checkEvents();
	/// With a control key held: a select all (7), c copy (5), x cut (6), z redo (4) with a
	/// shift key or undo (3) without, v paste (8). Dispatches that core event and returns true
	/// (the key's down state is then not recorded); false for every other key.
	bool checkSpecialKeyEvents(KesKEY key) override;

	/// Shows or hides the system cursor, then stores the flag.
	void enableMouse(bool newval) override;
	/// 1 text I-beam, 2 pointing hand, 3 crosshair, 4 resize left-right, 5 resize up-down,
	/// 6 open hand (SDL's move cursor), anything else the arrow.
	void setCursor(int cursorType) override;
	/// Shows the title on the window now and on any window a later video mode opens.
	void setWindowTitle(const String &title) override;
	/// Moves the pointer to (x, y) window pixels and makes that the last pointer position, so
	/// the next move's delta is taken from it.
	void warpCursor(int x, int y) override;

	/// Registers the object (Core::createThread), then starts a detached thread whose entry
	/// calls target->runThreadAndFinish().
	void createThread(Threaded *target) override;
	void lockMutex(CoreMutex *mutex) override;
	void unlockMutex(CoreMutex *mutex) override;
	/// A POSIX mutex, unlocked, default attributes; owned by the caller.
	CoreMutex *createMutex() override;

	void copyStringToClipboard(const String &str) override;
	String getClipboardString() override;

	/// Always empty.
	std::vector<Rectangle> getVideoModes() override;

	/// Creates the folder and any missing parents.
	void createFolder(const String &folderPath) override;
	/// Copies a file or a folder with its contents.
	void copyDiskItem(const String &itemPath, const String &destItemPath) override;
	void moveDiskItem(const String &itemPath, const String &destItemPath) override;
	/// Deletes a file or a folder with its contents.
	void removeDiskItem(const String &itemPath) override;

	/// A modal folder chooser (zenity); empty when cancelled or when no chooser is installed.
	/// Releases the event mutex while it runs.
	String openFolderPicker() override;
	/// A modal file chooser (zenity) filtered by the extensions when the list is not empty;
	/// empty when cancelled or when no chooser is installed. Releases the event mutex while it
	/// runs.
	std::vector<String> openFilePicker(std::vector<CoreFileExtension> extensions,
		bool allowMultiple) override;

	/// Stores the mode, creates a window and a GL context sharing objects with the previous
	/// context (textures and buffers survive), resizes the renderer, dispatches core event 0,
	/// then applies the size or full screen on the chosen display, the swap interval and
	/// multisampling. Failures are logged; the core goes on with what SDL then has.
	void setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
		int anisotropyLevel) override;
	/// Stores the resolution, resizes the renderer, dispatches core event 0.
	void resizeTo(int xRes, int yRes) override;

	/// Opens the URL with the desktop's default handler (xdg-open; no shell).
	void openURL(String url) override;
	/// Opens the file with the named program (no shell).
	void openFileWithApplication(String file, String application);
	/// Starts the program with the file as its one argument (no shell).
	void launchApplicationWithFile(String application, String file);

	/// Milliseconds since construction, from the monotonic clock. While a frame tap is set: the
	/// frame's clock as the tap left it (0 until the first frame), the same for every reading
	/// within a frame.
	unsigned int getTicks() override;

	/// Sets the tap that sees every frame from now on (not owned; null removes it). Frames are
	/// counted from 1 again.
	void setFrameTap(SDLFrameTap *tap);
	SDLFrameTap *getFrameTap() const { return frameTap; }
	/// Reads the picture drawn so far into the back buffer: width × height RGBA pixels of the
	/// window's drawable, rows from the bottom (as an Image holds them). False (and nothing
	/// read) without a GL context.
	bool readFrame(std::vector<unsigned char> &rgba, int &width, int &height);

	/// Runs "command args" through the shell, after "cd <inDirectory> &&" when inDirectory is
	/// not empty (the folder is quoted, so its name is never read as shell syntax); returns the
	/// standard output, or "Unable to execute command". The command and its arguments are shell
	/// text: never build them from untrusted input.
	String executeExternalCommand(String command, String args, String inDirectory) override;

	/// Raises the window.
	void makeApplicationMain() override;

	/// Gamepad handling: opens devices as they attach (each gets the next device id, never
	/// reused) and closes them as they leave; their arrival and departure, axes, hats (two axes
	/// each, after the plain axes, reported when they change) and buttons are queued as host
	/// event records (group 2), which the next frame step applies to the input object with the
	/// other records. A device in SDL's game controller mapping database is also opened as a game
	/// controller: its record gets the standard layout, and its sticks, triggers and buttons are
	/// stored there by their standard names. Receives every SDL event through an event watch
	/// while the core lives; events of other kinds are ignored, and so are sticks, triggers and
	/// buttons while the frame tap takes no live gamepad input.
	void handleGamepadEvent(const SDL_Event *event);
	unsigned int getNumGamepads() const { return (unsigned int)gamepads.size(); }

	SDL_Window *getWindow() const { return window; }
	void *getGLContext() const { return glContext; }
	bool isFullScreen() const { return fullScreen; }

	/// Appends a record to the host event queue (under the event mutex). Returns the record's
	/// ticket, which `setQueuedCharacter` takes.
	unsigned long long queueHostEvent(const HostEvent &record);
	/// Gives the record with this ticket its character, only while it is still waiting, is the
	/// last record queued, and has no character yet. True when it did.
	bool setQueuedCharacter(unsigned long long ticket, int character);
	/// Records waiting for the next checkEvents.
	size_t getNumQueuedHostEvents();

	/// Single-quotes text for the POSIX shell ('it'\''s').
	static String shellQuote(const String &text);

private:
	struct GamepadDeviceEntry;

	/// Installs this platform's display query and hands xRes on: runs before the Core part of
	/// an SDLCore is constructed.
	static int installDisplayQuery(int xRes);
	/// Milliseconds since construction, from the monotonic clock, tap or no tap.
	unsigned int clockTicks() const;

	/// Host event records queued by the view, waiting for checkEvents. Guarded by the event
	/// mutex.
	std::vector<HostEvent> hostEvents;
	/// Records ever queued; the last waiting record's ticket is this minus 1.
	unsigned long long queuedTotal = 0;

	void initGamepad();
	void shutdownGamepad();
	/// Applies a gamepad record (group 2) to the input object.
	void applyGamepadRecord(const HostEvent &record);
	/// Applies a resize record: the window is given that drawable size when it has another (a
	/// replayed resize), then resizeTo.
	void applyResizeRecord(const HostEvent &record);
	void addGamepad(int deviceIndex);
	void removeGamepad(GamepadDeviceEntry *entry);
	GamepadDeviceEntry *gamepadForInstance(int instanceId);
	/// Creates the window for the video mode when there is none or its multisampling differs;
	/// then a new context sharing with the old one. False when no context could be made.
	bool createWindowAndContext();

	std::vector<GamepadDeviceEntry *> gamepads; ///< Owned.
	unsigned int nextDeviceId = 0;
	bool gamepadsOpen = false;

	SDLHostView *view;             ///< Not owned.
	SDL_Window *window = nullptr;  ///< Owned; destroyed after the context.
	int windowAALevel = -1;        ///< Multisampling the window's visual was made with.
	void *glContext = nullptr;     ///< Owned (SDL_GLContext); released last.
	GLSLShaderModule *shaderModule = nullptr; ///< Owned; installed in the services.
	uint64_t startTime = 0;        ///< Monotonic clock at construction, nanoseconds.
	void *cursors[7] = {};         ///< SDL_Cursor by cursor type; owned.
	bool videoInitialised = false;
	SDLFrameTap *frameTap = nullptr; ///< Not owned.
	unsigned long long tapFrame = 0; ///< Frames stepped since the tap was set.
	unsigned int tapTicks = 0;       ///< The clock of the tap's current frame.
};

} // namespace Kestrune
