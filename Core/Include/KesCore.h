#pragma once

#include "KesBase.h"
#include "KesEventDispatcher.h"
#include "KesInputKeys.h"
#include "KesRectangle.h"
#include "KesString.h"

#include <cstdint>
#include <vector>

namespace Kestrune {

class CoreInput;
class CoreServices;
class Event;
class Renderer;
class Threaded;

/// An opaque platform mutex. Each platform core derives its own kind and is the only code that
/// looks inside; everyone else passes pointers to Core::lockMutex and Core::unlockMutex.
class CoreMutex : public KesBase {
public:
	virtual ~CoreMutex();
};

/// One entry of a file picker's filter list; the picker uses the extension.
class CoreFileExtension {
public:
	CoreFileExtension() {}
	CoreFileExtension(const String &extension, const String &description)
		: extension(extension), description(description) {}

	String extension;
	String description;
};

/// The local calendar time taken when the record is constructed, with the system's meaning of
/// each field: month 0-11, year counted from 1900, week day 0 for Sunday, year day from 0.
class TimeInfo {
public:
	TimeInfo();

	int seconds;
	int minutes;
	int hours;
	int month;
	int monthDay;
	int weekDay;
	int year;
	int yearDay;
};

/// The platform-independent half of the engine core: the frame clock, the frame-rate cap, the
/// running flag, the input object, the resolution, the hand-over of worker-thread events to the
/// frame loop and the link to the core services. Abstract: a platform core supplies the window,
/// clock, mutexes, threads, cursor, clipboard and file services.
///
/// Core event codes (plain Event, no payload): 0 resolution changed, 1 focus lost, 2 focus
/// gained, 3 undo, 4 redo, 5 copy, 6 cut, 7 select all, 8 paste.
///
/// The frame loop (the platform Update, updateCore, doSleep) runs on one thread, the frame
/// thread. Worker threads reach it only through createThread and their event queues.
class Core : public EventDispatcher {
public:
	static const int EVENT_CORE_RESIZE = 0;
	static const int EVENT_LOST_FOCUS = 1;
	static const int EVENT_GAINED_FOCUS = 2;
	static const int EVENT_UNDO = 3;
	static const int EVENT_REDO = 4;
	static const int EVENT_COPY = 5;
	static const int EVENT_CUT = 6;
	static const int EVENT_SELECT_ALL = 7;
	static const int EVENT_PASTE = 8;

	/// Creates (or joins) the core services singleton and the input object. A frame rate of 0
	/// means 60. Full screen with a 0 by 0 resolution takes the main display's current size.
	/// vSync, aaLevel and anisotropyLevel are for the platform constructor's setVideoMode.
	Core(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel, int anisotropyLevel,
		int frameRate, int monitorIndex);
	/// Prints "Shutting down core", deletes the core services with their managers, the input
	/// object and the thread-list mutex. Threaded objects are not owned; those still listed are
	/// unlinked from the core (their threads must have returned by then).
	virtual ~Core();

	/// One whole frame; returns the running flag. Returns false at once after Shutdown().
	virtual bool Update() = 0;
	/// Stores the flag; a platform override shows or hides the system cursor first.
	virtual void enableMouse(bool newval);
	virtual void setCursor(int cursorType) = 0;
	/// Does nothing here.
	virtual void warpCursor(int x, int y);
	/// The window's title (kept for windows the platform opens later); the platform shows it.
	virtual void setWindowTitle(const String &title) { windowTitle = title; }
	const String &getWindowTitle() const { return windowTitle; }

	/// Registers a worker-thread object: creates the thread-list mutex on first use, links the
	/// object to this core and to that mutex (its event mutex) and appends it to the thread
	/// list. A platform override calls this one and then starts the thread, whose entry calls
	/// Threaded::runThreadAndFinish. The object is not owned.
	virtual void createThread(Threaded *target);

	virtual void lockMutex(CoreMutex *mutex) = 0;
	virtual void unlockMutex(CoreMutex *mutex) = 0;
	/// A new unlocked mutex, owned by the caller (delete it when done).
	virtual CoreMutex *createMutex() = 0;

	virtual void copyStringToClipboard(const String &str) = 0;
	virtual String getClipboardString() = 0;

	virtual std::vector<Rectangle> getVideoModes() = 0;

	virtual void createFolder(const String &folderPath) = 0;
	virtual void copyDiskItem(const String &itemPath, const String &destItemPath) = 0;
	virtual void moveDiskItem(const String &itemPath, const String &destItemPath) = 0;
	virtual void removeDiskItem(const String &itemPath) = 0;

	virtual String openFolderPicker() = 0;
	virtual std::vector<String> openFilePicker(std::vector<CoreFileExtension> extensions,
		bool allowMultiple) = 0;

	virtual void setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
		int anisotropyLevel) = 0;
	virtual void resizeTo(int xRes, int yRes) = 0;

	virtual void openURL(String url) = 0;

	/// Milliseconds since the core started. Wraps after about 49.7 days; every difference of
	/// readings is taken in unsigned 32-bit arithmetic.
	virtual unsigned int getTicks() = 0;

	virtual String executeExternalCommand(String command, String args, String inDirectory) = 0;

	/// Does nothing here.
	virtual void makeApplicationMain();
	/// Returns false here; a platform turns editing shortcuts into core events 3-8 and returns
	/// true when it did, so the key's down state is not recorded.
	virtual bool checkSpecialKeyEvents(KesKEY key);

	/// The frame-rate cap's sleep, in microseconds. usleep here; a platform or a test core may
	/// replace it.
	virtual void sleepMicroseconds(unsigned int microseconds);

	/// Timing, the services' update of this frame, then the drain of worker-thread events.
	/// Called by the platform Update between the renderer's BeginRender and EndRender.
	void updateCore();
	/// Holds the frame rate: sleeps the rest of the refresh interval since the previous call.
	/// Called by the platform Update last.
	void doSleep();
	/// Clears the running flag; the next platform Update returns false.
	void Shutdown();

	/// The current frame's time in seconds, at most 1; between beginStep and endStep, the
	/// step's length instead.
	double getElapsed() const;
	/// Starts one step of a fixed-step simulation run within a frame (FixedStep): until endStep,
	/// getElapsed() returns `seconds`, so everything that advances by getElapsed() advances by
	/// exactly one step, however long the frame was. A negative or non-finite length is taken
	/// as 0.
	void beginStep(double seconds);
	/// Ends the step: getElapsed() returns the frame's time again.
	void endStep();
	/// Whether a step is under way (between beginStep and endStep).
	bool isInStep() const { return stepSeconds >= 0.0; }
	/// Seconds since the core started.
	double getTicksFloat();
	/// Frames counted in the last completed measuring window of at least one second; 0 before.
	double getFPS() const;
	double getXRes() const;
	double getYRes() const;
	bool isRunning() const { return running; }
	/// Milliseconds per frame: 1000 / frame rate, integer division.
	int64_t getRefreshInterval() const { return refreshInterval; }

	CoreInput *getInput() const { return input; }
	CoreServices *getServices() const { return services; }
	CoreMutex *getEventMutex() const { return eventMutex; }

	String getUserHomeDirectory() const { return userHomeDirectory; }
	String getDefaultWorkingDirectory() const { return defaultWorkingDirectory; }

	/// setVideoMode with the size of getVideoModes()[index]; an index out of range does nothing.
	void setVideoModeIndex(int index, bool fullScreen, bool vSync, int aaLevel,
		int anisotropyLevel);

	/// Clears the input object's key and button state, then dispatches core event 1.
	void loseFocus();
	/// Clears the input object's key and button state, then dispatches core event 2.
	void gainFocus();

	/// Takes the object out of the thread list (the first equal entry) under the thread-list
	/// mutex. Does nothing before the first createThread or for an object not in the list.
	/// Safe to call from a listener of a drained thread event.
	void removeThread(Threaded *thread);
	/// The number of objects in the thread list.
	unsigned int getNumThreads();
	/// Called by the threaded object's destructor: takes it out of the thread list and
	/// withdraws its events that a drain in progress has not dispatched yet.
	void threadDestroyed(Threaded *thread);

	/// Fills each non-null pointer from the main display's current mode (refresh rate
	/// truncated), through the display query of the platform core (`setPlatformScreenInfo`)
	/// unless an override is set (`setScreenInfoSource`). Without either, logs one line and
	/// leaves the values alone.
	static void getScreenInfo(int *width, int *height, int *refreshRate);
	typedef void (*ScreenInfoSource)(int *width, int *height, int *refreshRate);
	/// Replaces the display query behind getScreenInfo (null restores it): for test cores and
	/// hosts without a display. Set it before constructing a core.
	static void setScreenInfoSource(ScreenInfoSource source);
	/// The platform core's display query; a platform core installs it before the Core part of
	/// itself is constructed (the constructor reads the display size for full screen 0 by 0).
	static void setPlatformScreenInfo(ScreenInfoSource source);

protected:
	CoreMutex *eventMutex = nullptr; ///< Created, owned and deleted by the platform core.
	String userHomeDirectory;
	String defaultWorkingDirectory;

	int64_t refreshInterval; ///< Milliseconds per frame.
	bool fullScreen = false;
	int aaLevel = 0;
	bool running;
	double fps;

	unsigned int frameTicks = 0;     ///< Clock reading at the start of the current updateCore.
	unsigned int lastFrameTicks;     ///< Reading of the previous updateCore.
	unsigned int lastFPSTicks;       ///< Start of the current fps measuring window.
	unsigned int elapsed;            ///< Milliseconds charged to the current frame, <= 1000.
	double stepSeconds = -1.0;       ///< The step under way (beginStep), or -1 outside steps.
	bool mouseEnabled;
	unsigned int lastSleepFrameTicks; ///< Reading of the previous doSleep, taken before its sleep.

	/// Not owned. Guarded by threadedEventMutex, as is every listed object's event queue.
	std::vector<Threaded *> threads;
	/// Events taken from the queues by the drain in progress, with their senders; guarded by
	/// threadedEventMutex. A null sender marks an event withdrawn by threadDestroyed.
	struct DrainedEvent {
		Threaded *source;
		Event *event;
	};
	std::vector<DrainedEvent> drainedEvents;
	CoreMutex *threadedEventMutex; ///< Null until the first createThread; owned.

	int xRes;
	int yRes;
	int monitorIndex;
	int frames; ///< Frames since the last fps update.

	String windowTitle = "Kestrune"; ///< See setWindowTitle.
	CoreInput *input;          ///< Owned.
	Renderer *renderer = nullptr; ///< Not owned; set by the platform core.
	CoreServices *services;    ///< Owned; deleted with the core.

	int lastMouseX = 0; ///< Platform's last pointer position, for pointer deltas.
	int lastMouseY = 0;
};

} // namespace Kestrune
