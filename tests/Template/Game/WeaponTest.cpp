// Weapons: aim at the reticule (mirrored behind the hero), cadence while the button is held,
// bullets with spread, muzzle flashes that end themselves, the wall-clock reseed.

#include "GameObjectFixture.h"

#include "GLTestContext.h"

#include "ActiveEntity.h"
#include "Reticule.h"
#include "Sprite.h"
#include "Weapon.h"

#include "KesImage.h"
#include "KesOpenGLRenderer.h"
#include "KesTexture.h"

#include <cmath>
#include <ctime>

using namespace Kestrune;
using KesTest::GameObjectTest;

namespace {

std::vector<ActiveEntity *> bulletsIn(Screen *screen) {
	std::vector<ActiveEntity *> bullets;
	for (Entity *child : screen->rootEntity.children)
		if (ActiveEntity *b = dynamic_cast<ActiveEntity *>(child))
			bullets.push_back(b);
	return bullets;
}

std::vector<Sprite *> flashesOf(Weapon *weapon) {
	std::vector<Sprite *> flashes;
	for (Entity *child : weapon->children)
		if (Sprite *s = dynamic_cast<Sprite *>(child))
			flashes.push_back(s);
	return flashes;
}

const double PI = 3.14159265358979;

} // namespace

class WeaponTest : public GameObjectTest {
protected:
	void SetUp() override {
		GameObjectTest::SetUp();
		makeLayer();
		worldSpeed.set(0, 0);
		// Not in a layer: it stays where the test puts it instead of following the mouse.
		aim = std::make_unique<Reticule>("data/gfx/reticule.png", 18, 18, nullptr);
		reticule = aim.get();
		reticule->position = Vector3(200, 0, 0);
		weapon = new Weapon("data/entities/gun.entity2d", layer);
		layer->addChild(weapon);
	}
	void TearDown() override {
		// The reticule goes while the core services it reaches on deletion still exist.
		reticule = nullptr;
		aim.reset();
		GameObjectTest::TearDown();
	}

	std::unique_ptr<Reticule> aim;
	Weapon *weapon = nullptr;
};

TEST_F(WeaponTest, StartsWithTheGameSettingsAndAnExpiringCollisionShapeTemplate) {
	EXPECT_DOUBLE_EQ(weapon->fireInterval, 0.08);
	EXPECT_DOUBLE_EQ(weapon->bulletSpeed, 14);
	EXPECT_DOUBLE_EQ(weapon->spread, 5);
	EXPECT_DOUBLE_EQ(weapon->bulletsPerShot, 2);
	EXPECT_TRUE(weapon->automatic);
	EXPECT_FALSE(weapon->firing);
	ASSERT_NE(weapon->bulletTemplate, nullptr);
	EXPECT_EQ(weapon->bulletTemplate->getFileName(), "data/entities/bullet.entity2d");
	EXPECT_DOUBLE_EQ(weapon->bulletTemplate->lifetime, 1.1);
	EXPECT_TRUE(weapon->bulletTemplate->collisionOnly);
	EXPECT_EQ(weapon->bulletTemplate->getParentEntity(), nullptr);
	ASSERT_NE(weapon->getFirePoint(), nullptr);
}

TEST_F(WeaponTest, EveryWeaponReseedsTheGeneratorFromTheWallClock) {
	for (int attempt = 0; attempt < 3; attempt++) {
		srand(12345);
		const time_t before = time(nullptr);
		Weapon another("data/entities/gun.entity2d", layer);
		const int afterWeapon = rand();
		if (time(nullptr) != before)
			continue; // the second changed meanwhile: try again
		srand((unsigned int)before);
		EXPECT_EQ(afterWeapon, rand());
		return;
	}
	FAIL() << "the clock kept changing seconds";
}

TEST_F(WeaponTest, HeldButtonFiresTwoBulletsEveryFifthFrame) {
	struct Case {
		int framesHeld;
		size_t shots;
	};
	// 0.08 s between shots at 60 frames per second: 4 frames are 66 ms, 5 are 83 ms. The timer
	// starts from 0 at every shot, so the 3 ms left over are never carried (else 62 in 300).
	const Case cases[] = {{4, 0}, {5, 1}, {60, 12}, {300, 60}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.framesHeld);
		weapon->bulletTemplate->lifetime = 100; // none expires while counting
		weapon->shotTimer = 0;
		weapon->beginFire();
		frames(c.framesHeld);
		weapon->endFire();
		EXPECT_EQ(bulletsIn(layer).size(), 2 * c.shots);
		frames(10);
		EXPECT_EQ(bulletsIn(layer).size(), 2 * c.shots) << "fired after the release";
		for (ActiveEntity *b : bulletsIn(layer))
			removeNow(b);
	}
}

TEST_F(WeaponTest, ShortClicksAndSingleShots) {
	// Press and release before the frame: nothing is fired.
	frames(10);
	weapon->beginFire();
	weapon->endFire();
	frames(10);
	EXPECT_EQ(bulletsIn(layer).size(), 0u);

	// A click shorter than a frame but held across one: the idle time has filled the timer,
	// so that frame fires once.
	weapon->beginFire();
	frame();
	weapon->endFire();
	frames(10);
	EXPECT_EQ(bulletsIn(layer).size(), 2u);

	// Not automatic: a held button fires one shot only.
	weapon->automatic = false;
	weapon->beginFire();
	frames(30);
	EXPECT_FALSE(weapon->firing);
	EXPECT_EQ(bulletsIn(layer).size(), 4u);
}

TEST_F(WeaponTest, AimsAtTheReticuleAndMirrorsBehindTheHero) {
	struct Case {
		const char *name;
		Vector3 weaponAt;
		Vector3 reticuleAt;
		bool forced;
		double roll;
		double mirror;
		double dirX, dirY; ///< Where the bullets go.
	};
	const Case cases[] = {
		{"ahead", Vector3(0, 0, 0), Vector3(200, 0, 0), true, 0, 1, 1, 0},
		{"above", Vector3(0, 0, 0), Vector3(0, -200, 0), true, -90, 1, 0, -1},
		{"behind", Vector3(0, 0, 0), Vector3(-200, 0, 0), true, -180, -1, -1, 0},
		{"just behind the mirror line", Vector3(0, 0, 0), Vector3(-200, -200 * std::tan(4 * PI / 180), 0), true, -176,
			-1, -std::cos(4 * PI / 180), -std::sin(4 * PI / 180)},
		{"above and a little behind", Vector3(0, 0, 0), Vector3(-10, -200, 0), true, -90 - std::atan(10.0 / 200) * 180 / PI,
			1, -10 / std::hypot(10, 200), -200 / std::hypot(10, 200)},
		{"below", Vector3(0, 0, 0), Vector3(0, 200, 0), true, -270, -1, 0, 1},
		// Camera-follow mode: the gun is placed by the layer's offset (here -0.17 × 9).
		{"camera follow, offset moves the gun", Vector3(10, 0, 0), Vector3(9, 0, 0), false, 0, 1, 1, 0},
		{"forced scroll, same places", Vector3(10, 0, 0), Vector3(9, 0, 0), true, -180, -1, -1, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		forcedScroll = c.forced;
		weapon->position = c.weaponAt;
		reticule->position = c.reticuleAt;
		frames(2);
		EXPECT_NEAR(weapon->getRoll(), c.roll, 1e-4);
		EXPECT_DOUBLE_EQ(weapon->scale.y, c.mirror);

		const size_t before = bulletsIn(layer).size();
		const Vector3 muzzle = weapon->getFirePoint()->getConcatenatedMatrix().getPosition();
		weapon->fire();
		std::vector<ActiveEntity *> bullets = bulletsIn(layer);
		ASSERT_EQ(bullets.size(), before + 2);
		// The new bullets are drawn first (moved to the bottom of the layer).
		for (int i = 0; i < 2; i++) {
			ActiveEntity *b = bullets[i];
			EXPECT_NEAR(b->position.x, muzzle.x, 1e-9);
			EXPECT_NEAR(b->position.y, muzzle.y, 1e-9);
			EXPECT_NEAR(std::hypot(b->velocity.x, b->velocity.y), 14, 1e-6);
			const double cosine = (b->velocity.x * c.dirX + b->velocity.y * c.dirY) / 14;
			EXPECT_GE(cosine, std::cos(2.5 * PI / 180) - 1e-6) << b->velocity.x << ", " << b->velocity.y;
			EXPECT_DOUBLE_EQ(b->pushStrength, 145);
			EXPECT_TRUE(b->physicsReady);
			EXPECT_EQ(b->physicsEntity->fixture->GetFilterData().groupIndex, 3);
		}
		for (ActiveEntity *b : bullets)
			removeNow(b);
	}
}

TEST_F(WeaponTest, TheSpreadCoversFiveDegrees) {
	double least = 0, most = 0;
	for (int i = 0; i < 200; i++) {
		weapon->fire();
		for (ActiveEntity *b : bulletsIn(layer)) {
			const double degrees = std::atan2(b->velocity.y, b->velocity.x) * 180 / PI;
			least = std::min(least, degrees);
			most = std::max(most, degrees);
			removeNow(b);
		}
	}
	EXPECT_GE(least, -2.5 - 1e-4);
	EXPECT_LE(most, 2.5 + 1e-4);
	EXPECT_LT(least, -2);
	EXPECT_GT(most, 2);
}

TEST_F(WeaponTest, MuzzleFlashesPickARowAndEndWithTheirAnimation) {
	const char *rows[4] = {"0,1,2,3", "4,5,6,7", "8,9,10,11", "12,13,14,15"};
	for (unsigned int seed = 0; seed < 8; seed++) {
		SCOPED_TRACE(seed);
		srand(seed);
		const int r = rand();
		srand(seed);
		weapon->showFire();
		std::vector<Sprite *> flashes = flashesOf(weapon);
		ASSERT_EQ(flashes.size(), 1u);
		Sprite *flash = flashes[0];
		ASSERT_NE(flash->getCurrentAnimation(), nullptr);
		EXPECT_EQ(flash->getCurrentAnimation()->name, "flare");
		EXPECT_EQ(flash->getCurrentAnimation()->frames, rows[r % 4]);
		EXPECT_DOUBLE_EQ(flash->getCurrentAnimation()->speed, 0.05);
		EXPECT_TRUE(flash->playingOnce);
		EXPECT_TRUE(flash->diesWithAnimation);
		EXPECT_EQ(flash->getPositionMode(), ScreenEntity::POSITION_TOPLEFT);
		EXPECT_EQ(flash->blendingMode, 1);
		// Its left edge at the muzzle, centred on it vertically.
		EXPECT_DOUBLE_EQ(flash->position.x, 20);
		EXPECT_DOUBLE_EQ(flash->position.y, -8);
		EXPECT_DOUBLE_EQ(flash->getWidth(), 32);
		EXPECT_DOUBLE_EQ(flash->getHeight(), 16);
		// Four frames of 0.05 s: gone well within a third of a second, the gun untouched.
		frames(20);
		EXPECT_TRUE(flashesOf(weapon).empty());
		EXPECT_NE(weapon->getFirePoint(), nullptr);
	}

	// Every shot of a held button shows one.
	weapon->beginFire();
	frames(5);
	EXPECT_EQ(flashesOf(weapon).size(), 1u);
	weapon->endFire();
}

// Drawing: the muzzle flash is added onto what is behind it, from the muzzle outwards, and
// turns and mirrors with the gun.

class WeaponDrawTest : public KesTest::GLTest {
protected:
	void SetUp() override {
		KesTest::GLTest::SetUp();
		if (HasFatalFailure())
			return;
		char here[PATH_MAX];
		ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
		oldFolder = here;
		ASSERT_EQ(chdir(VEXMOOR_OBJECT_FIXTURE_DIR), 0);
		testCore = std::make_unique<TestCore>(60, kWidth, kHeight);
		core = testCore.get();
		testCore->setTicks(1000);
		testCore->Update();
		forcedScroll = true;

		// A flash sheet of 4 × 4 cells of 32 × 16: the half of each cell at the muzzle is mid
		// grey, the far half black (the sheet's background).
		Image sheet(128, 64, Image::IMAGE_RGBA);
		sheet.fill(0, 0, 0, 1);
		for (int y = 0; y < 64; y++)
			for (int x = 0; x < 128; x++)
				if (x % 32 < 16)
					sheet.setPixel(x, y, 0.5, 0.5, 0.5, 1);
		MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
		Texture *texture = materials->createTextureFromImage(&sheet, true, false);
		ASSERT_NE(texture, nullptr);
		texture->setResourcePath("data/gfx/muzzleflare/muzzleFlareSheet5.png");

		screen = std::make_unique<Screen>(); // window pixels, origin at the top left
		aim = std::make_unique<Reticule>("data/gfx/muzzleflare/muzzleFlareSheet5.png", 18, 18, nullptr);
		reticule = aim.get();
		weapon = new Weapon("data/entities/gun.entity2d", nullptr);
		weapon->setPosition(64, 48);
		screen->addChild(weapon);
	}
	void TearDown() override {
		if (weapon) {
			screen->rootEntity.removeChild(weapon);
			delete weapon;
		}
		screen.reset();
		reticule = nullptr;
		aim.reset();
		core = nullptr;
		testCore.reset();
		KesTest::GLTest::TearDown();
		if (!oldFolder.empty()) {
			EXPECT_EQ(chdir(oldFolder.c_str()), 0);
		}
	}

	/// One frame drawn over a dark grey background, read back before it is presented.
	void drawFrame() {
		renderer->setClearColor(0.2, 0.2, 0.2, 1);
		testCore->advanceTicks(16);
		renderer->BeginRender();
		testCore->Update();
	}

	std::unique_ptr<TestCore> testCore;
	std::unique_ptr<Screen> screen;
	std::unique_ptr<Reticule> aim;
	Weapon *weapon = nullptr;
	std::string oldFolder;
};

TEST_F(WeaponDrawTest, TheFlashIsAddedFromTheMuzzleOutwardsAndMirrorsWithTheGun) {
	struct Case {
		const char *name;
		double reticuleX;
		int litX;  ///< Inside the grey half next to the muzzle.
		int keptX; ///< Inside the black half: the background shows through unchanged.
		int clearX; ///< On the other side of the gun: no flash.
	};
	// The gun's centre is at (64, 48), its muzzle 20 pixels ahead of it.
	const Case cases[] = {
		{"pointing right", 200, 92, 108, 36},
		{"pointing left, mirrored", -100, 36, 20, 92},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		reticule->position = Vector3(c.reticuleX, 48, 0);
		drawFrame(); // the gun turns
		weapon->showFire();
		drawFrame();
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.litX, 48), 178, 178, 178, 6)) << readPixel(c.litX, 48);
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.keptX, 48), 51, 51, 51, 4)) << readPixel(c.keptX, 48);
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.clearX, 48), 51, 51, 51, 4)) << readPixel(c.clearX, 48);
		// 16 pixels tall, centred on the muzzle's height.
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.litX, 42), 178, 178, 178, 6)) << readPixel(c.litX, 42);
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.litX, 60), 51, 51, 51, 4)) << readPixel(c.litX, 60);
		gl->swap();
		// Gone with its animation.
		for (int i = 0; i < 20; i++) {
			drawFrame();
			gl->swap();
		}
		drawFrame();
		EXPECT_TRUE(KesTest::pixelNear(readPixel(c.litX, 48), 51, 51, 51, 4)) << readPixel(c.litX, 48);
		gl->swap();
	}
}
