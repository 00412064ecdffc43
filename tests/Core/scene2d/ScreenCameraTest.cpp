// The screens' 2D camera: zoom, rotation and position about a pivot, read back from real frames,
// and mouse hits that land on what is drawn under the mouse.

#include "KesCoreServices.h"
#include "KesInputEvent.h"
#include "KesOpenGLRenderer.h"
#include "KesScreen.h"

#include "GLTestContext.h"
#include "QuadEntity.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Kestrune;

namespace {

/// Counts the mouse presses that hit it.
class PressCounter : public EventHandler {
public:
	void handleEvent(Event *event) override {
		if (event->getEventCode() == InputEvent::EVENT_MOUSEDOWN)
			presses++;
	}
	int presses = 0;
};

class ScreenCamera : public KesTest::GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		if (HasFatalFailure())
			return;
		renderer->setClearColor(0, 0, 0, 1);
		core = std::make_unique<TestCore>(60, kWidth, kHeight);
		screen = std::make_unique<Screen>();
		// A red square at (32, 48) with a green notch to its right, so a turn shows.
		red = quad(32, 48, 16, 16, 1, 0, 0);
		green = quad(44, 48, 8, 4, 0, 1, 0);
	}
	void TearDown() override {
		screen.reset();
		quads.clear();
		core.reset();
		GLTest::TearDown();
	}
	KesTest::QuadEntity *quad(double x, double y, double w, double h, double r, double g, double b) {
		quads.emplace_back(new KesTest::QuadEntity(w, h));
		KesTest::QuadEntity *q = quads.back().get();
		q->setPositionMode(ScreenEntity::POSITION_CENTER);
		q->setPosition(x, y);
		q->setColor(r, g, b, 1);
		q->processInputEvents = true;
		screen->addChild(q);
		return q;
	}
	void frame() {
		renderer->BeginRender();
		core->advanceTicks(16);
		core->Update();
	}
	/// Presses the left button at a window point; true when the red square was hit.
	bool pressHits(double x, double y) {
		PressCounter counter;
		red->addEventListener(&counter, InputEvent::EVENT_MOUSEDOWN);
		InputEvent event(Vector2(x, y), 0);
		event.buttonCode = 0;
		event.setEventCode(InputEvent::EVENT_MOUSEDOWN);
		screen->handleInputEvent(&event);
		red->removeAllHandlersForListener(&counter);
		return counter.presses == 1;
	}

	std::unique_ptr<TestCore> core;
	std::unique_ptr<Screen> screen;
	std::vector<std::unique_ptr<KesTest::QuadEntity>> quads;
	KesTest::QuadEntity *red = nullptr;
	KesTest::QuadEntity *green = nullptr;
};

} // namespace

TEST_F(ScreenCamera, ZoomRotationAndPositionShowInTheFrameAndPickingFollows) {
	// Without a camera: drawn and hit where they are.
	frame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(32, 48), 255, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(45, 48), 0, 255, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(60, 48), 0, 0, 0));
	EXPECT_TRUE(pressHits(32, 48));
	EXPECT_FALSE(pressHits(60, 48));

	struct CameraCase {
		const char *name;
		double pivotX, pivotY, posX, posY, zoom, rotation;
		int redX, redY;          ///< A window pixel inside the red square as drawn.
		int greenX, greenY;      ///< Inside the green notch as drawn.
		int blackX, blackY;      ///< Where the square was before, now empty.
	} cases[] = {
		// Twice the size about the square's centre: the square spans 16..48, the notch 48..64.
		{"zoom 2 about the square", 32, 48, 32, 48, 2, 0, 20, 48, 56, 48, 90, 48},
		// A quarter turn clockwise about the square's centre: the notch now points down.
		{"90 degrees about the square", 32, 48, 32, 48, 1, 90, 32, 48, 32, 60, 45, 48},
		// The view looks at the square from the middle of the window, half size.
		{"looking at the square, zoom 0.5", 64, 48, 32, 48, 0.5, 0, 64, 48, 70, 48, 32, 48},
		// Both, about a pivot away from the square: zoom 2 and half a turn about (64, 48) put the
		// square at 112..144 (cut by the window's edge) and the notch at 96..112.
		{"zoom 2 and 180 degrees about the centre", 64, 48, 64, 48, 2, 180, 124, 48, 104, 48, 20, 48},
	};
	for (const CameraCase &c : cases) {
		SCOPED_TRACE(c.name);
		screen->setCameraPivot(c.pivotX, c.pivotY);
		screen->setCameraPosition(c.posX, c.posY);
		screen->setCameraZoom(c.zoom);
		screen->setCameraRotation(c.rotation);
		frame();
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.redX, c.redY), 255, 0, 0));
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.greenX, c.greenY), 0, 255, 0));
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.blackX, c.blackY), 0, 0, 0));
		// The mouse hits what is drawn under it, and not what used to be there.
		EXPECT_TRUE(pressHits(c.redX, c.redY));
		EXPECT_FALSE(pressHits(c.blackX, c.blackY));
		// The conversions are each other's inverse and agree with the frame.
		const Vector2 tree = screen->windowToScreen(Vector2(c.redX, c.redY));
		EXPECT_NEAR(std::abs(tree.x - 32), 0, 8);
		EXPECT_NEAR(std::abs(tree.y - 48), 0, 8);
		const Vector2 back = screen->screenToWindow(tree);
		EXPECT_NEAR(back.x, c.redX, 1e-9);
		EXPECT_NEAR(back.y, c.redY, 1e-9);
	}
	EXPECT_EQ(gl->takeGLError(), 0u);

	// A zoom that is not a positive number is ignored.
	screen->setCameraZoom(0);
	screen->setCameraZoom(-1);
	EXPECT_EQ(screen->getCameraZoom(), 2.0);
}

TEST_F(ScreenCamera, TheOffsetStillAppliesAfterTheCamera) {
	screen->setCameraPivot(32, 48);
	screen->setCameraPosition(32, 48);
	screen->setCameraZoom(2);
	screen->setScreenOffset(40, 0);
	frame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(60, 48), 255, 0, 0)); // 16..48 moved 40 right
	EXPECT_TRUE(KesTest::pixelNear(readPixel(100, 48), 0, 255, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(30, 48), 0, 0, 0));
}
