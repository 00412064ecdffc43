// The 3D showcase end to end: the app's own code in a 640 x 360 window on a private Xvfb, its
// data folder as the build made it, keys delivered through the host event queue, and frames read
// back from the X server's copy of the window.

#include "KestruneView.h"
#include "SDLTestSupport.h"
#include "Scene3DApp.h"
#include "WindowPicture.h"

#include "KesBone.h"
#include "KesCamera.h"
#include "KesMaterial.h"
#include "KesSDLCore.h"
#include "KesScene.h"
#include "KesSceneLight.h"
#include "KesSceneMesh.h"
#include "KesSkeleton.h"
#include "KesSkeletonAnimation.h"
#include "KesTween.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using KesTest::Rgb;
using KesTest::WindowPicture;
using namespace Kestrune;

class Scene3DShowcaseEndToEnd : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_EQ(KesTest::startPrivateDisplayWithVideo(), "");
		Scene3DOptions options;
		options.dataFolder = KES_SCENE3D_DATA_DIR;
		options.width = 640;
		options.height = 360;
		::testing::internal::CaptureStderr();
		app = std::make_unique<Scene3DApp>(&view, options);
		::testing::internal::GetCapturedStderr();
		ASSERT_NE(app->core->getWindow(), nullptr);
		ASSERT_NE(app->scene, nullptr);
	}
	void TearDown() override {
		::testing::internal::CaptureStderr();
		app.reset();
		::testing::internal::GetCapturedStderr();
	}

	void frames(int count) {
		for (int i = 0; i < count; i++)
			ASSERT_TRUE(app->Update());
	}
	void key(SDL_Scancode scancode) {
		for (bool down : {true, false}) {
			SDL_Event e;
			SDL_zero(e);
			e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
			e.key.windowID = SDL_GetWindowID(app->core->getWindow());
			e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
			e.key.keysym.scancode = scancode;
			view.handleEvent(e);
		}
	}
	/// The camera held still at one point of its circle.
	void holdCamera(double degrees) {
		app->orbitTween->Pause(true);
		app->orbitAngle = degrees;
	}

	KestruneView view;
	std::unique_ptr<Scene3DApp> app;
};

/// Pixels below the overlay's text darker than a threshold, and the mean of red minus blue there.
struct PictureStats {
	int dark = 0;
	double warmth = 0;
};
PictureStats stats(const WindowPicture &picture) {
	PictureStats result;
	long long warmth = 0;
	int counted = 0;
	for (int y = 70; y < picture.height; y++) {
		for (int x = 0; x < picture.width; x++) {
			const Rgb p = picture.at(x, y);
			result.dark += (p.r + p.g + p.b < 3 * 45) ? 1 : 0;
			warmth += p.r - p.b;
			counted++;
		}
	}
	result.warmth = counted ? static_cast<double>(warmth) / counted : 0;
	return result;
}

TEST_F(Scene3DShowcaseEndToEnd, TheCourtyardLoadsFromItsFilesAndItsThingsMove) {
	// The scene file: ground, four pillars, the wall and the plinth with the materials it names,
	// and the markers that place the rest.
	Scene *scene = app->scene;
	ASSERT_EQ(scene->getNumStaticGeometry(), 7);
	ASSERT_NE(scene->getStaticGeometry(0)->getMaterial(), nullptr);
	EXPECT_EQ(scene->getStaticGeometry(0)->getMaterial()->getName(), String("Flagstones"));
	ASSERT_NE(scene->getStaticGeometry(1)->getMaterial(), nullptr);
	EXPECT_EQ(scene->getStaticGeometry(1)->getMaterial()->getName(), String("Bricks"));
	for (const char *type : {"worm", "brazier", "ornament", "orb", "banner"})
		EXPECT_NE(scene->getCustomEntityByType(type), nullptr) << type;
	EXPECT_EQ(app->worm->getPosition(), scene->getCustomEntityByType("worm")->getPosition());

	// The worm: its mesh skinned to the skeleton file's four bones, playing "sway".
	Skeleton *skeleton = app->worm->getSkeleton();
	ASSERT_NE(skeleton, nullptr);
	ASSERT_EQ(skeleton->getNumBones(), 4u);
	EXPECT_EQ(skeleton->getBone(3)->getParentBone(), skeleton->getBone(2));
	ASSERT_NE(skeleton->getCurrentAnimation(), nullptr);
	EXPECT_EQ(skeleton->getCurrentAnimation()->getName(), String("sway"));
	EXPECT_TRUE(app->spot->areShadowsEnabled());

	frames(3);
	const Vector3 cameraBefore = app->camera->getPosition();
	const Matrix4 tipBefore = skeleton->getBone(3)->getFinalMatrix();
	SDL_Delay(300);
	frames(10);
	EXPECT_GT((app->camera->getPosition() - cameraBefore).length(), 0.001) << "the camera circles";
	EXPECT_NE(skeleton->getBone(3)->getFinalMatrix(), tipBefore) << "the worm sways";
	// The camera keeps its distance from the courtyard's middle.
	const Vector3 camera = app->camera->getPosition();
	EXPECT_NEAR(camera.x * camera.x + camera.z * camera.z, 12.0 * 12.0, 1e-6);
}

TEST_F(Scene3DShowcaseEndToEnd, ShadowsDarkenTheGroundAndTheFKeySwitchesTheScreenFilter) {
	holdCamera(30);
	frames(3); // module materials apply from their second frame
	const PictureStats shadowed = stats(WindowPicture(app->core->getWindow()));

	// Without shadow casters the spot light's depth map stays empty: the shadows go.
	std::vector<SceneEntity *> casters;
	for (SceneEntity *entity : app->scene->entities) {
		if (entity->castShadows) {
			entity->castShadows = false;
			casters.push_back(entity);
		}
	}
	frames(2);
	const PictureStats unshadowed = stats(WindowPicture(app->core->getWindow()));
	EXPECT_GT(shadowed.dark, unshadowed.dark + 1500)
		<< "dark pixels with shadows " << shadowed.dark << ", without " << unshadowed.dark;
	for (SceneEntity *entity : casters)
		entity->castShadows = true;

	// F: the frame is graded warm through the camera's filter; F again: back as it was.
	key(SDL_SCANCODE_F);
	frames(3);
	EXPECT_TRUE(app->isFilterEnabled());
	EXPECT_TRUE(app->camera->hasFilterShader());
	const PictureStats filtered = stats(WindowPicture(app->core->getWindow()));
	EXPECT_GT(filtered.warmth, shadowed.warmth + 8)
		<< "red minus blue with the filter " << filtered.warmth << ", without " << shadowed.warmth;
	key(SDL_SCANCODE_F);
	frames(2);
	EXPECT_FALSE(app->camera->hasFilterShader());
	EXPECT_NEAR(stats(WindowPicture(app->core->getWindow())).warmth, shadowed.warmth, 5);

	// B shows the worm's bones; Escape ends the program.
	key(SDL_SCANCODE_B);
	frames(1);
	EXPECT_TRUE(app->worm->getSkeleton()->getBonesRoot()->visible);
	key(SDL_SCANCODE_ESCAPE);
	EXPECT_FALSE(app->Update());
}

} // namespace
