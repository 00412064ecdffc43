// Scene lights: the renderer lights a scene hands over each frame, and spot lights rendering
// their shadow maps without disturbing the frame around them.

#include "KesCamera.h"
#include "KesCoreServices.h"
#include "KesOpenGLRenderer.h"
#include "KesResourceManager.h"
#include "KesGLSLShaderModule.h"
#include "KesImage.h"
#include "KesResource.h"
#include "KesScene.h"
#include "KesSceneLight.h"
#include "KesScenePrimitive.h"
#include "KesSceneRenderTexture.h"
#include "KesOpenGLTexture.h"
#include "KesScreen.h"
#include "KesShaderBinding.h"

#include "QuadEntity.h"
#include "ScenePixels.h"
#include "SceneQuad.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

class LightPixels : public KesTest::ScenePixels {
protected:
	void SetUp() override {
		ScenePixels::SetUp();
		if (HasFatalFailure())
			return;
		services = CoreServices::getInstance();
		renderer->setClearColor(0, 0, 1, 1);
		caster.setPosition(0, 0, -3);
		caster.setColor(1, 0, 0, 1);
		scene->addEntity(&caster);
	}
	void TearDown() override {
		::testing::internal::CaptureStderr(); // lights say goodbye in the log
		lights.clear();
		scene.reset();
		::testing::internal::GetCapturedStderr();
		ScenePixels::TearDown();
	}
	/// An 8 × 8 wall 6 units ahead of the camera in the named material, in place of the caster,
	/// over an ambient colour of 0.2.
	std::unique_ptr<ScenePrimitive> addWall(const char *material) {
		scene->removeEntity(&caster);
		scene->ambientColor = Color(0.2, 0.2, 0.2, 1.0);
		auto wall = std::make_unique<ScenePrimitive>(ScenePrimitive::TYPE_VPLANE, 8, 8, 0, 0, 0);
		wall->setPosition(0, 0, -6);
		wall->setMaterialByName(material);
		scene->addEntity(wall.get());
		return wall;
	}
	SceneLight *addLight(int type) {
		lights.emplace_back(new SceneLight(type, scene.get(), 1.0, 1.0, 0.0, 0.0));
		scene->addLight(lights.back().get());
		return lights.back().get();
	}

	CoreServices *services = nullptr;
	KesTest::SceneQuad caster{1, 1};
	std::vector<std::unique_ptr<SceneLight>> lights;
	/// For the GLSL materials; outlives the services (released with the context in TearDown).
	GLSLShaderModule module;
};

TEST_F(LightPixels, ANewLightHasTheDocumentedDefaultsAndIsHandedToTheRendererEachFrame) {
	SceneLight *light = addLight(SceneLight::SPOT_LIGHT);
	EXPECT_EQ(light->spotlightCutoff, 40.0);
	EXPECT_EQ(light->spotlightExponent, 0.7640444436317502);
	EXPECT_EQ(light->specularColor.r + light->specularColor.g + light->specularColor.b + light->specularColor.a, 4.0);
	EXPECT_FALSE(light->depthWrite);
	EXPECT_GT(light->getBBoxRadius(), 0.0);
	EXPECT_EQ(scene->getNearestLight(Vector3(100, 0, 0)), light);

	// A light carried by a parent entity shines from the parent's frame of reference.
	SceneEntity rig;
	rig.setPosition(5, 0, 0);
	rig.addChild(light);
	light->setPosition(1, 2, 0);
	frame();
	ASSERT_EQ(renderer->lights.size(), 1u);
	EXPECT_DOUBLE_EQ(renderer->lights[0].position.x, 6.0);
	EXPECT_DOUBLE_EQ(renderer->lights[0].position.y, 2.0);
	EXPECT_DOUBLE_EQ(renderer->lights[0].dir.z, -1.0);
	EXPECT_EQ(renderer->lights[0].type, SceneLight::SPOT_LIGHT);
	EXPECT_FALSE(renderer->lights[0].shadowsEnabled);
	rig.removeChild(light);

	light->enabled = false;
	frame();
	EXPECT_TRUE(renderer->lights.empty());
}

TEST_F(LightPixels, OnlyShadowedSpotLightsRenderADepthMapAndTheViewportComesBack) {
	SceneLight *area = addLight(SceneLight::AREA_LIGHT);
	area->enableShadows(true, 64);
	SceneLight *spot = addLight(SceneLight::SPOT_LIGHT);
	spot->enableShadows(true, 64);
	ASSERT_NE(spot->getZBufferTexture(), nullptr);
	ASSERT_NE(spot->getShadowCamera(), nullptr);
	scene->getDefaultCamera()->setFOV(70);

	frame();
	EXPECT_EQ(area->getLightViewMatrix(), Matrix4());
	EXPECT_NE(spot->getLightViewMatrix(), Matrix4());
	EXPECT_EQ(renderer->getViewportWidth(), kWidth);
	EXPECT_EQ(renderer->getViewportHeight(), kHeight);
	EXPECT_EQ(renderer->getFOV(), 70.0); // the camera's own, set again after the depth pass
	ASSERT_EQ(renderer->lights.size(), 2u);
	int shadowed = 0;
	for (const LightInfo &info : renderer->lights) {
		if (info.shadowMapTexture == spot->getZBufferTexture() && info.shadowsEnabled)
			shadowed++;
	}
	EXPECT_EQ(shadowed, 1);

	// Switched off, the spot keeps its depth texture but renders no more depth maps.
	spot->enableShadows(false, 0);
	Texture *kept = spot->getZBufferTexture();
	spot->lightViewMatrix = Matrix4();
	frame();
	EXPECT_EQ(spot->getZBufferTexture(), kept);
	EXPECT_EQ(spot->getLightViewMatrix(), Matrix4());
}

/// Notes the viewport it is drawn with.
class ViewportProbe : public KesTest::SceneQuad {
public:
	ViewportProbe() : SceneQuad(1, 1) {}
	void Render() override {
		seen.push_back(std::to_string(static_cast<int>(renderer->getViewportWidth())) + "x" +
			std::to_string(static_cast<int>(renderer->getViewportHeight())));
		SceneQuad::Render();
	}
	std::vector<std::string> seen;
};

// A render texture of a scene with a shadowed spot light: the depth pass runs inside the render
// texture's pass, which goes on at the texture's own size afterwards.
TEST_F(LightPixels, AShadowPassInsideARenderTextureKeepsTheTexturesViewport) {
	scene->removeEntity(&caster);
	ViewportProbe probe;
	probe.setPosition(0, 0, -3);
	probe.setColor(1, 0, 0, 1);
	scene->addEntity(&probe);
	SceneLight *spot = addLight(SceneLight::SPOT_LIGHT);
	spot->enableShadows(true, 32);
	SceneRenderTexture target(scene.get(), scene->getDefaultCamera(), 64, 64, false);

	frame();
	// Drawn four times: into the shadow map and the texture, then into the map and the window.
	const std::string window = std::to_string(kWidth) + "x" + std::to_string(kHeight);
	EXPECT_EQ(probe.seen, (std::vector<std::string>{"32x32", "64x64", "32x32", window}));
	// The texture shows the red quad in its middle, on the blue clear colour.
	std::vector<unsigned char> pixels(64 * 64 * 4);
	glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture *>(target.getTargetTexture())->getTextureID());
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	auto texel = [&](int x, int y) {
		const unsigned char *p = &pixels[(static_cast<size_t>(y) * 64 + x) * 4];
		return KesTest::Pixel{p[0], p[1], p[2], p[3]};
	};
	EXPECT_TRUE(pixelNear(texel(32, 32), 255, 0, 0)) << texel(32, 32);
	EXPECT_TRUE(pixelNear(texel(2, 2), 0, 0, 255)) << texel(2, 2);
	EXPECT_TRUE(pixelNear(texel(61, 61), 0, 0, 255)) << texel(61, 61);
	// And the window shows it in its middle too.
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 255, 0, 0));
	scene->removeEntity(&probe);
}

TEST_F(LightPixels, AShadowPassKeepsWhatTheFrameDrewBeforeIt) {
	// The 2D screens draw first: a green square in the top left corner, outside the scene's quad.
	services->drawScreensFirst = true;
	Screen screen;
	KesTest::QuadEntity square(20, 20);
	square.setPositionMode(ScreenEntity::POSITION_CENTER);
	square.setPosition(10, 10);
	square.setColor(0, 1, 0, 1);
	screen.addChild(&square);
	SceneLight *spot = addLight(SceneLight::SPOT_LIGHT);
	spot->enableShadows(true, 64);

	frame();
	EXPECT_TRUE(pixelNear(readPixel(10, 10), 0, 255, 0));
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 255, 0, 0));
	screen.removeChild(&square);
}

// A white wall 6 units ahead of the camera, lit by a spot light from the right through the
// "SpotShadowLit" material (tests/data/scenes/shaders: ambient, plus the light's diffuse term
// where the shadow map has nothing nearer to the light). Half-way along the light's axis a small
// card blocks it; the card itself is off to the right of the camera's view, its shadow in the
// middle of the frame.
TEST_F(LightPixels, ASpotLightsShadowFallsOnAPlaneBehindAnOccluder) {
	services->installModule(&module);
	::testing::internal::CaptureStderr();
	services->getResourceManager()->addArchive((std::string(KES_TEST_DATA_DIR) + "/scenes").c_str());
	services->getResourceManager()->addDirResource("shaders", false);
	::testing::internal::GetCapturedStderr();
	std::unique_ptr<ScenePrimitive> wall = addWall("SpotShadowLit");
	ASSERT_NE(wall->getMaterial(), nullptr);
	ScenePrimitive card(ScenePrimitive::TYPE_BOX, 0.6, 0.6, 0.6, 0, 0);
	card.setPosition(1.5, 0, -3);
	card.setColor(0, 1, 0, 1);
	scene->addEntity(&card);
	SceneLight *spot = addLight(SceneLight::SPOT_LIGHT);
	spot->setPosition(3, 0, 0);
	spot->lookAt(Vector3(0, 0, -6), Vector3(0, 1, 0));
	spot->enableShadows(true, 256);

	frame(); // the material's module is found on its first application
	frame();
	// The shadow's centre (the shadow is about 32 pixels wide and 24 high), and the wall beside it.
	const int cx = kWidth / 2;
	const int cy = kHeight / 2;
	EXPECT_TRUE(pixelNear(readPixel(cx, cy), 51, 51, 51, 3)) << "ambient only in the shadow";
	EXPECT_TRUE(pixelNear(readPixel(cx - 26, cy), 255, 255, 255, 3)) << "lit left of the shadow";
	EXPECT_TRUE(pixelNear(readPixel(cx + 26, cy), 255, 255, 255, 3)) << "lit right of the shadow";
	EXPECT_TRUE(pixelNear(readPixel(cx, cy - 20), 255, 255, 255, 3)) << "lit above the shadow";

	// The depth map is drawn anew every frame: without the card, the middle is lit too.
	scene->removeEntity(&card);
	frame();
	EXPECT_TRUE(pixelNear(readPixel(cx, cy), 255, 255, 255, 3));

	scene->removeEntity(wall.get());
}

// The built-in "basicLit" material, there once the GLSL module is installed: the scene's ambient
// colour on a white (untextured) or textured wall, a point light, and two coloured spot lights
// of which only the one in the second spot slot casts a shadow, so its map must not darken the
// first one's light.
TEST_F(LightPixels, TheBuiltInLitMaterialLightsAndShadowsEachSpotByItsOwnMap) {
	services->installModule(&module);
	ASSERT_NE(services->getResourceManager()->getResource(Resource::RESOURCE_MATERIAL, "basicLit"), nullptr);
	std::unique_ptr<ScenePrimitive> wall = addWall("basicLit");
	ASSERT_NE(wall->getMaterial(), nullptr);
	wall->getLocalShaderOptions()->addParam("Number", "specularAmount", "0"); // diffuse light only
	const int cx = kWidth / 2, cy = kHeight / 2;
	frame(); // the material's module is found on its first application
	frame();
	EXPECT_TRUE(pixelNear(readPixel(cx, cy), 51, 51, 51, 3)) << readPixel(cx, cy);

	// The entity's own texture (set before the material) replaces the white one.
	KesTest::ScratchFolder folder("basic-lit");
	Image blue(2, 2, Image::IMAGE_RGBA);
	blue.fill(0.0, 0.0, 1.0, 1.0);
	ASSERT_TRUE(blue.savePNG(String((folder / "blue.png").c_str())));
	ScenePrimitive tile(ScenePrimitive::TYPE_VPLANE, 0.5, 0.5, 0, 0, 0);
	tile.setPosition(-1.5, 1, -5.9);
	tile.loadTexture(String((folder / "blue.png").c_str()), false);
	tile.setMaterialByName("basicLit");
	scene->addEntity(&tile);
	frame();
	EXPECT_TRUE(pixelNear(readPixel(cx - 31, cy - 21), 0, 0, 51, 3)) << readPixel(cx - 31, cy - 21);
	scene->removeEntity(&tile);

	SceneLight *lamp = addLight(SceneLight::AREA_LIGHT);
	lamp->setPosition(0, 0, -3);
	frame();
	EXPECT_TRUE(pixelNear(readPixel(cx, cy), 255, 255, 255, 3)) << readPixel(cx, cy);
	scene->removeLight(lamp);

	// A green spot from the right with the card's shadow in the middle of the wall, a red one
	// from the left without shadows taking the first spot slot.
	ScenePrimitive card(ScenePrimitive::TYPE_BOX, 0.6, 0.6, 0.6, 0, 0);
	card.setPosition(1.5, 0, -3);
	scene->addEntity(&card);
	SceneLight *right = addLight(SceneLight::SPOT_LIGHT);
	right->color = Color(0.0, 1.0, 0.0, 1.0);
	right->setPosition(3, 0, 0);
	right->lookAt(Vector3(0, 0, -6), Vector3(0, 1, 0));
	right->enableShadows(true, 256);
	SceneLight *left = addLight(SceneLight::SPOT_LIGHT);
	left->color = Color(1.0, 0.0, 0.0, 1.0);
	left->setPosition(-3, 0, 0);
	left->lookAt(Vector3(0, 0, -6), Vector3(0, 1, 0));
	left->setLightImportance(1);
	frame();
	frame();
	EXPECT_TRUE(pixelNear(readPixel(cx, cy), 255, 51, 51, 3)) << "red light, green shadow: " << readPixel(cx, cy);
	EXPECT_TRUE(pixelNear(readPixel(cx - 26, cy), 255, 255, 51, 3)) << "both lights: " << readPixel(cx - 26, cy);

	scene->removeEntity(&card);
	scene->removeEntity(wall.get());
}

} // namespace
