// The game's numeric helpers: ranges of the random helpers over many draws, and the projection.

#include "Globals.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The fixed seed makes the 20000 draws repeatable. Over 151 possible values, both 0 and 150 must
// turn up, so both bounds are inclusive. RandomInt(5, 5) must give 5 every time, so a range of one
// value works too.
TEST(GlobalsTest, RandomIntCoversBothEnds) {
	srand(7);
	bool sawMin = false, sawMax = false;
	for (int i = 0; i < 20000; i++) {
		int v = RandomInt(0, 150);
		ASSERT_GE(v, 0);
		ASSERT_LE(v, 150);
		sawMin |= (v == 0);
		sawMax |= (v == 150);
	}
	EXPECT_TRUE(sawMin);
	EXPECT_TRUE(sawMax);
	for (int i = 0; i < 100; i++) {
		EXPECT_EQ(RandomInt(5, 5), 5);
	}
}

// The first call passes the bounds high first (-200, -250), and the checks accept any value
// between them, so the order of the arguments must not matter. Equal bounds must give exactly that
// bound back.
TEST(GlobalsTest, RandomNumberStaysInRangeEitherWayRound) {
	srand(11);
	for (int i = 0; i < 20000; i++) {
		double v = RandomNumber(-200, -250);
		ASSERT_LE(v, -200.0);
		ASSERT_GE(v, -250.0);
		double w = RandomNumber(0.5f, 2.7f);
		ASSERT_GE(w, 0.5f);
		ASSERT_LE(w, 2.7f);
		EXPECT_EQ(RandomNumber(3.25f, 3.25f), 3.25);
	}
}

// The angle is in degrees. At 90 the point moves along +y by the distance (20 + 2 = 22). At 180 it
// moves along -x (0 - 5 = -5). The input z of 7 does not survive.
TEST(GlobalsTest, ProjectPointAtAngleDropsZ) {
	Kestrune::Vector3 p = ProjectPointAtAngle(Kestrune::Vector3(10, 20, 7), 90, 2);
	EXPECT_NEAR(p.x, 10.0, 1e-6);
	EXPECT_NEAR(p.y, 22.0, 1e-9);
	EXPECT_EQ(p.z, 0.0);
	Kestrune::Vector3 q = ProjectPointAtAngle(Kestrune::Vector3(0, 0, 0), 180, 5);
	EXPECT_NEAR(q.x, -5.0, 1e-6);
	EXPECT_NEAR(q.y, 0.0, 1e-6);
}

// Every global is first set away from its starting value, so each check below proves that
// ResetGlobals wrote it.
TEST(GlobalsTest, ResetGlobalsGivesTheStartingSettingsBack) {
	worldSpeed = Kestrune::Vector2(3, 4);
	worldOffset = Kestrune::Vector2(-100, 7);
	moveUp = moveDown = moveLeft = moveRight = 1;
	autorun = forcedScroll = screenShaders = false;
	ResetGlobals();
	EXPECT_EQ(worldSpeed.x, -1.5);
	EXPECT_EQ(worldSpeed.y, 0);
	EXPECT_EQ(worldOffset.x, 0);
	EXPECT_EQ(worldOffset.y, 0);
	EXPECT_EQ(moveUp + moveDown + moveLeft + moveRight, 0);
	EXPECT_TRUE(autorun);
	EXPECT_TRUE(forcedScroll);
	EXPECT_TRUE(screenShaders);
}
