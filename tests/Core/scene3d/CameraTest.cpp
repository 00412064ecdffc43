// Cameras: frustum culling against the real perspective projection, and post filters that run
// the scene's image through a material's passes on its way to the window.

#include "KesCamera.h"
#include "KesCoreServices.h"
#include "KesGLSLShaderModule.h"
#include "KesOpenGLRenderer.h"
#include "KesOpenGLTexture.h"
#include "KesResourceManager.h"
#include "KesScene.h"

#include "ScenePixels.h"
#include "SceneQuad.h"

#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

class CameraPixels : public KesTest::ScenePixels {
protected:
	void SetUp() override {
		ScenePixels::SetUp();
		if (HasFatalFailure())
			return;
		quad.setPosition(0, 0, -3);
		quad.setColor(1, 0, 0, 1);
		scene->addEntity(&quad);
	}
	/// The filter materials (tests/data/scenes/shaders) scanned through the resource manager.
	void loadFilters() {
		CoreServices *services = CoreServices::getInstance();
		services->installModule(&module);
		::testing::internal::CaptureStderr();
		services->getResourceManager()->addArchive((std::string(KES_TEST_DATA_DIR) + "/scenes").c_str());
		services->getResourceManager()->addDirResource("shaders", false);
		::testing::internal::GetCapturedStderr();
	}

	KesTest::SceneQuad quad{1, 1};
	/// Outlives the services (released with the context in TearDown).
	GLSLShaderModule module;
};

TEST_F(CameraPixels, SpheresAreCulledByTheSixPlanesOfTheProjection) {
	// Near plane 0.1 and far plane 100 in front of a camera looking down −z, 45° field of view.
	Camera *camera = scene->getDefaultCamera();
	struct Case {
		const char *what;
		double cameraX;
		Vector3 centre;
		bool visible;
	};
	const Case cases[] = {
		{"0.5 behind the near plane", 0, Vector3(0, 0, 0.4), true},
		{"1.5 behind the near plane", 0, Vector3(0, 0, 1.4), false},
		{"in front", 0, Vector3(0, 0, -50), true},
		{"1.5 beyond the far plane", 0, Vector3(0, 0, -101.5), false},
		{"far to the left", 0, Vector3(-10, 0, -5), false},
		{"far above", 0, Vector3(0, 10, -5), false},
		{"left of the origin, camera moved there", -10, Vector3(-10, 0, -5), true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		camera->setPosition(c.cameraX, 0, 0);
		camera->rebuildTransformMatrix();
		renderer->setPerspectiveMode();
		renderer->loadIdentity();
		camera->doCameraTransform();
		camera->buildFrustrumPlanes();
		EXPECT_EQ(camera->isSphereInFrustrum(c.centre, 1.0), c.visible);
		camera->setFrustumCulling(false);
		EXPECT_TRUE(camera->isSphereInFrustrum(c.centre, 1.0));
		camera->setFrustumCulling(true);
		renderer->setPerspectiveMode();
	}
}

TEST_F(CameraPixels, TheSceneDrawsInPerspectiveThroughTheActiveCamera) {
	frame();
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 255, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(2, 2), 0, 0, 0));

	// Another camera, turned away: nothing of the quad is in view.
	Camera away(scene.get());
	away.setYaw(180);
	scene->setActiveCamera(&away);
	frame();
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 0, 0, 0));
	scene->setActiveCamera(scene->getDefaultCamera());
}

TEST_F(CameraPixels, APostFilterRunsTheScenesImageThroughItsPassToTheWindow) {
	loadFilters();
	Camera *camera = scene->getDefaultCamera();
	camera->setPostFilter("NoSuchFilter");
	EXPECT_FALSE(camera->hasFilterShader());

	camera->setPostFilter("SwapFilter");
	ASSERT_TRUE(camera->hasFilterShader());
	// A module material's first application only finds its module: draw twice.
	frame();
	frame();
	// The scene's image lies in the camera's colour target...
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT,
		static_cast<OpenGLTexture *>(camera->getFilterColorTarget())->getFrameBufferID());
	unsigned char image[4] = {0, 0, 0, 0};
	glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, image);
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
	EXPECT_TRUE(pixelNear(KesTest::Pixel{image[0], image[1], image[2], image[3]}, 255, 0, 0));
	// ...and reaches the window through the pass.
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 0, 0, 255));
	EXPECT_TRUE(pixelNear(readPixel(2, 2), 0, 0, 0));

	camera->setExposureLevel(0.5);
	frame();
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 0, 0, 128, 3));

	camera->removePostFilter();
	EXPECT_FALSE(camera->hasFilterShader());
	frame();
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 255, 0, 0));
}

// The filter's targets were made at the window's size; after the window grows they grow too,
// or the pass would stretch the lower-left part of the scene over the window.
TEST_F(CameraPixels, APostFiltersTargetsFollowTheWindowSize) {
	loadFilters();
	core->resizeTo(kWidth / 2, kHeight / 2);
	renderer->Resize(kWidth / 2, kHeight / 2);
	Camera *camera = scene->getDefaultCamera();
	camera->setPostFilter("SwapFilter");
	ASSERT_TRUE(camera->hasFilterShader());
	frame();
	frame();
	core->resizeTo(kWidth, kHeight);
	renderer->Resize(kWidth, kHeight);
	frame();
	EXPECT_EQ(camera->getFilterColorTarget()->getWidth(), kWidth);
	EXPECT_EQ(camera->getFilterColorTarget()->getHeight(), kHeight);
	// The quad (1 unit at 3 units, 45 degrees) spans about 39 pixels in the middle: blue
	// through the pass, black around it.
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), 0, 0, 255));
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2 - 12), 0, 0, 255));
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2 + 12, kHeight / 2), 0, 0, 255));
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2 + 30), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(kWidth / 2 + 30, kHeight / 2), 0, 0, 0));
	EXPECT_TRUE(pixelNear(readPixel(2, 2), 0, 0, 0));
}

} // namespace
