// Screen shaders in a window that changes size, on an empty screen, and frames drawn smaller
// than the window: drawn in a real GL context and read back.

#include "ScreenDrawFixture.h"

#include "KesGLSLShaderModule.h"
#include "KesMaterial.h"
#include "KesScreenShape.h"
#include "KesShaderBinding.h"
#include "KesTexture.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

class ScreenShaderTargets : public KesTest::ScreenDrawTest {
protected:
	static constexpr int kSmallWidth = kWidth / 2;
	static constexpr int kSmallHeight = kHeight / 2;

	void SetUp() override {
		KesTest::ScreenDrawTest::SetUp();
		if (HasFatalFailure())
			return;
		core = std::make_unique<TestCore>(60, kWidth, kHeight);
		services->installModule(&module);
	}

	/// Mounts tests/data/screens/invert ("Invert": one pass, 1 − colour, alpha 1) and a
	/// two-pass "Relay" written here: the first pass copies the picture into a target of the
	/// window's size, the second copies that target to the frame.
	void loadMaterials() {
		const std::string quad = std::string(KES_TEST_DATA_DIR) + "/screens/invert/quad.vert";
		std::filesystem::create_directories(scratch / "relay");
		std::ifstream in(quad);
		std::ofstream(scratch / "relay/quad.vert") << in.rdbuf();
		std::ofstream(scratch / "relay/copy.frag") << "uniform sampler2D screenColorBuffer;\n"
												"void main() { gl_FragColor = texture2D(screenColorBuffer, gl_TexCoord[0].st); }\n";
		std::ofstream(scratch / "relay/relay.frag") << "uniform sampler2D relayBuffer;\n"
												 "void main() { gl_FragColor = texture2D(relayBuffer, gl_TexCoord[0].st); }\n";
		// A grain that depends on the pixel and keeps the picture's transparency, as a film grain
		// over a layer does.
		std::ofstream(scratch / "relay/grain.frag")
			<< "uniform sampler2D screenColorBuffer;\n"
			   "void main() { vec4 c = texture2D(screenColorBuffer, gl_TexCoord[0].st);\n"
			   "  vec2 p = floor(gl_FragCoord.xy);\n"
			   "  gl_FragColor = vec4(fract(c.rgb + vec3(p.x * 0.013, p.y * 0.029, (p.x + p.y) * 0.007)), c.a); }\n";
		std::ofstream(scratch / "relay/relay.mat")
			<< "<library><shaders>\n"
			   "<shader type=\"glsl\" name=\"copy\" screen=\"true\"><vp source=\"quad.vert\"/><fp source=\"copy.frag\">"
			   "<textures><texture name=\"screenColorBuffer\"/></textures></fp></shader>\n"
			   "<shader type=\"glsl\" name=\"grain\" screen=\"true\"><vp source=\"quad.vert\"/><fp source=\"grain.frag\">"
			   "<textures><texture name=\"screenColorBuffer\"/></textures></fp></shader>\n"
			   "<shader type=\"glsl\" name=\"relay\" screen=\"true\"><vp source=\"quad.vert\"/><fp source=\"relay.frag\">"
			   "<textures><texture name=\"relayBuffer\"/></textures></fp></shader>\n"
			   "</shaders><materials><material name=\"Relay\">\n"
			   "<rendertargets><rendertarget id=\"relay\"/></rendertargets>\n"
			   "<shader name=\"copy\"><targettextures><targettexture id=\"relay\" mode=\"out\"/></targettextures></shader>\n"
			   "<shader name=\"relay\"><targettextures><targettexture id=\"relay\" name=\"relayBuffer\" mode=\"in\"/>"
			   "</targettextures></shader>\n"
			   "</material>\n"
			   "<material name=\"Grain\"><shader name=\"grain\"/></material></materials></library>\n";
		::testing::internal::CaptureStderr();
		services->getResourceManager()->addArchive((std::string(KES_TEST_DATA_DIR) + "/screens").c_str());
		services->getResourceManager()->addDirResource("invert", false);
		services->getResourceManager()->addArchive(scratch.path.c_str());
		services->getResourceManager()->addDirResource("relay", false);
		::testing::internal::GetCapturedStderr();
	}

	void resize(int width, int height) {
		core->resizeTo(width, height);
		renderer->Resize(width, height);
	}

	/// Laid out for the small size (a rectangle over the right half, a small square in the
	/// top-left corner); the screen's root scales it to the drawing size.
	void drawHalves() {
		ScreenShape *right = add(new ScreenShape(ScreenShape::SHAPE_RECT, kSmallWidth / 2.0, kSmallHeight, 0, 0));
		right->setPosition(kSmallWidth * 3 / 4.0, kSmallHeight / 2.0);
		right->setColor(0.8, 0.3, 0.1, 1.0);
		ScreenShape *corner = add(new ScreenShape(ScreenShape::SHAPE_RECT, 4, 4, 0, 0));
		corner->setPosition(2, 2);
		corner->setColor(0.1, 0.9, 0.2, 1.0);
	}
	void fitLayout() {
		const double scale = static_cast<double>(renderer->getXRes()) / kSmallWidth;
		screen->getRootEntity()->setScale(scale, scale);
	}

	/// Two frames (a module material's first application only finds its module).
	void frames() {
		for (int i = 0; i < 2; i++) {
			drawFrame();
			renderer->EndRender();
		}
	}

	/// Outlives the services (released with the context in TearDown).
	GLSLShaderModule module;
};

// The picture a screen shader samples was made at the size the window had; after the window
// grows it must grow too, or the passes stretch the lower-left part of the new picture over
// the window.
TEST_F(ScreenShaderTargets, AScreenShadersPicturesFollowTheWindowSize) {
	loadMaterials();
	drawHalves();
	struct Case {
		const char *material;
		bool inverted;
	};
	for (const Case &c : {Case{"Invert", true}, Case{"Relay", false}}) {
		SCOPED_TRACE(c.material);
		resize(kSmallWidth, kSmallHeight);
		screen->setScreenShader(c.material);
		ASSERT_TRUE(screen->hasFilterShader());
		Material *material =
			static_cast<Material *>(services->getResourceManager()->getResource(Resource::RESOURCE_MATERIAL, c.material));
		fitLayout();
		frames();
		resize(kWidth, kHeight);
		fitLayout();
		frames();
		// Black where nothing was drawn, the rectangles where they were (inverted by Invert).
		const int k = c.inverted ? 255 : 0;
		const auto colour = [&](int r, int g, int b) { return std::array<int, 3>{std::abs(k - r), std::abs(k - g), std::abs(k - b)}; };
		const std::array<int, 3> right = colour(204, 77, 26), corner = colour(26, 230, 51), empty = colour(0, 0, 0);
		EXPECT_TRUE(pixelNear(readPixel(kWidth - 4, 4), right[0], right[1], right[2], 3)) << "top right";
		EXPECT_TRUE(pixelNear(readPixel(kWidth * 3 / 4, kHeight - 4), right[0], right[1], right[2], 3)) << "bottom right";
		EXPECT_TRUE(pixelNear(readPixel(4, 4), corner[0], corner[1], corner[2], 3)) << "top left";
		EXPECT_TRUE(pixelNear(readPixel(12, 12), empty[0], empty[1], empty[2], 3)) << "beside the corner";
		EXPECT_TRUE(pixelNear(readPixel(kWidth / 4, kHeight - 4), empty[0], empty[1], empty[2], 3)) << "bottom left";
		if (material->getNumShaderRenderTargets() > 0) {
			ShaderRenderTarget *target = material->getShaderRenderTarget(0);
			EXPECT_EQ(target->texture->getWidth(), kWidth);
			EXPECT_EQ(target->texture->getHeight(), kHeight);
			EXPECT_EQ(material->getShaderBinding(0)->getOutTargetBinding(0)->width, kWidth);
		}
		screen->clearScreenShader();
	}
}

// Skipping the passes of a screen whose tree drew nothing is the screen's choice: a shader that
// paints over an empty layer (Invert writes alpha 1) still paints unless the screen asks.
TEST_F(ScreenShaderTargets, AnEmptyScreenSkipsItsPassesOnlyWhenItAsks) {
	loadMaterials();
	screen->setScreenShader("Invert");
	for (bool skip : {false, true}) {
		screen->skipEmptyFilter = skip;
		frames();
		EXPECT_EQ(renderer->getFrameCounts().screenQuads, skip ? 0u : 1u);
		EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), skip ? 0 : 255, skip ? 0 : 255, skip ? 0 : 255)) << skip;
	}
	// With the shortcuts off the passes run whatever the screen asked.
	renderer->setFrameShortcuts(false);
	frames();
	EXPECT_EQ(renderer->getFrameCounts().screenQuads, 1u);
	renderer->setFrameShortcuts(true);
	// Something drawn: the passes run.
	add(new ScreenShape(ScreenShape::SHAPE_RECT, 8, 8, 0, 0))->setPosition(20, 20);
	frames();
	EXPECT_EQ(renderer->getFrameCounts().screenQuads, 1u);
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 255, 255, 255));
	// With the picture cleared to a colour of alpha 0, the pass runs over the tiles the drawing
	// touched (the square lies in the top-left tile): Invert paints where nothing was drawn too,
	// so there the tile shows, and beyond it the frame keeps its clear colour.
	renderer->setClearColor(0.0, 0.0, 0.0, 0.0);
	frames();
	EXPECT_EQ(renderer->getFrameCounts().screenQuads, 1u);
	EXPECT_TRUE(pixelNear(readPixel(Renderer::kCoverageTile - 2, 2), 255, 255, 255));
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 0, 0, 0));
	screen->clearScreenShader();
}

// A one-pass shader that keeps the picture's transparency, on a screen that skips empty passes,
// runs over the tiles the tree drew into; the frame is the one the full pass gives (the
// shortcuts off), to the bit. Shapes straddle a tile edge, the view's edge and a tile corner
// (turned), and a grain that depends on the pixel shows any pixel drawn twice or moved.
TEST_F(ScreenShaderTargets, AOnePassShaderOverTheDrawnTilesGivesTheFullPassFrame) {
	loadMaterials();
	screen->setScreenShader("Grain");
	screen->skipEmptyFilter = true;
	// The picture is cleared to a colour of alpha 0, so where nothing is drawn it is transparent.
	renderer->setClearColor(0.1, 0.1, 0.3, 0.0);
	const double edge = Renderer::kCoverageTile;
	ScreenShape *across = add(new ScreenShape(ScreenShape::SHAPE_RECT, 12, 10, 0, 0));
	across->setPosition(edge - 6, 10);
	across->setColor(0.8, 0.3, 0.1, 1.0);
	ScreenShape *outside = add(new ScreenShape(ScreenShape::SHAPE_RECT, 20, 8, 0, 0));
	outside->setPosition(kWidth - 6, kHeight - 20);
	outside->setColor(0.2, 0.6, 0.9, 0.6);
	ScreenShape *turned = add(new ScreenShape(ScreenShape::SHAPE_RECT, 9, 9, 0, 0));
	turned->setPosition(2 * edge, 2 * edge);
	turned->setRotation(30);
	turned->setColor(0.9, 0.9, 0.2, 1.0);

	std::vector<unsigned char> frame[2];
	for (int shortcuts = 0; shortcuts < 2; shortcuts++) {
		renderer->setFrameShortcuts(shortcuts == 1);
		frames();
		EXPECT_EQ(renderer->getFrameCounts().screenQuads, 1u);
		frame[shortcuts].resize(static_cast<size_t>(kWidth) * kHeight * 4);
		for (int y = 0; y < kHeight; y++) {
			for (int x = 0; x < kWidth; x++) {
				const KesTest::Pixel p = readPixel(x, y);
				unsigned char *out = &frame[shortcuts][(static_cast<size_t>(y) * kWidth + x) * 4];
				out[0] = p.r;
				out[1] = p.g;
				out[2] = p.b;
				out[3] = p.a;
			}
		}
	}
	renderer->setFrameShortcuts(true);
	int differing = 0;
	for (size_t i = 0; i < frame[0].size(); i += 4)
		differing += std::memcmp(&frame[0][i], &frame[1][i], 3) != 0;
	EXPECT_EQ(differing, 0);
	// The grain is there: the square's pixels differ from its colour, and from each other.
	const KesTest::Pixel a = readPixel(static_cast<int>(edge) - 2, 12);
	const KesTest::Pixel b = readPixel(static_cast<int>(edge) + 2, 12);
	EXPECT_FALSE(pixelNear(a, 204, 77, 26, 2));
	EXPECT_FALSE(pixelNear(a, b.r, b.g, b.b, 0));
	screen->clearScreenShader();
}

// A screen drawn by its owner's steps (no updates when drawn) that asks to skip empty passes
// does not even bind and clear its picture while its tree has no enabled, visible entity; with
// one that draws nothing (outside the view) the picture is bound, and the passes still skipped.
TEST_F(ScreenShaderTargets, AnEmptyTreeDoesNotBindItsPicture) {
	loadMaterials();
	screen->setScreenShader("Invert");
	screen->skipEmptyFilter = true;
	screen->updatesWhenDrawn = false;
	ScreenShape *hidden = add(new ScreenShape(ScreenShape::SHAPE_RECT, 8, 8, 0, 0));
	hidden->visible = false;
	ScreenEntity *group = add(new ScreenEntity());
	ScreenShape *inGroup = new ScreenShape(ScreenShape::SHAPE_RECT, 8, 8, 0, 0);
	entities.emplace_back(inGroup);
	group->addChild(inGroup);
	group->enabled = false;
	struct Case {
		const char *name;
		bool groupEnabled;
		double x;
		unsigned int targets, quads;
	};
	const Case cases[] = {
		{"hidden or disabled", false, 20, 0, 0},
		{"enabled, outside the view", true, -40, 1, 0},
		{"enabled, in the view", true, 20, 1, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		group->enabled = c.groupEnabled;
		inGroup->setPosition(c.x, 20);
		frames();
		EXPECT_EQ(renderer->getFrameCounts().targetBinds, c.targets);
		EXPECT_EQ(renderer->getFrameCounts().screenQuads, c.quads);
		// Invert paints the tile the square touched (the top-left one) when the pass runs.
		EXPECT_TRUE(pixelNear(readPixel(Renderer::kCoverageTile - 2, 2), c.quads ? 255 : 0, c.quads ? 255 : 0,
			c.quads ? 255 : 0));
	}
	screen->clearScreenShader();
}

// Under a frame height limit the frame is drawn at that height (and the width the window's shape
// gives) and scaled up to the window with nearest filtering; the limit lifted, frames are drawn
// at the window's size again.
TEST_F(ScreenShaderTargets, AFrameHeightLimitDrawsSmallerAndScalesUpPixelForPixel) {
	renderer->setFrameHeightLimit(kSmallHeight);
	EXPECT_EQ(renderer->getXRes(), kSmallWidth);
	EXPECT_EQ(renderer->getYRes(), kSmallHeight);
	EXPECT_EQ(renderer->getWindowWidth(), kWidth);
	ScreenShape *box = add(new ScreenShape(ScreenShape::SHAPE_RECT, 10, 6, 0, 0));
	box->setPosition(10, 10);
	box->setColor(1, 1, 0, 1);
	frames();
	// The box covers drawn pixels 4..13 by 7..12 (as it does without the limit, below): window
	// pixels 8..27 by 14..25, each drawn pixel two by two.
	EXPECT_TRUE(pixelNear(readPixel(8, 14), 255, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(27, 25), 255, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(7, 14), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(28, 25), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(27, 26), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(8, 13), 0, 0, 0));
	// Read back at its own size.
	std::unique_ptr<Image> small(renderer->renderScreenToImage());
	EXPECT_EQ(small->getWidth(), kSmallWidth);

	renderer->setFrameHeightLimit(0);
	EXPECT_EQ(renderer->getXRes(), kWidth);
	frames();
	EXPECT_TRUE(pixelNear(readPixel(4, 7), 255, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(13, 12), 255, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(3, 7), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(14, 12), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(13, 13), 0, 0, 0));
}

} // namespace
