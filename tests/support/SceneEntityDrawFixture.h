#pragma once

// A GL test that draws 3D scene entities straight through the renderer, without a scene or a
// camera: the perspective projection the renderer loads for the window (45 degrees, looking
// down −z from the origin), a black frame, and `draw` for one entity tree. At z = −5 one scene
// unit is about 23 pixels and the window centre is (64, 48). Files go into a scratch folder of
// the test's own.

#include "GLTestContext.h"
#include "TestFiles.h"

#include "KesColor.h"
#include "KesEntity.h"
#include "KesImage.h"
#include "KesOpenGLRenderer.h"

#include <gtest/gtest.h>

#include <string>

namespace KesTest {

class SceneEntityDrawTest : public GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		if (HasFatalFailure())
			return;
		// Exact texels for the pictures the tests draw.
		renderer->setTextureFilteringMode(Kestrune::Renderer::FILTER_NEAREST);
	}

	/// One frame: clear to black, perspective, then the entity with its subtree (given the
	/// renderer, matrices rebuilt).
	void draw(Kestrune::Entity *root) {
		renderer->setClearColor(0, 0, 0, 1);
		renderer->BeginRender();
		renderer->setPerspectiveMode();
		root->setRenderer(renderer);
		root->updateEntityMatrix();
		root->transformAndRender();
	}

	/// Whether any pixel within one pixel of (x, y) is brighter than black: thin lines may fall
	/// on either side of a pixel centre.
	bool litNear(int x, int y) const {
		for (int dy = -1; dy <= 1; dy++) {
			for (int dx = -1; dx <= 1; dx++) {
				Pixel p = readPixel(x + dx, y + dy);
				if (p.r + p.g + p.b > 60)
					return true;
			}
		}
		return false;
	}

	/// A picture of w × h pixels written as a PNG into the scratch folder; colorAt(x, y) gives
	/// each pixel, y counted from the top. Returns its path.
	template <class F> std::string writePicture(const std::string &name, int w, int h, F colorAt) {
		Kestrune::Image image(w, h, Kestrune::Image::IMAGE_RGBA);
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++)
				image.setPixel(x, h - 1 - y, colorAt(x, y)); // rows are stored bottom-up
		}
		const std::string path = scratch / name;
		EXPECT_TRUE(image.savePNG(path.c_str())) << path;
		return path;
	}

	ScratchFolder scratch{scratchName()};

	/// Suite and test name, made safe as one folder name.
	static std::string scratchName() {
		const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
		std::string name = std::string(info->test_suite_name()) + "." + info->name();
		for (char &c : name) {
			if (c == '/')
				c = '_';
		}
		return name;
	}
};

} // namespace KesTest
