#pragma once

// A GL test with a real Screen registered with the services' screen manager: entities added
// through `add` are drawn by `drawFrame` and read back with `readPixel` (window pixels, origin
// top left, clear colour black). Pictures for textures are written as PNG files into a scratch
// folder; `mountFallback` makes tests/data/materials/default/default.png (2 × 2 magenta) the
// material manager's fallback texture.

#include "GLTestContext.h"
#include "TestCore.h"
#include "TestFiles.h"

#include "KesColor.h"
#include "KesCoreServices.h"
#include "KesImage.h"
#include "KesMaterialManager.h"
#include "KesOpenGLRenderer.h"
#include "KesResourceManager.h"
#include "KesScreen.h"
#include "KesScreenEntity.h"
#include "KesScreenManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace KesTest {

class ScreenDrawTest : public GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		services = Kestrune::CoreServices::getInstance();
		renderer->setClearColor(0, 0, 0, 1);
		// Exact texels: sheet cells must not bleed into their neighbours.
		renderer->setTextureFilteringMode(Kestrune::Renderer::FILTER_NEAREST);
		screen = std::make_unique<Kestrune::Screen>();
	}

	void TearDown() override {
		// Screen and entities first (they reach the services), then the core (which deletes the
		// services), then the GL context.
		screen.reset();
		entities.clear();
		core.reset();
		GLTest::TearDown();
	}

	/// A test core whose clock the test sets; it takes over the GL context's services.
	Kestrune::TestCore *startCore() {
		core = std::make_unique<Kestrune::TestCore>();
		return core.get();
	}

	/// Adds the entity (owned by the fixture) to the screen.
	template <class T> T *add(T *entity) {
		entities.emplace_back(entity);
		screen->addChild(entity);
		return entity;
	}

	/// One frame: clear, then every screen (with its entities' Updates).
	void drawFrame() {
		renderer->BeginRender();
		services->getScreenManager()->Update();
	}

	/// Mounts the materials fixture library and scans "default", loading the fallback texture.
	void mountFallback() {
		::testing::internal::CaptureStderr();
		services->getResourceManager()->addArchive((std::string(KES_TEST_DATA_DIR) + "/materials").c_str());
		services->getResourceManager()->addDirResource("default", true);
		::testing::internal::GetCapturedStderr();
	}

	/// A picture of w × h pixels; colorAt(x, y) gives each pixel, y counted from the top.
	/// Written as a PNG into the scratch folder; returns its path.
	template <class F> std::string writePicture(const std::string &name, int w, int h, F colorAt) {
		Kestrune::Image image(w, h, Kestrune::Image::IMAGE_RGBA);
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				// Image rows are stored bottom-up.
				image.setPixel(x, h - 1 - y, colorAt(x, y));
			}
		}
		const std::string path = scratch / name;
		EXPECT_TRUE(image.savePNG(path.c_str())) << path;
		return path;
	}

	Kestrune::CoreServices *services = nullptr;
	std::unique_ptr<Kestrune::Screen> screen;
	std::vector<std::unique_ptr<Kestrune::ScreenEntity>> entities;
	std::unique_ptr<Kestrune::TestCore> core;
	ScratchFolder scratch{scratchName()};

private:
	/// Suite and test name, made safe as one folder name (parameterised names carry "/").
	static std::string scratchName() {
		const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
		std::string name = std::string(info->test_suite_name()) + "." + info->name();
		for (char &c : name) {
			if (c == '/') {
				c = '_';
			}
		}
		return name;
	}
};

} // namespace KesTest
