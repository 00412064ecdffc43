#pragma once

// A GL test that draws 3D scenes the way the platform runs a frame: a test core on the GL
// context's services, a black clear colour and one scene, drawn by the services' frame.

#include "KesOpenGLRenderer.h"
#include "KesScene.h"

#include "GLTestContext.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <memory>

namespace KesTest {

class ScenePixels : public GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		if (HasFatalFailure())
			return;
		core = std::make_unique<Kestrune::TestCore>(60, kWidth, kHeight);
		renderer->setClearColor(0, 0, 0, 1);
		scene = std::make_unique<Kestrune::Scene>();
	}
	/// Deletes the scene, then the core; entities a test made must be gone before (or not in
	/// the scene any more).
	void TearDown() override {
		scene.reset();
		core.reset();
		GLTest::TearDown();
	}
	/// One frame: the renderer begins it and clears the window, the services draw the scenes.
	void frame() {
		renderer->BeginRender();
		renderer->clearScreen();
		core->advanceTicks(16);
		core->Update();
	}

	std::unique_ptr<Kestrune::TestCore> core;
	std::unique_ptr<Kestrune::Scene> scene;
};

} // namespace KesTest
