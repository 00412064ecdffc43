#pragma once

// A real OpenGL context for rendering tests: an SDL2 window with an OpenGL 2.1-compatible
// context on the display ($DISPLAY; Xvfb in CI), and an OpenGLRenderer drawing into it.

#include "KesOpenGLRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

struct SDL_Window;

namespace Kestrune {
class CoreServices;
} // namespace Kestrune

namespace KesTest {

/// One pixel read back from the frame, as bytes.
struct Pixel {
	int r = 0;
	int g = 0;
	int b = 0;
	int a = 0;
};

inline bool operator==(const Pixel &p, const Pixel &q) {
	return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}
std::ostream &operator<<(std::ostream &out, const Pixel &p);

/// Whether every colour channel of p is within tolerance of (r, g, b); alpha is not compared
/// (the window has no alpha channel, so it reads back as 255).
::testing::AssertionResult pixelNear(const Pixel &p, int r, int g, int b, int tolerance = 2);

/// Opens the window, makes its context current, creates core services (so the engine finds
/// the renderer through CoreServices::getInstance()->getRenderer()) and an OpenGLRenderer
/// resized to the window. Everything is released by the destructor, context last.
///
/// Usage:
///   GLTestContext gl(128, 96);
///   ASSERT_TRUE(gl.isValid()) << gl.error();
///   gl.renderer->BeginRender();  ... draw ...
///   EXPECT_TRUE(pixelNear(gl.readPixel(10, 20), 255, 0, 0));
class GLTestContext {
public:
	GLTestContext(int width, int height);
	~GLTestContext();

	GLTestContext(const GLTestContext &) = delete;
	GLTestContext &operator=(const GLTestContext &) = delete;

	/// False when the display or the context could not be had; error() says why.
	bool isValid() const { return renderer != nullptr; }
	const std::string &error() const { return errorText; }

	/// The window's back buffer at (x, y) in window pixels, origin at the top left. Reads the
	/// window even while a render target is bound (the binding is restored). Call after drawing
	/// and before `swap`.
	Pixel readPixel(int x, int y) const;
	/// Presents the frame. The back buffer's content is undefined afterwards, and Mesa's software
	/// rasteriser does not copy it into the GL front buffer either.
	void swap();
	/// The first pending GL error (GL_NO_ERROR, 0, when none); clears every pending error.
	unsigned int takeGLError() const;

	const int width;
	const int height;
	/// Owned by the context; resized to the window.
	Kestrune::OpenGLRenderer *renderer = nullptr;

private:
	bool fail(const std::string &why);

	SDL_Window *window = nullptr;
	void *glContext = nullptr;
	Kestrune::CoreServices *services = nullptr;
	std::string errorText;
};

/// A gtest fixture with a fresh GLTestContext of kWidth × kHeight per test. The test fails in
/// SetUp (and its body does not run) when no context can be had.
class GLTest : public ::testing::Test {
protected:
	static constexpr int kWidth = 128;
	static constexpr int kHeight = 96;

	void SetUp() override;
	void TearDown() override;

	/// Draws what the renderer has gathered, then reads the pixel.
	Pixel readPixel(int x, int y) const {
		if (renderer)
			renderer->flushDrawing();
		return gl->readPixel(x, y);
	}

	std::unique_ptr<GLTestContext> gl;
	/// Owned by gl.
	Kestrune::OpenGLRenderer *renderer = nullptr;
};

} // namespace KesTest
