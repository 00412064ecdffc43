// The level on the real data tree: its layer stack and what it puts in them, block placement by
// tags, the endless continuation and waves, the per-frame step, the keys, the contact routing
// by collision group, the release of what has left the game, and the restart hint.

#include "GameWorldFixture.h"

#include "ActiveEntity.h"
#include "Chain.h"
#include "Cheat.h"
#include "Cloud.h"
#include "Enemy.h"
#include "Player.h"
#include "Reticule.h"
#include "ScreenShaderChain.h"
#include "Spawner.h"

#include "KesPhysicsScreenEntity.h"
#include "KesScreenEntityInstance.h"
#include "KesScreenLabel.h"
#include "KesScreenManager.h"
#include "KesShaderBinding.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace Kestrune;
using VexmoorTest::GameWorldTest;

namespace {

// Collects the direct children of the layer's root that are of type T, in child order. Entities
// nested inside blocks are not searched, so the counts below cover only what sits directly in a
// layer.
template <class T> std::vector<T *> childrenOfType(Screen *layer) {
	std::vector<T *> found;
	for (Entity *child : layer->getRootEntity()->children)
		if (T *t = dynamic_cast<T *>(child))
			found.push_back(t);
	return found;
}

class LevelTest : public GameWorldTest {};

TEST_F(LevelTest, BuildsSixLayersBackToFrontWithTheirContents) {
	// The clouds' positions are random, so the seed keeps the range checks repeatable.
	srand(3);
	buildLevel();
	ScreenManager *screens = CoreServices::getInstance()->getScreenManager();
	const std::vector<Screen *> expected = {level->backgroundLayer, level->midgroundLayer, level->effectLayer,
		level->gameScreen, level->reticuleLayer, level->overlayLayer};
	// The screen manager's list is the draw order, background first and overlay last. The global
	// gameLayer must name the game screen, which the game objects reach through that global.
	EXPECT_EQ(screens->screens, expected);
	EXPECT_EQ(gameLayer, level->gameScreen);
	EXPECT_EQ(level->gameScreen->hero, level->player);
	EXPECT_FLOAT_EQ(level->gameScreen->getWorld()->GetGravity().y, 170);
	EXPECT_TRUE(level->gameScreen->getWorld()->GetContinuousPhysics());
	// Only the overlay works in pixels; the other five layers are normalized to a height of 360
	// units.
	EXPECT_FALSE(level->overlayLayer->normalizedCoordinates);
	for (Screen *s : {level->backgroundLayer, level->midgroundLayer, level->effectLayer, (Screen *)level->gameScreen,
			 level->reticuleLayer}) {
		EXPECT_TRUE(s->normalizedCoordinates);
		EXPECT_DOUBLE_EQ(s->normalizedHeight, 360);
	}

	// Parallax pictures and fifteen clouds within their ranges.
	EXPECT_EQ(childrenOfType<Sprite>(level->backgroundLayer).size(), 2u);
	const std::vector<Cloud *> clouds = childrenOfType<Cloud>(level->midgroundLayer);
	EXPECT_EQ(clouds.size(), 15u);
	for (Cloud *c : clouds) {
		EXPECT_GE(c->position.x, 0);
		EXPECT_LE(c->position.x, 1279);
		EXPECT_GE(c->position.y, -178);
		EXPECT_LE(c->position.y, 21);
	}
	EXPECT_EQ(childrenOfType<Sprite>(level->midgroundLayer).size(), 17u);
	ASSERT_NE(reticule, nullptr);
	EXPECT_EQ(reticule->getParentEntity(), level->reticuleLayer->getRootEntity());

	// The anchor: a static "root" body 500 units above the view, in no layer.
	ASSERT_NE(level->anchor, nullptr);
	EXPECT_EQ(level->anchor->getScreenEntity()->id, "root");
	EXPECT_EQ(level->anchor->body->GetType(), b2_staticBody);
	// Box2D positions are in metres and the layer has 10 units per metre, so -50 m is -500 units.
	EXPECT_NEAR(level->anchor->body->GetPosition().y * 10, -500, 1e-3);

	// Nine templates (no screen1 or screen3); the first is placed as the current block.
	ASSERT_EQ(level->blockTemplates.size(), 9u);
	EXPECT_EQ(level->blockTemplates[0]->getFileName(), "data/lvls/screen0.entity2d");
	EXPECT_EQ(level->blockTemplates[8]->getFileName(), "data/lvls/screen10.entity2d");
	ASSERT_NE(level->currentBlock, nullptr);
	EXPECT_EQ(level->currentBlock->getParentEntity(), level->gameScreen->getRootEntity());
	EXPECT_NE(level->currentBlock->getEntityById("rightPoint", true), nullptr);
	EXPECT_NE(level->overlay, nullptr);
}

TEST_F(LevelTest, NoiseShadersAreBoundByAddressOrLeftOut) {
	// Both settings are tried in one test, so each pass deletes its level at the end before the
	// next build.
	for (bool shaders : {true, false}) {
		SCOPED_TRACE(shaders);
		screenShaders = shaders;
		buildLevel();
		struct Layer {
			Screen *screen;
			double *amount;
		};
		for (Layer l : {Layer{level->midgroundLayer, &level->midgroundNoiseAmount},
				 Layer{level->gameScreen, &level->gameNoiseAmount}}) {
			EXPECT_EQ(l.screen->hasFilterShader(), shaders);
			std::vector<ShaderBinding *> &bindings = screenShaderBindings(l.screen);
			if (!shaders) {
				EXPECT_TRUE(bindings.empty());
				continue;
			}
			ASSERT_FALSE(bindings.empty());
			// The "seed" and "amount" parameters point at the level's own doubles rather than
			// holding copies. Writing noiseTime or the amount fields therefore changes what the
			// shader reads without rebinding.
			ASSERT_NE(bindings[0]->getLocalParamByName("seed"), nullptr);
			EXPECT_EQ(bindings[0]->getLocalParamByName("seed")->data, &level->noiseTime);
			ASSERT_NE(bindings[0]->getLocalParamByName("amount"), nullptr);
			EXPECT_EQ(bindings[0]->getLocalParamByName("amount")->data, l.amount);
		}
		EXPECT_DOUBLE_EQ(level->midgroundNoiseAmount, 0.45);
		EXPECT_DOUBLE_EQ(level->gameNoiseAmount, 0.3);
		// Noise time follows the clock.
		frames(30);
		// Thirty frames of 17, 17 and 16 ms add up to 500 ms, so noise time should be near 0.5 s.
		EXPECT_NEAR(level->noiseTime, 0.5, 0.02);
		// The level is taken from the game loop before it is deleted, so the loop never steps a
		// deleted level. Nulling it keeps TearDown from deleting it a second time.
		loop->setLevel(nullptr);
		delete level;
		level = nullptr;
	}
}

class LevelWithoutShadersTest : public GameWorldTest {
protected:
	void SetUp() override {
		// This is set before the base SetUp because that SetUp reads it when it registers the data
		// sources.
		withShaders = false;
		GameWorldTest::SetUp();
	}
};

TEST_F(LevelWithoutShadersTest, MissingScreenShaderMaterialsLeaveTheLayersUnshaded) {
	buildLevel();
	EXPECT_FALSE(level->midgroundLayer->hasFilterShader());
	EXPECT_FALSE(level->gameScreen->hasFilterShader());
	EXPECT_FALSE(level->effectLayer->hasFilterShader());
	EXPECT_TRUE(screenShaderBindings(level->effectLayer).empty());
	// buildLog holds only the stderr of the Level constructor, as captured by buildLevel.
	EXPECT_NE(buildLog.find("Noise screen shader unavailable"), std::string::npos) << buildLog;
	EXPECT_NE(buildLog.find("Blur screen shader unavailable"), std::string::npos) << buildLog;
	frames(5); // and the frames draw plainly
	EXPECT_EQ(testCore->getElapsedMs() > 0, true);
}

// The block stands at x = 2000 and owns its children, so deleting it also deletes whatever
// PlaceBlock leaves inside it.
TEST_F(LevelTest, PlaceBlockTurnsTaggedEntitiesIntoGameObjects) {
	buildLevel();
	VexmoorPhysicsScreen *layer = level->gameScreen;
	ScreenEntity *block = new ScreenEntity();
	block->ownsChildren = true;
	block->setPosition(2000, 0, 0);

	struct BodyCase {
		const char *tag;
		b2BodyType type;
		float friction;
		float density;
	};
	// This is the friction and density each tag must produce. Neither tag sets a collision group,
	// so both fixtures should keep group 0.
	const BodyCase bodyCases[] = {{"dynamicRect", b2_dynamicBody, 0.5f, 0.6f}, {"staticRect", b2_staticBody, 0.8f, 1}};
	std::vector<ScreenEntity *> boxes;
	for (const BodyCase &c : bodyCases) {
		ScreenEntity *e = new ScreenEntity();
		e->width = e->height = 20;
		e->addTag(c.tag);
		block->addChild(e);
		boxes.push_back(e);
	}
	ScreenEntity *plain = new ScreenEntity();
	block->addChild(plain);
	ScreenEntity *scrolled = new ScreenEntity();
	scrolled->addTag("scroll");
	block->addChild(scrolled);
	// An enemy nested two deep: placed at its combined position + (30, 30).
	ScreenEntity *holder = new ScreenEntity();
	holder->ownsChildren = true;
	holder->setPosition(10, 5, 0);
	block->addChild(holder);
	ScreenEntityInstance *enemySource = new ScreenEntityInstance("data/entities/bogling.entity2d");
	enemySource->addTag("enemy");
	enemySource->setPosition(100, 50, 0);
	holder->addChild(enemySource);
	ScreenEntity *spawnSource = new ScreenEntity();
	spawnSource->addTag("spawnerEntity");
	// The test only checks that a Spawner appears in the layer and that the source leaves the
	// block.
	spawnSource->setEntityProp("numSpawns", "0");
	block->addChild(spawnSource);
	ScreenEntity *chainLink = new ScreenEntity();
	chainLink->width = 6;
	chainLink->height = 16;
	chainLink->setPosition(300, -100, 0);
	// A "chain" link and a "bridge" link, each standing alone, so each should become its own
	// Chain.
	chainLink->addTag("chain");
	block->addChild(chainLink);
	ScreenEntity *bridgeLink = new ScreenEntity();
	bridgeLink->width = 10;
	bridgeLink->height = 24;
	bridgeLink->setPosition(400, -100, 0);
	bridgeLink->addTag("bridge");
	block->addChild(bridgeLink);

	const size_t enemiesBefore = childrenOfType<Enemy>(layer).size();
	const size_t spawnersBefore = childrenOfType<Spawner>(layer).size();
	const size_t chainsBefore = childrenOfType<Chain>(layer).size();
	Entity *current = level->currentBlock;
	// PlaceBlock prints to stdout. The output is captured and thrown away to keep it out of the
	// test's log.
	testing::internal::CaptureStdout();
	level->PlaceBlock(block, false);
	testing::internal::GetCapturedStdout();

	EXPECT_EQ(block->getParentEntity(), layer->getRootEntity());
	// Because PlaceBlock was passed false, the level's current block must stay the one from
	// before.
	EXPECT_EQ(level->currentBlock, current) << "not made current";
	for (size_t i = 0; i < boxes.size(); i++) {
		SCOPED_TRACE(bodyCases[i].tag);
		PhysicsScreenEntity *p = layer->getPhysicsByScreenEntity(boxes[i]);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(p->body->GetType(), bodyCases[i].type);
		EXPECT_FLOAT_EQ(p->fixture->GetFriction(), bodyCases[i].friction);
		EXPECT_FLOAT_EQ(p->fixture->GetDensity(), bodyCases[i].density);
		EXPECT_EQ(p->fixture->GetFilterData().groupIndex, 0);
	}
	EXPECT_EQ(layer->getPhysicsByScreenEntity(plain), nullptr);
	EXPECT_EQ(plain->getParentEntity(), block);
	// A "scroll" tag adds the entity to the layer's scroll list.
	EXPECT_NE(std::find(layer->scrollList.begin(), layer->scrollList.end(), scrolled), layer->scrollList.end());

	const std::vector<Enemy *> enemies = childrenOfType<Enemy>(layer);
	ASSERT_EQ(enemies.size(), enemiesBefore + 1);
	Enemy *enemy = enemies.back();
	// The enemy is placed at its combined position plus 30: x is 2000 + 10 + 100 + 30 = 2140 and y
	// is 5 + 50 + 30 = 85.
	EXPECT_DOUBLE_EQ(enemy->position.x, 2000 + 10 + 100 + 30);
	EXPECT_DOUBLE_EQ(enemy->position.y, 5 + 50 + 30);
	EXPECT_TRUE(enemy->collisionOnly);
	EXPECT_TRUE(enemy->hasTag("enemy"));
	EXPECT_TRUE(holder->children.empty()) << "the tagged entity leaves the block";

	EXPECT_EQ(childrenOfType<Spawner>(layer).size(), spawnersBefore + 1);
	EXPECT_EQ(std::find(block->children.begin(), block->children.end(), spawnSource), block->children.end());

	const std::vector<Chain *> chains = childrenOfType<Chain>(layer);
	ASSERT_EQ(chains.size(), chainsBefore + 2);
	// Chains come out in the order their sources were added. The chain gets group -2; the bridge
	// gets -3 and the bridge flag. The bridge hangs from the level's current anchor.
	EXPECT_EQ(chains[chains.size() - 2]->collisionGroup, -2);
	EXPECT_EQ(chains[chains.size() - 1]->collisionGroup, -3);
	EXPECT_TRUE(chains[chains.size() - 1]->bridge);
	EXPECT_EQ(chains.back()->anchor.get(), level->anchor->getScreenEntity());

	// The extracted sources leave play at the step's sweep; nothing of them is touched again.
	frames(2);
}

TEST_F(LevelTest, ContinuationNeverRepeatsTheFirstTemplateAndJoinsTheMarkers) {
	buildLevel();
	srand(5); // after the build: the hero's weapon reseeds from the wall clock
	std::set<std::string> used;
	for (int i = 0; i < 40; i++) {
		Entity *old = level->currentBlock;
		Entity *rightPoint = old->getEntityById("rightPoint", true);
		ASSERT_NE(rightPoint, nullptr);
		old->position.x -= 100000; // far to the left: the check attaches a block
		// The join point is read after the shift, so the new block's leftPoint must meet the moved
		// rightPoint.
		const double joinX = rightPoint->getCombinedPosition().x;
		const size_t anchors = level->anchors.size();
		level->UpdateBlocks();
		ASSERT_NE(level->currentBlock, old);
		ScreenEntityInstance *placed = dynamic_cast<ScreenEntityInstance *>(level->currentBlock);
		ASSERT_NE(placed, nullptr);
		used.insert(placed->getFileName().c_str());
		EXPECT_DOUBLE_EQ(placed->position.y, 0);
		Entity *leftPoint = placed->getEntityById("leftPoint", true);
		if (leftPoint) {
			EXPECT_NEAR(leftPoint->getCombinedPosition().x, joinX, 1e-6);
		}
		EXPECT_EQ(level->anchors.size(), anchors + 1) << "each attached block hangs from a new anchor";
		EXPECT_EQ(level->anchor->getScreenEntity(), level->anchors.back());
		// The old block goes back to where it was, so each pass shifts it from the same starting
		// place.
		old->position.x += 100000;
	}
	// Forty draws should reach all eight templates except the first one, screen0.
	EXPECT_EQ(used.count("data/lvls/screen0.entity2d"), 0u);
	EXPECT_EQ(used.size(), 8u);

	// With two templates the second is always chosen.
	for (size_t i = 2; i < level->blockTemplates.size(); i++)
		delete level->blockTemplates[i];
	level->blockTemplates.resize(2);
	for (int i = 0; i < 5; i++) {
		level->currentBlock->position.x -= 100000;
		level->UpdateBlocks();
		EXPECT_EQ(static_cast<ScreenEntityInstance *>(level->currentBlock)->getFileName(), "data/lvls/screen2.entity2d");
	}
}

TEST_F(LevelTest, ABlockWithoutRightPointStopsTheContinuationWithAMessage) {
	buildLevel();
	ScreenEntity *bare = new ScreenEntity();
	testing::internal::CaptureStdout();
	// A bare entity with no rightPoint is made the current block. Each of the two UpdateBlocks
	// calls should print the message once and leave that block current.
	level->PlaceBlock(bare, true);
	level->UpdateBlocks();
	level->UpdateBlocks();
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(level->currentBlock, bare);
	size_t count = 0;
	// The first search matches the full message. Later searches look for its prefix from one past
	// the last match, so the count is the number of messages printed.
	for (size_t at = out.find("Add rightPoint and leftPoint point entities to your level chunk\n"); at != std::string::npos;
		 at = out.find("Add rightPoint", at + 1))
		count++;
	EXPECT_EQ(count, 2u);
}

TEST_F(LevelTest, EachFrameHandsTheScrollStepOnAndFollowsTheCameraInFollowMode) {
	buildLevel();
	worldSpeed = Vector2(-2, 0.5);
	// One frame hands worldSpeed to the layer as its scroll step and adds it once to worldOffset:
	// (0, 0) + (-2, 0.5).
	frame();
	EXPECT_DOUBLE_EQ(level->gameScreen->scrollStep.x, -2);
	EXPECT_DOUBLE_EQ(level->gameScreen->scrollStep.y, 0.5);
	EXPECT_DOUBLE_EQ(worldOffset.x, -2);
	EXPECT_DOUBLE_EQ(worldOffset.y, 0.5);

	// With forcedScroll off the layers follow the camera. The midground moves at half the game
	// screen's offset, the background at a sixth, and the effect layer in step with it.
	forcedScroll = false;
	frames(3);
	const double s = level->gameScreen->getScreenOffset().x;
	EXPECT_NE(s, 0);
	EXPECT_DOUBLE_EQ(level->midgroundLayer->getRootEntity()->position.x, s * 0.5);
	EXPECT_DOUBLE_EQ(level->backgroundLayer->getRootEntity()->position.x, s / 6);
	EXPECT_DOUBLE_EQ(level->effectLayer->getRootEntity()->position.x, s);
}

TEST_F(LevelTest, MovementKeysSetAndClearTheirOwnFlags) {
	buildLevel();
	struct Step {
		int key;
		bool down;
		int up, downFlag, left, right;
	};
	// Key codes are ASCII: 97 is a, 100 is d, 115 is s and 119 is w. Each key owns one flag, so
	// pressing or releasing one key never changes another key's flag.
	const Step steps[] = {
		{97, true, 0, 0, 1, 0},  // A
		{100, true, 0, 0, 1, 1}, // D as well: both held
		{97, false, 0, 0, 0, 1}, // releasing A clears only A
		{115, true, 0, 1, 0, 1}, // S
		{119, true, 1, 1, 0, 1}, // W
		{119, false, 0, 1, 0, 1},
		{115, false, 0, 0, 0, 1},
		{100, false, 0, 0, 0, 0},
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.key);
		key(s.key, s.down);
		frame(); // the controls are read at the step
		EXPECT_EQ(moveUp, s.up);
		EXPECT_EQ(moveDown, s.downFlag);
		EXPECT_EQ(moveLeft, s.left);
		EXPECT_EQ(moveRight, s.right);
	}
	// A new level clears them.
	key(97, true);
	frame();
	ASSERT_EQ(moveLeft, 1);
	// A new level starts with every movement flag at 0 even while A is still held. The key is
	// released afterwards so the input object ends the test with no key down.
	rebuildLevel();
	EXPECT_EQ(moveLeft, 0);
	key(97, false);
}

TEST_F(LevelTest, KeyUpOfMStopsAndRestartsTheMusic) {
	buildLevel();
	bgMusic->Play(true);
	ASSERT_TRUE(bgMusic->isPlaying()) << "needs an audio device (the null device will do)";
	// 109 is the m key. Only its release toggles the music, so the down event leaves it playing.
	key(109, true);
	EXPECT_TRUE(bgMusic->isPlaying()) << "key-down does nothing";
	key(109, false);
	EXPECT_FALSE(bgMusic->isPlaying());
	key(109, true);
	key(109, false);
	EXPECT_TRUE(bgMusic->isPlaying());
	bgMusic->Stop();
}

/// An active entity that records the calls the level routes to it.
class RoutedActive : public Enemy {
public:
	// Records the body of the other side of each contact routed here; the first entry is compared
	// below.
	void collidedWith(b2Body *other, PhysicsScreenEvent *) override { touched.push_back(other); }
	std::vector<b2Body *> touched;
};

TEST_F(LevelTest, ContactsAreRoutedByCollisionGroup) {
	buildLevel();
	VexmoorPhysicsScreen *layer = level->gameScreen;
	// With gravity and scrolling off, each pair stays where it was put.
	layer->setGravity(Vector2(0, 0));
	worldSpeed = Vector2(0, 0);
	struct Case {
		int groupX, groupY;
		bool xHears, yHears; // X is told about Y's body, Y about X's
	};
	// Taken together, the cases expect only group 11 to hear of group 3, and only group 3 to hear
	// of group 0; every other pairing stays silent on both sides.
	const Case cases[] = {
		{11, 3, true, false}, // an enemy hears of the bullet
		{3, 11, false, true},
		{3, 0, true, false}, // a bullet hears of the ordinary body
		{0, 3, false, true},
		{0, 0, false, false},
		{11, 0, false, false},
		{3, 3, false, false},
	};
	// Each pair sits 200 units above the last, so no case's bodies touch another case's bodies.
	// The two 20-unit boxes are 10 units apart and overlap, so the first step reports their
	// contact.
	double y = -3000;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.groupX << " / " << c.groupY);
		RoutedActive *x = new RoutedActive();
		RoutedActive *yEntity = new RoutedActive();
		x->width = x->height = yEntity->width = yEntity->height = 20;
		x->setPosition(5000, y, 0);
		yEntity->setPosition(5010, y, 0);
		y -= 200;
		PhysicsScreenEntity *px = layer->addPhysicsChild(x, 1, true, 0, 1, 0, false, false, c.groupX);
		PhysicsScreenEntity *py = layer->addPhysicsChild(yEntity, 1, false, 0, 1, 0, false, false, c.groupY);
		frame();
		EXPECT_EQ(!x->touched.empty(), c.xHears);
		EXPECT_EQ(!yEntity->touched.empty(), c.yHears);
		if (!x->touched.empty()) {
			EXPECT_EQ(x->touched.front(), py->body);
		}
		if (!yEntity->touched.empty()) {
			EXPECT_EQ(yEntity->touched.front(), px->body);
		}
		// The pair leaves play at once, so the next case's frame sees only its own bodies.
		layer->deleteChildNextStep(x);
		layer->deleteChildNextStep(yEntity);
		layer->sweep();
	}
}

TEST_F(LevelTest, PassedBlocksWavesAndAnchorsAreReleased) {
	srand(11);
	buildLevel();
	VexmoorPhysicsScreen *layer = level->gameScreen;
	const PlayRef first = layer->refTo(static_cast<ScreenEntity *>(level->currentBlock));
	const PlayRef firstAnchor = layer->refTo(level->anchors.front());
	// 25 seconds of scrolling: the first block and its anchor are gone.
	frames(1500);
	EXPECT_EQ(first.get(), nullptr) << "the first block left play";
	EXPECT_EQ(firstAnchor.get(), nullptr) << "and its anchor";
	// Whatever the layer still scrolls is still in its tree.
	for (ScreenEntity *e : layer->scrollList) {
		Entity *up = e;
		while (up->getParentEntity() && up->getParentEntity() != layer->getRootEntity()) {
			const std::vector<Entity *> &siblings = up->getParentEntity()->children;
			ASSERT_NE(std::find(siblings.begin(), siblings.end(), up), siblings.end());
			up = up->getParentEntity();
		}
		EXPECT_EQ(up->getParentEntity(), layer->getRootEntity());
	}
	// These bounds show that passed blocks and anchors are removed rather than piling up over the
	// run.
	EXPECT_LT(level->placedBlocks.size(), 12u);
	EXPECT_LT(level->anchors.size(), 15u);
}

TEST_F(LevelTest, AHeroOutOfViewForTwoSecondsShowsTheRestartHint) {
	buildLevel();
	ASSERT_NE(level->restartHint, nullptr);
	EXPECT_FALSE(level->restartHint->visible);
	EXPECT_EQ(level->restartHint->getParentEntity(), level->overlayLayer->getRootEntity());
	frames(10);
	EXPECT_FALSE(level->restartHint->visible);
	// Carried far below the view.
	level->player->body->SetTransform(b2Vec2(0, 200), 0);
	level->player->wheelBody->SetTransform(b2Vec2(0, 200.8f), 0);
	// Sixty frames is 1 s out of view; the next 80 frames bring the total to about 2.3 s.
	frames(60);
	EXPECT_FALSE(level->restartHint->visible) << "not before two seconds";
	frames(80);
	EXPECT_TRUE(level->restartHint->visible);
	EXPECT_EQ(level->restartHint->getText(), "Backspace starts a new run");
}

} // namespace
