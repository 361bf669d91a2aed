/*
 * Checks the value behaviour of CVector3 and CVector2: component-wise arithmetic and compound
 * assignment, dot and cross products, length, normalization that leaves a zero vector at zero, an
 * exact zero test, IsNear as an inclusive Manhattan-distance bound, and projection to and lifting
 * from the plane across a coordinate axis.
 */
#include "model/Vector2.h"
#include "model/Vector3.h"

#include <gtest/gtest.h>

TEST(Vector3Test, DefaultIsZeroAndArithmeticIsComponentWise)
{
    EXPECT_EQ(CVector3(), CVector3(0, 0, 0));
    const CVector3 a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, CVector3(5, -3, 9));
    EXPECT_EQ(a - b, CVector3(-3, 7, -3));
    EXPECT_EQ(-a, CVector3(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, CVector3(2, 4, 6));
    // Exact equality holds because -5 / 2 = -2.5 is exactly representable in float.
    EXPECT_EQ(b / 2.0f, CVector3(2, -2.5f, 3));
    // 1*4 + 2*(-5) + 3*6 = 12; the free Dot on the next line must agree with the member.
    EXPECT_FLOAT_EQ(a.Dot(b), 4 - 10 + 18);
    EXPECT_FLOAT_EQ(Dot(a, b), 12);
    EXPECT_EQ(Cross(CVector3(1, 0, 0), CVector3(0, 1, 0)), CVector3(0, 0, 1));
    EXPECT_EQ(CVector3(0, 1, 0).Cross(CVector3(0, 0, 1)), CVector3(1, 0, 0));
    // 2² + 3² + 6² = 49, whose square root is 7.
    EXPECT_FLOAT_EQ(CVector3(2, 3, 6).Length(), 7);

    CVector3 c = a;
    c += b;
    c -= CVector3(1, 1, 1);
    c *= 2;
    // Traced: (1,2,3) + (4,-5,6) = (5,-3,9), minus (1,1,1) gives (4,-4,8), doubled gives
    // (8,-8,16).
    EXPECT_EQ(c, CVector3(8, -8, 16));
    // operator[] yields a writable component, with index 0 for x and 2 for z.
    c[0] = 9;
    c[2] = -1;
    EXPECT_EQ(c, CVector3(9, -8, -1));
    EXPECT_EQ(c[1], -8);
}

TEST(Vector3Test, NormalizingGivesUnitLengthAndLeavesZeroAtZero)
{
    const CVector3 v(3, 0, 4);
    const CVector3 n = v.Normalized();
    // (3,0,4) has length 5, so the unit vector is (0.6, 0, 0.8).
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    EXPECT_EQ(v, CVector3(3, 0, 4)) << "Normalized must not change the vector";

    // A zero vector stays zero rather than being divided by its zero length.
    EXPECT_EQ(CVector3().Normalized(), CVector3());
    CVector3 zero;
    zero.Normalize();
    EXPECT_EQ(zero, CVector3());
    EXPECT_TRUE(zero.IsZero());

    CVector3 w(0, -2, 0);
    w.Normalize();
    EXPECT_EQ(w, CVector3(0, -1, 0));
}

TEST(Vector3Test, IsZeroHasNoTolerance)
{
    EXPECT_FALSE(CVector3(0, 1e-30f, 0).IsZero());
    // -0.0f compares equal to 0, so it still counts as zero.
    EXPECT_TRUE(CVector3(-0.0f, 0, 0).IsZero());
}

TEST(Vector3Test, IsNearUsesManhattanDistanceIncludingEquality)
{
    const CVector3 origin;
    // |1| + |1| + |0| = 2, which passes a bound of 2 but not one of 1.9.
    EXPECT_TRUE(origin.IsNear(CVector3(1, 1, 0), 2.0f));
    EXPECT_FALSE(origin.IsNear(CVector3(1, 1, 0), 1.9f));
    EXPECT_TRUE(origin.IsNear(CVector3(), 0.0f));
    // With tolerance 0 only exact equality passes, so even 1e-6 away fails.
    EXPECT_FALSE(origin.IsNear(CVector3(0, 0, 1e-6f), 0.0f));
    // Euclidean distance 1.73 would pass 1.8; the Manhattan distance 3 does not.
    EXPECT_FALSE(origin.IsNear(CVector3(1, 1, 1), 1.8f));

    EXPECT_TRUE(CVector2(0, 0).IsNear(CVector2(1, -1), 2.0f));
    EXPECT_FALSE(CVector2(0, 0).IsNear(CVector2(1, -1), 1.9f));
}

TEST(Vector3Test, ProjectAndLiftThroughAxisPlanes)
{
    const CVector3 p(1, 2, 3);
    struct Case { int axis; CVector2 projected; CVector3 lifted; };
    // Projection drops the axis coordinate: axis 0 gives (z, y), axis 1 gives (x, z) and axis 2
    // gives (x, y); lifting puts 0 on the dropped axis.
    const Case cases[] = {
        {0, CVector2(3, 2), CVector3(0, 2, 3)},
        {1, CVector2(1, 3), CVector3(1, 0, 3)},
        {2, CVector2(1, 2), CVector3(1, 2, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        EXPECT_EQ(p.ProjectToAxisPlane(c.axis), c.projected);
        EXPECT_EQ(p.ProjectToAxisPlane(c.axis).LiftFromAxisPlane(c.axis), c.lifted);
    }
    // An axis outside 0..2 projects to (0, 0), while lifting with axis 3 fills x and y and leaves
    // z at 0.
    EXPECT_EQ(p.ProjectToAxisPlane(3), CVector2(0, 0));
    EXPECT_EQ(p.ProjectToAxisPlane(-1), CVector2(0, 0));
    EXPECT_EQ(CVector2(5, 6).LiftFromAxisPlane(3), CVector3(5, 6, 0));
}
