#pragma once

// A GL test with the GLSL module installed and the materials fixture library
// (tests/data/materials) mounted and scanned the way the game scans its data tree.

#include "GLTestContext.h"
#include "LogLines.h"

#include "KesCoreServices.h"
#include "KesGLSLShaderModule.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesResourceManager.h"

#include <gtest/gtest.h>

#include <string>

namespace KesTest {

class MaterialLibraryTest : public GLTest {
protected:
	/// The tests read the scans' progress (info) lines.
	LogLevel progressLines{Kestrune::Logger::LEVEL_INFO};
	/// The mounted folder: default/default.png, tex/*.png, shaders/*.vert|frag and shaders/test.mat.
	static std::string libraryFolder() { return std::string(KES_TEST_DATA_DIR) + "/materials"; }

	void SetUp() override {
		GLTest::SetUp();
		if (HasFatalFailure())
			return;
		services = Kestrune::CoreServices::getInstance();
		resources = services->getResourceManager();
		materials = services->getMaterialManager();
		ASSERT_NE(materials, nullptr);
		services->installModule(&module);
	}

	/// Mounts and scans the library, keeping what was logged meanwhile.
	void loadLibrary() {
		::testing::internal::CaptureStderr();
		resources->addArchive(libraryFolder().c_str());
		resources->addDirResource("default", true);
		resources->addDirResource("tex", false);
		resources->addDirResource("shaders", false);
		scanErr = ::testing::internal::GetCapturedStderr();
	}

	Kestrune::Material *material(const char *name) {
		return static_cast<Kestrune::Material *>(resources->getResource(Kestrune::Resource::RESOURCE_MATERIAL, name));
	}

	Kestrune::Shader *shader(const char *name) {
		return static_cast<Kestrune::Shader *>(resources->getResource(Kestrune::Resource::RESOURCE_SHADER, name));
	}

	/// Not owned: lives in the services of the GL context.
	Kestrune::CoreServices *services = nullptr;
	Kestrune::ResourceManager *resources = nullptr;
	Kestrune::MaterialManager *materials = nullptr;
	/// Installed in the services; outlives them (the context is released in TearDown).
	Kestrune::GLSLShaderModule module;
	std::string scanErr; ///< What `loadLibrary` logged.
};

} // namespace KesTest
