// Decor sprites (lifetime, end of animation, parallax scroll, wrap-around), clouds, the
// reticule, physics sprites and the deferred deletion behind self-ending objects.

#include "GameObjectFixture.h"

#include "Cloud.h"
#include "PhysicsSprite.h"
#include "Reticule.h"
#include "Sprite.h"

#include "KesPhysicsScreenEntity.h"

#include <cmath>

using namespace Kestrune;
using KesTest::GameObjectTest;

namespace {

/// A sprite that reports its deletion and where it was then.
class TrackedSprite : public Sprite {
public:
	TrackedSprite(Screen *screen, const Vector3 &at, double parallax, bool wraps, int *deletions, Vector3 *lastPosition)
		: Sprite("data/gfx/blood/blood_orig.png", 32, 32, screen, at, parallax, wraps), deletions(deletions),
		  lastPosition(lastPosition) {}
	~TrackedSprite() override {
		(*deletions)++;
		*lastPosition = position;
	}
	int *deletions;
	Vector3 *lastPosition;
};

bool inLayer(Screen *screen, const Entity *e) {
	for (Entity *child : screen->rootEntity.children)
		if (child == e)
			return true;
	return false;
}

} // namespace

class SpriteTest : public GameObjectTest {
protected:
	void SetUp() override {
		GameObjectTest::SetUp();
		screen = std::make_unique<Screen>();
		screen->setNormalizedCoordinates(true, ScreenHeight);
	}
	void TearDown() override {
		for (Entity *child : std::vector<Entity *>(screen->rootEntity.children)) {
			screen->rootEntity.removeChild(child);
			delete child;
		}
		screen.reset();
		GameObjectTest::TearDown();
	}
	std::unique_ptr<Screen> screen;
	/// Written by TrackedSprites when deleted (they may outlive the test body).
	int deletions = 0;
	Vector3 last;
};

TEST_F(SpriteTest, LifetimeEndsTheSpriteInTheFirstFrameThatExceedsIt) {
	// Lifetimes between whole milliseconds, so the frame that exceeds them is never in doubt.
	const double lifetimes[] = {0.1105, 0.0495, 0.0155, 0.2505};
	for (double lifetime : lifetimes) {
		SCOPED_TRACE(lifetime);
		deletions = 0;
		TrackedSprite *s = new TrackedSprite(screen.get(), Vector3(0, 0, 0), 0, false, &deletions, &last);
		s->gen();
		s->lifetime = lifetime;
		double played = 0;
		int framesPlayed = 0;
		while (played <= lifetime) {
			ASSERT_TRUE(inLayer(screen.get(), s)) << "gone after " << played << " s";
			EXPECT_EQ(deletions, 0);
			frame();
			played += testCore->getElapsed();
			framesPlayed++;
		}
		EXPECT_FALSE(inLayer(screen.get(), s));
		EXPECT_EQ(deletions, 1);
		EXPECT_GE(framesPlayed, 1);
		frames(3);
		EXPECT_EQ(deletions, 1);
	}

	// Without a lifetime it stays.
	deletions = 0;
	Sprite *forever = (new TrackedSprite(screen.get(), Vector3(0, 0, 0), 0, false, &deletions, &last))->gen();
	EXPECT_DOUBLE_EQ(forever->lifetime, -500);
	frames(120);
	EXPECT_TRUE(inLayer(screen.get(), forever));
	EXPECT_EQ(deletions, 0);
}

TEST_F(SpriteTest, AnExpiringSpriteNeitherScrollsNorWrapsInItsLastFrame) {
	// Right at the wrap line, following the whole scroll: the frame it expires in leaves it be.
	TrackedSprite *s = new TrackedSprite(screen.get(), Vector3(-335, 7, 0), 1, true, &deletions, &last);
	s->gen();
	s->lifetime = 0.001;
	frame();
	ASSERT_EQ(deletions, 1);
	EXPECT_DOUBLE_EQ(last.x, -335);
	EXPECT_DOUBLE_EQ(last.y, 7);

	// The same sprite without a lifetime scrolls by the world's step and wraps.
	Sprite *kept = (new TrackedSprite(screen.get(), Vector3(-335, 7, 0), 1, true, &deletions, &last))->gen();
	frame();
	EXPECT_DOUBLE_EQ(kept->position.x, -336.5 + 64);
}

TEST_F(SpriteTest, DyingWithTheAnimationWaitsForItsLastFrame) {
	TrackedSprite *s = new TrackedSprite(screen.get(), Vector3(0, 0, 0), 0, false, &deletions, &last);
	s->gen();
	ASSERT_NE(s->addAnimation("splash", "0,1,2,3", 0.055), nullptr);
	s->playAnimation("splash", 0, true);
	s->diesWithAnimation = true;
	// The first update steps at once, then one frame each time more than 0.055 s has passed:
	// every fourth frame of the game.
	int aliveFrames = 0;
	while (inLayer(screen.get(), s) && aliveFrames < 100) {
		frame();
		aliveFrames++;
	}
	EXPECT_EQ(deletions, 1);
	// Frames 1, 2, 3 shown in the game's frames 1, 5 and 9; the end comes in frame 13.
	EXPECT_EQ(aliveFrames, 13);
}

TEST_F(SpriteTest, ParallaxScrollAndWrapAround) {
	struct Case {
		const char *name;
		bool forced;
		double parallax;
		double startX;
		double rootX;
		double expectedX;
	};
	// A 32 wide sprite: its right edge passes the view's left edge (-320) at x -336.
	const Case cases[] = {
		{"mountains speed", true, 1.0 / 6.0, 0, 0, -0.25},
		{"midground speed", true, 0.5, 0, 0, -0.75},
		{"not yet past the edge", true, 1, -334, 0, -335.5},
		{"exactly at the edge wraps", true, 1, -334.5, 0, -336 + 64},
		{"camera follow keeps its place", false, 0.5, -100, 0, -100},
		{"a moved layer root counts", false, 0.5, -436, 100, -436 + 64},
		{"a moved layer root not yet past", false, 0.5, -435, 100, -435},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		forcedScroll = c.forced;
		screen->rootEntity.position.x = c.rootX;
		Sprite *s = (new Sprite("data/gfx/cloud.png", 32, 16, screen.get(), Vector3(c.startX, 5, 0), c.parallax, true))->gen();
		frame();
		EXPECT_NEAR(s->position.x, c.expectedX, 1e-9);
		EXPECT_DOUBLE_EQ(s->position.y, 5);
		screen->rootEntity.removeChild(s);
		delete s;
	}
}

TEST_F(SpriteTest, TwoMountainPicturesAlternateEndlessly) {
	Sprite *a = (new Sprite("data/gfx/bgmountains.png", 1000, 256, screen.get(), Vector3(0, 0, 0), 1.0 / 6.0, true))->gen();
	Sprite *b = (new Sprite("data/gfx/bgmountains.png", 1000, 256, screen.get(), Vector3(1000, 0, 0), 1.0 / 6.0, true))->gen();
	// The first one's right edge reaches -320 at x -820, after 3280 frames of -0.25.
	frames(3279);
	EXPECT_NEAR(a->position.x, -819.75, 1e-6);
	frame();
	EXPECT_NEAR(a->position.x, 1180, 1e-6);
	EXPECT_NEAR(b->position.x, 180, 1e-6);
	// Still exactly one picture width apart, the other way round.
	EXPECT_NEAR(a->position.x - b->position.x, 1000, 1e-6);
}

TEST_F(SpriteTest, MotionSpinAndAcceleration) {
	Sprite *s = (new Sprite("data/gfx/cloud.png", 32, 16, screen.get(), Vector3(0, 0, 0), 0, false))->gen();
	s->velocity = Vector3(2, -1, 0);
	s->acceleration = Vector3(0, 0.5, 0);
	s->spin = 3;
	frames(2);
	// The position takes the velocity before the acceleration changes it.
	EXPECT_DOUBLE_EQ(s->position.x, 4);
	EXPECT_DOUBLE_EQ(s->position.y, -1 + -0.5);
	EXPECT_DOUBLE_EQ(s->velocity.y, 0);
	EXPECT_DOUBLE_EQ(s->getRoll(), 6);
}

TEST_F(SpriteTest, CloudsComeBackBeyondTheRightEdge) {
	struct Case {
		bool forced;
		double minX;
		double maxX;
	};
	// A 172 × 56 cloud whose right edge is exactly at -320, with the layer root at 0.
	const Case cases[] = {{true, 300, 939}, {false, 0, 639}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.forced ? "forced scroll" : "camera follow");
		forcedScroll = c.forced;
		worldSpeed.set(0, 0);
		double seenMinX = 1e9, seenMaxX = -1e9, seenMinY = 1e9, seenMaxY = -1e9;
		for (int i = 0; i < 300; i++) {
			srand(i);
			Cloud *cloud = new Cloud("data/gfx/cloud.png", 172, 56, screen.get(), Vector3(-406, 0, 0), 1, true);
			EXPECT_DOUBLE_EQ(cloud->parallaxFactor, 0.5);
			EXPECT_LE(cloud->velocity.x, 0);
			EXPECT_GE(cloud->velocity.x, -1.2375);
			cloud->velocity.x = 0;
			testing::internal::CaptureStdout();
			cloud->Update();
			EXPECT_EQ(testing::internal::GetCapturedStdout(), "looping");
			seenMinX = std::min(seenMinX, cloud->position.x);
			seenMaxX = std::max(seenMaxX, cloud->position.x);
			seenMinY = std::min(seenMinY, cloud->position.y);
			seenMaxY = std::max(seenMaxY, cloud->position.y);
			EXPECT_LE(cloud->velocity.x, 0);
			EXPECT_GE(cloud->velocity.x, -1.2375);
			delete cloud;
		}
		EXPECT_GE(seenMinX, c.minX);
		EXPECT_LE(seenMaxX, c.maxX);
		EXPECT_LT(seenMinX, c.minX + 20);
		EXPECT_GT(seenMaxX, c.maxX - 20);
		// -180 - 28 + 30 = -178, plus 0..199.
		EXPECT_GE(seenMinY, -178);
		EXPECT_LE(seenMaxY, 21);
		EXPECT_LT(seenMinY, -170);
		EXPECT_GT(seenMaxY, 13);
	}

	// One unit further right it stays, drifting and scrolling at half the world's speed.
	forcedScroll = true;
	worldSpeed.set(-1.5, 0);
	Cloud *cloud = new Cloud("data/gfx/cloud.png", 172, 56, screen.get(), Vector3(-400, 3, 0), 1, true);
	cloud->velocity = Vector3(-0.5, 0, 0);
	testing::internal::CaptureStdout();
	cloud->Update();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_DOUBLE_EQ(cloud->position.x, -400 - 0.5 - 0.75);
	EXPECT_DOUBLE_EQ(cloud->position.y, 3);
	delete cloud;
}

TEST_F(SpriteTest, TheReticuleFollowsTheMouseInLayerUnits) {
	struct Case {
		int xRes, yRes;
		int mouseX, mouseY;
		double x, y;
	};
	const Case cases[] = {
		{1280, 720, 640, 360, 0, 0},       // the view's centre
		{1280, 720, 0, 0, -320, -180},     // top left corner
		{1280, 720, 1280, 720, 320, 180},  // bottom right corner
		{640, 360, 480, 90, 160, -90},
		// A display of another shape: scaled by the height, shifted by the width difference.
		{1280, 800, 640, 400, 0.45 * 640 - 288, 0},
	};
	Reticule *r = new Reticule("data/gfx/reticule.png", 18, 18, screen.get());
	r->gen();
	EXPECT_DOUBLE_EQ(r->spin, 150);
	EXPECT_DOUBLE_EQ(r->parallaxFactor, 0);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.xRes << "x" << c.yRes << " at " << c.mouseX << "," << c.mouseY);
		testCore->resizeTo(c.xRes, c.yRes);
		input()->setMousePosition(c.mouseX, c.mouseY, (int)testCore->getTicks());
		const double rollBefore = r->getRoll();
		frame();
		EXPECT_NEAR(r->position.x, c.x, 1e-9);
		EXPECT_NEAR(r->position.y, c.y, 1e-9);
		// 150 degrees per second of the frame's elapsed time.
		EXPECT_NEAR(r->getRoll() - rollBefore, 150 * testCore->getElapsed(), 1e-9);
	}
}

TEST_F(SpriteTest, PhysicsSpritesAreBoxesOfTheLayer) {
	makeLayer();
	PhysicsSprite *crate = (new PhysicsSprite("data/gfx/bigcrate.png", 64, 64, layer, false, Vector2(128, -100), 0.5))->gen();
	PhysicsSprite *floor = (new PhysicsSprite("data/gfx/bigcrate.png", 64, 64, layer, true, Vector2(-200, 50), 0.7))->gen();
	ASSERT_NE(crate->physicsEntity, nullptr);
	ASSERT_NE(floor->physicsEntity, nullptr);
	EXPECT_TRUE(inLayer(layer, crate));
	b2Body *body = crate->physicsEntity->body;
	EXPECT_EQ(body->GetType(), b2_dynamicBody);
	EXPECT_EQ(floor->physicsEntity->body->GetType(), b2_staticBody);
	EXPECT_NEAR(body->GetPosition().x, 12.8, 1e-5);
	EXPECT_NEAR(body->GetPosition().y, -10, 1e-5);
	EXPECT_FLOAT_EQ(crate->physicsEntity->fixture->GetFriction(), 0.5f);
	EXPECT_FLOAT_EQ(floor->physicsEntity->fixture->GetFriction(), 0.7f);
	EXPECT_FLOAT_EQ(crate->physicsEntity->fixture->GetDensity(), 0.5f);
	EXPECT_EQ(crate->physicsEntity->fixture->GetFilterData().groupIndex, 0);
	// A box of 64 × 64 units is 6.4 m wide.
	const b2PolygonShape *box = static_cast<const b2PolygonShape *>(crate->physicsEntity->fixture->GetShape());
	EXPECT_NEAR(box->m_vertices[1].x - box->m_vertices[0].x, 6.4, 1e-5);

	worldSpeed.set(0, 0);
	frames(20);
	// The crate falls and the picture goes with its body (drawn where the body was before the
	// frame's step); the static one stays.
	EXPECT_GT(crate->position.y, -90);
	const double beforeStep = body->GetPosition().y - body->GetLinearVelocity().y * layer->getTimeStep();
	EXPECT_NEAR(crate->position.y, beforeStep * 10, 1e-3);
	EXPECT_DOUBLE_EQ(floor->position.y, 50);
}

TEST_F(SpriteTest, SpritesEndingThemselvesLeaveTheWalkWhole) {
	// Sprites ending themselves in the middle of the walk: their siblings are all still
	// updated in that frame, and they are gone once the frame is over.
	std::vector<Sprite *> sprites;
	for (int i = 0; i < 6; i++) {
		Sprite *s = (new Sprite("data/gfx/cloud.png", 32, 16, screen.get(), Vector3(0, 0, 0), 0, false))->gen();
		s->velocity.x = 1;
		s->lifetime = (i % 2) ? 0.001 : -500;
		sprites.push_back(s);
	}
	frame();
	EXPECT_EQ(screen->rootEntity.getNumChildren(), 3u);
	for (int i = 0; i < 6; i += 2)
		EXPECT_DOUBLE_EQ(sprites[i]->position.x, 1);

	// In a level's game layer, a sprite that ends itself leaves play at the layer's sweep.
	makeLayer();
	Sprite *drop = (new Sprite("data/gfx/blood/blood_orig.png", 32, 32, layer, Vector3(0, 0, 0), 0, false))->gen();
	drop->lifetime = 0.001;
	const PlayRef toDrop = layer->refTo(drop);
	frame();
	EXPECT_EQ(toDrop.get(), nullptr);
	EXPECT_TRUE(layer->rootEntity.children.empty());
}
