#include "KesSDLCore.h"

#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesGLSLShaderModule.h"
#include "KesLogger.h"
#include "KesOpenGLRenderer.h"
#include "KesThreaded.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

extern char **environ;

namespace Kestrune {

namespace {


class PosixMutex : public CoreMutex {
public:
	PosixMutex() { pthread_mutex_init(&mutex, nullptr); }
	~PosixMutex() override { pthread_mutex_destroy(&mutex); }
	pthread_mutex_t mutex;
};

void *threadEntry(void *data) {
	static_cast<Threaded *>(data)->runThreadAndFinish();
	return nullptr;
}

uint64_t monotonicNanoseconds() {
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

/// The folder of the running executable, without a trailing slash; empty when unknown.
std::string executableFolder() {
	std::error_code error;
	std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
	if (error) {
		return std::string();
	}
	return exe.parent_path().string();
}

std::string homeFolder() {
	const char *home = getenv("HOME");
	if (home && *home) {
		return home;
	}
	struct passwd *entry = getpwuid(getuid());
	return (entry && entry->pw_dir) ? entry->pw_dir : "";
}

/// Runs the program found on PATH with these arguments, without a shell. With output set,
/// collects its standard output and waits for it; otherwise leaves it running. False when it
/// could not be started (or, when waited for, did not exit with status 0).
bool runProgram(const std::vector<std::string> &arguments, std::string *output) {
	if (arguments.empty()) {
		return false;
	}
	std::vector<char *> argv;
	for (const std::string &argument : arguments) {
		argv.push_back(const_cast<char *>(argument.c_str()));
	}
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	int pipeEnds[2] = {-1, -1};
	if (output) {
		if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
			posix_spawn_file_actions_destroy(&actions);
			return false;
		}
		posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
	}
	pid_t pid = 0;
	int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (!output) {
		if (spawned != 0) {
			return false;
		}
		// Not waited for: reap it in a detached thread so it leaves no zombie.
		pthread_t reaper;
		pid_t *child = new pid_t(pid);
		auto reap = [](void *data) -> void * {
			pid_t *p = static_cast<pid_t *>(data);
			waitpid(*p, nullptr, 0);
			delete p;
			return nullptr;
		};
		if (pthread_create(&reaper, nullptr, reap, child) == 0) {
			pthread_detach(reaper);
		} else {
			delete child;
		}
		return true;
	}
	close(pipeEnds[1]);
	if (spawned != 0) {
		close(pipeEnds[0]);
		return false;
	}
	char buffer[1024];
	for (;;) {
		ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
		if (got > 0) {
			output->append(buffer, (size_t)got);
		} else if (got < 0 && errno == EINTR) {
			continue;
		} else {
			break;
		}
	}
	close(pipeEnds[0]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void stripTrailingNewline(std::string *text) {
	while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
		text->pop_back();
	}
}

int gamepadWatch(void *userData, SDL_Event *event) {
	static_cast<SDLCore *>(userData)->handleGamepadEvent(event);
	return 1;
}

/// The display query of this platform: the main display's current mode through SDL.
void sdlScreenInfo(int *width, int *height, int *refreshRate) {
	bool started = false;
	if (!SDL_WasInit(SDL_INIT_VIDEO)) {
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			Logger::log("Cannot read the display mode: %s\n", SDL_GetError());
			return;
		}
		started = true;
	}
	SDL_DisplayMode mode;
	if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
		if (width) {
			*width = mode.w;
		}
		if (height) {
			*height = mode.h;
		}
		if (refreshRate) {
			*refreshRate = mode.refresh_rate;
		}
	} else {
		Logger::log("Cannot read the display mode: %s\n", SDL_GetError());
	}
	if (started) {
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}
}

/// Installs this platform's display query and hands xRes on: runs before the Core part of an
/// SDLCore is constructed.
int installDisplayQuery(int xRes) {
	Core::setPlatformScreenInfo(sdlScreenInfo);
	return xRes;
}

} // namespace

// Gamepads

/// One axis of a gamepad as the input object numbers them: the device's plain axes first,
/// then two per hat.
struct GamepadAxis {
	int64_t logicalMin = -32768;
	int64_t logicalMax = 32767;
	bool isHatSwitch = false;
	bool isHatSecondAxis = false;
};

struct SDLCore::GamepadDeviceEntry {
	std::vector<GamepadAxis> axes;
	unsigned int numButtons = 0;
	unsigned int deviceId = 0;     ///< The id given to the input object.
	SDL_Joystick *device = nullptr; ///< Owned; closed when the entry goes.
	int instanceId = -1;            ///< SDL's id of the open device.
	unsigned int numPlainAxes = 0;
	CoreInput *input = nullptr;     ///< Not owned.
};

void SDLCore::initGamepad() {
	if (gamepadsOpen) {
		return;
	}
	nextDeviceId = 0;
	if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
		Logger::log("Gamepads unavailable: %s\n", SDL_GetError());
		return;
	}
	gamepadsOpen = true;
	SDL_AddEventWatch(gamepadWatch, this);
	// Devices present before the watch was added; later "added" events for them are skipped.
	for (int i = 0; i < SDL_NumJoysticks(); i++) {
		addGamepad(i);
	}
}

void SDLCore::shutdownGamepad() {
	if (!gamepadsOpen) {
		return;
	}
	SDL_DelEventWatch(gamepadWatch, this);
	for (GamepadDeviceEntry *entry : gamepads) {
		SDL_JoystickClose(entry->device);
		delete entry;
	}
	gamepads.clear();
	SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
	gamepadsOpen = false;
}

SDLCore::GamepadDeviceEntry *SDLCore::gamepadForInstance(int instanceId) {
	for (GamepadDeviceEntry *entry : gamepads) {
		if (entry->instanceId == instanceId) {
			return entry;
		}
	}
	return nullptr;
}

void SDLCore::addGamepad(int deviceIndex) {
	if (gamepadForInstance(SDL_JoystickGetDeviceInstanceID(deviceIndex))) {
		return;
	}
	SDL_Joystick *device = SDL_JoystickOpen(deviceIndex);
	if (!device) {
		Logger::log("Cannot open gamepad %d: %s\n", deviceIndex, SDL_GetError());
		return;
	}
	GamepadDeviceEntry *entry = new GamepadDeviceEntry();
	entry->device = device;
	entry->instanceId = SDL_JoystickInstanceID(device);
	entry->deviceId = nextDeviceId++;
	entry->input = input;
	int numAxes = SDL_JoystickNumAxes(device);
	int numHats = SDL_JoystickNumHats(device);
	int numButtons = SDL_JoystickNumButtons(device);
	entry->numPlainAxes = numAxes > 0 ? (unsigned int)numAxes : 0;
	entry->axes.resize(entry->numPlainAxes);
	for (int hat = 0; hat < numHats; hat++) {
		GamepadAxis horizontal;
		horizontal.isHatSwitch = true;
		GamepadAxis vertical;
		vertical.isHatSecondAxis = true;
		entry->axes.push_back(horizontal);
		entry->axes.push_back(vertical);
	}
	entry->numButtons = numButtons > 0 ? (unsigned int)numButtons : 0;
	gamepads.push_back(entry);
	input->addJoystick(entry->deviceId);
}

void SDLCore::removeGamepad(GamepadDeviceEntry *entry) {
	input->removeJoystick(entry->deviceId);
	for (size_t i = 0; i < gamepads.size(); i++) {
		if (gamepads[i] == entry) {
			gamepads.erase(gamepads.begin() + (long)i);
			break;
		}
	}
	SDL_JoystickClose(entry->device);
	delete entry;
}

void SDLCore::handleGamepadEvent(const SDL_Event *event) {
	switch (event->type) {
	case SDL_JOYDEVICEADDED:
		addGamepad(event->jdevice.which);
		return;
	case SDL_JOYDEVICEREMOVED: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->jdevice.which);
		if (entry) {
			removeGamepad(entry);
		}
		return;
	}
	case SDL_JOYAXISMOTION: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->jaxis.which);
		if (!entry || !input->getJoystickInfoByID(entry->deviceId) ||
			event->jaxis.axis >= entry->numPlainAxes) {
			return;
		}
		GamepadAxis &axis = entry->axes[event->jaxis.axis];
		int64_t value = event->jaxis.value;
		if (value < axis.logicalMin) {
			axis.logicalMin = value;
		}
		if (value > axis.logicalMax) {
			axis.logicalMax = value;
		}
		float position = (float)(value - axis.logicalMin) / (float)(axis.logicalMax - axis.logicalMin) * 2.0f - 1.0f;
		input->joystickAxisMoved(event->jaxis.axis, position, entry->deviceId);
		return;
	}
	case SDL_JOYHATMOTION: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->jhat.which);
		if (!entry) {
			return;
		}
		JoystickInfo *info = input->getJoystickInfoByID(entry->deviceId);
		unsigned int axisIndex = entry->numPlainAxes + 2u * event->jhat.hat;
		if (!info || axisIndex + 1 >= entry->axes.size() || axisIndex + 1 >= JoystickInfo::MAX_AXES) {
			return;
		}
		// Right and down are positive, as on screen.
		Uint8 hat = event->jhat.value;
		float horizontal = (hat & SDL_HAT_RIGHT) ? 1.0f : ((hat & SDL_HAT_LEFT) ? -1.0f : 0.0f);
		float vertical = (hat & SDL_HAT_UP) ? -1.0f : ((hat & SDL_HAT_DOWN) ? 1.0f : 0.0f);
		if (info->axisValues[axisIndex] != horizontal) {
			input->joystickAxisMoved(axisIndex, horizontal, entry->deviceId);
		}
		// Listeners of the first report may have removed the joystick.
		info = input->getJoystickInfoByID(entry->deviceId);
		if (info && info->axisValues[axisIndex + 1] != vertical) {
			input->joystickAxisMoved(axisIndex + 1, vertical, entry->deviceId);
		}
		return;
	}
	case SDL_JOYBUTTONDOWN:
	case SDL_JOYBUTTONUP: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->jbutton.which);
		if (!entry || !input->getJoystickInfoByID(entry->deviceId)) {
			return;
		}
		if (event->type == SDL_JOYBUTTONDOWN) {
			input->joystickButtonDown(event->jbutton.button, entry->deviceId);
		} else {
			input->joystickButtonUp(event->jbutton.button, entry->deviceId);
		}
		return;
	}
	default:
		return;
	}
}

// Construction and destruction

SDLCore::SDLCore(SDLHostView *view, int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
	int anisotropyLevel, int frameRate, int monitorIndex)
	: Core(installDisplayQuery(xRes), yRes, fullScreen, vSync, aaLevel, anisotropyLevel, frameRate, monitorIndex),
	  view(view) {
	startTime = monotonicNanoseconds();
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
		videoInitialised = true;
	} else {
		Logger::log("SDL video initialisation failed: %s\n", SDL_GetError());
	}
	initGamepad();

	eventMutex = createMutex();

	std::string folder = executableFolder();
	if (!folder.empty() && chdir(folder.c_str()) == 0) {
		defaultWorkingDirectory = folder;
	} else {
		char cwd[4096];
		defaultWorkingDirectory = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
	}
	userHomeDirectory = homeFolder();

	if (view) {
		view->setCore(this);
	}

	// The renderer is created by the first setVideoMode, once a GL context is current:
	// OpenGLRenderer's constructor already makes GL calls.
	setVideoMode(this->xRes, this->yRes, fullScreen, vSync, aaLevel, anisotropyLevel);

	if (glContext) {
		shaderModule = new GLSLShaderModule();
		services->installModule(shaderModule);
	}
}

SDLCore::~SDLCore() {
	printf("Shutting down SDL core\n");
	fflush(stdout);
	if (view) {
		view->setCore(nullptr);
		view->setWindow(nullptr);
	}
	shutdownGamepad();
	if (window && fullScreen) {
		SDL_SetWindowFullscreen(window, 0);
	}

	// Every GL object goes while its context is current: the services first (materials,
	// textures, shaders, programs, label and sprite textures), then the renderer and the shader
	// module, and the context itself last. Core's destructor then finds no services to delete.
	if (glContext) {
		SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(glContext));
	}
	if (services) {
		services->setRenderer(nullptr);
		delete services;
		services = nullptr;
	}
	delete renderer;
	renderer = nullptr;
	delete shaderModule;
	shaderModule = nullptr;
	if (glContext) {
		SDL_GL_MakeCurrent(window, nullptr);
		SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
		glContext = nullptr;
	}
	if (window) {
		SDL_DestroyWindow(window);
		window = nullptr;
	}
	for (void *&cursor : cursors) {
		if (cursor) {
			SDL_FreeCursor(static_cast<SDL_Cursor *>(cursor));
			cursor = nullptr;
		}
	}
	delete eventMutex;
	eventMutex = nullptr;
	if (videoInitialised) {
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}
}

// Video mode

bool SDLCore::createWindowAndContext() {
	SDL_GLContext previous = static_cast<SDL_GLContext>(glContext);
	int wantedAA = aaLevel >= 1 ? aaLevel : 0;
	SDL_Window *oldWindow = nullptr;

	SDL_GL_ResetAttributes();
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	// X visuals offer at most 24 depth bits; asking for 32 finds no visual on most servers.
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, wantedAA ? 1 : 0);
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, wantedAA);

	if (!window || windowAALevel != wantedAA) {
		int displays = SDL_GetNumVideoDisplays();
		int display = (monitorIndex >= 0 && monitorIndex < displays) ? monitorIndex : 0;
		int width = xRes > 0 ? xRes : 640;
		int height = yRes > 0 ? yRes : 480;
		Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
		SDL_Window *created = SDL_CreateWindow("Kestrune", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
			SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height, flags);
		if (!created && wantedAA) {
			Logger::log("Error creating pixel format!\n");
			SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
			SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
			wantedAA = 0;
			created = SDL_CreateWindow("Kestrune", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
				SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height, flags);
		}
		if (!created) {
			Logger::log("Error creating pixel format!\n");
			Logger::log("SDL_CreateWindow failed: %s\n", SDL_GetError());
			return false;
		}
		oldWindow = window;
		window = created;
		windowAALevel = wantedAA;
	}

	// Share objects with the previous context: textures and buffers survive the mode change.
	if (previous) {
		SDL_GL_MakeCurrent(oldWindow ? oldWindow : window, previous);
		SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
	}
	SDL_GLContext context = SDL_GL_CreateContext(window);
	SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
	if (!context) {
		Logger::log("Failed to create open gl context: %s\n", SDL_GetError());
		if (oldWindow) {
			// Keep the old window and context working.
			SDL_DestroyWindow(window);
			window = oldWindow;
		}
		if (previous) {
			SDL_GL_MakeCurrent(window, previous);
		}
		return previous != nullptr;
	}
	SDL_GL_MakeCurrent(window, context);
	if (previous) {
		SDL_GL_DeleteContext(previous);
	}
	if (oldWindow) {
		SDL_DestroyWindow(oldWindow);
	}
	glContext = context;
	if (view) {
		view->setWindow(window);
	}
	return true;
}

void SDLCore::setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel, int anisotropyLevel) {
	this->xRes = xRes;
	this->yRes = yRes;
	this->fullScreen = fullScreen;
	this->aaLevel = aaLevel;

	if (!videoInitialised || !createWindowAndContext()) {
		return;
	}

	if (xRes <= 0 || yRes <= 0) {
		// No size asked for: the window opened at a default size, and that is the resolution.
		SDL_GL_GetDrawableSize(window, &xRes, &yRes);
		this->xRes = xRes;
		this->yRes = yRes;
	}
	if (!renderer) {
		renderer = new OpenGLRenderer();
		services->setRenderer(renderer);
	}
	renderer->setAnisotropyAmount(anisotropyLevel);
	renderer->Resize(xRes, yRes);
	dispatchEvent(new Event(), EVENT_CORE_RESIZE);

	if (fullScreen) {
		int displays = SDL_GetNumVideoDisplays();
		if (monitorIndex >= displays) {
			Logger::log("Requested monitor index above available screens.\n");
			monitorIndex = -1;
		}
		int display = monitorIndex >= 0 ? monitorIndex : 0;
		SDL_DisplayMode desktop;
		bool desktopSize = SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.w == xRes &&
			desktop.h == yRes;
		SDL_Rect bounds;
		if (SDL_GetDisplayBounds(display, &bounds) == 0) {
			SDL_SetWindowPosition(window, bounds.x, bounds.y);
		}
		if (desktopSize) {
			SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
		} else {
			// The closest mode of 32 bits per pixel at this size.
			SDL_DisplayMode wanted;
			SDL_zero(wanted);
			wanted.format = SDL_PIXELFORMAT_RGB888;
			wanted.w = xRes;
			wanted.h = yRes;
			SDL_DisplayMode closest;
			if (SDL_GetClosestDisplayMode(display, &wanted, &closest)) {
				SDL_SetWindowDisplayMode(window, &closest);
			}
			SDL_SetWindowSize(window, xRes, yRes);
			SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
		}
	} else {
		SDL_SetWindowFullscreen(window, 0);
		if (xRes > 0 && yRes > 0) {
			SDL_SetWindowSize(window, xRes, yRes);
		}
	}

	SDL_GL_SetSwapInterval(vSync ? 1 : 0);
	if (aaLevel >= 1) {
		glEnable(GL_MULTISAMPLE);
	} else {
		glDisable(GL_MULTISAMPLE);
	}
}

void SDLCore::resizeTo(int xRes, int yRes) {
	this->xRes = xRes;
	this->yRes = yRes;
	if (renderer) {
		renderer->Resize(xRes, yRes);
	}
	dispatchEvent(new Event(), EVENT_CORE_RESIZE);
}

// Frame step

unsigned long long SDLCore::queueHostEvent(const HostEvent &record) {
	lockMutex(eventMutex);
	hostEvents.push_back(record);
	unsigned long long ticket = queuedTotal++;
	unlockMutex(eventMutex);
	return ticket;
}

bool SDLCore::setQueuedCharacter(unsigned long long ticket, int character) {
	bool done = false;
	lockMutex(eventMutex);
	if (!hostEvents.empty() && ticket + 1 == queuedTotal && hostEvents.back().unicodeChar == 0) {
		hostEvents.back().unicodeChar = character;
		done = true;
	}
	unlockMutex(eventMutex);
	return done;
}

size_t SDLCore::getNumQueuedHostEvents() {
	lockMutex(eventMutex);
	size_t count = hostEvents.size();
	unlockMutex(eventMutex);
	return count;
}

bool SDLCore::Update() {
	if (!running) {
		return false;
	}
	CoreMutex *renderMutex = CoreServices::getRenderMutex();
	lockMutex(renderMutex);
	checkEvents();
	if (renderer) {
		renderer->BeginRender();
	}
	updateCore();
	if (renderer) {
		renderer->EndRender();
	}
	if (window && glContext) {
		SDL_GL_SwapWindow(window);
	}
	unlockMutex(renderMutex);
	doSleep();
	return running;
}

void SDLCore::checkEvents() {
	// The queue is taken under the lock and applied outside it: listeners may make the view
	// queue more records (they wait for the next frame) or take the event mutex themselves.
	std::vector<HostEvent> records;
	lockMutex(eventMutex);
	records.swap(hostEvents);
	unlockMutex(eventMutex);
	for (size_t i = 0; i < records.size(); i++) {
		const HostEvent &event = records[i];
		if (event.eventGroup == HostEvent::GROUP_FOCUS) {
			if (event.eventCode == HostEvent::FOCUS_GAINED) {
				gainFocus();
			} else if (event.eventCode == HostEvent::FOCUS_LOST) {
				loseFocus();
			}
			continue;
		}
		if (event.eventGroup != HostEvent::GROUP_INPUT) {
			continue;
		}
		switch (event.eventCode) {
		case HostEvent::MOUSE_DOWN:
			input->setMouseButtonState(event.mouseButton, true, (int)getTicks());
			break;
		case HostEvent::MOUSE_UP:
			input->setMouseButtonState(event.mouseButton, false, (int)getTicks());
			break;
		case HostEvent::MOUSE_MOVE:
			input->setDeltaPosition(lastMouseX - event.mouseX, lastMouseY - event.mouseY);
			lastMouseX = event.mouseX;
			lastMouseY = event.mouseY;
			input->setMousePosition(event.mouseX, event.mouseY, (int)getTicks());
			break;
		case HostEvent::MOUSE_WHEEL_UP:
			input->mouseWheelUp((int)getTicks());
			break;
		case HostEvent::MOUSE_WHEEL_DOWN:
			input->mouseWheelDown((int)getTicks());
			break;
		case HostEvent::KEY_DOWN:
			if (!checkSpecialKeyEvents((KesKEY)event.keyCode)) {
				input->setKeyState((KesKEY)event.keyCode, (wchar_t)event.unicodeChar, true, (int)getTicks());
			}
			break;
		case HostEvent::KEY_UP:
			input->setKeyState((KesKEY)event.keyCode, (wchar_t)event.unicodeChar, false, (int)getTicks());
			break;
		default:
			break;
		}
	}
}

bool SDLCore::checkSpecialKeyEvents(KesKEY key) {
	if (!input->getKeyState(KEY_LCTRL) && !input->getKeyState(KEY_RCTRL)) {
		return false;
	}
	int code = -1;
	switch (key) {
	case KEY_a:
		code = EVENT_SELECT_ALL;
		break;
	case KEY_c:
		code = EVENT_COPY;
		break;
	case KEY_x:
		code = EVENT_CUT;
		break;
	case KEY_z:
		code = (input->getKeyState(KEY_LSHIFT) || input->getKeyState(KEY_RSHIFT)) ? EVENT_REDO : EVENT_UNDO;
		break;
	case KEY_v:
		code = EVENT_PASTE;
		break;
	default:
		return false;
	}
	dispatchEvent(new Event(), code);
	return true;
}

unsigned int SDLCore::getTicks() {
	return (unsigned int)((monotonicNanoseconds() - startTime) / 1000000ull);
}

// Cursor

void SDLCore::enableMouse(bool newval) {
	SDL_ShowCursor(newval ? SDL_ENABLE : SDL_DISABLE);
	Core::enableMouse(newval);
}

void SDLCore::setCursor(int cursorType) {
	if (cursorType < 0 || cursorType > 6) {
		cursorType = 0;
	}
	static const SDL_SystemCursor shapes[7] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM,
		SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS,
		SDL_SYSTEM_CURSOR_SIZEALL};
	if (!cursors[cursorType]) {
		cursors[cursorType] = SDL_CreateSystemCursor(shapes[cursorType]);
	}
	if (cursors[cursorType]) {
		SDL_SetCursor(static_cast<SDL_Cursor *>(cursors[cursorType]));
	}
}

void SDLCore::warpCursor(int x, int y) {
	if (window) {
		SDL_WarpMouseInWindow(window, x, y);
	}
	lastMouseX = x;
	lastMouseY = y;
}

// Threads and mutexes

void SDLCore::createThread(Threaded *target) {
	if (!target) {
		return;
	}
	Core::createThread(target);
	pthread_t thread;
	if (pthread_create(&thread, nullptr, threadEntry, target) == 0) {
		pthread_detach(thread);
	} else {
		Logger::log("Cannot start a thread: %s\n", strerror(errno));
	}
}

void SDLCore::lockMutex(CoreMutex *mutex) {
	pthread_mutex_lock(&static_cast<PosixMutex *>(mutex)->mutex);
}

void SDLCore::unlockMutex(CoreMutex *mutex) {
	pthread_mutex_unlock(&static_cast<PosixMutex *>(mutex)->mutex);
}

CoreMutex *SDLCore::createMutex() {
	return new PosixMutex();
}

// Clipboard

void SDLCore::copyStringToClipboard(const String &str) {
	SDL_SetClipboardText(str.c_str());
}

String SDLCore::getClipboardString() {
	char *text = SDL_GetClipboardText();
	String result(text ? text : "");
	SDL_free(text);
	return result;
}

std::vector<Rectangle> SDLCore::getVideoModes() {
	return std::vector<Rectangle>();
}

// Files and programs

void SDLCore::createFolder(const String &folderPath) {
	std::error_code error;
	std::filesystem::create_directories(folderPath.c_str(), error);
	if (error) {
		Logger::log("Cannot create folder %s: %s\n", folderPath.c_str(), error.message().c_str());
	}
}

void SDLCore::copyDiskItem(const String &itemPath, const String &destItemPath) {
	std::error_code error;
	std::filesystem::copy(itemPath.c_str(), destItemPath.c_str(),
		std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
	if (error) {
		Logger::log("Cannot copy %s to %s: %s\n", itemPath.c_str(), destItemPath.c_str(), error.message().c_str());
	}
}

void SDLCore::moveDiskItem(const String &itemPath, const String &destItemPath) {
	std::error_code error;
	std::filesystem::rename(itemPath.c_str(), destItemPath.c_str(), error);
	if (error == std::errc::cross_device_link) {
		error.clear();
		std::filesystem::copy(itemPath.c_str(), destItemPath.c_str(),
			std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
		if (!error) {
			std::filesystem::remove_all(itemPath.c_str(), error);
		}
	}
	if (error) {
		Logger::log("Cannot move %s to %s: %s\n", itemPath.c_str(), destItemPath.c_str(), error.message().c_str());
	}
}

void SDLCore::removeDiskItem(const String &itemPath) {
	std::error_code error;
	std::filesystem::remove_all(itemPath.c_str(), error);
	if (error) {
		Logger::log("Cannot remove %s: %s\n", itemPath.c_str(), error.message().c_str());
	}
}

String SDLCore::openFolderPicker() {
	std::string chosen;
	bool ok = runProgram({"zenity", "--file-selection", "--directory"}, &chosen);
	if (!ok) {
		return String();
	}
	stripTrailingNewline(&chosen);
	return String(chosen.c_str());
}

std::vector<String> SDLCore::openFilePicker(std::vector<CoreFileExtension> extensions, bool allowMultiple) {
	std::vector<std::string> arguments = {"zenity", "--file-selection", "--separator=\n"};
	if (allowMultiple) {
		arguments.push_back("--multiple");
	}
	if (!extensions.empty()) {
		std::string filter = "--file-filter=";
		for (const CoreFileExtension &extension : extensions) {
			filter += std::string(" *.") + extension.extension.c_str();
		}
		arguments.push_back(filter);
	}
	std::string chosen;
	bool ok = runProgram(arguments, &chosen);
	std::vector<String> paths;
	if (!ok) {
		return paths;
	}
	size_t start = 0;
	while (start < chosen.size()) {
		size_t end = chosen.find('\n', start);
		if (end == std::string::npos) {
			end = chosen.size();
		}
		if (end > start) {
			paths.push_back(String(chosen.substr(start, end - start).c_str()));
		}
		start = end + 1;
	}
	return paths;
}

void SDLCore::openURL(String url) {
	if (!runProgram({"xdg-open", url.c_str()}, nullptr)) {
		Logger::log("Cannot open %s\n", url.c_str());
	}
}

void SDLCore::openFileWithApplication(String file, String application) {
	if (!runProgram({application.c_str(), file.c_str()}, nullptr)) {
		Logger::log("Cannot open %s with %s\n", file.c_str(), application.c_str());
	}
}

void SDLCore::launchApplicationWithFile(String application, String file) {
	if (!runProgram({application.c_str(), file.c_str()}, nullptr)) {
		Logger::log("Cannot launch %s\n", application.c_str());
	}
}

String SDLCore::shellQuote(const String &text) {
	std::string quoted = "'";
	for (const char *c = text.c_str(); *c; c++) {
		if (*c == '\'') {
			quoted += "'\\''";
		} else {
			quoted += *c;
		}
	}
	quoted += "'";
	return String(quoted.c_str());
}

String SDLCore::executeExternalCommand(String command, String args, String inDirectory) {
	std::string line;
	if (inDirectory.length() > 0) {
		line = std::string("cd ") + shellQuote(inDirectory).c_str() + " && ";
	}
	line += std::string(command.c_str()) + " " + args.c_str();
	FILE *pipe = popen(line.c_str(), "r");
	if (!pipe) {
		return String("Unable to execute command");
	}
	std::string output;
	char buffer[1024];
	while (fgets(buffer, sizeof(buffer), pipe)) {
		output += buffer;
	}
	pclose(pipe);
	return String(output.c_str());
}

void SDLCore::makeApplicationMain() {
	if (window) {
		SDL_RaiseWindow(window);
	}
}

} // namespace Kestrune
