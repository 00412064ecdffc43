// The game layer's scroll model: bodies and scroll-listed entities moved by the scroll step
// before the physics step, the cull line far off the left edge (culled entities are deleted
// with their bodies, the hero and the anchors never), camera-follow mode, and the deferred
// deletions with their observers. A real world stepped through the layer's own Update, with the
// test core's clock; a GL context for the reticule's picture.

#include "GLTestContext.h"
#include "TestCore.h"

#include "Globals.h"
#include "Reticule.h"
#include "VexmoorPhysicsScreen.h"

#include "KesPhysicsScreenEntity.h"
#include "KesScreenEntity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Kestrune::PhysicsScreenEntity;
using Kestrune::ScreenEntity;

namespace {

/// A plain entity that reports its deletion.
class Probe : public ScreenEntity {
public:
	Probe(double x, double y, double w, double h, int *deletions) : deletions(deletions) {
		setPosition(x, y, 0);
		width = w;
		height = h;
	}
	~Probe() override { ++*deletions; }
	int *deletions;
};

class GameLayerTest : public KesTest::GLTest {
protected:
	void SetUp() override {
		KesTest::GLTest::SetUp();
		if (HasFatalFailure())
			return;
		testCore = std::make_unique<Kestrune::TestCore>();
		core = testCore.get();
		layer = std::make_unique<VexmoorPhysicsScreen>(10, 60, 35, 35);
		layer->setGravity(Kestrune::Vector2(0, 0));
		forcedScroll = true;
		autorun = true;
		worldSpeed = Kestrune::Vector2(-1.5, 0);
		worldOffset = Kestrune::Vector2(0, 0);
	}
	void TearDown() override {
		// What the layer still holds is the test's: taken out the way the game does it; the
		// hero's entity after the layer, which deletes the hero's pairing.
		ScreenEntity *heroEntity = (layer && layer->hero) ? layer->hero->getScreenEntity() : nullptr;
		if (layer) {
			for (Kestrune::Entity *e : layer->getRootEntity()->children)
				layer->deleteChildNextStep(static_cast<ScreenEntity *>(e));
			layer->sweep();
		}
		layer.reset();
		delete heroEntity;
		delete reticule;
		reticule = nullptr;
		core = nullptr;
		testCore.reset();
		KesTest::GLTest::TearDown();
		forcedScroll = true;
		autorun = true;
		worldSpeed = Kestrune::Vector2(-1.5, 0);
	}

	/// A box body for a new probe added to the layer; the layer owns the probe from now on.
	Probe *box(double x, double y, double w = 100, double h = 20, bool isStatic = false) {
		Probe *p = new Probe(x, y, w, h, &deletions);
		layer->addPhysicsChild(p, PhysicsScreenEntity::ENTITY_RECT, isStatic, 0.5, 1, 0, false, false, 0);
		return p;
	}
	bool tracked(ScreenEntity *e) const { return layer->getPhysicsByScreenEntity(e) != nullptr; }
	double bodyX(ScreenEntity *e) const {
		return layer->getPhysicsByScreenEntity(e)->body->GetPosition().x * layer->getWorldScale();
	}
	/// One step of the layer as the level runs it: its Update (scroll, cull, physics step),
	/// then the sweep.
	void frame(Kestrune::Vector2 step) {
		layer->scrollStep = step;
		layer->Update();
		layer->sweep();
	}
	void removeNow(ScreenEntity *e) {
		layer->deleteChildNextStep(e);
		layer->sweep();
	}

	std::unique_ptr<Kestrune::TestCore> testCore;
	std::unique_ptr<VexmoorPhysicsScreen> layer;
	int deletions = 0;
};

TEST_F(GameLayerTest, CullLineTakesOutAndDeletesOnlyWhatIsFarLeft) {
	struct Case {
		double x;
		const char *id;
		bool culled;
	};
	// Width 100: the right edge is x + 50; the line is at -800.
	const Case cases[] = {{-851, "", true}, {-849, "", false}, {-2000, "root", false}, {-799.9 - 50, "", false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.x);
		deletions = 0;
		Probe *p = box(c.x, 0);
		p->id = c.id;
		const int bodies = layer->getWorld()->GetBodyCount();
		frame(Kestrune::Vector2(-1.5, 0));
		if (c.culled) {
			EXPECT_EQ(deletions, 1);
			EXPECT_EQ(layer->getWorld()->GetBodyCount(), bodies - 1);
			EXPECT_EQ(layer->getRootEntity()->getNumChildren(), 0u);
		} else {
			EXPECT_EQ(deletions, 0);
			ASSERT_TRUE(tracked(p));
			EXPECT_NEAR(bodyX(p), c.x - 1.5, 1e-3);
			removeNow(p);
			EXPECT_EQ(deletions, 1);
		}
	}
}

TEST_F(GameLayerTest, TwoNeighboursCulledInOneFrameAndTheRestStillMoves) {
	Probe *keptBefore = box(0, 0);
	box(-900, 40);
	box(-950, 80);
	Probe *keptAfter = box(200, 120);
	const std::vector<ScreenEntity *> scrolled = {new Probe(10, 10, 4, 4, &deletions)};
	layer->addChild(scrolled[0]);
	layer->addToScrollList(scrolled[0]);
	frame(Kestrune::Vector2(-1.5, 0));
	EXPECT_EQ(deletions, 2);
	EXPECT_EQ(layer->getWorld()->GetBodyCount(), 2);
	EXPECT_NEAR(bodyX(keptBefore), -1.5, 1e-3);
	EXPECT_NEAR(bodyX(keptAfter), 198.5, 1e-3);
	EXPECT_DOUBLE_EQ(scrolled[0]->position.x, 8.5);
}

TEST_F(GameLayerTest, ZeroStepMovesAndCullsNothing) {
	Probe *far = box(-2000, 0);
	Probe *near = box(30, 0);
	Probe *listed = new Probe(5, 6, 4, 4, &deletions);
	layer->addChild(listed);
	layer->addToScrollList(listed);
	for (int i = 0; i < 3; i++)
		frame(Kestrune::Vector2(0, 0));
	EXPECT_EQ(deletions, 0);
	EXPECT_NEAR(bodyX(far), -2000, 1e-3);
	EXPECT_NEAR(bodyX(near), 30, 1e-3);
	EXPECT_DOUBLE_EQ(listed->position.x, 5);
	EXPECT_DOUBLE_EQ(listed->position.y, 6);
}

TEST_F(GameLayerTest, NoscrollBodiesKeepTheirPlace) {
	Probe *fixed = box(-900, 0);
	fixed->addTag("noscroll");
	Probe *moving = box(100, 0);
	for (int i = 0; i < 10; i++)
		frame(Kestrune::Vector2(-1.5, 0.5));
	EXPECT_EQ(deletions, 0) << "a noscroll body is neither moved nor culled";
	EXPECT_NEAR(bodyX(fixed), -900, 1e-3);
	EXPECT_NEAR(bodyX(moving), 85, 1e-3);
	EXPECT_NEAR(layer->getPhysicsByScreenEntity(moving)->body->GetPosition().y * 10, 5, 1e-3);
}

TEST_F(GameLayerTest, TheHeroIsNeverCulled) {
	Probe *heroEntity = box(-1500, 0, 22, 22);
	layer->hero = layer->getPhysicsByScreenEntity(heroEntity);
	Probe *other = box(-1500, 100);
	for (int i = 0; i < 5; i++)
		frame(Kestrune::Vector2(-1.5, 0));
	EXPECT_EQ(deletions, 1);
	EXPECT_FALSE(tracked(other));
	ASSERT_TRUE(tracked(heroEntity));
	EXPECT_NE(layer->hero->body, nullptr);
	// The hero moved with the world all along.
	EXPECT_NEAR(bodyX(heroEntity), -1507.5, 1e-3);
	// Nor can it be deleted alone: it goes with the layer.
	layer->deleteChildNextStep(heroEntity);
	frame(Kestrune::Vector2(0, 0));
	EXPECT_TRUE(tracked(heroEntity));
}

TEST_F(GameLayerTest, CameraFollowMovesTheViewNotTheWorld) {
	forcedScroll = false;
	Probe *heroEntity = box(100, 0, 22, 22, true);
	layer->hero = layer->getPhysicsByScreenEntity(heroEntity);
	Probe *crate = box(300, 0, 20, 20, true);
	reticule = new Reticule("data/gfx/reticule.png", 18, 18, nullptr);
	reticule->position.set(50, 100, 0);
	frame(Kestrune::Vector2(-1.5, 0)); // whatever the level handed over, the world stands still
	EXPECT_DOUBLE_EQ(worldSpeed.x, -110);
	EXPECT_DOUBLE_EQ(worldSpeed.y, -4);
	EXPECT_FALSE(autorun);
	EXPECT_DOUBLE_EQ(layer->getScreenOffset().x, -108.5);
	EXPECT_DOUBLE_EQ(layer->scrollStep.x, 0);
	EXPECT_NEAR(bodyX(crate), 300, 1e-3);

	// The vertical follow stops at the limits of worldOffset.
	worldOffset.y = -17;
	frame(Kestrune::Vector2(0, 0));
	EXPECT_DOUBLE_EQ(worldSpeed.y, 0);
	reticule->position.y = -100;
	worldOffset.y = 16;
	frame(Kestrune::Vector2(0, 0));
	EXPECT_DOUBLE_EQ(worldSpeed.y, 0);
	worldOffset.y = 0;
	frame(Kestrune::Vector2(0, 0));
	EXPECT_DOUBLE_EQ(worldSpeed.y, 4);
}

TEST_F(GameLayerTest, DeferredDeletionHappensOnceAfterTheStep) {
	Probe *p = box(0, 0);
	layer->deleteChildNextStep(p);
	layer->deleteChildNextStep(p);
	layer->deleteChildNextStep(nullptr);
	EXPECT_TRUE(layer->isDeletionPending(p));
	EXPECT_EQ(deletions, 0);
	EXPECT_TRUE(tracked(p)) << "nothing goes before the step";
	frame(Kestrune::Vector2(-1.5, 0));
	EXPECT_EQ(deletions, 1);
	EXPECT_EQ(layer->getWorld()->GetBodyCount(), 0);
	EXPECT_TRUE(layer->physicsChildren.empty());
	EXPECT_TRUE(layer->deleteList.empty());
}

TEST_F(GameLayerTest, WhatLeavesPlayGoesWithItsOwnedChildrenAndItsReferencesReadNull) {
	// A block owning a box with a body and a scrolled marker; the block is marked.
	Probe *block = new Probe(0, 0, 10, 10, &deletions);
	block->ownsChildren = true;
	Probe *boxInBlock = new Probe(40, 0, 20, 20, &deletions);
	Probe *marker = new Probe(80, 0, 1, 1, &deletions);
	block->addChild(boxInBlock);
	block->addChild(marker);
	layer->addChild(block);
	layer->trackPhysicsChild(boxInBlock, PhysicsScreenEntity::ENTITY_RECT, true, 0.5, 1, 0, false, false, 0);
	layer->addToScrollList(marker);
	const PlayRef toMarker = layer->refTo(marker);
	const PlayRef toBox = layer->refTo(boxInBlock);
	EXPECT_FALSE(layer->isDeletionPending(marker));
	layer->deleteChildNextStep(block);
	EXPECT_TRUE(layer->isDeletionPending(marker)) << "an owned child goes with its owner";
	EXPECT_EQ(toMarker.get(), marker) << "marked, but still in play until the sweep";

	// A culled box that is also scroll-listed: out of play at the cull, deleted at the sweep.
	Probe *culled = box(-1000, 0);
	layer->addToScrollList(culled);
	const PlayRef toCulled = layer->refTo(culled);
	Probe *kept = box(0, 50);
	const PlayRef toKept = layer->refTo(kept);
	layer->scrollStep = Kestrune::Vector2(-1.5, 0);
	layer->Update();
	EXPECT_EQ(toCulled.get(), nullptr);
	EXPECT_EQ(deletions, 0);
	layer->sweep();

	EXPECT_EQ(deletions, 4);
	EXPECT_EQ(toMarker.get(), nullptr);
	EXPECT_EQ(toBox.get(), nullptr);
	EXPECT_TRUE(layer->scrollList.empty());
	EXPECT_EQ(layer->getWorld()->GetBodyCount(), 1);
	EXPECT_TRUE(tracked(kept));
	EXPECT_EQ(toKept.get(), kept);
	EXPECT_FALSE(layer->isDeletionPending(kept));

	// An entity a destructor marks during the sweep goes in the same sweep.
	struct Chained : Probe {
		Chained(VexmoorPhysicsScreen *layer, ScreenEntity *next, int *deletions)
			: Probe(0, 0, 1, 1, deletions), layer(layer), next(next) {}
		~Chained() override { layer->deleteChildNextStep(next); }
		VexmoorPhysicsScreen *layer;
		ScreenEntity *next;
	};
	layer->addChild(new Chained(layer.get(), kept, &deletions));
	layer->deleteChildNextStep(static_cast<ScreenEntity *>(layer->getRootEntity()->children.back()));
	layer->sweep();
	EXPECT_EQ(deletions, 6);
	EXPECT_EQ(toKept.get(), nullptr);
	EXPECT_TRUE(layer->deleteList.empty());

	// References outlive the layer and read null once it is gone.
	Probe *last = box(0, 0);
	const PlayRef toLast = layer->refTo(last);
	EXPECT_EQ(toLast.get(), last);
	layer->deleteChildNextStep(last);
	layer.reset();
	EXPECT_EQ(toLast.get(), nullptr);
	EXPECT_EQ(deletions, 7) << "the layer sweeps what is still marked when it goes";
}

} // namespace
