// A long run of the real level: three minutes of game time at a fixed 1/60 s frame step, no
// sleeping, with blocks, waves and spawners coming and going, the weapon fired in bursts and
// the space bar's particle bursts. What the game holds must level off: the entities of every
// layer, the bodies of the world, the tweens, the scroll list, the anchors and the placed blocks
// are no larger in the third minute than in the first, up to a small margin.

#include "GameWorldFixture.h"

#include "Player.h"

#include "KesTweenManager.h"

#include <algorithm>
#include <cstdio>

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
	/// One second of play: the weapon fires for half of it at the reticule ahead of the hero,
	/// and every twentieth second the space bar is held.
	Counts playSecond(int second) {
		Counts highest;
		core->getInput()->setMousePosition(560, 300, (int)testCore->getTicks());
		for (int f = 0; f < 60; f++) {
			if (f == 0)
				mouseButton(0, true);
			if (f == 30)
				mouseButton(0, false);
			if (f == 0 && second % 20 == 5)
				key(32, true);
			if (f == 59 && second % 20 == 5)
				key(32, false);
			frame();
			if (f % 10 == 0)
				highest.takeMax(count());
		}
		return highest;
	}
};

TEST_F(LongRunTest, ThreeMinutesLevelOff) {
	srand(99);
	buildLevel();
	Counts first, third;
	testing::internal::CaptureStdout(); // spawners announce themselves
	for (int second = 0; second < 180; second++) {
		Counts c = playSecond(second);
		if (second >= 30 && second < 60)
			first.takeMax(c);
		if (second >= 150)
			third.takeMax(c);
		// A hero lost off the view is brought back, as a player would with backspace; the
		// level itself carries on.
		if (level->player->body->GetPosition().y * 10 > 400) {
			level->player->body->SetTransform(b2Vec2(0, -5), 0);
			level->player->wheelBody->SetTransform(b2Vec2(0, -4.2f), 0);
			level->player->body->SetLinearVelocity(b2Vec2(0, 0));
			level->player->wheelBody->SetLinearVelocity(b2Vec2(0, 0));
		}
	}
	testing::internal::GetCapturedStdout();
	printf("minute 1 / minute 3 highs: entities %zu / %zu, bodies %zu / %zu, tweens %zu / %zu, scroll list %zu / %zu, "
		   "anchors %zu / %zu, blocks %zu / %zu\n",
		first.entities, third.entities, first.bodies, third.bodies, first.tweens, third.tweens, first.scrollList,
		third.scrollList, first.anchors, third.anchors, first.blocks, third.blocks);
	auto bound = [](size_t minuteOne) { return minuteOne + minuteOne / 4 + 40; };
	EXPECT_LE(third.entities, bound(first.entities));
	EXPECT_LE(third.bodies, bound(first.bodies));
	EXPECT_LE(third.tweens, bound(first.tweens));
	EXPECT_LE(third.scrollList, bound(first.scrollList));
	EXPECT_LE(third.anchors, first.anchors + 3);
	EXPECT_LE(third.blocks, first.blocks + 3);
	// The run really had things in play.
	EXPECT_GT(first.bodies, 20u);
	EXPECT_GT(third.entities, 50u);
}

} // namespace
