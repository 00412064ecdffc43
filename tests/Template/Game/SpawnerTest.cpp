// Spawners placed in a real level: settings from the block entity, the fixed 1/60 s countdown,
// spawns handed to the level's block placement, terrain spawns, and the spawner's own end.

#include "GameObjectFixture.h"

#include "Level.h"
#include "Spawner.h"

#include "KesScreenEntityInstance.h"

using namespace Kestrune;
using KesTest::GameObjectTest;

namespace {

// Both the spawner's "from" setting and the filter that picks spawned pieces out of the game layer
// use this path.
const char *const PIECE = "data/entities/piece.entity2d";

/// The block entity a spawner replaces, with its settings.
std::unique_ptr<ScreenEntity> marker(const char *numSpawns, const char *frequency, bool terrain) {
	std::unique_ptr<ScreenEntity> e = std::make_unique<ScreenEntity>();
	e->addTag("spawnerEntity");
	if (terrain)
		e->addTag("terrain");
	e->setEntityProp("from", PIECE);
	if (numSpawns)
		e->setEntityProp("numSpawns", numSpawns);
	if (frequency)
		e->setEntityProp("frequency", frequency);
	e->setPosition(300, -50);
	return e;
}

} // namespace

class SpawnerTest : public GameObjectTest {
protected:
	void SetUp() override {
		GameObjectTest::SetUp();
		// The level's constructor prints; that output is captured and dropped.
		testing::internal::CaptureStdout();
		level = new Level();
		testing::internal::GetCapturedStdout();
		steppedLayer = level->gameScreen;
	}
	void TearDown() override {
		// Cleared before the level is deleted, so the fixture never holds a pointer into a deleted
		// layer.
		steppedLayer = nullptr;
		delete level;
		GameObjectTest::TearDown();
	}

	/// The pieces the spawners have placed in the game layer, in layer order.
	std::vector<ScreenEntityInstance *> pieces() const {
		std::vector<ScreenEntityInstance *> out;
		for (Entity *child : level->gameScreen->rootEntity.children) {
			// Only entity instances loaded from PIECE count, so the spawners themselves and other
			// children are left out.
			ScreenEntityInstance *i = dynamic_cast<ScreenEntityInstance *>(child);
			if (i && i->getFileName() == PIECE)
				out.push_back(i);
		}
		return out;
	}

	// A spawner that has finished takes itself out of the game layer, so this is how the tests see
	// its end.
	bool inGame(const Entity *e) const {
		for (Entity *child : level->gameScreen->rootEntity.children)
			if (child == e)
				return true;
		return false;
	}

	/// Plays frames until the spawner is gone (or limit frames); returns the frames (1-based)
	/// in which it printed a spawn.
	std::vector<int> spawnFrames(Spawner *spawner, int limit) {
		std::vector<int> spawned;
		// The loop stops as soon as the spawner has left the layer, so frames after its end are
		// not played.
		for (int f = 1; f <= limit && inGame(spawner); f++) {
			testing::internal::CaptureStdout();
			frame();
			const std::string printed = testing::internal::GetCapturedStdout();
			if (printed.find("... Spawning Entity\n") != std::string::npos)
				spawned.push_back(f);
		}
		return spawned;
	}

	Level *level = nullptr;
};

TEST_F(SpawnerTest, TakesItsSettingsFromTheBlockEntity) {
	struct Case {
		const char *numSpawns;
		const char *frequency;
		bool terrain;
		int spawnsLeft;
		double period;
	};
	const Case cases[] = {
		{nullptr, nullptr, false, 1, -1000},
		{"3", "0.5", true, 3, 0.5},
		{"2.9", "1.25", false, 2, 1.25},
		{"0", nullptr, false, 0, -1000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.numSpawns ? c.numSpawns : "-") << " " << (c.frequency ? c.frequency : "-"));
		std::unique_ptr<ScreenEntity> source = marker(c.numSpawns, c.frequency, c.terrain);
		// A scale of 2 on x shows that the spawner takes over the block entity's scale.
		source->scale = Vector3(2, 1, 1);
		testing::internal::CaptureStdout();
		std::unique_ptr<Spawner> spawner = std::make_unique<Spawner>(level, source.get());
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "Spawner created\n");
		EXPECT_EQ(spawner->spawnsLeft, c.spawnsLeft);
		EXPECT_DOUBLE_EQ(spawner->period, c.period);
		EXPECT_EQ(spawner->terrain, c.terrain);
		EXPECT_EQ(spawner->sourceFile, PIECE);
		// The countdown starts at 0, so the first spawn comes in the first frame.
		EXPECT_DOUBLE_EQ(spawner->countdown, 0);
		// The block entity's placement and tags came along.
		EXPECT_EQ(spawner->position, Vector3(300, -50, 0));
		EXPECT_EQ(spawner->scale, Vector3(2, 1, 1));
		EXPECT_TRUE(spawner->hasTag("spawnerEntity"));

		// A clone keeps every setting and points at the same level.
		std::unique_ptr<Spawner> copy(static_cast<Spawner *>(spawner->Clone(true, true)));
		EXPECT_EQ(copy->spawnsLeft, spawner->spawnsLeft);
		EXPECT_DOUBLE_EQ(copy->period, spawner->period);
		EXPECT_EQ(copy->terrain, spawner->terrain);
		EXPECT_EQ(copy->sourceFile, spawner->sourceFile);
		EXPECT_EQ(copy->level, level);
	}
}

TEST_F(SpawnerTest, SpawnsOnAFixedSixtiethOfASecondCountdown) {
	struct Case {
		const char *name;
		const char *numSpawns;
		const char *frequency;
		std::vector<int> frames;
	};
	const Case cases[] = {
		{"three, no frequency", "3", nullptr, {1, 2, 3}},
		// 30 subtractions of 1/60 leave 0.5 a tiny bit above 0: the 31st reaches it.
		{"two at 0.5 s", "2", "0.5", {1, 32}},
		{"none", "0", nullptr, {}},
		{"one by default", nullptr, nullptr, {1}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const size_t before = pieces().size();
		std::unique_ptr<ScreenEntity> source = marker(c.numSpawns, c.frequency, false);
		Spawner *spawner = new Spawner(level, source.get());
		// Once added, the spawner belongs to the game layer, which deletes it when it leaves.
		level->gameScreen->addChild(spawner);
		// The clock does not matter: frames of any length count 1/60 s each.
		std::vector<int> spawned = spawnFrames(spawner, 100);
		EXPECT_EQ(spawned, c.frames);
		// A spawner with nothing to spawn leaves as well.
		EXPECT_FALSE(inGame(spawner)) << "still there after 100 frames";
		EXPECT_EQ(pieces().size(), before + c.frames.size());
	}
}

TEST_F(SpawnerTest, TheClockDoesNotChangeTheCountdown) {
	std::unique_ptr<ScreenEntity> source = marker("2", "0.5", false);
	Spawner *spawner = new Spawner(level, source.get());
	level->gameScreen->addChild(spawner);
	std::vector<int> spawned;
	for (int f = 1; f <= 40 && inGame(spawner); f++) {
		// 50 ms of ticks per frame is 20 frames a second, yet the spawns still come in frames 1
		// and 32, so each frame counts 1/60 s whatever the clock says.
		testCore->advanceTicks(50); // 20 frames per second
		testing::internal::CaptureStdout();
		frame();
		if (testing::internal::GetCapturedStdout().find("Spawning") != std::string::npos)
			spawned.push_back(f);
	}
	EXPECT_EQ(spawned, (std::vector<int>{1, 32}));
}

TEST_F(SpawnerTest, SpawnsArePlacedAtTheSpawnerAndTerrainBecomesTheCurrentBlock) {
	struct Case {
		bool terrain;
	};
	const Case cases[] = {{false}, {true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.terrain);
		Entity *blockBefore = level->currentBlock;
		std::unique_ptr<ScreenEntity> source = marker("1", nullptr, c.terrain);
		source->setRoll(10);
		// A roll of 10 and a mirrored scale test that the spawn takes the spawner's placement, not
		// the piece file's own.
		source->scale = Vector3(-1, 1, 1);
		Spawner *spawner = new Spawner(level, source.get());
		level->gameScreen->addChild(spawner);
		std::vector<ScreenEntityInstance *> before = pieces();
		frame();
		std::vector<ScreenEntityInstance *> after = pieces();
		ASSERT_EQ(after.size(), before.size() + 1);
		ScreenEntityInstance *spawn = after.back();
		EXPECT_NEAR(spawn->position.x, 300, 1e-9);
		EXPECT_NEAR(spawn->position.y, -50, 1e-9);
		EXPECT_DOUBLE_EQ(spawn->getRoll(), 10);
		EXPECT_EQ(spawn->scale, Vector3(-1, 1, 1));
		// The spawn is the whole entity file, with its child "rightPoint".
		EXPECT_NE(spawn->getEntityById("rightPoint", true), nullptr);
		// Only a terrain spawn becomes the level's current block; any other spawn leaves the block
		// as it was.
		EXPECT_EQ(level->currentBlock, c.terrain ? spawn : blockBefore);
		// With one spawn to give, the spawner leaves in the same frame it spawns.
		EXPECT_FALSE(inGame(spawner));
	}
}
