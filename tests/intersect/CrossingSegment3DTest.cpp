#include "intersect/CrossingSegment3D.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

const CVector3 kSentinel(-7, 7, 77);

// T crosses the x axis from x = -0.5 to x = 0.5; U is a triangle in z = 0 placed by t.
const CVector3 kA(0, 0, 1), kB(1, 0, -1), kC(-1, 0, -1), kNormalT(0, 4, 0);
const CVector3 kNormalU(0, 0, 4);

struct SStageResult
{
    int result;
    CVector3 start;
    CVector3 end;
};

SStageResult RunStage(const CVector3& d, const CVector3& e, const CVector3& f,
                      const CVector3& a = kA, const CVector3& nU = kNormalU)
{
    SStageResult r{ 0, kSentinel, kSentinel };
    r.result = CrossingSegment3D(a, kB, kC, d, e, f, kNormalT, nU, r.start, r.end);
    return r;
}

SStageResult RunStageAt(float t)
{
    return RunStage(CVector3(t, 1, 0), CVector3(t - 2, -1, 0), CVector3(t + 2, -1, 0));
}

} // namespace

TEST(CrossingSegment3D, OutcomesAndTouchingStretches)
{
    struct SCase
    {
        const char* name;
        CVector3 d, e, f;
        int result;
        CVector3 start, end;
    };
    const SCase cases[] = {
        { "t=0, U covers T's stretch", { 0, 1, 0 }, { -2, -1, 0 }, { 2, -1, 0 }, 1, { -0.5f, 0, 0 }, { 0.5f, 0, 0 } },
        { "t=1", { 1, 1, 0 }, { -1, -1, 0 }, { 3, -1, 0 }, 1, { 0, 0, 0 }, { 0.5f, 0, 0 } },
        { "t=-1", { -1, 1, 0 }, { -3, -1, 0 }, { 1, -1, 0 }, 1, { -0.5f, 0, 0 }, { 0, 0, 0 } },
        { "U inside T's stretch", { 0, 1, 0 }, { -0.5f, -1, 0 }, { 0.5f, -1, 0 }, 1, { -0.25f, 0, 0 }, { 0.25f, 0, 0 } },
        { "t=1.5, touching", { 1.5f, 1, 0 }, { -0.5f, -1, 0 }, { 3.5f, -1, 0 }, 1, { 0.5f, 0, 0 }, { 0.5f, 0, 0 } },
        { "t=-1.5, touching", { -1.5f, 1, 0 }, { -3.5f, -1, 0 }, { 0.5f, -1, 0 }, 1, { -0.5f, 0, 0 }, { -0.5f, 0, 0 } },
        { "t=3, apart", { 3, 1, 0 }, { 1, -1, 0 }, { 5, -1, 0 }, 0, kSentinel, kSentinel },
        { "t=-3, apart", { -3, 1, 0 }, { -5, -1, 0 }, { -1, -1, 0 }, 0, kSentinel, kSentinel },
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SStageResult r = RunStage(c.d, c.e, c.f);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
    }
    // The same through the placement parameter, as a cross-check of the table's corners.
    EXPECT_EQ(RunStageAt(1.5f).start, CVector3(0.5f, 0, 0));
    EXPECT_EQ(RunStageAt(-3).result, 0);
}

TEST(CrossingSegment3D, NonFiniteEndPointsAreNeverHandedOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN corner makes every orientation value NaN; the stage would end with NaN points.
    SStageResult r = RunStage(CVector3(nan, 1, 0), CVector3(-2, -1, 0), CVector3(2, -1, 0));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.start, kSentinel);
    EXPECT_EQ(r.end, kSentinel);

    // A zero normal of U: the a-c crossing divides 0 by 0.
    r = RunStage(CVector3(0, 1, 0), CVector3(-2, -1, 0), CVector3(2, -1, 0), kA, CVector3(0, 0, 0));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.start, kSentinel);
    EXPECT_EQ(r.end, kSentinel);

    // A normal of U perpendicular to edge a-c: the ratio is -1 / 0.
    r = RunStage(CVector3(0, 1, 0), CVector3(-2, -1, 0), CVector3(2, -1, 0), kA, CVector3(0, 1, 0));
    EXPECT_EQ(r.start, kSentinel);
    EXPECT_EQ(r.end, kSentinel);
    EXPECT_EQ(r.result, 0);
}

TEST(CrossingSegment3D, EdgePlanePointFollowsTheEdge)
{
    CVector3 result(kSentinel);
    EdgePlanePoint3D(CVector3(0, 0, 1), CVector3(1, 0, -1), CVector3(5, 5, 0), CVector3(0, 0, 4), result);
    EXPECT_EQ(result, CVector3(0.5f, 0, 0));
    // The plane's point need not lie on the edge's line; only its height counts.
    EdgePlanePoint3D(CVector3(2, 2, 4), CVector3(2, 2, 0), CVector3(-9, 3, 1), CVector3(0, 0, -2), result);
    EXPECT_EQ(result, CVector3(2, 2, 1));
}

TEST(CrossingSegment3D, VectorComponentsByIndexAreWritable)
{
    CVector3 v(1, 2, 3);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
    v[0] = 4;
    v[1] = 5;
    v[2] = 6;
    EXPECT_EQ(v, CVector3(4, 5, 6));
}
