#include "Kestrune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Kestrune;

namespace {

const double kTol = 1e-6;

void expectVec(const Vector3 &expected, const Vector3 &actual, const char *what) {
	EXPECT_NEAR(expected.x, actual.x, kTol) << what;
	EXPECT_NEAR(expected.y, actual.y, kTol) << what;
	EXPECT_NEAR(expected.z, actual.z, kTol) << what;
}

/// Counts destructions, to see which entities a tree deletes.
struct CountedEntity : public Entity {
	explicit CountedEntity(int *deaths) : deaths(deaths) {}
	~CountedEntity() override { ++*deaths; }
	int *deaths;
};

} // namespace

// World positions of points in small trees, worked out by hand: a point in the child's space
// goes through the child's local matrix (scale, rotation, translation) and then the parents'.
TEST(Entity, ConcatenatedMatricesOfSmallTrees) {
	struct Case {
		const char *name;
		Vector3 parentPos, parentScale;
		double parentRoll;
		Vector3 childPos;
		double childRoll;
		Vector3 localPoint;
		Vector3 expectedWorld;
	};
	const Case cases[] = {
		// Translations add up.
		{"translations", {10, 20, 0}, {1, 1, 1}, 0, {1, 2, 3}, 0, {0, 0, 0}, {11, 22, 3}},
		// Parent roll 90: (x, y) -> (-y, x); scale 2 before it: (1, 5) -> (2, 10) -> (-10, 2).
		{"parent scale and roll", {10, 20, 0}, {2, 2, 2}, 90, {0, 5, 0}, 0, {1, 0, 0}, {0, 22, 0}},
		// Child roll 90 turns its own x axis to y, then the parent's roll turns y to -x.
		{"both rolled", {0, 0, 0}, {1, 1, 1}, 90, {3, 0, 0}, 90, {1, 0, 0}, {-1, 3, 0}},
		// Non-uniform parent scale stretches the child's offset.
		{"non-uniform scale", {0, 0, 5}, {3, 1, 0.5}, 0, {1, 1, 4}, 0, {0, 0, 0}, {3, 1, 7}},
	};
	for (const Case &c : cases) {
		Entity parent;
		Entity *child = new Entity();
		parent.ownsChildren = true;
		parent.addChild(child);
		parent.setPosition(c.parentPos);
		parent.setScale(c.parentScale);
		parent.setRoll(c.parentRoll);
		child->setPosition(c.childPos);
		child->setRoll(c.childRoll);

		Matrix4 world = child->getConcatenatedMatrix();
		expectVec(c.expectedWorld, world.transformPoint(c.localPoint), c.name);
	}
}

TEST(Entity, ThreeLevelsAndRelativeMatrix) {
	Entity grandparent;
	Entity parent;
	Entity child;
	grandparent.addChild(&parent);
	parent.addChild(&child);
	grandparent.setPosition(100, 0, 0);
	parent.setPosition(0, 10, 0);
	parent.setRoll(90);
	child.setPosition(5, 0, 0);

	// (5, 0) rolled by the parent gives (0, 5); + (0, 10); + (100, 0).
	expectVec(Vector3(100, 15, 0), child.getConcatenatedMatrix().getPosition(), "world");
	expectVec(Vector3(0, 15, 0), child.getConcatenatedMatrixRelativeTo(&grandparent).getPosition(),
		"relative to grandparent");
	expectVec(Vector3(5, 0, 0), child.getConcatenatedMatrixRelativeTo(&parent).getPosition(), "relative to parent");

	// The roll-only chain: parent 30 + child 60 = a quarter turn.
	parent.setRoll(30);
	child.setRoll(60);
	grandparent.updateEntityMatrix();
	Matrix4 rollMatrix = child.getConcatenatedRollMatrix();
	expectVec(Vector3(0, 1, 0), rollMatrix.rotateVector(Vector3(1, 0, 0)), "roll chain");
}

TEST(Entity, LocalMatrixIsScaleThenRotationThenTranslation) {
	Entity e;
	e.setScale(2, 3, 1);
	e.setRoll(90);
	e.setPosition(7, 0, 0);
	e.updateEntityMatrix();
	EXPECT_FALSE(e.matrixDirty);
	const Matrix4 &m = e.getTransformMatrix();
	// Row 0 = x axis scaled by 2 and turned to +y; row 1 = y axis scaled by 3 and turned to -x.
	EXPECT_NEAR(0, m.m[0][0], kTol);
	EXPECT_NEAR(2, m.m[0][1], kTol);
	EXPECT_NEAR(-3, m.m[1][0], kTol);
	EXPECT_NEAR(0, m.m[1][1], kTol);
	EXPECT_NEAR(1, m.m[2][2], kTol);
	EXPECT_NEAR(7, m.m[3][0], kTol);
}

TEST(Entity, DirectFieldChangesAreSeenByTheNextMatrixBuild) {
	Entity e;
	e.updateEntityMatrix();
	e.roll = 90; // no setter
	e.position.x = 4;
	e.updateEntityMatrix();
	expectVec(Vector3(4, 1, 0), e.getTransformMatrix().transformPoint(Vector3(1, 0, 0)), "roll and x");

	// setTransformByMatrixPure lasts only until the next rebuild.
	Matrix4 moved;
	moved.setPosition(50, 50, 50);
	e.setTransformByMatrixPure(moved);
	expectVec(Vector3(50, 50, 50), e.getTransformMatrix().getPosition(), "pure");
	e.rebuildTransformMatrix();
	expectVec(Vector3(4, 0, 0), e.getTransformMatrix().getPosition(), "rebuilt");
}

TEST(Entity, QuaternionFollowsAnglesOnlyWhenAnAngleChanges) {
	Entity e;
	e.updateEntityMatrix();
	const double h = std::sqrt(0.5);
	e.setRotationQuat(h, 0, 0, h); // a quarter turn about z
	e.updateEntityMatrix();
	expectVec(Vector3(0, 1, 0), e.getTransformMatrix().rotateVector(Vector3(1, 0, 0)), "quaternion kept");

	// Setting an angle to the value it already has is no change.
	e.setRoll(0);
	e.updateEntityMatrix();
	EXPECT_NEAR(h, e.getRotationQuat().z, kTol);

	e.setRoll(180);
	e.updateEntityMatrix();
	EXPECT_NEAR(0, e.getRotationQuat().w, kTol);
	EXPECT_NEAR(1, e.getRotationQuat().z, kTol);
	expectVec(Vector3(-1, 0, 0), e.getTransformMatrix().rotateVector(Vector3(1, 0, 0)), "angles won");
}

TEST(Entity, LookAtTurnsTheZAxisAwayFromTheTarget) {
	Entity parent;
	Entity e;
	parent.addChild(&e);
	parent.setPosition(10, 0, 0);
	e.setPosition(0, 0, 0); // world (10, 0, 0)

	Entity target;
	target.setPosition(20, 0, 0);
	e.lookAtEntity(&target, Vector3(0, 1, 0));
	EXPECT_TRUE(e.matrixDirty);
	Matrix4 m = e.getConcatenatedMatrix();
	// f = normalize((10, 0, 0) - (20, 0, 0)) = (-1, 0, 0); r = -(f x up) = (0, 0, 1); u = f x r.
	expectVec(Vector3(-1, 0, 0), m.rotateVector(Vector3(0, 0, 1)), "z axis");
	expectVec(Vector3(0, 0, 1), m.rotateVector(Vector3(1, 0, 0)), "x axis");
	expectVec(Vector3(0, 1, 0), m.rotateVector(Vector3(0, 1, 0)), "y axis");
}

TEST(Entity, CombinedValuesWalkTheParentChain) {
	Entity root;
	Entity mid;
	Entity leaf;
	root.addChild(&mid);
	mid.addChild(&leaf);
	root.setPosition(1, 2, 3);
	mid.setPosition(10, 20, 30);
	leaf.setPosition(100, 200, 300);
	root.setScale(2, 3, 4);
	mid.setScale(0.5, 2, 1);
	root.setRoll(10);
	mid.setRoll(20);
	leaf.setRoll(30);
	root.setPitch(5);
	leaf.setYaw(-7);

	EXPECT_EQ(Vector3(111, 222, 333), leaf.getCombinedPosition());
	EXPECT_EQ(Vector3(1, 6, 4), leaf.getCompoundScale());
	EXPECT_DOUBLE_EQ(60, leaf.getCombinedRoll());
	EXPECT_DOUBLE_EQ(5, leaf.getCombinedPitch());
	EXPECT_DOUBLE_EQ(-7, leaf.getCombinedYaw());

	root.setColor(0.5, 1.0, 1.0, 0.5);
	mid.setColor(1.0, 0.5, 1.0, 1.0);
	leaf.setColorInt(255, 255, 51, 255);
	Color combined = leaf.getCombinedColor();
	EXPECT_NEAR(0.5, combined.r, kTol);
	EXPECT_NEAR(0.5, combined.g, kTol);
	EXPECT_NEAR(0.2, combined.b, kTol);
	EXPECT_NEAR(0.5, combined.a, kTol);

	// A parent that does not pass its colour on cuts the chain there.
	mid.colorAffectsChildren = false;
	EXPECT_EQ(leaf.color, leaf.getCombinedColor());
	root.colorAffectsChildren = false;
	EXPECT_EQ(mid.color, mid.getCombinedColor());
}

TEST(Entity, BoundingRadii) {
	Entity parent;
	Entity child;
	parent.addChild(&child);
	parent.setBBoxRadius(1);
	parent.setPosition(3, 4, 0);
	child.setBBoxRadius(2);
	child.setPosition(6, 8, 0);
	EXPECT_NEAR(12, child.getCompoundBBoxRadius(), kTol);
	EXPECT_NEAR(12, parent.getCompoundBBoxRadius(), kTol); // max(1 + 5, 12)
	EXPECT_NEAR(12, parent.getBBoxRadius(), kTol);
	child.setPosition(0, 0, 0);
	EXPECT_NEAR(6, parent.getCompoundBBoxRadius(), kTol);
	EXPECT_NEAR(2, parent.getBBoxRadius(), kTol);
}

TEST(Entity, TreeLinksAndIndexLimits) {
	Entity root;
	Entity a, b, c;
	root.addChild(&a);
	root.addChild(&b);
	root.addChild(&c);
	EXPECT_EQ(&root, b.getParentEntity());
	EXPECT_EQ(3u, root.getNumChildren());
	EXPECT_EQ(&c, root.getChildAtIndex(2));
	EXPECT_EQ(nullptr, root.getChildAtIndex(3));

	root.removeChild(&b);
	ASSERT_EQ(2u, root.getNumChildren());
	EXPECT_EQ(&a, root.getChildAtIndex(0));
	EXPECT_EQ(&c, root.getChildAtIndex(1));
	EXPECT_EQ(&root, b.getParentEntity()); // the removed entity keeps its link
	Entity stranger;
	root.removeChild(&stranger);
	EXPECT_EQ(2u, root.getNumChildren());

	EXPECT_EQ(String(""), root.getTagAtIndex(0));
	root.addTag("t");
	root.addTag("t");
	EXPECT_EQ(2u, root.getNumTags());
	EXPECT_EQ(String(""), root.getTagAtIndex(2));
	root.clearTags();
	EXPECT_FALSE(root.hasTag("t"));
}

TEST(Entity, SearchByIdAndTagIsPreOrderAndSkipsItself) {
	// root(id x)
	//  +- a (id x, tag enemy)
	//  |   +- a1 (id y, tag enemy)
	//  |       +- a11 (id z, tags enemy, Enemy)
	//  +- b (id y, tag enemy)
	Entity root, a, a1, a11, b;
	root.id = "x";
	a.id = "x";
	a1.id = "y";
	a11.id = "z";
	b.id = "y";
	a.addTag("enemy");
	a1.addTag("enemy");
	a11.addTag("Enemy");
	a11.addTag("enemy");
	b.addTag("enemy");
	root.addChild(&a);
	a.addChild(&a1);
	a1.addChild(&a11);
	root.addChild(&b);

	EXPECT_EQ(&a1, root.getEntityById("y", true));  // a's subtree comes before b
	EXPECT_EQ(&b, root.getEntityById("y", false));  // direct children only
	EXPECT_EQ(&a11, root.getEntityById("z", true));
	EXPECT_EQ(nullptr, root.getEntityById("z", false));
	EXPECT_EQ(nullptr, root.getEntityById("Y", true)); // case-sensitive
	EXPECT_EQ(nullptr, a11.getEntityById("z", true)); // never itself
	EXPECT_EQ(&a, root.getEntityById("x", true));    // root's own "x" is not compared

	std::vector<Entity *> all = root.getEntitiesByTag("enemy", true);
	EXPECT_EQ((std::vector<Entity *>{&a, &a1, &a11, &b}), all);
	EXPECT_EQ((std::vector<Entity *>{&a, &b}), root.getEntitiesByTag("enemy", false));
	EXPECT_EQ((std::vector<Entity *>{&a11}), root.getEntitiesByTag("Enemy", true));
	EXPECT_TRUE(a.getEntitiesByTag("none", true).empty());
}

TEST(Entity, PropertiesKeepOneValuePerNameAndSayNullWhenMissing) {
	Entity e;
	EXPECT_EQ(String("null"), e.getEntityProp("health"));
	e.setEntityProp("health", "10");
	e.setEntityProp("speed", "2.5");
	e.setEntityProp("health", "25");
	ASSERT_EQ(2u, e.entityProps.size());
	EXPECT_EQ(String("health"), e.entityProps[0].propName);
	EXPECT_EQ(String("25"), e.getEntityProp("health"));
	EXPECT_EQ(String("2.5"), e.getEntityProp("speed"));
	EXPECT_EQ(String("null"), e.getEntityProp("Health"));
	// An empty value is a value, not a missing property.
	e.setEntityProp("empty", "");
	EXPECT_EQ(String(""), e.getEntityProp("empty"));
}

TEST(Entity, CloneCopiesTheListedSettingsAndNotTheState) {
	Entity source;
	source.ownsChildren = true;
	source.setPosition(1, 2, 3);
	source.setScale(2, 2, 2);
	source.setRoll(45);
	source.setColor(0.1, 0.2, 0.3, 0.4);
	source.typeName = "Thing";
	source.blendingMode = Renderer::BLEND_PREMULTIPLIED_ALPHA;
	source.depthWrite = false;
	source.enableScissor = true;
	source.scissorBox = Rectangle(1, 2, 3, 4);
	source.id = "src";
	source.addTag("a");
	source.addTag("b");
	source.setEntityProp("k", "v");
	source.enabled = false;
	source.visible = false;
	source.colorAffectsChildren = false;
	source.billboardIgnoreScale = true;
	source.setRotationQuat(0, 1, 0, 0);
	int marker = 0;
	source.setUserData(&marker);

	std::unique_ptr<Entity> clone(source.Clone(false, false));
	EXPECT_TRUE(clone->ownsChildren);
	EXPECT_EQ(Vector3(1, 2, 3), clone->position);
	EXPECT_EQ(Vector3(2, 2, 2), clone->scale);
	EXPECT_EQ(45, clone->roll);
	EXPECT_EQ(Color(0.1, 0.2, 0.3, 0.4), clone->color);
	EXPECT_EQ(String("Thing"), clone->typeName);
	EXPECT_EQ(Renderer::BLEND_PREMULTIPLIED_ALPHA, clone->blendingMode);
	EXPECT_FALSE(clone->depthWrite);
	EXPECT_TRUE(clone->enableScissor);
	EXPECT_EQ(4, clone->scissorBox.h);
	EXPECT_EQ(String("src"), clone->id);
	EXPECT_EQ(String("v"), clone->getEntityProp("k"));
	EXPECT_EQ(&marker, clone->getUserData());
	// Not copied: these keep the constructor's values.
	EXPECT_TRUE(clone->enabled);
	EXPECT_TRUE(clone->visible);
	EXPECT_TRUE(clone->colorAffectsChildren);
	EXPECT_FALSE(clone->billboardIgnoreScale);
	EXPECT_EQ(Quaternion(), clone->rotationQuat);
	EXPECT_EQ(nullptr, clone->getParentEntity());

	// applyClone appends the source's tags to the target's own.
	Entity target;
	target.addTag("own");
	source.applyClone(&target, false, false);
	ASSERT_EQ(3u, target.getNumTags());
	EXPECT_EQ(String("own"), target.getTagAtIndex(0));
	EXPECT_EQ(String("a"), target.getTagAtIndex(1));
	EXPECT_EQ(String("b"), target.getTagAtIndex(2));
}

TEST(Entity, CloneDepthAndEditorOnlyChildren) {
	Entity source;
	source.ownsChildren = true;
	Entity *marker = new Entity();
	marker->id = "editorMarker";
	marker->editorOnly = true;
	Entity *body = new Entity();
	body->id = "body";
	body->ownsChildren = true;
	Entity *arm = new Entity();
	arm->id = "arm";
	Entity *armMarker = new Entity();
	armMarker->id = "armMarker";
	armMarker->editorOnly = true;
	body->addChild(arm);
	body->addChild(armMarker);
	source.addChild(marker);
	source.addChild(body);

	struct Case {
		bool deep, ignoreEditorOnly;
		unsigned int topChildren;
		bool hasMarker, hasArm, hasArmMarker;
	};
	const Case cases[] = {
		{false, false, 0, false, false, false},
		{false, true, 0, false, false, false},
		{true, false, 2, true, true, true},
		{true, true, 1, false, true, false},
	};
	for (const Case &c : cases) {
		std::unique_ptr<Entity> clone(source.Clone(c.deep, c.ignoreEditorOnly));
		SCOPED_TRACE(testing::Message() << "deep " << c.deep << " ignoreEditorOnly " << c.ignoreEditorOnly);
		EXPECT_EQ(c.topChildren, clone->getNumChildren());
		EXPECT_EQ(c.hasMarker, clone->getEntityById("editorMarker", true) != nullptr);
		EXPECT_EQ(c.hasArm, clone->getEntityById("arm", true) != nullptr);
		EXPECT_EQ(c.hasArmMarker, clone->getEntityById("armMarker", true) != nullptr);
		Entity *clonedBody = clone->getEntityById("body", false);
		if (c.deep) {
			ASSERT_NE(nullptr, clonedBody);
			EXPECT_NE(body, clonedBody);
			EXPECT_EQ(clone.get(), clonedBody->getParentEntity());
			Entity *clonedArm = clonedBody->getEntityById("arm", false);
			ASSERT_NE(nullptr, clonedArm);
			EXPECT_EQ(clonedBody, clonedArm->getParentEntity());
		}
	}
	// The source's tree is untouched.
	EXPECT_EQ(2u, source.getNumChildren());
	EXPECT_EQ(2u, body->getNumChildren());
}

TEST(Entity, ADeepCloneOwnsTheChildrenItMade) {
	// The original does not own its children (they live on the stack); its deep clone made its
	// own copies and must delete them (the leak checker reports them otherwise).
	Entity original;
	Entity child, grandchild;
	child.addChild(&grandchild);
	original.addChild(&child);
	ASSERT_FALSE(original.ownsChildren);
	Entity *clone = original.Clone(true, false);
	ASSERT_EQ(clone->getNumChildren(), 1u);
	EXPECT_NE(clone->getChildAtIndex(0), &child);
	EXPECT_TRUE(clone->ownsChildren);
	EXPECT_TRUE(clone->getChildAtIndex(0)->ownsChildren);
	delete clone;
	// A shallow clone shares nothing and owns nothing new.
	Entity *shallow = original.Clone(false, false);
	EXPECT_EQ(shallow->getNumChildren(), 0u);
	EXPECT_FALSE(shallow->ownsChildren);
	delete shallow;
}

TEST(Entity, DestructionDeletesChildrenOnlyWhenOwned) {
	int deaths = 0;
	{
		Entity owner;
		owner.ownsChildren = true;
		CountedEntity *child = new CountedEntity(&deaths);
		child->ownsChildren = true;
		child->addChild(new CountedEntity(&deaths));
		owner.addChild(child);
		owner.addChild(new CountedEntity(&deaths));
	}
	EXPECT_EQ(3, deaths);

	deaths = 0;
	CountedEntity survivor(&deaths);
	Entity *formerParent = new Entity();
	formerParent->addChild(&survivor);
	delete formerParent;
	EXPECT_EQ(0, deaths);
	// Still linked to the destroyed parent: the owner is expected to unlink first.
	EXPECT_EQ(formerParent, survivor.getParentEntity());
	survivor.setParentEntity(nullptr);
}

TEST(Entity, DoUpdatesIsPreOrder) {
	struct Recorder : public Entity {
		Recorder(std::vector<String> *log, const char *name) : log(log) { id = name; }
		void Update() override { log->push_back(id); }
		std::vector<String> *log;
	};
	std::vector<String> log;
	Recorder root(&log, "root"), a(&log, "a"), a1(&log, "a1"), b(&log, "b");
	root.addChild(&a);
	a.addChild(&a1);
	root.addChild(&b);
	root.doUpdates();
	EXPECT_EQ((std::vector<String>{"root", "a", "a1", "b"}), log);
}

// Children that add siblings and end themselves inside their own Update, as sprites, bullets and
// spawners do, over many frames. Run under AddressSanitizer, a walk that kept an iterator or
// touched an entity after it deleted itself fails here.
namespace {

int gFrame = 0;

struct Walker : public Entity {
	/// Every entity in the walk is updated exactly once per frame it spends in the tree.
	void Update() override {
		EXPECT_NE(gFrame, lastFrame) << "updated twice in one frame";
		lastFrame = gFrame;
		updates++;
	}
	int lastFrame = -1;
	int updates = 0;
};

/// Lives a few frames, then leaves its parent: either deleting itself on the spot or handing
/// itself to a list that is deleted after the walk.
struct Mortal : public Walker {
	Mortal(int lifetime, bool deleteSelf, std::vector<Entity *> *graveyard)
		: lifetime(lifetime), deleteSelf(deleteSelf), graveyard(graveyard) {
		ownsChildren = true;
		addChild(new Walker()); // a grandchild of the walk's root, to be walked after its parent
	}
	void Update() override {
		Walker::Update();
		if (--lifetime > 0)
			return;
		Entity *parent = getParentEntity();
		parent->removeChild(this);
		if (deleteSelf) {
			delete this;
			return;
		}
		graveyard->push_back(this);
	}
	int lifetime;
	bool deleteSelf;
	std::vector<Entity *> *graveyard;
};

/// Appends new mortal siblings to its parent every frame.
struct Spawner : public Walker {
	explicit Spawner(std::vector<Entity *> *graveyard) : graveyard(graveyard) {}
	void Update() override {
		Walker::Update();
		for (int i = 0; i < 3; i++) {
			int lifetime = 1 + (spawned % 5);
			bool deleteSelf = (spawned % 2) == 0;
			getParentEntity()->addChild(new Mortal(lifetime, deleteSelf, graveyard));
			spawned++;
		}
	}
	int spawned = 0;
	std::vector<Entity *> *graveyard;
};

} // namespace

TEST(Entity, UpdateWalkSurvivesChildrenAddingSiblingsAndEndingThemselves) {
	std::vector<Entity *> graveyard;
	Entity root;
	root.ownsChildren = true;
	Walker *first = new Walker();
	root.addChild(first);
	root.addChild(new Spawner(&graveyard));
	root.addChild(new Mortal(3, true, &graveyard));
	Walker *last = new Walker();
	root.addChild(last);

	const int frames = 200;
	for (gFrame = 0; gFrame < frames; gFrame++) {
		root.doUpdates();
		// Nobody that is still in the tree was skipped this frame, grandchildren included.
		for (unsigned int i = 0; i < root.getNumChildren(); i++) {
			Walker *child = static_cast<Walker *>(root.getChildAtIndex(i));
			EXPECT_EQ(gFrame, child->lastFrame) << "child " << i << " skipped in frame " << gFrame;
			for (unsigned int k = 0; k < child->getNumChildren(); k++)
				EXPECT_EQ(gFrame, static_cast<Walker *>(child->getChildAtIndex(k))->lastFrame);
		}
		for (Entity *dead : graveyard)
			delete dead;
		graveyard.clear();
	}
	EXPECT_EQ(frames, first->updates);
	EXPECT_EQ(frames, last->updates);
	// Mortals live 1 to 5 frames and three are born each frame, so the tree stays small.
	EXPECT_LT(root.getNumChildren(), 3u + 3u * 6u);
	EXPECT_GT(root.getNumChildren(), 3u);
}

TEST(Entity, UpdateWalkWhenAChildRemovesOrReordersSiblings) {
	// root: early1, early2, remover (with a grandchild), after1, after2. The remover's Update
	// changes the list; every child still in it is updated once, grandchild included.
	struct Remover : public Walker {
		void Update() override {
			Walker::Update();
			Entity *parent = getParentEntity();
			for (Entity *victim : victims)
				parent->removeChild(victim);
			if (moveToFront) { // as ScreenEntity::moveChildBottom does
				auto &list = parent->children;
				list.erase(std::find(list.begin(), list.end(), this));
				list.insert(list.begin(), this);
				parent->childrenChanged();
			}
			victims.clear();
		}
		std::vector<Entity *> victims;
		bool moveToFront = false;
	};
	struct Case {
		const char *name;
		int removeEarly; ///< How many of the two earlier siblings the remover removes.
		bool removeLater; ///< Whether it also removes its next sibling (which then is not updated).
		bool moveToFront;
	} cases[] = {
		{"one earlier sibling", 1, false, false},
		{"two earlier siblings", 2, false, false},
		{"two earlier and the next", 2, true, false},
		{"moves itself to the front", 0, false, true},
		{"removes one and moves to the front", 1, false, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		gFrame = 7;
		Entity root;
		Walker early1, early2, after1, after2, grandchild;
		Remover remover;
		remover.addChild(&grandchild);
		root.addChild(&early1);
		root.addChild(&early2);
		root.addChild(&remover);
		root.addChild(&after1);
		root.addChild(&after2);
		if (c.removeEarly >= 1)
			remover.victims.push_back(&early1);
		if (c.removeEarly >= 2)
			remover.victims.push_back(&early2);
		if (c.removeLater)
			remover.victims.push_back(&after1);
		remover.moveToFront = c.moveToFront;
		root.doUpdates();
		EXPECT_EQ(1, early1.updates);
		EXPECT_EQ(1, early2.updates);
		EXPECT_EQ(1, remover.updates);
		EXPECT_EQ(1, grandchild.updates);
		EXPECT_EQ(c.removeLater ? 0 : 1, after1.updates);
		EXPECT_EQ(1, after2.updates);
		EXPECT_EQ(5u - c.removeEarly - (c.removeLater ? 1 : 0), root.getNumChildren());
	}
}

TEST(Entity, RenderTraversalWithoutARendererDrawsNothing) {
	struct Drawn : public Entity {
		void Render() override { renders++; }
		int renders = 0;
	};
	Drawn root;
	Drawn child;
	root.addChild(&child);
	root.transformAndRender();
	EXPECT_EQ(0, root.renders);
	EXPECT_EQ(0, child.renders);
}
