// Chains and bridges in a real game layer: growth one link per frame, pins to the anchor, to
// what the first link touched or to what a link touched while growing, the "takesChain" rule,
// and never a pin to an entity the layer is deleting.

#include "GameObjectFixture.h"

#include "Chain.h"

#include "KesPhysicsScreenEntity.h"
#include "KesScreenShape.h"

#include <set>

using namespace Kestrune;
using KesTest::ContactWatch;
using KesTest::GameObjectTest;

class ChainTest : public GameObjectTest {
protected:
	void SetUp() override {
		GameObjectTest::SetUp();
		makeLayer();
		worldSpeed.set(0, 0);
		// The level's anchor: an entity "root" high above the view with a static body only.
		anchorEntity = new ScreenEntity();
		anchorEntity->id = "root";
		anchorEntity->width = anchorEntity->height = 10;
		anchorEntity->setPosition(0, -500);
		anchor = layer->trackPhysicsChild(anchorEntity, 1, true, 0.1, 1, 0, false, false, 0);
		afterLayer.push_back(anchorEntity);
		// The game's routing of link contacts (groups -2 and below) to their chains.
		router = std::make_unique<ContactWatch>(layer);
		router->onContact = [](PhysicsScreenEvent *event) {
			b2Fixture *a = event->contact->GetFixtureA();
			b2Fixture *b = event->contact->GetFixtureB();
			Chain *ownerA = a->GetFilterData().groupIndex <= -2 ? Chain::ownerOfLink(a->GetBody()) : nullptr;
			Chain *ownerB = b->GetFilterData().groupIndex <= -2 ? Chain::ownerOfLink(b->GetBody()) : nullptr;
			if (ownerA)
				ownerA->collidedWith(b->GetBody(), event);
			if (ownerB)
				ownerB->collidedWith(a->GetBody(), event);
		};
	}
	void TearDown() override {
		router.reset();
		GameObjectTest::TearDown();
	}

	/// A block in the layer holding one 6 × 16 link at (x, y) (the tagged entity), and a chain
	/// made from it as the level makes one.
	Chain *makeChain(double x, double y, int group) {
		ScreenEntity *block = new ScreenEntity();
		block->ownsChildren = true;
		ScreenShape *link = new ScreenShape(ScreenShape::SHAPE_RECT, 6, 16, 0, 0);
		link->addTag(group == -2 ? "chain" : "bridge");
		link->setPosition(x, y);
		block->addChild(link);
		layer->addChild(block);
		Chain *chain = new Chain(link, layer, anchor, group, group != -2);
		layer->addEntity(chain);
		return chain;
	}

	/// A body of the layer: a box of that size at (x, y) with tags.
	ScreenEntity *makeBody(double x, double y, double w, double h, bool isStatic, const char *tags = "") {
		ScreenShape *e = new ScreenShape(ScreenShape::SHAPE_RECT, w, h, 0, 0);
		e->setPosition(x, y);
		for (const String &tag : String(tags).split(","))
			if (!tag.empty())
				e->addTag(tag);
		layer->addPhysicsChild(e, 1, isStatic, 0.5, 1, 0, false, false, 0);
		return e;
	}

	b2Body *bodyOf(ScreenEntity *e) const {
		PhysicsScreenEntity *p = layer->getPhysicsByScreenEntity(e);
		return p ? p->body : nullptr;
	}

	/// Whether a joint of the world joins the two entities' bodies.
	bool pinned(ScreenEntity *a, ScreenEntity *b) const {
		b2Body *ba = bodyOf(a), *bb = bodyOf(b);
		for (b2Joint *j = layer->getWorld()->GetJointList(); j; j = j->GetNext())
			if ((j->GetBodyA() == ba && j->GetBodyB() == bb) || (j->GetBodyA() == bb && j->GetBodyB() == ba))
				return true;
		return false;
	}

	/// A contact of the chain's link with other, as the layer reports it.
	void touch(Chain *chain, ScreenEntity *link, ScreenEntity *other) {
		PhysicsScreenEvent event;
		event.firstEntity = link;
		event.secondEntity = other;
		chain->collidedWith(bodyOf(other), &event);
	}

	ScreenEntity *anchorEntity = nullptr;
	PhysicsScreenEntity *anchor = nullptr;
	std::unique_ptr<ContactWatch> router;
};

TEST_F(ChainTest, AChainTouchingNothingGrowsToElevenLinksInTenFrames) {
	Chain *chain = makeChain(100, -100, -2);
	ASSERT_EQ(chain->links.size(), 1u);
	EXPECT_FALSE(chain->links[0]->ownsChildren);
	for (int f = 1; f <= 10; f++) {
		frame();
		EXPECT_EQ(chain->links.size(), (size_t)f + 1) << "frame " << f;
		EXPECT_EQ(chain->finished, f == 10);
	}
	frames(5);
	ASSERT_EQ(chain->links.size(), 11u);
	EXPECT_TRUE(chain->finished);

	// One link length apart down the rope, each pinned to the one above, the first to the anchor.
	EXPECT_TRUE(pinned(chain->links[0], anchorEntity));
	for (size_t i = 0; i < chain->links.size(); i++) {
		SCOPED_TRACE(i);
		ScreenEntity *link = chain->links[i];
		EXPECT_NEAR(link->position.x, 100, 1e-3);
		EXPECT_NEAR(link->position.y, -100 + 16.0 * i, 1e-3);
		b2Fixture *f = bodyOf(link)->GetFixtureList();
		EXPECT_TRUE(f->IsSensor());
		EXPECT_FLOAT_EQ(f->GetFriction(), 0);
		EXPECT_FLOAT_EQ(f->GetRestitution(), 1);
		EXPECT_FLOAT_EQ(f->GetDensity(), 0.8f);
		EXPECT_EQ(f->GetFilterData().groupIndex, -2);
		EXPECT_EQ(Chain::ownerOfLink(bodyOf(link)), chain);
		if (i > 0) {
			EXPECT_TRUE(pinned(link, chain->links[i - 1]));
		}
	}
	EXPECT_EQ(layer->getWorld()->GetJointCount(), 11);
	// The ten clones are children of the layer.
	int clones = 0;
	for (Entity *child : layer->rootEntity.children)
		clones += std::find(chain->links.begin(), chain->links.end(), child) != chain->links.end();
	EXPECT_EQ(clones, 10);
	// Other bodies are not chains.
	EXPECT_EQ(Chain::ownerOfLink(anchor->body), nullptr);
}

TEST_F(ChainTest, ChainLinksSleepThroughTheScrollBridgeLinksWake) {
	struct Case {
		int group;
		bool sensor;
		float friction, restitution;
		bool awake;
	};
	const Case cases[] = {{-2, true, 0, 1, false}, {-3, false, 1, 0.1f, true}};
	worldSpeed.set(-1.5, 0);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.group);
		Chain *chain = makeChain(300 + 50 * c.group, -100, c.group);
		frames(3);
		ASSERT_EQ(chain->links.size(), 4u);
		for (size_t i = 0; i + 1 < chain->links.size(); i++) {
			b2Body *body = bodyOf(chain->links[i]);
			EXPECT_EQ(body->IsAwake(), c.awake) << i;
			EXPECT_EQ(body->GetFixtureList()->IsSensor(), c.sensor);
			EXPECT_FLOAT_EQ(body->GetFixtureList()->GetFriction(), c.friction);
			EXPECT_FLOAT_EQ(body->GetFixtureList()->GetRestitution(), c.restitution);
		}
		// Both move with the world (the first link from where its first update pinned it).
		EXPECT_NEAR(bodyOf(chain->links[0])->GetPosition().x * 10, 300 + 50 * c.group - 3, 1e-3);
	}
}

TEST_F(ChainTest, ABridgeStopsAndPinsAtTheLinkThatTouches) {
	worldSpeed.set(-1.5, 0); // the scroll wakes bridge links, so their contacts are reported
	Chain *bridge = makeChain(100, -100, -3);
	// The fifth link (centre -36) reaches into the box whose top is at -42; the fourth ends at -44.
	ScreenEntity *box = makeBody(100, -42 + 50, 200, 100, true);
	frames(12);
	ASSERT_EQ(bridge->links.size(), 5u);
	EXPECT_TRUE(bridge->finished);
	EXPECT_EQ(bridge->endAttachment, box);
	EXPECT_TRUE(pinned(bridge->links[4], box));
	EXPECT_TRUE(pinned(bridge->links[0], anchorEntity));
	EXPECT_EQ(layer->getWorld()->GetJointCount(), 6);
}

TEST_F(ChainTest, OnlyEnemiesTaggedTakesChainCatchAChain) {
	struct Case {
		const char *tags;
		bool caught;
	};
	const Case cases[] = {{"", true}, {"enemy", false}, {"enemy,takesChain", true}, {"takesChain", true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tags);
		Chain *chain = makeChain(100, -100, -2);
		ScreenEntity *other = makeBody(400, 0, 20, 20, false, c.tags);
		frames(3);
		touch(chain, chain->links[2], other);
		frame();
		EXPECT_EQ(chain->finished, c.caught);
		EXPECT_EQ(chain->links.size(), c.caught ? 4u : 5u);
		EXPECT_EQ(pinned(chain->links.back(), other), c.caught);
		// Once finished nothing more is taken.
		ScreenEntity *late = makeBody(450, 0, 20, 20, false);
		touch(chain, chain->links[1], late);
		frame();
		if (c.caught) {
			EXPECT_EQ(chain->endAttachment, other);
			EXPECT_FALSE(pinned(chain->links.back(), late));
		}
	}
}

TEST_F(ChainTest, WhatTheFirstLinkTouchesBeforeItsFirstUpdateHoldsItInsteadOfTheAnchor) {
	worldSpeed.set(-1.5, 0);
	// A bridge whose first link starts inside a ledge: the contact comes in the first step,
	// before the chain's first update.
	Chain *bridge = makeChain(100, -100, -3);
	ScreenEntity *ledge = makeBody(100, -100, 60, 10, true);
	frame();
	EXPECT_EQ(bridge->startAttachment, ledge);
	EXPECT_TRUE(bridge->anchored);
	EXPECT_TRUE(pinned(bridge->links[0], ledge));
	EXPECT_FALSE(pinned(bridge->links[0], anchorEntity));
	// The start attachment never becomes the end attachment: the rope grows on.
	frames(10);
	EXPECT_EQ(bridge->links.size(), 11u);
	EXPECT_EQ(bridge->endAttachment, nullptr);

	// The same from a reported contact with the link as the second entity.
	Chain *chain = makeChain(300, -100, -2);
	ScreenEntity *post = makeBody(500, -200, 10, 10, true);
	PhysicsScreenEvent event;
	event.firstEntity = post;
	event.secondEntity = chain->links[0];
	chain->collidedWith(bodyOf(post), &event);
	frame();
	EXPECT_TRUE(pinned(chain->links[0], post));
	EXPECT_FALSE(pinned(chain->links[0], anchorEntity));
}

TEST_F(ChainTest, NeverPinsToAnEntityTheLayerIsDeleting) {
	struct Case {
		const char *name;
		bool queuedBeforeContact;
		bool atTheStart;
		bool chainUpdatesBeforeTheStep; ///< Queued later in the same update walk as the chain.
	};
	const Case cases[] = {
		{"end, queued before the contact", true, false, false},
		{"end, queued after the contact", false, false, false},
		{"end, queued in the walk before the chain's update", false, false, true},
		{"start, queued before the contact", true, true, false},
		{"start, queued after the contact", false, true, false},
		{"start, queued in the walk before the chain's update", false, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Chain *chain = makeChain(100, -100, -2);
		ScreenEntity *doomed = makeBody(400, 0, 20, 20, false, "enemy,takesChain");
		if (!c.atTheStart)
			frames(3);
		const size_t links = chain->links.size();
		ScreenEntity *link = c.atTheStart ? chain->links[0] : chain->links[1];
		if (c.queuedBeforeContact)
			layer->deleteChildNextStep(doomed);
		touch(chain, link, doomed);
		if (!c.queuedBeforeContact)
			layer->deleteChildNextStep(doomed);
		if (c.chainUpdatesBeforeTheStep) {
			// The chain's own update comes before the layer deletes the entity.
			chain->Update();
			EXPECT_FALSE(chain->finished);
			EXPECT_FALSE(pinned(chain->links[0], doomed));
			EXPECT_FALSE(pinned(chain->links.back(), doomed));
			EXPECT_EQ(chain->links.size(), links + 1);
		}
		frame();
		// The entity and its body are gone; the chain holds neither and grows on.
		EXPECT_EQ(chain->endAttachment, nullptr);
		EXPECT_EQ(chain->startAttachment, nullptr);
		EXPECT_FALSE(chain->finished);
		EXPECT_EQ(chain->links.size(), links + (c.chainUpdatesBeforeTheStep ? 2 : 1));
		if (c.atTheStart) {
			EXPECT_TRUE(pinned(chain->links[0], anchorEntity));
		}
		std::set<b2Body *> bodies;
		for (b2Body *b = layer->getWorld()->GetBodyList(); b; b = b->GetNext())
			bodies.insert(b);
		for (b2Joint *j = layer->getWorld()->GetJointList(); j; j = j->GetNext()) {
			EXPECT_TRUE(bodies.count(j->GetBodyA()));
			EXPECT_TRUE(bodies.count(j->GetBodyB()));
		}
		frames(12);
		EXPECT_EQ(chain->links.size(), 11u);
	}
}

TEST_F(ChainTest, AChainWhoseLinksAreAllCulledEndsItself) {
	Chain *chain = makeChain(100, -100, -2);
	frames(12);
	ASSERT_EQ(chain->links.size(), 11u);
	// One huge step to the left, then the next scroll culls every link, now far past the cull
	// line (the anchor "root" stays).
	worldSpeed.set(-2000, 0);
	frame();
	EXPECT_EQ(chain->links.size(), 11u);
	worldSpeed.set(-1.5, 0);
	frame();
	bool chainInLayer = false;
	for (Entity *child : layer->rootEntity.children)
		chainInLayer = chainInLayer || child == static_cast<Entity *>(chain);
	EXPECT_FALSE(chainInLayer);
	EXPECT_EQ(layer->getWorld()->GetBodyCount(), 1);
	EXPECT_EQ(layer->getWorld()->GetJointCount(), 0);
}
