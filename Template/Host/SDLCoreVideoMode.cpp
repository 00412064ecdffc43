/*
 * Builds and switches the SDL window and its OpenGL context. setVideoMode stores the requested
 * mode, then createWindowAndContext makes a new window only when none exists or the antialiasing
 * level changed. It always makes a new context that shares objects with the previous one. After
 * that the renderer is created once and resized, a resize event goes out, and full screen, vsync
 * and multisampling are applied. resizeTo and applyResizeRecord change the size without rebuilding
 * anything, and installDisplayQuery hands the core a function that reads the main display's mode.
 */
#include "KesSDLCore.h"

#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesLogger.h"
#include "KesOpenGLRenderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

// The video mode of the SDL platform core: the window, its GL context, full screen and the
// display query.

namespace Kestrune {

namespace {

/// The display query of this platform: the main display's current mode through SDL.
void sdlScreenInfo(int *width, int *height, int *refreshRate) {
	bool started = false;
	// When video was not yet started, it is started for this query alone and stopped afterwards,
	// leaving SDL as it was found.
	if (!SDL_WasInit(SDL_INIT_VIDEO)) {
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			Logger::error("Cannot read the display mode: %s", SDL_GetError());
			return;
		}
		started = true;
	}
	SDL_DisplayMode mode;
	// Display 0 only. Null out-pointers are skipped, and on failure every output is left
	// untouched.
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
		Logger::error("Cannot read the display mode: %s", SDL_GetError());
	}
	if (started) {
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}
}

} // namespace

int SDLCore::installDisplayQuery(int xRes) {
	Core::setPlatformScreenInfo(sdlScreenInfo);
	return xRes;
}

// Video mode

bool SDLCore::createWindowAndContext() {
	SDL_GLContext previous = static_cast<SDL_GLContext>(glContext);
	// Zero or negative levels mean no multisampling.
	int wantedAA = aaLevel >= 1 ? aaLevel : 0;
	SDL_Window *oldWindow = nullptr;

	// The reset clears attributes left by an earlier call, such as the share flag.
	SDL_GL_ResetAttributes();
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	// X visuals offer at most 24 depth bits; asking for 32 finds no visual on most servers.
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	// Multisampling is part of the window's pixel format, which is why a changed level forces a
	// new window below.
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, wantedAA ? 1 : 0);
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, wantedAA);

	if (!window || windowAALevel != wantedAA) {
		int displays = SDL_GetNumVideoDisplays();
		// An out-of-range monitor falls back to display 0; a missing size falls back to 640x480.
		int display = (monitorIndex >= 0 && monitorIndex < displays) ? monitorIndex : 0;
		int width = xRes > 0 ? xRes : 640;
		int height = yRes > 0 ? yRes : 480;
		Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
		SDL_Window *created = SDL_CreateWindow(windowTitle.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
			SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height, flags);
		if (!created && wantedAA) {
			Logger::warning("No window with %d-sample antialiasing (%s): trying without", wantedAA, SDL_GetError());
			SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
			SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
			wantedAA = 0;
			created = SDL_CreateWindow(windowTitle.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
				SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height, flags);
		}
		if (!created) {
			Logger::error("Cannot create the window: %s", SDL_GetError());
			return false;
		}
		// The old window stays alive until the new context exists, so a failure can roll back to
		// it.
		oldWindow = window;
		window = created;
		windowAALevel = wantedAA;
	}

	// Share objects with the previous context: textures and buffers survive the mode change.
	if (previous) {
		// The previous context is made current on the window it was created for, so that the new
		// context shares its objects.
		SDL_GL_MakeCurrent(oldWindow ? oldWindow : window, previous);
		SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
	}
	SDL_GLContext context = SDL_GL_CreateContext(window);
	// Cleared so that later, unrelated contexts do not share.
	SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
	if (!context) {
		Logger::error("Cannot create the OpenGL context: %s", SDL_GetError());
		if (oldWindow) {
			// Keep the old window and context working.
			SDL_DestroyWindow(window);
			window = oldWindow;
		}
		if (previous) {
			SDL_GL_MakeCurrent(window, previous);
		}
		// Reports success only when the old context is still there to keep drawing.
		return previous != nullptr;
	}
	// The old context and window are destroyed only after the new context is current.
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

	// The fields are stored even when nothing else happens, so a later call uses them.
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
		// The bad index is dropped for good, not just for this call.
		if (monitorIndex >= displays) {
			Logger::warning("Monitor %d asked for, but there are %d: using the first", monitorIndex, displays);
			monitorIndex = -1;
		}
		int display = monitorIndex >= 0 ? monitorIndex : 0;
		SDL_DisplayMode desktop;
		// A request matching the desktop, such as 1920x1080 on a 1920x1080 desktop, uses
		// borderless desktop full screen with no mode switch.
		bool desktopSize = SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.w == xRes &&
			desktop.h == yRes;
		SDL_Rect bounds;
		if (SDL_GetDisplayBounds(display, &bounds) == 0) {
			// Moving the window to the display's origin makes full screen land on that monitor.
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
			// When no close mode exists, the window keeps its current display mode.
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
		// Follows the requested level, even when window creation fell back to no antialiasing.
		glEnable(GL_MULTISAMPLE);
	} else {
		glDisable(GL_MULTISAMPLE);
	}
}

void SDLCore::resizeTo(int xRes, int yRes) {
	// Touches neither the window nor the context; only the stored size, the renderer and the
	// listeners see the change.
	this->xRes = xRes;
	this->yRes = yRes;
	if (renderer) {
		renderer->Resize(xRes, yRes);
	}
	dispatchEvent(new Event(), EVENT_CORE_RESIZE);
}

void SDLCore::applyResizeRecord(const HostEvent &record) {
	// mouseX and mouseY carry the recorded width and height; a record without a positive size is
	// ignored.
	if (record.mouseX <= 0 || record.mouseY <= 0) {
		return;
	}
	if (window && !fullScreen) {
		// A replayed resize: the window takes the size it had when the record was made.
		int width = 0;
		int height = 0;
		SDL_GL_GetDrawableSize(window, &width, &height);
		// Sets the size only when it differs, which avoids a needless window resize.
		if (width != record.mouseX || height != record.mouseY) {
			SDL_SetWindowSize(window, record.mouseX, record.mouseY);
		}
	}
	resizeTo(record.mouseX, record.mouseY);
}

std::vector<Rectangle> SDLCore::getVideoModes() {
	return std::vector<Rectangle>();
}

} // namespace Kestrune
