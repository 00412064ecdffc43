// The 3D particle emitter: billboard and mesh particles drawn in a scene, staying where they
// were emitted when the emitter moves on.

#include "KesCoreServices.h"
#include "KesMesh.h"
#include "KesOpenGLRenderer.h"
#include "KesScene.h"
#include "KesSceneMesh.h"
#include "KesSceneParticleEmitter.h"

#include "ScenePixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

class ParticlePixels : public KesTest::ScenePixels {
protected:
	void SetUp() override {
		ScenePixels::SetUp();
		box.createBox(0.2, 0.2, 0.2);
	}
	void TearDown() override {
		emitter.reset();
		ScenePixels::TearDown();
	}
	/// A continuous emitter of long-lived particles that do not move, in a small box at z = −3.
	void emit(const std::string &material, int type) {
		emitter = std::make_unique<SceneParticleEmitter>(material.c_str(), type, ParticleEmitter::CONTINUOUS_EMITTER,
			100.0, 40, Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0.3, 0.3, 0), &box);
		emitter->particleSize = 0.3;
		emitter->setPosition(0, 0, -3);
		scene->addEntity(emitter.get());
	}

	Mesh box{Mesh::MESH_QUADS};
	std::unique_ptr<SceneParticleEmitter> emitter;
};

TEST_F(ParticlePixels, BillboardAndMeshParticlesShowWhereTheyWereEmitted) {
	struct Case {
		const char *what;
		std::string material;
		int type;
		int r, g, b;
	};
	const Case cases[] = {
		{"billboards with a picture", std::string(KES_TEST_DATA_DIR) + "/materials/tex/green.png",
			ParticleEmitter::PARTICLE_BILLBOARD, 0, 255, 0},
		{"untextured mesh particles", "", ParticleEmitter::PARTICLE_MESH, 255, 255, 255},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		emit(c.material, c.type);
		ASSERT_EQ(emitter->getNumParticles(), 40u);
		frame();
		frame();
		EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), c.r, c.g, c.b));
		EXPECT_TRUE(pixelNear(readPixel(2, 2), 0, 0, 0));

		// The emitter moves out of view; what it emitted stays.
		emitter->setPosition(50, 0, -3);
		frame();
		EXPECT_TRUE(pixelNear(readPixel(kWidth / 2, kHeight / 2), c.r, c.g, c.b));
		scene->removeEntity(emitter.get());
		emitter.reset();
	}
}

} // namespace
