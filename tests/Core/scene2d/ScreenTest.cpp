// Screens and the screen manager: drawing order, projections, screen shaders and the screens'
// lifetime, through the services' frame (a recording renderer) and through real pixels.

#include "KesCoreServices.h"
#include "KesFixedShader.h"
#include "KesGLSLShaderModule.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesOpenGLRenderer.h"
#include "KesResourceManager.h"
#include "KesScreen.h"
#include "KesScreenEntity.h"
#include "KesScreenManager.h"
#include "KesShaderBinding.h"

#include "GLTestContext.h"
#include "QuadEntity.h"
#include "RecordingRenderer.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;
using KesTest::RecordingRenderer;

namespace {

RecordingRenderer *recorder(Renderer *renderer) {
	return static_cast<RecordingRenderer *>(renderer);
}

/// A screen that notes its own Update in the recording renderer's log.
class NotedScreen : public Screen {
public:
	explicit NotedScreen(const char *name) : name(name) {}
	void Update() override {
		updates++;
		if (getRenderer())
			recorder(getRenderer())->note("Update " + name);
	}
	std::string name;
	int updates = 0;
};

/// A screen entity that notes its Update and its Render.
class NotedEntity : public ScreenEntity {
public:
	/// Centre mode: no offset of its own for (absent) children in the log.
	explicit NotedEntity(const char *name) : name(name) { setPositionMode(POSITION_CENTER); }
	void Update() override { recorder(renderer)->note("EntityUpdate " + name); }
	void Render() override { recorder(renderer)->note("Render " + name); }
	std::string name;
};

/// A test core whose services draw through a recording renderer (640 × 480).
class ScreenFrame : public ::testing::Test {
protected:
	void SetUp() override {
		core = std::make_unique<TestCore>(60, 640, 480);
		services = core->getServices();
		services->setRenderer(&renderer);
	}
	void TearDown() override {
		screens.clear();
		core.reset();
	}

	NotedScreen *addScreen(const char *name) {
		screens.emplace_back(new NotedScreen(name));
		return screens.back().get();
	}

	/// The frame's calls that concern screens (projections, offsets, updates, draws, passes).
	std::vector<std::string> frame() {
		renderer.clearCalls();
		core->advanceTicks(16);
		core->Update();
		std::vector<std::string> picked;
		for (const std::string &call : renderer.calls) {
			for (const char *prefix : {"setOrthoMode", "translate2D", "Update", "EntityUpdate", "Render",
				     "bindFrameBufferTexture", "unbindFramebuffers", "applyMaterial", "drawScreenQuad", "clearShader",
				     "loadIdentity"}) {
				if (call.compare(0, std::string(prefix).size(), prefix) == 0) {
					picked.push_back(call);
					break;
				}
			}
		}
		return picked;
	}

	RecordingRenderer renderer;
	std::unique_ptr<TestCore> core;
	CoreServices *services = nullptr;
	std::vector<std::unique_ptr<NotedScreen>> screens;
};

TEST_F(ScreenFrame, ScreensDrawInCreationOrderUnderTheirOwnProjection) {
	NotedScreen *a = addScreen("a");
	NotedScreen *b = addScreen("b");
	NotedScreen *off = addScreen("off");
	NotedEntity ea("a"), eb("b"), eOff("off");
	a->addChild(&ea);
	b->addChild(&eb);
	off->addChild(&eOff);
	a->setScreenOffset(5, -7);
	b->setNormalizedCoordinates(true, 360);
	off->enabled = false;
	EXPECT_EQ(services->getScreenManager()->getNumScreens(), 3u);

	std::vector<std::string> expected = {
		"setOrthoMode 640 480 0",
		"Update a", // the screen's own Update first, then its entities'
		"loadIdentity",
		"translate2D 5 -7",
		"EntityUpdate a",
		"translate2D -0.5 -0.5", // the one-unit root's top-left offset for its children
		"Render a",
		"setOrthoMode 480 360 1", // 640 / 480 × 360 wide, 360 tall, centred
		"Update b",
		"loadIdentity",
		"translate2D 0 0",
		"EntityUpdate b",
		"translate2D -0.5 -0.5",
		"Render b",
	};
	EXPECT_EQ(frame(), expected);
	EXPECT_EQ(off->updates, 0); // a disabled screen is neither updated nor drawn
	EXPECT_EQ(renderer.stack.size(), 1u);

	// Removing a screen from the manager stops its drawing; deleting a screen leaves its
	// entities alive.
	services->getScreenManager()->removeScreen(a);
	screens.erase(screens.begin() + 1); // b
	EXPECT_EQ(services->getScreenManager()->getNumScreens(), 1u);
	off->enabled = true;
	expected = {"setOrthoMode 640 480 0", "Update off", "loadIdentity", "translate2D 0 0", "EntityUpdate off",
		"translate2D -0.5 -0.5", "Render off"};
	EXPECT_EQ(frame(), expected);
	eb.setPosition(1, 2);
	EXPECT_EQ(eb.getPosition2D(), Vector2(1, 2));
}

TEST_F(ScreenFrame, AScreenSteppedByItsOwnerOnlyDrawsWhenDrawn) {
	NotedScreen *a = addScreen("a");
	NotedEntity ea("a");
	a->addChild(&ea);
	a->updatesWhenDrawn = false;
	const std::vector<std::string> drawOnly = {"setOrthoMode 640 480 0", "loadIdentity", "translate2D 0 0",
		"translate2D -0.5 -0.5", "Render a"};
	EXPECT_EQ(frame(), drawOnly);
	EXPECT_EQ(a->updates, 0);

	// Two steps between frames: the screen's and its entities' Updates twice, nothing drawn;
	// the entity's matrix already follows a move made in a step.
	renderer.clearCalls();
	ea.setPosition(30, 40);
	a->step();
	a->step();
	const std::vector<std::string> twoSteps = {"Update a", "EntityUpdate a", "Update a", "EntityUpdate a"};
	EXPECT_EQ(renderer.calls, twoSteps);
	EXPECT_EQ(a->updates, 2);
	EXPECT_DOUBLE_EQ(ea.getConcatenatedMatrix().m[3][0], 30.0);
	EXPECT_EQ(frame(), drawOnly);
}

TEST_F(ScreenFrame, ScreenShaderChainDrawsThroughTheSceneTextureAndThePassTargets) {
	// A two-pass material: pass 0 draws into a 64 × 32 target, pass 1 onto the screen.
	MaterialManager *materials = services->getMaterialManager();
	FixedShader *first = new FixedShader();
	FixedShader *second = new FixedShader();
	materials->registerShader(first);
	materials->registerShader(second);
	Material *chain = new Material("Chain");
	chain->setResourceName("Chain");
	chain->fp16RenderTargets = true;
	ShaderBinding *firstBinding = first->createBinding();
	KesTest::RecordedTexture target(64, 32);
	RenderTargetBinding *out = new RenderTargetBinding();
	out->id = "half";
	out->mode = RenderTargetBinding::MODE_OUT;
	out->texture = &target;
	out->width = 64;
	out->height = 32;
	firstBinding->addRenderTargetBinding(out);
	chain->addShader(first, firstBinding);
	chain->addShader(second, second->createBinding());
	materials->addMaterial(chain);
	services->getResourceManager()->addResource(chain);

	NotedScreen *screen = addScreen("s");
	NotedEntity e("e");
	screen->addChild(&e);
	renderer.clearCalls();
	screen->setScreenShader("Chain");
	EXPECT_TRUE(screen->hasFilterShader());
	EXPECT_EQ(renderer.calls, (std::vector<std::string>{"createRenderTextures 640 480 1"}));

	std::vector<std::string> filtered = {
		"setOrthoMode 640 480 0",
		"bindFrameBufferTexture 640 480", // the tree into the scene texture
		"Update s",
		"loadIdentity",
		"translate2D 0 0",
		"EntityUpdate e",
		"translate2D -0.5 -0.5",
		"Render e",
		"unbindFramebuffers",
		"applyMaterial 0",
		"bindFrameBufferTexture 64 32", // pass 0 into its target
		"drawScreenQuad 64 32",
		"unbindFramebuffers",
		"clearShader",
		"loadIdentity",
		"setOrthoMode 0 0 0",
		"applyMaterial 1", // the last pass onto the screen
		"loadIdentity",
		"drawScreenQuad 640 480",
		"clearShader",
		"loadIdentity",
		"setOrthoMode 0 0 0",
	};
	EXPECT_EQ(frame(), filtered);

	// Setting the chain again keeps one binding per pass and the scene texture.
	renderer.clearCalls();
	screen->setScreenShader("Chain");
	EXPECT_TRUE(renderer.calls.empty());
	EXPECT_EQ(frame(), filtered);

	// A name that matches nothing forgets the material but leaves the filter on: nothing is
	// drawn until the shader is cleared. The name is warned of.
	testing::internal::CaptureStderr();
	screen->setScreenShader("NoSuchMaterial");
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("kestrune: warning: Screen shader NoSuchMaterial: no such material\n"), std::string::npos) << log;
	EXPECT_TRUE(screen->hasFilterShader());
	EXPECT_EQ(frame(), (std::vector<std::string>{"setOrthoMode 640 480 0"}));
	screen->clearScreenShader();
	EXPECT_FALSE(screen->hasFilterShader());
	EXPECT_EQ(frame(), (std::vector<std::string>{"setOrthoMode 640 480 0", "Update s", "loadIdentity",
		                   "translate2D 0 0", "EntityUpdate e", "translate2D -0.5 -0.5", "Render e"}));

	// On a plain screen an unknown name changes nothing.
	NotedScreen *plain = addScreen("plain");
	plain->setScreenShader("NoSuchMaterial");
	EXPECT_FALSE(plain->hasFilterShader());
}

// Real pixels.

/// Adds a centre-mode quad of w × h at (x, y) in the given colour to the screen.
KesTest::QuadEntity *addQuad(std::vector<std::unique_ptr<KesTest::QuadEntity>> &owned, Screen &screen, double x,
	double y, double w, double h, double r, double g, double b) {
	owned.emplace_back(new KesTest::QuadEntity(w, h));
	KesTest::QuadEntity *quad = owned.back().get();
	quad->setPositionMode(ScreenEntity::POSITION_CENTER);
	quad->setPosition(x, y);
	quad->setColor(r, g, b, 1);
	screen.addChild(quad);
	return quad;
}

class ScreenPixels : public KesTest::GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		if (HasFatalFailure())
			return;
		renderer->setClearColor(0, 0, 0, 1);
	}
	void TearDown() override {
		screens.clear();
		quads.clear();
		core.reset();
		GLTest::TearDown();
	}
	/// One frame as the platform runs it: the renderer begins the frame, then the core's
	/// update draws every screen through the services.
	void frame() {
		renderer->BeginRender();
		core->advanceTicks(16);
		core->Update();
	}
	Screen *addScreen() {
		screens.emplace_back(new Screen());
		return screens.back().get();
	}

	std::unique_ptr<TestCore> core;
	std::vector<std::unique_ptr<KesTest::QuadEntity>> quads;
	std::vector<std::unique_ptr<Screen>> screens;
	/// Installed by the tests that need GLSL; outlives the services (released with the context
	/// in TearDown).
	GLSLShaderModule module;
};

TEST_F(ScreenPixels, LaterScreensCoverEarlierOnes) {
	core = std::make_unique<TestCore>(60, kWidth, kHeight);
	Screen *back = addScreen();
	Screen *front = addScreen();
	addQuad(quads, *back, 40, 48, 60, 60, 1, 0, 0);
	addQuad(quads, *front, 80, 48, 60, 60, 0, 1, 0);
	frame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(20, 48), 255, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(60, 48), 0, 255, 0)); // the overlap
	EXPECT_TRUE(KesTest::pixelNear(readPixel(105, 48), 0, 255, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(60, 5), 0, 0, 0));

	back->enabled = false;
	frame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(20, 48), 0, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(60, 48), 0, 255, 0));

	back->enabled = true;
	front->setScreenOffset(-20, 0); // the whole green tree moves 20 pixels left
	frame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(20, 48), 255, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(40, 48), 0, 255, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(85, 48), 0, 255, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(100, 48), 0, 0, 0));
	EXPECT_EQ(gl->takeGLError(), 0u);
}

TEST(ScreenNormalizedPixels, CentreAndEdgesFollowTheWindowWhateverItsSize) {
	struct Case {
		int width, height;
	} cases[] = {{128, 96}, {200, 100}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
		KesTest::GLTestContext gl(c.width, c.height);
		ASSERT_TRUE(gl.isValid()) << gl.error();
		gl.renderer->setClearColor(0, 0, 0, 1);
		std::vector<std::unique_ptr<KesTest::QuadEntity>> quads;
		{
			Screen screen;
			screen.setNormalizedCoordinates(true, 360);
			const double halfWidth = 180.0 * c.width / c.height; // layer units
			addQuad(quads, screen, 0, 0, 36, 36, 1, 0, 0);             // at the centre
			addQuad(quads, screen, halfWidth - 20, 0, 40, 40, 0, 0, 1); // against the right edge
			addQuad(quads, screen, 0, 150, 40, 40, 0, 1, 0);            // y grows downwards
			gl.renderer->BeginRender();
			CoreServices::getInstance()->getScreenManager()->Update();

			const double pixelsPerUnit = c.height / 360.0;
			EXPECT_TRUE(KesTest::pixelNear(gl.readPixel(c.width / 2, c.height / 2), 255, 0, 0));
			EXPECT_TRUE(KesTest::pixelNear(gl.readPixel(c.width / 2 + static_cast<int>(25 * pixelsPerUnit) + 1,
				                               c.height / 2),
				0, 0, 0));
			EXPECT_TRUE(KesTest::pixelNear(gl.readPixel(c.width - 3, c.height / 2), 0, 0, 255));
			EXPECT_TRUE(KesTest::pixelNear(
				gl.readPixel(c.width / 2, c.height / 2 + static_cast<int>(150 * pixelsPerUnit)), 0, 255, 0));
			EXPECT_TRUE(KesTest::pixelNear(
				gl.readPixel(c.width / 2, c.height / 2 - static_cast<int>(150 * pixelsPerUnit)), 0, 0, 0));
			EXPECT_EQ(gl.takeGLError(), 0u);
		}
	}
}

TEST_F(ScreenPixels, ScreenShaderInvertsTheScreensPicture) {
	CoreServices *services = CoreServices::getInstance();
	services->installModule(&module);
	::testing::internal::CaptureStderr();
	services->getResourceManager()->addArchive((std::string(KES_TEST_DATA_DIR) + "/screens").c_str());
	services->getResourceManager()->addDirResource("invert", false);
	std::string scanErrors = ::testing::internal::GetCapturedStderr();
	ASSERT_NE(services->getResourceManager()->getResource(Resource::RESOURCE_MATERIAL, "Invert"), nullptr)
		<< scanErrors;

	auto drawFrame = [&]() {
		renderer->BeginRender();
		services->getScreenManager()->Update();
	};
	Screen *screen = addScreen();
	addQuad(quads, *screen, 32, 48, 40, 40, 1, 0, 0);
	addQuad(quads, *screen, 96, 48, 40, 40, 0.25, 0.5, 1);
	screen->setScreenShader("Invert");
	ASSERT_TRUE(screen->hasFilterShader());
	// A module material's first application only finds its module: draw twice.
	drawFrame();
	drawFrame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(32, 48), 0, 255, 255));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(96, 48), 191, 128, 0, 3));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(64, 5), 255, 255, 255)); // black background, inverted

	screen->clearScreenShader();
	drawFrame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(32, 48), 255, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(64, 5), 0, 0, 0));

	screen->setScreenShader("Invert"); // the scene texture is reused
	drawFrame();
	EXPECT_TRUE(KesTest::pixelNear(readPixel(32, 48), 0, 255, 255));
	EXPECT_EQ(gl->takeGLError(), 0u);
}

} // namespace
