/*
 * Opens an SDL window with an OpenGL 2.1 context on the X display and checks the version, the
 * extensions and the drawable size before creating services and the renderer. Because isValid
 * tests the renderer pointer, the renderer is set only after every check has passed. Each failed
 * step records a reason through fail and returns early. The destructor releases services,
 * renderer, GL context and window, in that order; GLTestServices records whether the services were
 * already deleted elsewhere.
 */
#include "GLTestContext.h"

#include "KesCoreServices.h"
#include "KesOpenGLRenderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace KesTest {

namespace {

/// Core services that note their own deletion, so the context does not delete them twice when
/// a test's core already did (a Core deletes the services singleton with itself).
class GLTestServices : public Kestrune::CoreServices {
public:
	GLTestServices() { live = this; }
	~GLTestServices() override {
		// Cleared only by the instance that is still live, so deleting an older instance leaves a
		// newer one recorded.
		if (live == this) {
			live = nullptr;
		}
	}
	static GLTestServices *live;
};

GLTestServices *GLTestServices::live = nullptr;

/// SDL's video subsystem stays up for the whole process once started.
bool initVideo(std::string *why) {
	// Only success is remembered; a failed start is tried again on the next call.
	static bool ready = false;
	if (ready) {
		return true;
	}
	// The X display named by DISPLAY, unless SDL_VIDEODRIVER asks for another driver: no silent
	// fallback to an off-screen driver.
	SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		*why = std::string("SDL video initialisation failed: ") + SDL_GetError();
		return false;
	}
	ready = true;
	return true;
}

} // namespace

std::ostream &operator<<(std::ostream &out, const Pixel &p) {
	return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

::testing::AssertionResult pixelNear(const Pixel &p, int r, int g, int b, int tolerance) {
	if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "pixel " << p << " is not within " << tolerance << " of (" << r << ", "
	                                     << g << ", " << b << ")";
}

GLTestContext::GLTestContext(int width, int height) : width(width), height(height) {
	const char *display = getenv("DISPLAY");
	if (!display || !*display) {
		fail("DISPLAY is not set: start an X server (Xvfb :55 -screen 0 1280x800x24 -nolisten tcp &) and "
		     "export DISPLAY");
		return;
	}
	if (!initVideo(&errorText)) {
		return;
	}

	// Clears attributes left by an earlier context, so every context asks for the same thing.
	SDL_GL_ResetAttributes();
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

	window = SDL_CreateWindow("Kestrune GL test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
		SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
	if (!window) {
		fail(std::string("SDL_CreateWindow failed on display ") + display + ": " + SDL_GetError());
		return;
	}
	glContext = SDL_GL_CreateContext(window);
	if (!glContext) {
		fail(std::string("SDL_GL_CreateContext (OpenGL 2.1) failed: ") + SDL_GetError());
		return;
	}
	if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(glContext)) != 0) {
		fail(std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError());
		return;
	}
	// An interval of 0 keeps swap from waiting for vertical sync.
	SDL_GL_SetSwapInterval(0);

	int version = epoxy_gl_version();
	// epoxy gives major × 10 + minor: 21 for 2.1, and 33 would be printed as "3.3".
	if (version < 21) {
		fail("OpenGL 2.1 is needed, the context has " + std::to_string(version / 10) + "." +
			std::to_string(version % 10));
		return;
	}
	if (!epoxy_has_gl_extension("GL_EXT_framebuffer_object") ||
		!epoxy_has_gl_extension("GL_ARB_vertex_buffer_object")) {
		fail("the context lacks GL_EXT_framebuffer_object or GL_ARB_vertex_buffer_object");
		return;
	}
	int drawableWidth = 0;
	int drawableHeight = 0;
	SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
	// readPixel flips rows using height, so a drawable of another size would read the wrong
	// pixels.
	if (drawableWidth != width || drawableHeight != height) {
		fail("the window's drawable is " + std::to_string(drawableWidth) + "x" + std::to_string(drawableHeight) +
			", not the size asked for");
		return;
	}

	services = new GLTestServices();
	// Installed as the instance before the renderer is attached, so the engine finds the renderer
	// through it.
	Kestrune::CoreServices::setInstance(services);
	Kestrune::OpenGLRenderer *newRenderer = new Kestrune::OpenGLRenderer();
	services->setRenderer(newRenderer);
	newRenderer->Resize(width, height);
	renderer = newRenderer;
	// Clears errors raised during setup, so a test's first takeGLError sees only its own.
	takeGLError();
}

GLTestContext::~GLTestContext() {
	// Deleted only when these services are still live; the renderer is detached first and deleted
	// on its own below.
	if (GLTestServices::live && GLTestServices::live == services) {
		services->setRenderer(nullptr);
		delete services;
	}
	services = nullptr;
	delete renderer;
	renderer = nullptr;
	if (glContext) {
		// Releases the context from the thread before deleting it.
		SDL_GL_MakeCurrent(window, nullptr);
		SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
	}
	if (window) {
		SDL_DestroyWindow(window);
	}
}

bool GLTestContext::fail(const std::string &why) {
	errorText = "No OpenGL test context: " + why;
	return false;
}

// Saves the framebuffer binding, read buffer and pack alignment, reads from the window's back
// buffer with an alignment of 1, then restores them.
Pixel GLTestContext::readPixel(int x, int y) const {
	GLint boundFrameBuffer = 0;
	GLint readBuffer = GL_BACK;
	GLint packAlignment = 4;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &boundFrameBuffer);
	glGetIntegerv(GL_READ_BUFFER, &readBuffer);
	glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
	glReadBuffer(GL_BACK);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);

	unsigned char bytes[4] = {0, 0, 0, 0};
	// GL rows count from the bottom: y 0 in a 96-pixel-high window reads GL row 95.
	glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);

	glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(boundFrameBuffer));
	// The read buffer is restored only for the default framebuffer, since with an object bound it
	// names an attachment.
	if (boundFrameBuffer == 0) {
		glReadBuffer(static_cast<GLenum>(readBuffer));
	}
	Pixel p;
	p.r = bytes[0];
	p.g = bytes[1];
	p.b = bytes[2];
	p.a = bytes[3];
	return p;
}

void GLTestContext::swap() {
	SDL_GL_SwapWindow(window);
}

unsigned int GLTestContext::takeGLError() const {
	// The first error is returned; later ones are drained, at most 32 of them.
	GLenum first = glGetError();
	// Bounded: a lost context keeps reporting errors forever.
	for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; i++) {
	}
	return first;
}

void GLTest::SetUp() {
	gl = std::make_unique<GLTestContext>(kWidth, kHeight);
	// A failed ASSERT_TRUE in SetUp keeps the test body from running.
	ASSERT_TRUE(gl->isValid()) << gl->error();
	renderer = gl->renderer;
}

void GLTest::TearDown() {
	// Cleared before the context goes, since the context owns the renderer.
	renderer = nullptr;
	gl.reset();
}

} // namespace KesTest
