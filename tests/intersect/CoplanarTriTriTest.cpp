#include "intersect/CoplanarTriTri.h"

#include <gtest/gtest.h>

namespace
{

// A single point at the origin as triangle 1, and three triangles 2 each of which covers
// the origin in exactly one of the three axis projections.
const CVector3 kOrigin(0, 0, 0);
const CVector3 kCoversInXY[3] = { { -1, -1, 5 }, { 3, -1, 5 }, { -1, 3, 5 } };
const CVector3 kCoversInZY[3] = { { 5, -1, -1 }, { 5, -1, 3 }, { 5, 3, -1 } };
const CVector3 kCoversInXZ[3] = { { -1, 5, -1 }, { 3, 5, -1 }, { -1, 5, 3 } };

enum EProjection { ZY, XZ, XY };

// Finds out which projection CoplanarTriTri chose for the normal n1.
EProjection ProjectionChosenFor(const CVector3& n1)
{
    auto covers = [&](const CVector3* t) {
        return CoplanarTriTri(kOrigin, kOrigin, kOrigin, t[0], t[1], t[2], n1, CVector3()) == 1;
    };
    const bool xy = covers(kCoversInXY), zy = covers(kCoversInZY), xz = covers(kCoversInXZ);
    EXPECT_EQ(int(xy) + int(zy) + int(xz), 1) << "exactly one projection should see the overlap";
    return zy ? ZY : (xz ? XZ : XY);
}

} // namespace

TEST(CoplanarTriTri, ProjectsAcrossTheWidestAxisOfTheFirstNormal)
{
    struct SCase
    {
        CVector3 normal;
        EProjection expected;
    };
    const SCase cases[] = {
        { { 1, 0, 0 }, ZY }, { { -3, 0, 0 }, ZY }, { { 0, 1, 0 }, XZ }, { { 0, -2, 0 }, XZ },
        { { 0, 0, 1 }, XY }, { { 0, 0, -1 }, XY },
        { { 1, 1, 0 }, ZY },   // x wins over an equal y
        { { 1, 0, 1 }, XY },   // z wins over an equal x
        { { 0, 1, 1 }, XY },   // z wins over an equal y
        { { 1, 1, 1 }, XY },
        { { 1, 2, 1 }, XZ },
        { { 0, 0, 0 }, XY },   // triangle 1 without area
        { { 2, -5, 4 }, XZ }, { { -6, 5, 4 }, ZY },
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.normal.x << " " << c.normal.y << " " << c.normal.z);
        EXPECT_EQ(ProjectionChosenFor(c.normal), c.expected);
    }
}

TEST(CoplanarTriTri, OverlapInEachCoordinatePlane)
{
    struct SCase
    {
        const char* name;
        CVector3 t1[3];
        CVector3 t2[3];
        int expected;
    };
    // Triangles lying in x = 0, y = 0 and z = 0: overlapping, touching and apart.
    const SCase cases[] = {
        { "x=0 overlap", { { 0, 0, 0 }, { 0, 4, 0 }, { 0, 0, 4 } }, { { 0, 1, 1 }, { 0, 5, 1 }, { 0, 1, 5 } }, 1 },
        { "x=0 apart", { { 0, 0, 0 }, { 0, 4, 0 }, { 0, 0, 4 } }, { { 0, 3, 3 }, { 0, 5, 3 }, { 0, 3, 5 } }, 0 },
        { "y=0 shared edge", { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 0, 4 } }, { { 4, 0, 0 }, { 0, 0, 0 }, { 2, 0, -3 } }, 1 },
        { "y=0 apart", { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 0, 4 } }, { { 5, 0, 5 }, { 9, 0, 5 }, { 5, 0, 9 } }, 0 },
        { "z=0 vertex on edge", { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 } }, { { 2, 2, 0 }, { 5, 2, 0 }, { 5, 5, 0 } }, 1 },
        { "z=0 shared corner", { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 } }, { { 4, 0, 0 }, { 8, 0, 0 }, { 4, -4, 0 } }, 1 },
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CVector3 n1 = Cross(c.t1[1] - c.t1[0], c.t1[2] - c.t1[0]);
        const CVector3 n2 = Cross(c.t2[1] - c.t2[0], c.t2[2] - c.t2[0]);
        EXPECT_EQ(CoplanarTriTri(c.t1[0], c.t1[1], c.t1[2], c.t2[0], c.t2[1], c.t2[2], n1, n2), c.expected);
        EXPECT_EQ(CoplanarTriTri(c.t1[0], c.t1[2], c.t1[1], c.t2[0], c.t2[2], c.t2[1], -n1, -n2), c.expected);
    }
}
