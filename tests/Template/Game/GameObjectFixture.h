#pragma once

// The game objects driven through the real frame loop without a window: a test core whose clock
// the test moves (60 frames per second: 16, 17, 17 ms), a recording renderer that also hands out
// textures (so pictures named by the game exist with their real sizes and sprites can animate),
// and a real game layer with its Box2D world, stepped by the screen manager every frame. The
// tests run in the folder of the small entity files built from tests/data/game/objects, so the
// game's fixed paths ("data/entities/Hero.entity2d", ...) resolve there.

#include "RecordingRenderer.h"
#include "TestCore.h"

#include "Globals.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesLogger.h"
#include "KesMaterialManager.h"
#include "KesPhysicsScreenEvent.h"
#include "KesScreen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KesTest {

/// A recording renderer whose textures exist (with their size) but hold no pixels.
class TexturingRenderer : public RecordingRenderer {
public:
	Kestrune::Texture *createTexture(unsigned int width, unsigned int height, char *, bool, bool, int) override {
		return new RecordedTexture((int)width, (int)height);
	}
};

/// Records the contacts of a layer (code 0) as pairs of screen entities.
class ContactWatch : public Kestrune::EventHandler {
public:
	explicit ContactWatch(Kestrune::PhysicsScreen *layer) : layer(layer) {
		layer->addEventListener(this, Kestrune::PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION);
	}
	~ContactWatch() override { layer->removeAllHandlersForListener(this); }
	void handleEvent(Kestrune::Event *event) override {
		if (onContact)
			onContact(static_cast<Kestrune::PhysicsScreenEvent *>(event));
	}
	/// Called inside the world step for every contact event of code 0.
	std::function<void(Kestrune::PhysicsScreenEvent *)> onContact;
	Kestrune::PhysicsScreen *layer; ///< Not owned.
};

class GameObjectTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The engine's progress lines stay out of the test's output; warnings and errors show.
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_WARNING);
		char here[PATH_MAX];
		ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
		oldFolder = here;
		ASSERT_EQ(chdir(VEXMOOR_OBJECT_FIXTURE_DIR), 0) << VEXMOOR_OBJECT_FIXTURE_DIR;

		testCore = std::make_unique<Kestrune::TestCore>(60, 1280, 720);
		Kestrune::CoreServices::getInstance()->setRenderer(&renderer);
		core = testCore.get();
		testCore->setTicks(1000);
		// The first frame measures from the core's start: take it before the test's frames.
		testCore->Update();

		// The pictures the game objects name, at their real sizes.
		picture("data/gfx/hero/hero.png", 192, 240);
		picture("data/gfx/blood/blood_orig.png", 192, 32);
		picture("data/gfx/muzzleflare/muzzleFlareSheet5.png", 128, 64);
		picture("data/gfx/bgmountains.png", 1000, 256);
		picture("data/gfx/cloud.png", 172, 56);
		picture("data/gfx/reticule.png", 18, 18);
		picture("data/gfx/bigcrate.png", 64, 64);

		worldSpeed.set(-1.5, 0);
		worldOffset.set(0, 0);
		moveUp = moveDown = moveLeft = moveRight = 0;
		autorun = true;
		forcedScroll = true;
		screenShaders = false;
		reticule = nullptr;
		srand(7);
	}

	void TearDown() override {
		if (layer) {
			clearLayer();
			if (gameLayer == layer)
				gameLayer = nullptr;
			delete layer;
			layer = nullptr;
		}
		for (Kestrune::Entity *e : afterLayer)
			delete e;
		afterLayer.clear();
		testCore.reset();
		core = nullptr;
		if (!oldFolder.empty()) {
			EXPECT_EQ(chdir(oldFolder.c_str()), 0);
		}
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_INFO);
	}

	/// A texture of that size known to the material manager under path.
	void picture(const char *path, int width, int height) {
		Kestrune::MaterialManager *materials = Kestrune::CoreServices::getInstance()->getMaterialManager();
		Kestrune::Texture *texture = materials->createTexture(width, height, nullptr, true, false, 1);
		ASSERT_NE(texture, nullptr);
		texture->setResourcePath(path);
	}

	/// The game layer as the level builds it: 10 units per metre, 60 steps per second, gravity
	/// 170 m/s² down.
	VexmoorPhysicsScreen *makeLayer() {
		layer = new VexmoorPhysicsScreen(10, 60, 35, 35);
		layer->setGravity(Kestrune::Vector2(0, 170));
		layer->getWorld()->SetContinuousPhysics(true);
		gameLayer = layer;
		return layer;
	}

	/// Takes whatever is left in the layer out of play through the layer (bodies and references
	/// included), except the entities listed in afterLayer.
	void clearLayer() {
		for (Kestrune::Entity *child : layer->rootEntity.children) {
			bool keep = false;
			for (Kestrune::Entity *k : afterLayer)
				keep = keep || k == child;
			if (!keep)
				layer->deleteChildNextStep(static_cast<Kestrune::ScreenEntity *>(child));
		}
		layer->sweep();
	}

	/// Milliseconds of the next frame: 16, 17, 17, ... (60 frames per second on average).
	unsigned int nextFrameMs() { return (frameCount % 3 == 0) ? 16 : 17; }

	/// One frame of the game, one step of its objects: the world's scroll step is handed to the
	/// layer, the clock moves, the core draws every screen (each runs its logic first: the game
	/// layer's scroll and physics step, then every entity's Update), and the layer sweeps what
	/// left play.
	void frame() {
		if (layer)
			layer->scrollStep = forcedScroll ? worldSpeed : Kestrune::Vector2(0, 0);
		testCore->advanceTicks(nextFrameMs());
		frameCount++;
		if (steppedLayer) {
			// A level's layers only draw when drawn: the game layer's logic runs in its step.
			core->beginStep(1.0 / 60.0);
			steppedLayer->scrollStep = forcedScroll ? worldSpeed : Kestrune::Vector2(0, 0);
			steppedLayer->step();
			steppedLayer->sweep();
			core->endStep();
		}
		testCore->Update();
		renderer.clearCalls();
		if (layer)
			layer->sweep();
	}
	void frames(int n) {
		for (int i = 0; i < n; i++)
			frame();
	}

	/// Takes e out of play at once, as the end of a step would.
	void removeNow(Kestrune::ScreenEntity *e) {
		layer->deleteChildNextStep(e);
		layer->sweep();
	}

	Kestrune::CoreInput *input() { return testCore->getInput(); }

	TexturingRenderer renderer;
	std::unique_ptr<Kestrune::TestCore> testCore;
	VexmoorPhysicsScreen *layer = nullptr;
	/// A level's game layer, whose logic only runs in its steps: one step every frame (not
	/// owned; null: none).
	VexmoorPhysicsScreen *steppedLayer = nullptr;
	/// Deleted after the layer (the hero instance, which the layer's Player names until then).
	std::vector<Kestrune::Entity *> afterLayer;
	int frameCount = 0;
	std::string oldFolder;
};

} // namespace KesTest
