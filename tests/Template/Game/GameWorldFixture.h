#pragma once

// A level of the real game on the real data tree, driven frame by frame through the test
// platform core: a settable clock advanced by 1/60 s per frame, a real GL context (the layers
// draw every frame), keys and mouse buttons applied to the core's input object as the platform
// core's frame step would. The application's set-up and loop are repeated here around the test
// core: data sources, nearest filtering, fonts, music, the controls and the game loop, which
// runs the level's steps inside every core frame (one step a frame at this clock).

#include "GLTestContext.h"
#include "TestCore.h"

#include "Controls.h"
#include "GameLoop.h"
#include "Globals.h"
#include "Level.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesFontManager.h"
#include "KesGLSLShaderModule.h"
#include "KesLogger.h"
#include "KesOpenGLRenderer.h"
#include "KesResourceManager.h"
#include "KesSound.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace VexmoorTest {

class GameWorldTest : public KesTest::GLTest {
protected:
	void SetUp() override {
		// The engine's progress lines stay out of the test's output; warnings and errors show.
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_WARNING);
		KesTest::GLTest::SetUp();
		if (HasFatalFailure())
			return;
		char cwd[4096];
		previousFolder = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
		ASSERT_EQ(chdir(KES_GAME_RUN_DIR), 0) << KES_GAME_RUN_DIR;
		testCore = std::make_unique<Kestrune::TestCore>(60, 640, 360);
		testCore->setTicks(1000);
		testCore->Update(); // the clock's first reading: the first frame then lasts 1/60 s
		core = testCore.get();
		resetGlobals();

		Kestrune::CoreServices *services = Kestrune::CoreServices::getInstance();
		// The GLSL module, as the platform core installs it once its GL context exists.
		shaderModule = std::make_unique<Kestrune::GLSLShaderModule>();
		services->installModule(shaderModule.get());
		::testing::internal::CaptureStderr();
		services->getResourceManager()->addArchive("default.pak");
		services->getResourceManager()->addDirResource("default", true);
		if (withShaders)
			services->getResourceManager()->addDirResource("data/shaders", false);
		setupLog = ::testing::internal::GetCapturedStderr();
		renderer->setTextureFilteringMode(Kestrune::Renderer::FILTER_NEAREST);
		services->getFontManager()->registerFont("Xtreem", "data/fonts/XtreemFat.ttf");
		services->getFontManager()->registerFont("Chango", "data/fonts/Chango-Regular.ttf");
		bgMusic = new Kestrune::Sound("data/music/murked.ogg");
	}

	void TearDown() override {
		if (loop)
			loop->setLevel(nullptr);
		delete level;
		level = nullptr;
		loop.reset();
		controls.reset();
		delete bgMusic;
		bgMusic = nullptr;
		core = nullptr;
		gameLayer = nullptr;
		testCore.reset();
		shaderModule.reset();
		KesTest::GLTest::TearDown();
		if (!previousFolder.empty() && chdir(previousFolder.c_str()) != 0)
			ADD_FAILURE() << "cannot return to " << previousFolder;
		resetGlobals();
		Kestrune::Logger::setLevel(Kestrune::Logger::LEVEL_INFO);
	}

	static void resetGlobals() {
		worldSpeed = Kestrune::Vector2(-1.5, 0);
		worldOffset = Kestrune::Vector2(0, 0);
		autorun = true;
		forcedScroll = true;
		screenShaders = true;
		moveUp = moveDown = moveLeft = moveRight = 0;
	}

	/// Builds the level (its constructor's log lines are kept in buildLog) and hands it to the
	/// game loop, as the application does.
	Level *buildLevel() {
		::testing::internal::CaptureStderr();
		level = new Level();
		buildLog = ::testing::internal::GetCapturedStderr();
		if (!loop) {
			controls = std::make_unique<Controls>(core);
			loop = std::make_unique<GameLoop>(core, controls.get());
		}
		loop->setLevel(level);
		return level;
	}
	/// The application's restart: the old level goes, a new one is built.
	Level *rebuildLevel() {
		loop->setLevel(nullptr);
		delete level;
		level = nullptr;
		return buildLevel();
	}

	/// One tick of the application at 60 frames per second: the core's frame, inside which the
	/// game loop runs the level's step, then the drawing.
	void frame() {
		static const unsigned int steps[3] = {17, 17, 16};
		testCore->advanceTicks(steps[tick++ % 3]);
		renderer->BeginRender();
		testCore->Update();
	}
	void frames(int count) {
		for (int i = 0; i < count; i++)
			frame();
	}

	/// A key press or release as the platform core applies it: the input object records it and
	/// dispatches it to its listeners at once.
	void key(int keyCode, bool down) {
		core->getInput()->setKeyState((Kestrune::KesKEY)keyCode, 0, down, (int)testCore->getTicks());
	}
	void mouseButton(int button, bool down) {
		core->getInput()->setMouseButtonState(button, down, (int)testCore->getTicks());
	}

	/// Set before SetUp to leave "data/shaders" out of the data sources.
	bool withShaders = true;
	std::unique_ptr<Kestrune::TestCore> testCore;
	/// Deleted after the services that use it.
	std::unique_ptr<Kestrune::GLSLShaderModule> shaderModule;
	std::unique_ptr<Controls> controls;
	std::unique_ptr<GameLoop> loop;
	Level *level = nullptr;
	std::string previousFolder;
	std::string setupLog;
	std::string buildLog;
	unsigned int tick = 0;
};

} // namespace VexmoorTest
