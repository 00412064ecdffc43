#include "SceneEntityDrawFixture.h"

#include "KesSceneEntity.h"
#include "KesSceneLine.h"

#include <gtest/gtest.h>

using namespace Kestrune;

namespace {

class SceneLineTest : public KesTest::SceneEntityDrawTest {};

} // namespace

TEST_F(SceneLineTest, LineBetweenTwoEntitiesFollowsThemWhateverItsParent) {
	SceneEntity root;
	SceneEntity lineParent;
	SceneEntity left;
	SceneEntity right;
	left.setPosition(-1.5, 0, -5);
	right.setPosition(1.5, 0, -5);
	// The line's parent is moved down by 1.5 units (about 35 pixels); the line must not be.
	lineParent.setPosition(0, -1.5, 0);
	SceneLine line(&left, &right);
	root.addChild(&lineParent);
	lineParent.addChild(&line);
	root.addChild(&left);
	root.addChild(&right);

	draw(&root);
	EXPECT_TRUE(litNear(64, 48));
	EXPECT_TRUE(litNear(40, 48));
	EXPECT_FALSE(litNear(64, 83));
	EXPECT_FALSE(litNear(20, 48)); // beyond the left entity

	// One unit up is about 23 pixels up.
	left.setPosition(-1.5, 1, -5);
	right.setPosition(1.5, 1, -5);
	draw(&root);
	EXPECT_TRUE(litNear(64, 25));
	EXPECT_FALSE(litNear(64, 48));

	// Without both entities the line joins its own two points.
	line.entity2 = nullptr;
	line.setStart(Vector3(-1.5, -1, -5));
	line.setEnd(Vector3(1.5, -1, -5));
	draw(&root);
	EXPECT_TRUE(litNear(64, 71));
	EXPECT_FALSE(litNear(64, 25));
}
