/*
 * Checks that CSphereGrid::Build(rings, segments, mirrored) spaces rings - 1 inner rings evenly
 * between poleA and poleB on the unit sphere, with segments points on each ring. The mirrored flag
 * swaps which pole comes first, and each call to Build replaces the rings from any earlier call.
 */
#include "model/SphereGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectPointNear(const CVector3& actual, const CVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}
} // namespace

TEST(SphereGridTest, TwoRingsGiveTheEquatorFromPlusXTowardsPlusZ)
{
    CSphereGrid grid;
    grid.Build(2, 4, false);
    EXPECT_EQ(grid.ringCount, 2);
    EXPECT_EQ(grid.segmentCount, 4);
    EXPECT_EQ(grid.poleA, CVector3(0, 1, 0));
    EXPECT_EQ(grid.poleB, CVector3(0, -1, 0));
    ASSERT_EQ(grid.ringPoints.size(), 1u);
    ASSERT_EQ(grid.ringPoints[0].size(), 4u);
    // With two rings the only ring sits halfway between the poles, at y = 0; segment k lies at
    // angle 2*pi*k/4, so the points go +x, +z, -x, -z.
    const CVector3 expected[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    for (int i = 0; i < 4; ++i)
        ExpectPointNear(grid.ringPoints[0][i], expected[i]);
}

TEST(SphereGridTest, MirroredGridStartsAtTheLowerPole)
{
    CSphereGrid grid;
    grid.Build(4, 8, true);
    EXPECT_EQ(grid.poleA, CVector3(0, -1, 0));
    EXPECT_EQ(grid.poleB, CVector3(0, 1, 0));
    ASSERT_EQ(grid.ringPoints.size(), 3u);
    // Four rings step pi/4 from pole to pole; starting at the lower pole, the inner rings sit at y
    // = -cos(pi/4), 0 and cos(pi/4).
    const float c45 = std::cos(3.14159265f / 4);
    const float expectedY[] = {-c45, 0.0f, c45};
    for (int j = 0; j < 3; ++j)
    {
        ASSERT_EQ(grid.ringPoints[j].size(), 8u);
        for (const CVector3& p : grid.ringPoints[j])
        {
            EXPECT_NEAR(p.y, expectedY[j], 1e-6f) << "ring " << j + 1;
            EXPECT_NEAR(p.Length(), 1.0f, 1e-6f) << "points lie on the unit sphere";
        }
    }
}

TEST(SphereGridTest, RebuildReplacesTheRings)
{
    CSphereGrid grid;
    EXPECT_TRUE(grid.ringPoints.empty());
    grid.Build(6, 12, false);
    grid.Build(3, 5, false);
    ASSERT_EQ(grid.ringPoints.size(), 2u);
    for (const auto& ring : grid.ringPoints)
        EXPECT_EQ(ring.size(), 5u);
    // Three rings put the first inner ring pi/3 below the upper pole: y = cos(pi/3) = 0.5.
    EXPECT_NEAR(grid.ringPoints[0][0].y, 0.5f, 1e-6f);

    grid.Build(1, 5, false);
    EXPECT_TRUE(grid.ringPoints.empty()) << "one step from pole to pole leaves no ring";
}
