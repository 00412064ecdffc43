/*
 * Tests how a Skeleton loads and plays animation files. Each test writes skeleton and animation
 * bytes into a per-test scratch folder, loads them, and picks an animation with playAnimation. It
 * then steps frames that advance the test core's clock, run the core's frame and then
 * Skeleton::Update, and only after that reads the bone matrices. The cases cover restarting versus
 * continuing the current animation, once versus repeating at the end, rotation tweens that need
 * four equal-length curves, tracks naming missing bones or unknown curves, broken files that fail
 * with one log line, and a save-and-reload round trip compared frame by frame.
 */
#include "SkeletonFiles.h"
#include "TestCore.h"
#include "TestFiles.h"

#include "KesBezierCurve.h"
#include "KesBone.h"
#include "KesBoneTrack.h"
#include "KesSkeleton.h"
#include "KesSkeletonAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace Kestrune;
using KesTest::BoneRecord;
using KesTest::CurveRecord;
using KesTest::TrackRecord;

namespace {

// sqrt(0.5) is both the cosine and the sine of 45 degrees, so (w, x, y, z) = (kHalf, 0, 0, kHalf)
// is a 90 degree turn about z; the kTurn curves run from the identity (1, 0, 0, 0) to it.
const float kHalf = static_cast<float>(std::sqrt(0.5));

/// Position x from 0 to 10 over the animation.
const CurveRecord kSlideX{BoneTrack::CURVE_POSITION_X, {{0, 0}, {1, 10}}};
/// A quarter turn about z over the animation, one rotation component per curve.
const CurveRecord kTurnW{BoneTrack::CURVE_ROTATION_W, {{0, 1}, {1, kHalf}}};
// x and y stay 0 at both points but still need curves: a rotation tween is only built when all
// four components have one, as RotationNeedsAllFourCurves checks.
const CurveRecord kTurnX{BoneTrack::CURVE_ROTATION_X, {{0, 0}, {1, 0}}};
const CurveRecord kTurnY{BoneTrack::CURVE_ROTATION_Y, {{0, 0}, {1, 0}}};
const CurveRecord kTurnZ{BoneTrack::CURVE_ROTATION_Z, {{0, 0}, {1, kHalf}}};

/// Animations run on the tween clock of a test core: each frame moves it on by 100 ms, runs the
/// core's frame (timers and tweens) and then the skeleton's Update.
class SkeletonAnimationTest : public ::testing::Test {
protected:
	// Starts the core clock at a known reading before any frame, so every test's first frames()
	// call sees the same ticks.
	void SetUp() override { core.setTicks(1000); }

	// Returns the full path; callers pass .c_str() of the returned temporary within the same full
	// expression, so the pointer stays valid for the loader call.
	std::string write(const std::string &name, const KesTest::LittleEndianBytes &contents) {
		const std::string path = scratch / name;
		KesTest::writeBytes(path, contents.bytes);
		return path;
	}

	/// A skeleton of one bone "arm" at (1, 2, 3).
	Skeleton *loadArm() {
		// Replaces any earlier skeleton, so the looping tests start each case from a fresh bone
		// with no animations.
		skeleton = std::make_unique<Skeleton>(write("arm.skeleton", KesTest::skeletonFile({BoneRecord{"arm"}.at(1, 2, 3)})).c_str());
		return skeleton.get();
	}

	// Needs a skeleton loaded first; the file is named after the animation, and addAnimation's
	// result is returned so callers can ASSERT on it.
	bool addAnimation(const std::string &name, const std::vector<TrackRecord> &tracks, float duration = 1) {
		return skeleton->addAnimation(name.c_str(), write(name + ".anim", KesTest::animationFile(duration, tracks)).c_str());
	}

	void frames(int count) {
		for (int i = 0; i < count; i++) {
			core.advanceTicks(100);
			core.Update();
			skeleton->Update();
		}
	}

	/// The animated bone position.
	Vector3 armPosition() const { return skeleton->getBone(0)->boneMatrix.getPosition(); }

	// Value-parameterised gtest names contain '/', which is replaced by '_' so the folder name
	// stays a single path component.
	static std::string scratchName() {
		const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
		std::string name = std::string(info->test_suite_name()) + "." + info->name();
		std::replace(name.begin(), name.end(), '/', '_');
		return name;
	}

	// The core outlives the skeleton: tweens leave the tween manager when they are deleted.
	TestCore core;
	KesTest::ScratchFolder scratch{scratchName()};
	// Declared after core, so it is destroyed before core, as the comment above core requires.
	std::unique_ptr<Skeleton> skeleton;
};

// Counts newline characters only, so one complete log line gives 1 and an unterminated last line
// is not counted.
size_t lineCount(const std::string &text) {
	return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST_F(SkeletonAnimationTest, PlayingTheCurrentAnimationAgainRestartsOnlyWhenOnce) {
	loadArm();
	ASSERT_TRUE(addAnimation("slide", {{0, {kSlideX}}}));
	ASSERT_TRUE(addAnimation("still", {{0, {}}}));
	ASSERT_NE(skeleton->getAnimation("slide"), nullptr);
	EXPECT_EQ(skeleton->getAnimation("slide")->getDuration(), 1.0);

	// false means repeating; slide becomes current at once, before any frame runs.
	skeleton->playAnimation("slide", false);
	EXPECT_EQ(skeleton->getCurrentAnimation(), skeleton->getAnimation("slide"));
	// The first frame starts the tween clock; the next ones move the bone.
	frames(3);
	// After three frames the tween has taken two 100 ms steps, so x has left 0 but is short of 10.
	const double early = armPosition().x;
	EXPECT_GT(early, 0.0);
	frames(2);
	const double afterFive = armPosition().x;
	EXPECT_GT(afterFive, early);
	// Still below 9 after 0.4 s of the 1 s animation, so the run has not reached its end.
	EXPECT_LT(afterFive, 9.0);
	// No curve for y and z: the loaded position stays.
	EXPECT_EQ(armPosition().y, 2.0);
	EXPECT_EQ(armPosition().z, 3.0);

	// Again, repeating: it goes on where it was.
	skeleton->playAnimation("slide", false);
	frames(1);
	EXPECT_GT(armPosition().x, afterFive);

	// Again, once: it starts from the beginning and runs through the same poses (its clock is
	// already running, so one frame fewer reaches the same point).
	skeleton->playAnimation("slide", true);
	frames(2);
	// Exact equality: after the restart, two frames land on the same tween time as the earlier
	// three, so the pose must match bit for bit.
	EXPECT_EQ(armPosition().x, early);

	// Unknown names and indices change nothing.
	skeleton->playAnimation("missing", true);
	// Only indices 0 and 1 exist, so 2 is one past the end and -1 is negative.
	skeleton->playAnimationByIndex(2, true);
	skeleton->playAnimationByIndex(-1, true);
	EXPECT_EQ(skeleton->getCurrentAnimation(), skeleton->getAnimation("slide"));

	skeleton->playAnimationByIndex(1, false);
	EXPECT_EQ(skeleton->getCurrentAnimation(), skeleton->getAnimation("still"));
	frames(2);
	// still has one empty track, so switching to it puts the arm back at its loaded (1, 2, 3)
	// instead of where slide left x.
	EXPECT_EQ(armPosition(), Vector3(1, 2, 3));
}

// 15 frames are 14 tween steps of 100 ms after the first frame starts the clock, which is 1.4 s
// against a 1 s duration; once holds x at the end value 10, while repeating has started over,
// which the check bounds by x below 1.
TEST_F(SkeletonAnimationTest, OnceHoldsTheEndAndRepeatingStartsOver) {
	for (bool once : {true, false}) {
		SCOPED_TRACE(once ? "once" : "repeating");
		// Reloading each pass gives the repeating case a skeleton without the once case's
		// animation or pose.
		loadArm();
		ASSERT_TRUE(addAnimation("slide", {{0, {kSlideX}}}));
		skeleton->playAnimation("slide", once);
		// 15 frames: 1.4 seconds of tween time.
		frames(15);
		if (once)
			EXPECT_NEAR(armPosition().x, 10.0, 1e-6);
		else
			EXPECT_LT(armPosition().x, 1.0);
	}
}

TEST_F(SkeletonAnimationTest, TrackWithoutPositionCurvesKeepsTheLoadedPositionWhileItTurns) {
	loadArm();
	ASSERT_TRUE(addAnimation("turn", {{0, {kTurnW, kTurnX, kTurnY, kTurnZ}}}));
	skeleton->playAnimation("turn", false);
	EXPECT_TRUE(skeleton->getCurrentAnimation()->getBoneTrack(0)->hasRotationTween());
	frames(6);

	Bone *arm = skeleton->getBone(0);
	// With no position curves the bone keeps its loaded (1, 2, 3) rather than being moved to the
	// origin.
	EXPECT_EQ(armPosition(), Vector3(1, 2, 3));
	// Part of the way round z: x turns towards y, z stays put.
	EXPECT_LT(arm->boneMatrix.m[0][0], 0.99);
	EXPECT_GT(arm->boneMatrix.m[0][1], 0.1);
	EXPECT_NEAR(arm->boneMatrix.m[2][2], 1.0, 1e-9);
	// The bone entity is drawn in the same pose.
	EXPECT_EQ(arm->getTransformMatrix(), arm->boneMatrix);
}

TEST_F(SkeletonAnimationTest, RotationNeedsAllFourCurvesWithTheSameNumberOfPoints) {
	// Three points against two in x, y and z; the second case leaves out y and z. Either way the
	// track loads without a rotation tween, while kSlideX still animates x.
	const CurveRecord longerW{BoneTrack::CURVE_ROTATION_W, {{0, 1}, {0.5f, 0.9f}, {1, kHalf}}};
	struct Case {
		const char *name;
		std::vector<CurveRecord> curves;
	};
	const Case cases[] = {
		{"w has a point more", {kSlideX, longerW, kTurnX, kTurnY, kTurnZ}},
		{"y and z missing", {kSlideX, kTurnW, kTurnX}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		loadArm();
		ASSERT_TRUE(addAnimation("bad-turn", {{0, c.curves}}));
		skeleton->playAnimation("bad-turn", false);
		EXPECT_FALSE(skeleton->getCurrentAnimation()->getBoneTrack(0)->hasRotationTween());
		frames(6);
		// The position still moves; the rotation stays the identity.
		Matrix4 pose = skeleton->getBone(0)->boneMatrix;
		EXPECT_GT(pose.getPosition().x, 1.0);
		// Zeroing the translation leaves only the rotation part, which is compared with a default
		// Matrix4.
		pose.setPosition(0, 0, 0);
		EXPECT_EQ(pose, Matrix4());
	}
}

TEST_F(SkeletonAnimationTest, TracksOfMissingBonesAndUnknownCurvesAnimateNothing) {
	loadArm();
	// Bone indices 5 and -1 name no bone in the one-bone skeleton, and bone 0's track has curve
	// types 12 and -2; the file still loads with all three tracks.
	ASSERT_TRUE(addAnimation("stray", {
		{5, {kSlideX}},
		{-1, {kSlideX}},
		{0, {CurveRecord{12, {{0, 0}, {1, 10}}}, CurveRecord{-2, {{0, 0}}}}},
	}));
	SkeletonAnimation *stray = skeleton->getAnimation("stray");
	ASSERT_EQ(stray->getNumBoneTracks(), 3u);
	EXPECT_EQ(stray->getBoneTrack(0)->getBone(), nullptr);
	EXPECT_EQ(stray->getBoneTrack(1)->getBone(), nullptr);
	// Neither unknown curve type is stored: none of the in-range slots of the third track gets a
	// curve.
	for (int type = 0; type < BoneTrack::NUM_CURVES; type++)
		EXPECT_EQ(stray->getBoneTrack(2)->getCurve(type), nullptr);

	skeleton->playAnimation("stray", false);
	// A track without a bone is not initialised when its animation starts playing.
	EXPECT_FALSE(stray->getBoneTrack(0)->isInitialized());
	frames(4);
	Bone *arm = skeleton->getBone(0);
	// After four frames the bone still equals its base matrix, so no stray track reached it.
	EXPECT_EQ(arm->boneMatrix, arm->baseMatrix);
}

TEST_F(SkeletonAnimationTest, BrokenFilesFailWithOneLogLineAndAddNoAnimation) {
	loadArm();
	// A valid two-track file with its last four bytes removed, so the reader runs out partway
	// through.
	KesTest::LittleEndianBytes cut = KesTest::animationFile(1, {{0, {kSlideX}}, {0, {}}});
	cut.bytes.resize(cut.bytes.size() - 4);

	struct Case {
		std::string name;
		KesTest::LittleEndianBytes contents;
		std::string cause;
	};
	// The hand-built files follow the order the builders write: a float duration and a track
	// count, then per track a bone index and a curve count, then per curve a type and a point
	// count followed by point pairs. Each case inflates one count past what the file holds.
	const Case cases[] = {
		{"tracks", KesTest::LittleEndianBytes().f32(1).u32(0x10000000u).i32(0).u32(0), "track count exceeds the file"},
		{"curves", KesTest::LittleEndianBytes().f32(1).u32(1).i32(0).u32(100000).i32(7).u32(0), "curve count exceeds the file"},
		{"points", KesTest::LittleEndianBytes().f32(1).u32(1).i32(0).u32(1).i32(7).u32(0xFFFFFFFFu).f32(0).f32(0),
			"point count exceeds the file"},
		{"cut", cut, "ends early"},
		{"empty", KesTest::LittleEndianBytes(), "ends early"},
		{"nan", KesTest::animationFile(std::numeric_limits<float>::quiet_NaN(), {{0, {kSlideX}}}), "finite"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = write(c.name + ".anim", c.contents);
		::testing::internal::CaptureStderr();
		EXPECT_FALSE(skeleton->addAnimation(c.name.c_str(), file.c_str()));
		const std::string log = ::testing::internal::GetCapturedStderr();
		// Each failure must log exactly one line that names both the file path and the cause
		// phrase.
		EXPECT_EQ(lineCount(log), 1u) << log;
		EXPECT_NE(log.find(file), std::string::npos) << log;
		EXPECT_NE(log.find(c.cause), std::string::npos) << log;
		EXPECT_EQ(skeleton->getAnimation(c.name.c_str()), nullptr);
	}
	// None of the six broken files left an animation behind.
	EXPECT_EQ(skeleton->getNumAnimations(), 0u);

	::testing::internal::CaptureStderr();
	// A file that does not exist fails the same way, with one log line and nothing added.
	EXPECT_FALSE(skeleton->addAnimation("missing", (scratch / "missing.anim").c_str()));
	EXPECT_EQ(lineCount(::testing::internal::GetCapturedStderr()), 1u);
	EXPECT_EQ(skeleton->getNumAnimations(), 0u);
}

// A skeleton and an animation made in code, written by the skeleton's writers and read back by
// its readers: the same tree, poses and rest matrices, and played side by side the two
// animations pose every bone the same at every frame.
TEST_F(SkeletonAnimationTest, ASkeletonMadeInCodeIsWrittenAndReadBackToTheSamePosesWhilePlaying) {
	Skeleton made;
	// The bones are allocated with new, handed to made through addBone, and never deleted by the
	// test.
	Bone *root = new Bone("root");
	root->setPosition(0, 1, 0);
	Matrix4 rootRest;
	rootRest.setPosition(0, -1, 0);
	root->setRestMatrix(rootRest);
	Bone *tip = new Bone("tip");
	tip->setPosition(0, 2, 0);
	// tip's own pose turns a quarter about z: (w, x, y, z) = (kHalf, 0, 0, kHalf).
	tip->setRotationQuat(kHalf, 0, 0, kHalf);
	Quaternion quarter(kHalf, 0, kHalf, 0);
	Matrix4 tipRest = quarter.createMatrix();
	// The rest matrix has a rotation and an offset on all three axes, so a field dropped or
	// swapped on the round trip would show in the comparison.
	tipRest.setPosition(0.5, -3, 0.25);
	tip->setRestMatrix(tipRest);
	EXPECT_TRUE(made.addBone(root, nullptr));
	EXPECT_TRUE(made.addBone(tip, root));
	Bone stranger("stranger");
	Bone *orphan = new Bone("orphan");
	// addBone reports false for a parent from another skeleton, yet the saved file reloads with
	// three bones, so orphan is still kept, as a bone with no parent.
	EXPECT_FALSE(made.addBone(orphan, &stranger)) << "a parent from another skeleton";
	EXPECT_EQ(orphan->getParentBone(), nullptr);

	SkeletonAnimation *wave = new SkeletonAnimation("wave", 1.0);
	BoneTrack *track = new BoneTrack(tip, 1.0);
	// Components 0 to 3 are stored from CURVE_ROTATION_W upward, and the columns are the values at
	// times 0, 0.5 and 1. w runs 1, kHalf, 1 and the last component 0, kHalf, 0, so the tip turns
	// a quarter at half time and back. All four curves have three points, as the rotation tween
	// needs.
	const float turns[4][3] = {{1, kHalf, 1}, {0, 0, 0}, {0, 0, 0}, {0, kHalf, 0}};
	for (int component = 0; component < 4; component++) {
		BezierCurve *curve = new BezierCurve();
		for (int p = 0; p < 3; p++)
			curve->addControlPoint2d(p * 0.5, turns[component][p]);
		track->setCurve(BoneTrack::CURVE_ROTATION_W + component, curve);
	}
	BezierCurve *slide = new BezierCurve();
	// Position y runs from 2, tip's set position, to 4.
	slide->addControlPoint2d(0, 2);
	slide->addControlPoint2d(1, 4);
	track->setCurve(BoneTrack::CURVE_POSITION_Y, slide);
	wave->addBoneTrack(track);
	made.addAnimation(wave);

	const std::string skeletonPath = scratch / "made.skeleton";
	const std::string animationPath = scratch / "made.anim";
	ASSERT_TRUE(made.saveSkeleton(skeletonPath.c_str()));
	ASSERT_TRUE(made.saveAnimation("wave", animationPath.c_str()));
	::testing::internal::CaptureStderr();
	// An unknown animation name and a folder that does not exist must each log one line.
	EXPECT_FALSE(made.saveAnimation("nothing", animationPath.c_str()));
	EXPECT_FALSE(made.saveSkeleton((scratch / "no-such-folder/x.skeleton").c_str()));
	EXPECT_EQ(lineCount(::testing::internal::GetCapturedStderr()), 2u);

	skeleton = std::make_unique<Skeleton>(skeletonPath.c_str());
	ASSERT_TRUE(skeleton->addAnimation("wave", animationPath.c_str()));
	ASSERT_EQ(skeleton->getNumBones(), 3u);
	for (int i = 0; i < 3; i++) {
		Bone *original = made.getBone(i);
		Bone *loaded = skeleton->getBone(i);
		EXPECT_EQ(loaded->getName(), original->getName());
		// The loaded and original pointers differ, so the parent link is compared as "is the
		// parent bone 0" in each skeleton.
		EXPECT_EQ(skeleton->getBone(0) == loaded->getParentBone(), made.getBone(0) == original->getParentBone());
		for (int r = 0; r < 4; r++) {
			for (int c = 0; c < 4; c++) {
				// The 1e-6 tolerance allows for rounding as values pass through the files.
				EXPECT_NEAR(loaded->getRestMatrix().m[r][c], original->getRestMatrix().m[r][c], 1e-6) << i;
				EXPECT_NEAR(loaded->boneMatrix.m[r][c], original->boneMatrix.m[r][c], 1e-6) << i;
			}
		}
	}
	EXPECT_EQ(skeleton->getBone(1)->getParentBone(), skeleton->getBone(0));
	EXPECT_EQ(skeleton->getBone(2)->getParentBone(), nullptr);

	made.playAnimation("wave", false);
	skeleton->playAnimation("wave", false);
	ASSERT_TRUE(skeleton->getCurrentAnimation()->getBoneTrack(0)->hasRotationTween());
	// Both skeletons share the core's frames: frames(1) advances the clock and updates the loaded
	// skeleton, then made.Update runs. tip's final matrix, which includes root's, must agree
	// within 1e-5 at each of the eight steps.
	for (int frame = 0; frame < 8; frame++) {
		frames(1);
		made.Update();
		const Matrix4 expected = made.getBone(1)->getFinalMatrix();
		const Matrix4 actual = skeleton->getBone(1)->getFinalMatrix();
		for (int r = 0; r < 4; r++) {
			for (int c = 0; c < 4; c++)
				EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5) << "frame " << frame;
		}
	}
	// After eight frames the y curve has carried the tip past 2.1 on its way from 2 to 4.
	EXPECT_GT(skeleton->getBone(1)->boneMatrix.getPosition().y, 2.1) << "the tip slid up";
}
