#include "KesSDLCore.h"

#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesGLSLShaderModule.h"
#include "KesLogger.h"
#include "KesOpenGLRenderer.h"
#include "KesThreaded.h"

#include <SDL.h>

#include <cstring>
#include <epoxy/gl.h>

#include <malloc.h>
#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

// The SDL platform core: construction and destruction, the frame step, the clock, cursor,
// threads, mutexes and clipboard. Its other concerns have files of their own: the host event
// queue (SDLCoreEvents.cpp), the video mode (SDLCoreVideoMode.cpp), gamepads
// (SDLCoreGamepads.cpp), and files and programs (SDLCoreProcesses.cpp).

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

} // namespace

// Construction and destruction

SDLCore::SDLCore(SDLHostView *view, int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
	int anisotropyLevel, int frameRate, int monitorIndex)
	: Core(installDisplayQuery(xRes), yRes, fullScreen, vSync, aaLevel, anisotropyLevel, frameRate, monitorIndex),
	  view(view) {
	startTime = monotonicNanoseconds();
#ifdef __GLIBC__
	// A software GL driver takes and frees about a megabyte of scratch memory every frame.
	// glibc would give it back to the system each time and fault it in again on the next frame,
	// which costs more than drawing a few thousand sprites. Freed memory up to 64 MB stays with
	// the process, and blocks up to 32 MB come from the heap rather than from fresh mappings.
	mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
		videoInitialised = true;
		// Without a display SDL falls back to drawing off screen, and the program would run
		// with nobody seeing it. That only happens when asked for by name.
		const char *driver = SDL_GetCurrentVideoDriver();
		const char *asked = SDL_getenv("SDL_VIDEODRIVER");
		if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")) && !(asked && *asked)) {
			Logger::error("No display: no window can be opened (DISPLAY and WAYLAND_DISPLAY are not set; "
				"SDL_VIDEODRIVER=%s draws off screen on purpose)", driver);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
			videoInitialised = false;
		}
	} else {
		Logger::error("SDL video initialisation failed: %s", SDL_GetError());
	}
	// Before the gamepads: the devices present now are queued as records at once.
	eventMutex = createMutex();
	initGamepad();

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

SDLCore::SDLCore(SDLHostView *view, const SDLCoreOptions &options)
	: SDLCore(view, options.width, options.height, options.fullScreen, options.vSync, options.aaLevel,
		  options.anisotropyLevel, options.frameRate, options.monitorIndex) {
	setWindowTitle(options.title);
}

SDLCore::~SDLCore() {
	Logger::info("Shutting down SDL core");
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

bool SDLCore::Update() {
	if (!running) {
		return false;
	}
	CoreMutex *renderMutex = CoreServices::getRenderMutex();
	lockMutex(renderMutex);
	input->beginFrame();
	checkEvents();
	if (renderer) {
		renderer->BeginRender();
	}
	updateCore();
	if (renderer) {
		renderer->EndRender();
	}
	if (frameTap) {
		frameTap->frameDrawn(tapFrame);
	}
	if (window && glContext) {
		SDL_GL_SwapWindow(window);
	}
	unlockMutex(renderMutex);
	if (!frameTap || frameTap->paced()) {
		doSleep();
	}
	return running;
}

unsigned int SDLCore::getTicks() {
	if (frameTap) {
		return tapTicks;
	}
	return clockTicks();
}

unsigned int SDLCore::clockTicks() const {
	return (unsigned int)((monotonicNanoseconds() - startTime) / 1000000ull);
}

void SDLCore::setFrameTap(SDLFrameTap *tap) {
	frameTap = tap;
	tapFrame = 0;
	tapTicks = 0;
}

bool SDLCore::readFrame(std::vector<unsigned char> &rgba, int &width, int &height) {
	if (!window || !glContext) {
		return false;
	}
	SDL_GL_GetDrawableSize(window, &width, &height);
	if (width <= 0 || height <= 0) {
		return false;
	}
	const size_t row = (size_t)width * 4;
	rgba.resize(row * (size_t)height);
	GLint readBuffer = GL_BACK;
	GLint packAlignment = 4;
	glGetIntegerv(GL_READ_BUFFER, &readBuffer);
	glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
	glReadBuffer(GL_BACK);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
	glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
	glReadBuffer((GLenum)readBuffer);
	return true;
}

// Cursor

void SDLCore::setWindowTitle(const String &title) {
	Core::setWindowTitle(title);
	if (window) {
		SDL_SetWindowTitle(window, title.c_str());
	}
}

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
		Logger::error("Cannot start a thread: %s", strerror(errno));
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

} // namespace Kestrune
