// A long run of the real level, played by the scripted player: game time at a fixed 1/60 s frame
// step, no sleeping, with blocks, waves and spawners coming and going, the weapon firing and the
// space bar's particle bursts. The player must cross 30 random blocks in a row without leaving
// the view, and what the game holds must level off: the entities of every layer, the bodies of
// the world, the tweens, the scroll list, the anchors and the placed blocks are no larger at the
// end than in the first minute, up to a small margin.

#include "GameWorldFixture.h"

#include "Player.h"
#include "ScriptedPlayer.h"

#include "KesTweenManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Kestrune;
using VexmoorTest::GameWorldTest;

namespace {

size_t subtreeSize(const Entity *e) {
	size_t n = 1;
	for (const Entity *child : e->children)
		n += subtreeSize(child);
	return n;
}

struct Counts {
	size_t entities = 0;
	size_t bodies = 0;
	size_t tweens = 0;
	size_t scrollList = 0;
	size_t anchors = 0;
	size_t blocks = 0;

	void takeMax(const Counts &c) {
		entities = std::max(entities, c.entities);
		bodies = std::max(bodies, c.bodies);
		tweens = std::max(tweens, c.tweens);
		scrollList = std::max(scrollList, c.scrollList);
		anchors = std::max(anchors, c.anchors);
		blocks = std::max(blocks, c.blocks);
	}
};

/// The scripted player's hands on the test platform core's input object, as the platform core
/// applies host events.
class CoreControls : public VexmoorPlay::Controls {
public:
	explicit CoreControls(TestCore *testCore) : testCore(testCore) {}

protected:
	void sendKey(KesKEY keyCode, bool down) override {
		core->getInput()->setKeyState(keyCode, 0, down, ticks());
	}
	void sendButton(bool down, int x, int y) override {
		core->getInput()->setMousePosition(x, y, ticks());
		core->getInput()->setMouseButtonState(0, down, ticks());
	}
	void sendMove(int x, int y) override { core->getInput()->setMousePosition(x, y, ticks()); }

private:
	int ticks() const { return (int)testCore->getTicks(); }
	TestCore *testCore;
};

class LongRunTest : public GameWorldTest {
protected:
	Counts count() const {
		Counts c;
		Screen *layers[] = {level->backgroundLayer, level->midgroundLayer, level->effectLayer, level->gameScreen,
			level->reticuleLayer, level->overlayLayer};
		for (Screen *layer : layers)
			c.entities += subtreeSize(layer->getRootEntity()) - 1;
		c.bodies = (size_t)level->gameScreen->getWorld()->GetBodyCount();
		c.tweens = CoreServices::getInstance()->getTweenManager()->getNumTweens();
		c.scrollList = level->gameScreen->scrollList.size();
		c.anchors = level->anchors.size();
		c.blocks = level->placedBlocks.size();
		return c;
	}
};

// The scripted player plays on until it has crossed 30 random blocks in a row (and at least three
// minutes of game time have passed), never leaving the view; every twentieth second it holds the
// space bar for a second of particle bursts. The highest counts of each second are kept: those of
// the final half minute may not be much above those of the first minute's second half.
TEST_F(LongRunTest, ThirtyBlocksPlayedAndEverythingLevelsOff) {
	constexpr unsigned kSeed = 99;
	constexpr int kBlocks = 30;
	constexpr int kMinimumSeconds = 180;
	constexpr int kSecondsCap = 15 * 60;
	buildLevel();
	// The hero's weapon seeds the generator from the wall clock while the level is built.
	srand(kSeed);
	CoreControls controls(testCore.get());
	VexmoorPlay::Bot bot(controls, 640, 360);

	VexmoorPlay::BlockCounter blocks(level);
	std::vector<Counts> perSecond;
	testing::internal::CaptureStdout(); // spawners and clouds announce themselves
	for (int second = 0; second < kSecondsCap && (blocks.crossed() < kBlocks || second < kMinimumSeconds); second++) {
		Counts highest;
		for (int f = 0; f < 60; f++) {
			bot.play(level);
			controls.key(KEY_SPACE, second % 20 == 5);
			frame();
			blocks.update();
			if (!VexmoorPlay::Bot::heroInView(level)) {
				testing::internal::GetCapturedStdout();
				FAIL() << "the hero left the view at " << second << " s, after " << blocks.crossed()
					   << " blocks; last blocks attached: " << blocks.lastAttached();
			}
			if (f % 10 == 0)
				highest.takeMax(count());
		}
		perSecond.push_back(highest);
	}
	testing::internal::GetCapturedStdout();
	controls.releaseAll();
	EXPECT_GE(blocks.crossed(), kBlocks) << "blocks crossed in " << kSecondsCap << " s";

	Counts first, last;
	for (size_t s = 30; s < 60; s++)
		first.takeMax(perSecond[s]);
	for (size_t s = perSecond.size() - 30; s < perSecond.size(); s++)
		last.takeMax(perSecond[s]);
	printf("%d blocks in %zu s; minute 1 / last half minute highs: entities %zu / %zu, bodies %zu / %zu, "
		   "tweens %zu / %zu, scroll list %zu / %zu, anchors %zu / %zu, blocks %zu / %zu\n",
		blocks.crossed(), perSecond.size(), first.entities, last.entities, first.bodies, last.bodies, first.tweens,
		last.tweens, first.scrollList, last.scrollList, first.anchors, last.anchors, first.blocks, last.blocks);
	auto bound = [](size_t minuteOne) { return minuteOne + minuteOne / 4 + 40; };
	EXPECT_LE(last.entities, bound(first.entities));
	EXPECT_LE(last.bodies, bound(first.bodies));
	EXPECT_LE(last.tweens, bound(first.tweens));
	EXPECT_LE(last.scrollList, bound(first.scrollList));
	EXPECT_LE(last.anchors, first.anchors + 3);
	EXPECT_LE(last.blocks, first.blocks + 3);
	// The run really had things in play.
	EXPECT_GT(first.bodies, 20u);
	EXPECT_GT(last.entities, 50u);
}

} // namespace

