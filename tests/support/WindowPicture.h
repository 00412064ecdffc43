#pragma once
// A window's pixels as the X server shows them: what a player sees of an SDL window on X11
// (Xvfb in the tests). Only defined where no other window covers it, so tests that read it draw
// on a display of their own (PrivateDisplay.h).

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's macros clash with GoogleTest's names.
#undef None
#undef Bool

#include <vector>

namespace KesTest {

struct Rgb {
	int r, g, b;
};

/// The pixels, origin top left; empty (width 0) when the window is not on X11.
class WindowPicture {
public:
	explicit WindowPicture(SDL_Window *window) {
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
			return;
		Display *display = info.info.x11.display;
		XSync(display, False);
		XWindowAttributes attributes;
		XGetWindowAttributes(display, info.info.x11.window, &attributes);
		XImage *image = XGetImage(display, info.info.x11.window, 0, 0, (unsigned)attributes.width,
			(unsigned)attributes.height, AllPlanes, ZPixmap);
		if (!image)
			return;
		width = attributes.width;
		height = attributes.height;
		pixels.resize((size_t)width * height);
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++) {
				unsigned long p = XGetPixel(image, x, y);
				pixels[(size_t)y * width + x] = {(int)((p & image->red_mask) >> 16),
					(int)((p & image->green_mask) >> 8), (int)(p & image->blue_mask)};
			}
		}
		XDestroyImage(image);
	}
	/// The pixel that holds the point (x, y).
	Rgb at(double x, double y) const { return pixels[(size_t)(int)y * width + (size_t)(int)x]; }
	int width = 0;
	int height = 0;
	std::vector<Rgb> pixels;
};

} // namespace KesTest
