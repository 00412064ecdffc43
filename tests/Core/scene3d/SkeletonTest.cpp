/*
 * Tests loading skeleton files. Each test builds the file bytes with the shared record builders,
 * writes them into a per-test scratch folder and loads them. It then checks the bone tree, the
 * bones root entity that holds the root bones and one SceneLine per parent link, and the loaded,
 * rest and final matrices. Parents that are out of range or that close a loop turn bones into
 * roots, and broken files must fail with one log line and leave the skeleton without bones or a
 * bones root.
 */
#include "SkeletonFiles.h"
#include "TestFiles.h"

#include "KesBone.h"
#include "KesSceneLine.h"
#include "KesSkeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Kestrune;
using KesTest::BoneRecord;

namespace {

class SkeletonTest : public ::testing::Test {
protected:
	std::string write(const std::string &name, const KesTest::LittleEndianBytes &contents) {
		const std::string path = scratch / name;
		KesTest::writeBytes(path, contents.bytes);
		return path;
	}

	static std::string scratchName() {
		const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
		return std::string(info->test_suite_name()) + "." + info->name();
	}

	KesTest::ScratchFolder scratch{scratchName()};
};

/// The number of lines in text.
size_t lineCount(const std::string &text) {
	return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

/// The bone lines among the entity's children.
int boneLinesBelow(Entity *entity) {
	int lines = 0;
	for (Entity *child : entity->children)
		lines += dynamic_cast<SceneLine *>(child) != nullptr;
	return lines;
}

} // namespace

TEST_F(SkeletonTest, TwoBonesWithParentZeroMakeOneRootWithOneChildAndOneLine) {
	const std::string file = write("two.skeleton", KesTest::skeletonFile({
		BoneRecord{"hip"}.at(1, 2, 3).restingAt(4, 5, 6),
		BoneRecord{"knee"}.withParent(0).at(0, -1, 0),
	}));
	Skeleton skeleton(file.c_str());

	ASSERT_EQ(skeleton.getNumBones(), 2u);
	Bone *hip = skeleton.getBone(0);
	Bone *knee = skeleton.getBone(1);
	EXPECT_EQ(hip->getName(), String("hip"));
	EXPECT_EQ(skeleton.getBoneByName("knee"), knee);
	EXPECT_EQ(skeleton.getBoneByName("ankle"), nullptr);

	EXPECT_EQ(hip->getParentBone(), nullptr);
	// parentBoneId follows the file: -1 for a root, otherwise the parent's index.
	EXPECT_EQ(hip->parentBoneId, -1);
	EXPECT_EQ(knee->getParentBone(), hip);
	EXPECT_EQ(knee->parentBoneId, 0);
	ASSERT_EQ(hip->getNumChildBones(), 1u);
	EXPECT_EQ(hip->getChildBone(0), knee);
	EXPECT_EQ(knee->getParentEntity(), hip);

	// The bones root holds the root bone and the one line from the knee to the hip; it is hidden
	// until the bones are shown.
	SceneEntity *root = skeleton.getBonesRoot();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root->getParentEntity(), &skeleton);
	// Two children: hip, the only root bone, and one line; knee hangs under hip, not under the
	// bones root.
	EXPECT_EQ(root->getNumChildren(), 2u);
	EXPECT_EQ(root->getChildAtIndex(0), hip);
	EXPECT_EQ(boneLinesBelow(root), 1);
	SceneLine *line = dynamic_cast<SceneLine *>(root->getChildAtIndex(1));
	ASSERT_NE(line, nullptr);
	// The line runs from the child (entity1) to the parent (entity2) and has depth testing off.
	EXPECT_EQ(line->entity1, knee);
	EXPECT_EQ(line->entity2, hip);
	EXPECT_FALSE(line->depthTest);
	EXPECT_FALSE(root->visible);
	skeleton.bonesVisible(true);
	EXPECT_TRUE(root->visible);

	// Loaded pose, rest pose, and the pose in skeleton space.
	EXPECT_EQ(hip->boneMatrix.getPosition(), Vector3(1, 2, 3));
	EXPECT_EQ(hip->baseMatrix, hip->boneMatrix);
	EXPECT_EQ(hip->getRestMatrix().getPosition(), Vector3(4, 5, 6));
	// knee's final position is hip's (1, 2, 3) plus knee's (0, -1, 0), giving (1, 1, 3); hip's
	// rest offset (4, 5, 6) does not enter it.
	EXPECT_EQ(knee->getFinalMatrix().getPosition(), Vector3(1, 1, 3));
	EXPECT_EQ(knee->getFullBaseMatrix().getPosition(), Vector3(1, 1, 3));
	// A bone's parent rest matrix is its parent's rest matrix; a root gets a default Matrix4.
	EXPECT_EQ(knee->getParentRestMatrix().getPosition(), Vector3(4, 5, 6));
	EXPECT_EQ(hip->getParentRestMatrix(), Matrix4());
	EXPECT_FALSE(hip->depthTest);
}

// getChildBone turns an index past the end into the last child: 5 gives right, the second of two,
// and a bone with no children gives null.
TEST_F(SkeletonTest, ChildBonePastTheEndIsTheLastChild) {
	const std::string file = write("three.skeleton", KesTest::skeletonFile({
		BoneRecord{"spine"},
		BoneRecord{"left"}.withParent(0),
		BoneRecord{"right"}.withParent(0),
	}));
	Skeleton skeleton(file.c_str());
	Bone *spine = skeleton.getBone(0);
	ASSERT_NE(spine, nullptr);
	ASSERT_EQ(spine->getNumChildBones(), 2u);
	EXPECT_EQ(spine->getChildBone(0), skeleton.getBone(1));
	EXPECT_EQ(spine->getChildBone(5), skeleton.getBone(2));
	EXPECT_EQ(skeleton.getBone(1)->getChildBone(0), nullptr);
}

TEST_F(SkeletonTest, ParentsOutOfRangeOrClosingALoopMakeRootBones) {
	// Trace: a and b point outside 0..5, and f points at itself, so all three become roots. c
	// points at d, d at e and e back at d, and only the link from e to d is dropped.
	const std::string file = write("tangled.skeleton", KesTest::skeletonFile({
		BoneRecord{"a"}.withParent(7),  // past the end
		BoneRecord{"b"}.withParent(-3), // negative
		BoneRecord{"c"}.withParent(3),
		BoneRecord{"d"}.withParent(4),
		BoneRecord{"e"}.withParent(3),  // d and e name each other
		BoneRecord{"f"}.withParent(5),  // itself
	}));
	Skeleton skeleton(file.c_str());
	ASSERT_EQ(skeleton.getNumBones(), 6u);
	EXPECT_EQ(skeleton.getBone(-1), nullptr);
	EXPECT_EQ(skeleton.getBone(6), nullptr);

	// The link that would close the loop (e to d) is dropped: e becomes a root bone and keeps d
	// below it, which keeps c.
	std::vector<std::string> roots;
	for (unsigned int i = 0; i < skeleton.getNumBones(); i++) {
		Bone *bone = skeleton.getBone(static_cast<int>(i));
		if (!bone->getParentBone()) {
			roots.push_back(bone->getName().getSTLString());
			EXPECT_EQ(bone->parentBoneId, -1);
			EXPECT_EQ(bone->getParentEntity(), skeleton.getBonesRoot());
		}
	}
	EXPECT_EQ(roots, (std::vector<std::string>{"a", "b", "e", "f"}));
	EXPECT_EQ(skeleton.getBone(2)->getParentBone(), skeleton.getBone(3));
	EXPECT_EQ(skeleton.getBone(3)->getParentBone(), skeleton.getBone(4));
	// Two lines, c to d and d to e; the four roots draw none.
	EXPECT_EQ(boneLinesBelow(skeleton.getBonesRoot()), 2);

	// Walks up the tree end, and the tree cannot be tied into a loop afterwards either.
	EXPECT_EQ(skeleton.getBone(2)->getFinalMatrix(), Matrix4());
	// Making e a child of c, its own descendant, or of itself would close a loop, so both calls
	// fail and e stays a root.
	EXPECT_FALSE(skeleton.getBone(4)->setParentBone(skeleton.getBone(2)));
	EXPECT_FALSE(skeleton.getBone(4)->setParentBone(skeleton.getBone(4)));
	EXPECT_EQ(skeleton.getBone(4)->getParentBone(), nullptr);
}

TEST_F(SkeletonTest, BrokenFilesFailWithOneLogLineAndAddNoBones) {
	const KesTest::LittleEndianBytes good = KesTest::boneRecordBytes(BoneRecord{"first-bone-with-a-long-name"});
	// A count of 2 and two valid records, with 10 bytes cut from the end so the second record is
	// incomplete.
	KesTest::LittleEndianBytes cut = KesTest::LittleEndianBytes().u32(2).append(good).append(good);
	cut.bytes.resize(cut.bytes.size() - 10);
	// A name of 1000 bytes of which only 100 are there.
	KesTest::LittleEndianBytes cutInName = KesTest::LittleEndianBytes().u32(1).u32(1000);
	cutInName.bytes.resize(cutInName.bytes.size() + 100, 'n');

	struct Case {
		std::string name;
		KesTest::LittleEndianBytes contents;
		std::string cause;
	};
	// long-name is one character past the longest name that loads (1023, below), and huge-name's
	// length field trips the same limit message.
	const Case cases[] = {
		{"count", KesTest::LittleEndianBytes().u32(1000).append(good), "bone count exceeds the file"},
		{"count-max", KesTest::LittleEndianBytes().u32(0xFFFFFFFFu).append(good), "bone count exceeds the file"},
		{"long-name", KesTest::skeletonFile({BoneRecord{std::string(1024, 'x')}}), "1024 bytes"},
		{"huge-name", KesTest::LittleEndianBytes().u32(1).u32(0xFFFFFFF0u).append(good), "1024 bytes"},
		{"cut", cut, "ends early"},
		{"cut-in-name", cutInName, "ends early"},
		{"empty", KesTest::LittleEndianBytes(), "ends early"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = write(c.name + ".skeleton", c.contents);
		Skeleton skeleton;
		::testing::internal::CaptureStderr();
		// Every case must fail with one log line naming the file and its cause, and leave no bones
		// and no bones root.
		EXPECT_FALSE(skeleton.loadSkeleton(file.c_str()));
		const std::string log = ::testing::internal::GetCapturedStderr();
		EXPECT_EQ(lineCount(log), 1u) << log;
		EXPECT_NE(log.find(file), std::string::npos) << log;
		EXPECT_NE(log.find(c.cause), std::string::npos) << log;
		EXPECT_EQ(skeleton.getNumBones(), 0u);
		EXPECT_EQ(skeleton.getBonesRoot(), nullptr);
	}

	// The longest name the format allows still loads.
	const std::string longest = write("longest.skeleton", KesTest::skeletonFile({BoneRecord{std::string(1023, 'y')}}));
	Skeleton skeleton;
	EXPECT_TRUE(skeleton.loadSkeleton(longest.c_str()));
	ASSERT_EQ(skeleton.getNumBones(), 1u);
	EXPECT_EQ(skeleton.getBone(0)->getName().length(), 1023u);

	// A file that cannot be opened adds nothing either.
	::testing::internal::CaptureStderr();
	// The skeleton already holds the 1023-character bone; the failed load logs one line and keeps
	// it.
	EXPECT_FALSE(skeleton.loadSkeleton((scratch / "missing.skeleton").c_str()));
	const std::string log = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(lineCount(log), 1u) << log;
	EXPECT_EQ(skeleton.getNumBones(), 1u);
}
