// The engine showcase end to end: the showcase's own app code, in a 640 x 360 window, run for
// a fixed number of frames; the frames are read back from the X server's copy of the window,
// and a click reaches a swatch through the host event queue as the view delivers it.
// The X server's copy of a window is only defined where no other window covers it, and other
// test processes open windows on the shared display at the same time; so each test process
// starts its own Xvfb (installed with the test dependencies) and draws there alone.

#include "KestruneView.h"
#include "SDLTestSupport.h"
#include "WindowPicture.h"
#include "ShowcaseApp.h"

#include "KesPhysicsScreen.h"
#include "KesSDLCore.h"
#include "KesScreenImage.h"
#include "KesScreenShape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using KesTest::Rgb;
using KesTest::WindowPicture;

::testing::AssertionResult near(Rgb p, double r, double g, double b, int tolerance = 12) {
	int er = (int)(r * 255 + 0.5), eg = (int)(g * 255 + 0.5), eb = (int)(b * 255 + 0.5);
	if (std::abs(p.r - er) <= tolerance && std::abs(p.g - eg) <= tolerance && std::abs(p.b - eb) <= tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not near (" << er
	                                     << ", " << eg << ", " << eb << ")";
}

class ShowcaseEndToEnd : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_EQ(KesTest::startPrivateDisplayWithVideo(), "");
		ShowcaseOptions options;
		options.dataFolder = KES_SHOWCASE_DATA_DIR;
		options.width = 640;
		options.height = 360;
		options.fullScreen = false;
		::testing::internal::CaptureStderr();
		app = std::make_unique<ShowcaseApp>(&view, options);
		::testing::internal::GetCapturedStderr();
		ASSERT_NE(app->core->getWindow(), nullptr);
	}
	void TearDown() override {
		::testing::internal::CaptureStderr();
		app.reset();
		::testing::internal::GetCapturedStderr();
	}

	void frames(int count) {
		for (int i = 0; i < count; i++) {
			ASSERT_TRUE(app->Update());
		}
	}

	void send(const SDL_Event &event) { view.handleEvent(event); }
	SDL_Event mouse(Uint32 type, int x, int y) {
		SDL_Event e;
		SDL_zero(e);
		e.type = type;
		if (type == SDL_MOUSEMOTION) {
			e.motion.windowID = SDL_GetWindowID(app->core->getWindow());
			e.motion.x = x;
			e.motion.y = y;
		} else {
			e.button.windowID = SDL_GetWindowID(app->core->getWindow());
			e.button.button = SDL_BUTTON_LEFT;
			e.button.x = x;
			e.button.y = y;
		}
		return e;
	}

	KestruneView view;
	std::unique_ptr<ShowcaseApp> app;
};

TEST_F(ShowcaseEndToEnd, DrawsItsShapesImageAndSwatchesAndAClickRecoloursASwatch) {
	frames(6);
	WindowPicture before(app->core->getWindow());
	ASSERT_EQ(before.width, 640);
	ASSERT_EQ(before.height, 360);

	EXPECT_TRUE(near(before.at(app->redBox->getPosition2D().x, app->redBox->getPosition2D().y), 0.9, 0.15, 0.15));
	EXPECT_TRUE(near(before.at(app->greenEllipse->getPosition2D().x, app->greenEllipse->getPosition2D().y), 0.2, 0.8, 0.3));
	EXPECT_TRUE(near(before.at(app->star->getPosition2D().x, app->star->getPosition2D().y), 1, 0.85, 0.2));
	// The crate's centre is where its two wooden diagonals cross.
	EXPECT_TRUE(near(before.at(app->crate->getPosition2D().x, app->crate->getPosition2D().y), 120 / 255.0, 72 / 255.0,
		30 / 255.0, 20));
	const Kestrune::Vector2 swatch = app->swatches[0]->getPosition2D();
	EXPECT_TRUE(near(before.at(swatch.x, swatch.y), 0.2, 0.4, 1.0));
	// The outline's four edges (64 wide, centred), with the pointer elsewhere: not drawn.
	const int edges[4][2] = {{0, -32}, {0, 31}, {-32, 0}, {31, 0}};
	for (const auto &edge : edges) {
		EXPECT_FALSE(near(before.at(swatch.x + edge[0], swatch.y + edge[1]), 1, 1, 1, 40))
			<< "outline at " << edge[0] << "," << edge[1] << " before hovering";
	}
	// The title is white text: some of its pixels are nearly white.
	int bright = 0;
	for (int y = 14; y < 50; y++) {
		for (int x = 18; x < 300; x++) {
			Rgb p = before.at(x, y);
			bright += (p.r > 220 && p.g > 220 && p.b > 220) ? 1 : 0;
		}
	}
	EXPECT_GT(bright, 100);
	// The background layer is seen through its screen shader: darker in the corner than at the
	// middle, never black.
	Rgb corner = before.at(2, 200);
	Rgb middle = before.at(320, 240);
	EXPECT_LT(corner.r + corner.g + corner.b, middle.r + middle.g + middle.b);
	EXPECT_GT(middle.r + middle.g + middle.b, 30);

	// Pointer onto the first swatch, press, release: queued by the view, applied next frame.
	const size_t boxes = app->fallingBoxes.size();
	send(mouse(SDL_MOUSEMOTION, (int)swatch.x, (int)swatch.y));
	send(mouse(SDL_MOUSEBUTTONDOWN, (int)swatch.x, (int)swatch.y));
	send(mouse(SDL_MOUSEBUTTONUP, (int)swatch.x, (int)swatch.y));
	frames(2);
	WindowPicture after(app->core->getWindow());
	EXPECT_TRUE(near(after.at(swatch.x, swatch.y), 1.0, 0.55, 0.1)); // blue became orange
	// Hovered: a white outline along all four edges.
	for (const auto &edge : edges) {
		EXPECT_TRUE(near(after.at(swatch.x + edge[0], swatch.y + edge[1]), 1, 1, 1, 40))
			<< "no outline at " << edge[0] << "," << edge[1] << " while hovered";
	}
	EXPECT_TRUE(near(after.at(app->redBox->getPosition2D().x, app->redBox->getPosition2D().y), 0.9, 0.15, 0.15));
	EXPECT_EQ(app->fallingBoxes.size(), boxes + 1);
}

TEST_F(ShowcaseEndToEnd, BoxesFallOntoTheFloor) {
	ASSERT_FALSE(app->fallingBoxes.empty());
	Kestrune::ScreenShape *box = app->fallingBoxes.front();
	const double startY = box->getPosition2D().y;
	// Three simulated seconds at the fixed step of 1/60 s per frame.
	frames(180);
	const double floorTop = 360 - 20 - 8;
	EXPECT_GT(box->getPosition2D().y, startY + 100);
	EXPECT_NEAR(box->getPosition2D().y, floorTop - 14, 8); // resting on the floor (half a box up)
	WindowPicture picture(app->core->getWindow());
	EXPECT_TRUE(near(picture.at(box->getPosition2D().x, box->getPosition2D().y), 0.9, 0.75, 0.3, 20));
}

} // namespace
