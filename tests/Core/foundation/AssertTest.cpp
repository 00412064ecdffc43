#include "KesAssert.h"
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesScreenEntity.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestrune;

// Contract checks exist in debug builds only: with NDEBUG there is nothing to die of.
#ifndef NDEBUG

namespace {

/// Death tests re-run the test binary for each case, so that threads other tests left behind
/// (audio, the display) cannot deadlock the child.
class ContractDeathTest : public ::testing::Test {
protected:
	void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_F(ContractDeathTest, AFailedAssertionNamesTheExpressionTheFileAndTheLine) {
	int evaluations = 0;
	KES_ASSERT(++evaluations == 1);
	EXPECT_EQ(1, evaluations);

	const int line = __LINE__ + 1;
	EXPECT_DEATH(KES_ASSERT(evaluations == 2), "evaluations == 2 \\(.*AssertTest\\.cpp:" + std::to_string(line) + "\\)");
}

TEST_F(ContractDeathTest, NullChildrenAreRefused) {
	Entity parent;
	ScreenEntity screenParent;
	EXPECT_DEATH(parent.addChild(nullptr), "assertion failed: newChild");
	EXPECT_DEATH(screenParent.addEntity(nullptr), "assertion failed: newChild");
}

TEST_F(ContractDeathTest, PolygonIndexMustBeBelowTheCount) {
	Mesh mesh(Mesh::MESH_TRIANGLES);
	EXPECT_DEATH(mesh.getPolygon(0), "index < polygons.size");
	Polygon *polygon = new Polygon();
	polygon->addVertex(0, 0, 0);
	mesh.addPolygon(polygon);
	EXPECT_EQ(polygon, mesh.getPolygon(0));
	EXPECT_DEATH(mesh.getPolygon(1), "index < polygons.size");
}

#endif
