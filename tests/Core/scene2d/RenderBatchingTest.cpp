// The renderer gathers 2D draws that share their state into batches. Batched or not, a frame
// must come out the same: these tests draw the same scenes both ways in a real GL context and
// compare the frames read back.

#include "FontFiles.h"
#include "ScreenDrawFixture.h"

#include "KesFontManager.h"
#include "KesGLSLShaderModule.h"
#include "KesLabel.h"
#include "KesScreenImage.h"
#include "KesScreenLabel.h"
#include "KesScreenParticleEmitter.h"
#include "KesScreenShape.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace Kestrune;
using KesTest::Pixel;
using KesTest::pixelNear;

namespace {

class RenderBatchingTest : public KesTest::ScreenDrawTest {
protected:
	void SetUp() override {
		KesTest::ScreenDrawTest::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		checker = writePicture("checker.png", 8, 8, [](int x, int y) {
			return ((x / 2 + y / 2) % 2) ? Color(1.0, 0.1, 0.1, 1.0) : Color(0.1, 0.2, 1.0, 1.0);
		});
		fade = writePicture("fade.png", 16, 4, [](int x, int) { return Color(0.2, 1.0, 0.4, x / 15.0); });
	}

	void TearDown() override {
		back.reset();
		KesTest::ScreenDrawTest::TearDown();
	}

	/// The whole window, top row first, after the renderer has drawn what it gathered.
	std::vector<unsigned char> readFrame() {
		renderer->flushDrawing();
		std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
		return rgba;
	}

	ScreenImage *image(const std::string &file, double x, double y) {
		ScreenImage *entity = add(new ScreenImage(file.c_str()));
		entity->setPosition(x, y);
		return entity;
	}

	ScreenShape *rect(double x, double y, double w, double h, double r, double g, double b, double a) {
		ScreenShape *entity = add(new ScreenShape(ScreenShape::SHAPE_RECT, w, h, 0, 0));
		entity->setPosition(x, y);
		entity->setColor(r, g, b, a);
		return entity;
	}

	/// Builds the mixed scene afresh (same seed, same clock), draws three frames with batching
	/// on or off and returns the last. Textures, blend modes, a rotated and scaled entity, a
	/// clipped subtree, a label, particles and a screen shader on the screen behind, interleaved
	/// so that batches break.
	std::vector<unsigned char> drawMixedScene(bool batching, unsigned int *drawCalls) {
		renderer->setBatching(batching);
		// Screens first: they hold the entities without owning them.
		back.reset();
		screen.reset();
		entities.clear();
		// Screens draw in the order they were made: behind, two quads through the inverting
		// screen shader.
		back = std::make_unique<Screen>();
		screen = std::make_unique<Screen>();
		core->setTicks(1000);
		std::srand(11);
		for (int i = 0; i < 2; i++) {
			ScreenShape *quad = new ScreenShape(ScreenShape::SHAPE_RECT, 30, 20, 0, 0);
			quad->setPosition(20 + 70 * i, 85);
			quad->setColor(0.8, 0.3 * i, 0.1, 1.0);
			entities.emplace_back(quad);
			back->addChild(quad);
		}
		back->setScreenShader("Invert");

		rect(64, 40, 120, 64, 0.15, 0.15, 0.15, 1.0);
		image(checker, 20, 20);
		image(fade, 34, 20)->setBlendingMode(Renderer::BLEND_ADD);
		image(checker, 28, 24);
		ScreenImage *turned = image(checker, 60, 30);
		turned->setRotation(33);
		turned->setScale(2.5, 1.5, 1);
		rect(60, 30, 10, 10, 0.9, 0.9, 0.0, 0.5);
		image(fade, 90, 20)->setBlendingMode(Renderer::BLEND_MULTIPLY_ALPHA);
		image(checker, 100, 24)->setColor(0.5, 1.0, 0.5, 0.7);

		// A clipped subtree: only the box's middle shows.
		ScreenEntity *clip = add(new ScreenEntity());
		clip->enableScissor = true;
		clip->scissorBox = Rectangle(10, 50, 20, 12);
		for (int i = 0; i < 3; i++) {
			ScreenImage *tile = new ScreenImage(checker.c_str());
			tile->setPosition(8 + 8 * i, 56);
			tile->setScale(1.5, 1.5, 1);
			entities.emplace_back(tile);
			clip->addChild(tile);
		}

		ScreenLabel *label = add(new ScreenLabel("Ab", 16, "sans", Label::AA_GRAY, false));
		label->setPosition(40, 52);
		label->setColor(1.0, 0.8, 0.2, 1.0);

		ScreenParticleEmitter *emitter = add(new ScreenParticleEmitter(checker.c_str(), 0,
			ParticleEmitter::CONTINUOUS_EMITTER, 100.0, 6, Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(20, 10, 0),
			Vector3(0, 0, 0), nullptr, nullptr));
		emitter->rotationSpeed = 0;
		emitter->setPosition(96, 60);
		emitter->Trigger();
		image(checker, 110, 64);
		// Outside the view on every side, and one across its right edge; turned sprites beyond
		// the top and the bottom edges.
		image(checker, -30, 40);
		image(checker, kWidth + 10, 40);
		image(checker, kWidth - 4, 70);
		ScreenImage *above = image(fade, 64, -20);
		above->setRotation(45);
		ScreenImage *below = image(fade, 64, kHeight + 20);
		below->setRotation(-30);

		for (int i = 0; i < 3; i++) {
			core->advanceTicks(16);
			renderer->BeginRender();
			core->Update();
		}
		if (drawCalls) {
			*drawCalls = renderer->getDrawCallCount();
		}
		std::vector<unsigned char> frame = readFrame();
		back->clearScreenShader();
		return frame;
	}

	std::string checker;
	std::string fade;
	std::unique_ptr<Screen> back;
	/// Outlives the services (released with the context in TearDown).
	GLSLShaderModule module;
};

/// Pixels where the two frames differ by more than `tolerance` in a channel, as "x,y" lines.
std::string differences(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int width,
	int tolerance, int *count) {
	std::ostringstream out;
	*count = 0;
	for (size_t i = 0; i < a.size(); i += 4) {
		for (size_t c = 0; c < 4; c++) {
			if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance) {
				if (++*count <= 10) {
					const int p = int(i / 4);
					out << p % width << "," << p / width << ": " << int(a[i]) << " " << int(a[i + 1]) << " "
						<< int(a[i + 2]) << " vs " << int(b[i]) << " " << int(b[i + 1]) << " " << int(b[i + 2]) << "\n";
				}
				break;
			}
		}
	}
	return out.str();
}

// The batched frame equals the unbatched one. With batching off the renderer sends each 2D draw
// on its own but with the same vertices (already through the model-view matrix), so the
// rasteriser sees the same triangles in the same order: the tolerance is zero. (The engine puts
// sprite edges on pixel centres, where the smallest rounding difference between two ways of
// transforming would flip whole pixels and texels; sending the same numbers rules that out.)
TEST_F(RenderBatchingTest, TheMixedSceneIsTheSameFrameWithBatchingOnAndOff) {
	core = std::make_unique<TestCore>(60, kWidth, kHeight);
	services->installModule(&module);
	services->getFontManager()->registerFont("sans", KesTest::kDejaVuSans.c_str());
	::testing::internal::CaptureStderr();
	services->getResourceManager()->addArchive((std::string(KES_TEST_DATA_DIR) + "/screens").c_str());
	services->getResourceManager()->addDirResource("invert", false);
	::testing::internal::GetCapturedStderr();
	ASSERT_NE(services->getResourceManager()->getResource(Resource::RESOURCE_MATERIAL, "Invert"), nullptr);

	unsigned int batchedCalls = 0;
	unsigned int plainCalls = 0;
	const std::vector<unsigned char> batched = drawMixedScene(true, &batchedCalls);
	const std::vector<unsigned char> plain = drawMixedScene(false, &plainCalls);
	int count = 0;
	const std::string where = differences(batched, plain, kWidth, 0, &count);
	EXPECT_EQ(count, 0) << where;
	EXPECT_LT(batchedCalls, plainCalls);

	// The scene is really there: the screen shader inverted the quads behind ((0.8, 0, 0.1) and
	// (0.8, 0.3, 0.1)), the clip box cut the tiles, and the label drew.
	auto at = [&](const std::vector<unsigned char> &f, int x, int y) {
		const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
		return Pixel{f[i], f[i + 1], f[i + 2], f[i + 3]};
	};
	EXPECT_TRUE(pixelNear(at(batched, 20, 85), 51, 255, 230, 3));
	EXPECT_TRUE(pixelNear(at(batched, 90, 85), 51, 178, 230, 3));
	EXPECT_TRUE(pixelNear(at(batched, 5, 56), 38, 38, 38, 3)) << "left of the clip box";
	EXPECT_FALSE(pixelNear(at(batched, 15, 56), 38, 38, 38, 3)) << "inside the clip box";
	EXPECT_EQ(gl->takeGLError(), 0u);
}

// The renderer's frame shortcuts leave out work that changes no pixel: the mixed scene (opaque
// and translucent textures, added and multiplied blends, a clip box, a label, particles and a
// one-pass screen shader) is the same frame to the bit with them on and off, while the opaque
// batches go unblended and the frame is cleared once instead of twice.
TEST_F(RenderBatchingTest, TheMixedSceneIsTheSameFrameWithTheFrameShortcutsOnAndOff) {
	core = std::make_unique<TestCore>(60, kWidth, kHeight);
	services->installModule(&module);
	services->getFontManager()->registerFont("sans", KesTest::kDejaVuSans.c_str());
	::testing::internal::CaptureStderr();
	services->getResourceManager()->addArchive((std::string(KES_TEST_DATA_DIR) + "/screens").c_str());
	services->getResourceManager()->addDirResource("invert", false);
	::testing::internal::GetCapturedStderr();

	std::vector<unsigned char> frames[2];
	Renderer::FrameCounts counts[2];
	for (int on = 0; on < 2; on++) {
		renderer->setFrameShortcuts(on == 1);
		frames[on] = drawMixedScene(true, nullptr);
		counts[on] = renderer->getFrameCounts();
	}
	int count = 0;
	const std::string where = differences(frames[0], frames[1], kWidth, 0, &count);
	EXPECT_EQ(count, 0) << where;
	EXPECT_EQ(counts[0].unblendedBatches, 0u);
	EXPECT_GT(counts[1].unblendedBatches, 0u);
	EXPECT_EQ(counts[0].culledDraws, 0u);
	EXPECT_EQ(counts[1].culledDraws, 4u) << "the four sprites wholly outside the view";
	EXPECT_EQ(counts[0].clears, 2u);
	EXPECT_EQ(counts[1].clears, 1u);
	EXPECT_EQ(counts[1].screenQuads, 1u);
	EXPECT_EQ(gl->takeGLError(), 0u);
}

// Draws of one texture and state gather into one call; a sprite of another texture or blend
// mode between two of them breaks the run, and the later sprite still covers the earlier ones.
TEST_F(RenderBatchingTest, RunsOfOneStateBecomeOneDrawAndAChangeKeepsTheOrder) {
	const std::string red = writePicture("red.png", 4, 4, [](int, int) { return Color(1.0, 0.0, 0.0, 1.0); });
	const std::string green = writePicture("green.png", 4, 4, [](int, int) { return Color(0.0, 1.0, 0.0, 1.0); });
	const std::string white = writePicture("white.png", 4, 4, [](int, int) { return Color(1.0, 1.0, 1.0, 1.0); });

	struct Case {
		bool batching;
		bool additiveMiddle;
		unsigned int drawCalls;
	};
	const Case cases[] = {{true, false, 3}, {true, true, 3}, {false, false, 5}};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.batching ? "batched" : "unbatched") + (c.additiveMiddle ? ", additive" : ""));
		renderer->setBatching(c.batching);
		screen.reset();
		entities.clear();
		screen = std::make_unique<Screen>();
		// Red, then green, then red again, each covering part of the one before; then more red.
		// The middle sprite has another texture, or the same white texture as the others (all
		// tinted) drawn added: either way the run breaks around it.
		auto red4 = [&](double x, double y) {
			ScreenImage *entity = image(c.additiveMiddle ? white : red, x, y);
			entity->setScale(4, 4, 1);
			entity->setColor(1.0, 0.0, 0.0, 1.0);
		};
		// Top-left corners: red over 18..34, the middle over 30..46, the last over 42..58.
		red4(18, 20);
		ScreenImage *middle = image(c.additiveMiddle ? white : green, 30, 20);
		middle->setScale(4, 4, 1);
		if (c.additiveMiddle) {
			middle->setBlendingMode(Renderer::BLEND_ADD);
			middle->setColor(0.0, 1.0, 0.0, 1.0);
		}
		red4(42, 20);
		red4(42, 40);
		red4(60, 40);
		drawFrame();
		EXPECT_EQ(renderer->getDrawCallCount(), c.drawCalls);
		EXPECT_TRUE(pixelNear(readPixel(20, 28), 255, 0, 0));
		// Where the middle sprite covers the first: green (or red plus green when added).
		EXPECT_TRUE(pixelNear(readPixel(32, 28), c.additiveMiddle ? 255 : 0, 255, 0));
		// Where the last covers the middle: red.
		EXPECT_TRUE(pixelNear(readPixel(44, 28), 255, 0, 0));
		EXPECT_TRUE(pixelNear(readPixel(70, 50), 255, 0, 0));
		EXPECT_TRUE(pixelNear(readPixel(20, 50), 0, 0, 0));
	}
	EXPECT_EQ(gl->takeGLError(), 0u);
}

// An entity that draws nothing between two draws does not split them, whatever its blend mode:
// ten added sprites, each in a group of its own (whose root keeps the default alpha blending, as
// a game object's root does), are one draw call and add up where they overlap, as drawn one by one.
TEST_F(RenderBatchingTest, GroupsThatDrawNothingDoNotSplitARunOfAddedSprites) {
	const std::string glow = writePicture("glow.png", 4, 4, [](int, int) { return Color(0.5, 0.25, 0.0, 1.0); });
	for (bool batching : {true, false}) {
		SCOPED_TRACE(batching ? "batched" : "unbatched");
		renderer->setBatching(batching);
		screen.reset();
		entities.clear();
		screen = std::make_unique<Screen>();
		// Four pixels wide, two apart: inside the row every pixel is covered by two sprites.
		for (int i = 0; i < 10; i++) {
			ScreenEntity *group = add(new ScreenEntity());
			group->ownsChildren = true;
			group->setPosition(4 + 2 * i, 10);
			ScreenImage *shot = new ScreenImage(glow.c_str());
			shot->setBlendingMode(Renderer::BLEND_ADD);
			group->addChild(shot);
		}
		drawFrame();
		EXPECT_EQ(renderer->getDrawCallCount(), batching ? 1u : 10u);
		EXPECT_TRUE(pixelNear(readPixel(12, 12), 255, 128, 0));
		EXPECT_TRUE(pixelNear(readPixel(60, 12), 0, 0, 0));
	}
	EXPECT_EQ(gl->takeGLError(), 0u);
}

// With the frame shortcuts on, a sprite wholly outside the view is dropped before it changes
// any state: a run of red sprites with green ones outside the view between them stays one draw.
// A green sprite that reaches into the view by one pixel, on any side, or that the screen's
// camera brings into it, is drawn and splits the run.
TEST_F(RenderBatchingTest, SpritesOutsideTheViewAreDroppedWithoutSplittingTheBatch) {
	const std::string red = writePicture("red.png", 4, 4, [](int, int) { return Color(1.0, 0.0, 0.0, 1.0); });
	const std::string green = writePicture("green.png", 4, 4, [](int, int) { return Color(0.0, 1.0, 0.0, 1.0); });
	struct Case {
		const char *name;
		double x, y;      ///< The green sprite's top-left corner before it is turned (its edges
		                  ///< lie half a pixel up and left of it, on pixel centres).
		double width;     ///< Pixels (4 tall); turned about its centre by rotation degrees.
		double rotation;
		double cameraX;   ///< The screen's camera position.
		bool drawn;       ///< The green sprite reaches a pixel, at (edgeX, edgeY).
		int edgeX, edgeY;
	};
	const Case cases[] = {
		{"left", -5, 40, 4, 0, 0, false, 0, 0},
		{"right", kWidth + 1, 40, 4, 0, 0, false, 0, 0},
		{"above", 60, -5, 4, 0, 0, false, 0, 0},
		{"below", 60, kHeight + 1, 4, 0, 0, false, 0, 0},
		{"turned, still above", 60, -11, 16, 90, 0, false, 0, 0},
		{"turned into the view from above", 60, -9, 16, 90, 0, true, 68, 0},
		{"one pixel in on the left", -2, 40, 4, 0, 0, true, 0, 41},
		{"one pixel in on the right", kWidth - 1, 40, 4, 0, 0, true, kWidth - 1, 41},
		{"one pixel in at the bottom", 60, kHeight - 1, 4, 0, 0, true, 61, kHeight - 1},
		{"brought in by the camera", kWidth + 20, 40, 4, 0, 40, true, kWidth - 19, 41},
	};
	for (bool shortcuts : {true, false}) {
		renderer->setFrameShortcuts(shortcuts);
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (shortcuts ? "" : ", shortcuts off"));
			screen.reset();
			entities.clear();
			screen = std::make_unique<Screen>();
			screen->setCameraPosition(c.cameraX, 0);
			image(red, 10 + c.cameraX, 10);
			ScreenImage *outside = image(green, c.x, c.y);
			outside->setScale(c.width / 4, 1, 1);
			outside->setRotation(c.rotation);
			image(red, 20 + c.cameraX, 10);
			drawFrame();
			const Renderer::FrameCounts counts = renderer->getFrameCounts();
			const bool dropped = shortcuts && !c.drawn;
			EXPECT_EQ(counts.culledDraws, dropped ? 1u : 0u);
			// Batched, the two red sprites are one draw when nothing is drawn between them.
			const unsigned int reds = renderer->isBatching() && dropped ? 1u : 2u;
			EXPECT_EQ(counts.drawCalls, reds + (dropped ? 0u : 1u));
			EXPECT_TRUE(pixelNear(readPixel(11, 11), 255, 0, 0));
			EXPECT_TRUE(pixelNear(readPixel(21, 11), 255, 0, 0));
			if (c.drawn) {
				EXPECT_TRUE(pixelNear(readPixel(c.edgeX, c.edgeY), 0, 255, 0));
			}
		}
	}
	renderer->setFrameShortcuts(true);
	EXPECT_EQ(gl->takeGLError(), 0u);
}

// A hundred sprites of one texture are one draw call; turned off, a hundred.
TEST_F(RenderBatchingTest, ManySpritesOfOneTextureAreOneDrawCall) {
	renderer->setBatching(true);
	const std::string dot = writePicture("dot.png", 4, 4, [](int, int) { return Color(1.0, 1.0, 1.0, 0.5); });
	for (int i = 0; i < 100; i++) {
		image(dot, 4 + (i % 10) * 12, 4 + (i / 10) * 9);
	}
	drawFrame();
	EXPECT_EQ(renderer->getDrawCallCount(), 1u);
	EXPECT_TRUE(pixelNear(readPixel(112, 85), 128, 128, 128, 2));
	renderer->setBatching(false);
	drawFrame();
	EXPECT_EQ(renderer->getDrawCallCount(), 100u);
	EXPECT_TRUE(pixelNear(readPixel(112, 85), 128, 128, 128, 2));
}

} // namespace
