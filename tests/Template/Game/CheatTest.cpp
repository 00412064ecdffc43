// The developer overlay on a real level: its labels and blur, the key table, crates, the held
// speed keys, particle bursts while the space bar is held, and the title's fade on the first shot.

#include "GameWorldFixture.h"

#include "ActiveEntity.h"
#include "Cheat.h"
#include "PhysicsSprite.h"
#include "ScreenShaderChain.h"

#include "KesScreenLabel.h"
#include "KesShaderBinding.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Kestrune;
using VexmoorTest::GameWorldTest;

namespace {

class CheatTest : public GameWorldTest {
protected:
	// Collects the PhysicsSprite children of the game layer's root in child order; the crate test
	// takes back() as the crate a key press just added, after checking the count grew by exactly
	// one.
	std::vector<PhysicsSprite *> crates() const {
		std::vector<PhysicsSprite *> found;
		for (Entity *child : level->gameScreen->getRootEntity()->children)
			if (auto *c = dynamic_cast<PhysicsSprite *>(child))
				found.push_back(c);
		return found;
	}
	// Counts only direct ActiveEntity children of the effect layer's root, so other children of
	// that root are not counted as particles.
	size_t particles() const {
		size_t n = 0;
		for (Entity *child : level->effectLayer->getRootEntity()->children)
			n += dynamic_cast<ActiveEntity *>(child) ? 1 : 0;
		return n;
	}
};

TEST_F(CheatTest, LabelsAndTheBlurAreSetUp) {
	buildLevel();
	Cheat *overlay = level->overlay;
	EXPECT_EQ(overlay->titleLabel->getText(), "vexmoor");
	EXPECT_DOUBLE_EQ(overlay->titleLabel->color.a, 1);
	EXPECT_EQ(overlay->titleLabel->getParentEntity(), level->overlayLayer->getRootEntity());
	EXPECT_DOUBLE_EQ(overlay->readoutLabel->color.a, 0);
	EXPECT_EQ(overlay->particlesPerBurst, 50);
	EXPECT_DOUBLE_EQ(overlay->particleTemplate->lifetime, 2.1);
	ASSERT_TRUE(level->effectLayer->hasFilterShader());
	// The effect layer's filter must carry exactly two bindings, each pointing its blurSize
	// parameter at the overlay's own field, so a change to overlay->blurSize reaches every pass
	// without being copied.
	std::vector<ShaderBinding *> &bindings = screenShaderBindings(level->effectLayer);
	ASSERT_EQ(bindings.size(), 2u);
	for (ShaderBinding *b : bindings) {
		ASSERT_NE(b->getLocalParamByName("blurSize"), nullptr);
		EXPECT_EQ(b->getLocalParamByName("blurSize")->data, &overlay->blurSize);
	}
	EXPECT_DOUBLE_EQ(overlay->blurSize, 1.0 / 128);
}

TEST_F(CheatTest, ModeKeys) {
	buildLevel();
	struct Step {
		int key;
		bool autorunAfter, forcedAfter;
	};
	// The rows run in order on one level, so each row's expected modes depend on what the rows
	// above left; each key is pressed and released before the check.
	const Step steps[] = {
		{49, false, true}, // 1
		{49, true, true},
		{50, false, false}, // 2: camera follow
		{50, false, true},  // 2 again: forced scroll, autorun stays off
		{49, true, true},   // 1 turns it back on
		{48, true, true},   // other keys leave the modes alone
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.key);
		key(s.key, true);
		key(s.key, false);
		EXPECT_EQ(autorun, s.autorunAfter);
		EXPECT_EQ(forcedScroll, s.forcedAfter);
	}
}

TEST_F(CheatTest, TheReadoutShowsFromTheNextFrameAndIsNeverUpdatedWhileHidden) {
	buildLevel();
	frames(3);
	EXPECT_EQ(level->overlay->readoutLabel->getText(), "blah blah");
	key(102, true); // F
	key(102, false);
	EXPECT_DOUBLE_EQ(level->overlay->readoutLabel->color.a, 1);
	// Showing the readout with F does not rewrite its text; the next frame fills in the fps and
	// body count.
	frame();
	const std::string text = level->overlay->readoutLabel->getText().c_str();
	char expected[64];
	// The body count is read after the frame that wrote the readout, so it matches the number
	// printed there.
	snprintf(expected, sizeof(expected), "%d bodies  ", level->gameScreen->getWorld()->GetBodyCount());
	EXPECT_NE(text.find("fps  "), std::string::npos) << text;
	EXPECT_NE(text.find(expected), std::string::npos) << text;
	key(102, true);
	key(102, false);
	EXPECT_DOUBLE_EQ(level->overlay->readoutLabel->color.a, 0);
	for (int i = 0; i < 3; i++) {
		key(114, true); // R: one more body, the hidden text stays
		key(114, false);
	}
	// Two frames while hidden must leave the text exactly as captured, although R added three
	// bodies.
	frames(2);
	EXPECT_EQ(level->overlay->readoutLabel->getText(), text.c_str());
}

TEST_F(CheatTest, CratesLandAtTheirColumns) {
	// A fixed seed makes the random crate positions repeat from run to run.
	srand(21);
	buildLevel();
	struct Case {
		int key;
		double minX, maxX;
		double size;
	};
	// Key 101 always drops a 64-wide crate at x = 128; key 114 drops 32-wide crates anywhere from
	// x = 128 to 287.
	const Case cases[] = {{101, 128, 128, 64}, {114, 128, 287, 32}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		for (int i = 0; i < 20; i++) {
			const size_t before = crates().size();
			key(c.key, true);
			key(c.key, false);
			ASSERT_EQ(crates().size(), before + 1);
			PhysicsSprite *crate = crates().back();
			EXPECT_GE(crate->position.x, c.minX);
			EXPECT_LE(crate->position.x, c.maxX);
			EXPECT_GE(crate->position.y, -180);
			EXPECT_LT(crate->position.y, 120);
			EXPECT_DOUBLE_EQ(crate->width, c.size);
			ASSERT_NE(crate->physicsEntity, nullptr);
			EXPECT_EQ(crate->physicsEntity->body->GetType(), b2_dynamicBody);
			EXPECT_FLOAT_EQ(crate->physicsEntity->fixture->GetFriction(), 0.5f);
		}
	}
}

TEST_F(CheatTest, HeldSpeedKeysChangeTheScroll) {
	buildLevel();
	// The expected speeds are absolute, so they hold only for the scroll speed the fixture starts
	// the level with.
	key(61, true); // =
	frames(100);
	key(61, false);
	EXPECT_NEAR(worldSpeed.x, -2.5, 1e-6);
	key(45, true); // -
	frames(50);
	key(45, false);
	EXPECT_NEAR(worldSpeed.x, -2.0, 1e-6);
	// Key 0 sets the scroll to zero within one held frame.
	key(48, true); // 0
	frame();
	key(48, false);
	EXPECT_DOUBLE_EQ(worldSpeed.x, 0);
}

TEST_F(CheatTest, HoldingSpaceBurstsAboutTwelveTimesASecondAndTheParticlesExpire) {
	buildLevel();
	// Fewer particles per burst than the game's 50 keep the run light; the cadence is the same.
	level->overlay->particlesPerBurst = 4;
	frames(2);
	ASSERT_EQ(particles(), 0u);
	key(32, true);
	frames(60);
	key(32, false);
	const size_t made = particles();
	// About twelve bursts a second over 60 frames gives 11 to 13 bursts of 4 particles, so 44 to
	// 52 particles.
	EXPECT_GE(made, 11u * 4);
	EXPECT_LE(made, 13u * 4);
	// Each particle: red, in the effect layer, with a small dynamic circle body in the game layer.
	for (Entity *child : level->effectLayer->getRootEntity()->children) {
		auto *p = dynamic_cast<ActiveEntity *>(child);
		if (!p)
			continue;
		ASSERT_NE(p->physicsEntity, nullptr);
		// The particle's body belongs to the game layer even though the particle entity sits in
		// the effect layer.
		EXPECT_EQ(level->gameScreen->getPhysicsByScreenEntity(p), p->physicsEntity);
		EXPECT_EQ(p->physicsEntity->fixture->GetFilterData().categoryBits, 4);
		EXPECT_GE(p->color.r, 180 / 255.0 - 1e-9);
		EXPECT_DOUBLE_EQ(p->color.g, 0);
		// Only the first particle found is checked.
		break;
	}
	const int bodiesWithParticles = level->gameScreen->getWorld()->GetBodyCount();
	frames(140); // 2.1 s of lifetime and the step after it
	EXPECT_EQ(particles(), 0u);
	// The body count must fall by about the number of particles made; the extra 40 leaves room for
	// other bodies the level gains over those 140 frames.
	EXPECT_LE(level->gameScreen->getWorld()->GetBodyCount(), bodiesWithParticles - (int)made + 40);
}

TEST_F(CheatTest, TheFirstShotFadesTheTitleOut) {
	buildLevel();
	frames(2);
	mouseButton(0, true);
	frames(20);
	mouseButton(0, false);
	// The title must reach zero alpha while the button is held, and the two frames after release
	// check that it stays there.
	EXPECT_NEAR(level->overlay->titleLabel->color.a, 0, 1e-6);
	frames(2);
	EXPECT_NEAR(level->overlay->titleLabel->color.a, 0, 1e-6);
}

} // namespace
