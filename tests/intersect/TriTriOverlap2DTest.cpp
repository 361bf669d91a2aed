/*
 * Tests the planar triangle overlap routines: Orientation2D's signed area,
 * OrderCounterClockwise2D's reordering, CcwTriTriIntersect2D on flat or point triangles, and
 * TriTriOverlap2D on edge cases and random input. OverlapInEveryWinding calls TriTriOverlap2D in
 * all four winding combinations and requires them to agree. For the random test, ReferenceOverlap
 * gives an exact answer by separating axes in 64-bit integers, treating triangles as closed sets
 * so that touching counts as overlap.
 */
#include "intersect/TriTriOverlap2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

struct STri2
{
    CVector2 p, q, r;
};

// Swapping q and r keeps p and flips the winding.
STri2 Reversed(const STri2& t) { return STri2{ t.p, t.r, t.q }; }

// Overlap by TriTriOverlap2D in all four winding combinations; all must agree.
int OverlapInEveryWinding(const STri2& one, const STri2& two)
{
    const int answer = TriTriOverlap2D(one.p, one.q, one.r, two.p, two.q, two.r);
    // Masks 1 to 3 cover the other three combinations: bit 1 reverses the first triangle and bit 2
    // the second.
    for (int mask = 1; mask < 4; ++mask)
    {
        const STri2 a = (mask & 1) ? Reversed(one) : one;
        const STri2 b = (mask & 2) ? Reversed(two) : two;
        EXPECT_EQ(TriTriOverlap2D(a.p, a.q, a.r, b.p, b.q, b.r), answer) << "winding mask " << mask;
    }
    return answer;
}

// ---- exact reference on integer coordinates (separating axes in 64-bit integers) ----

struct SIntPoint
{
    long long x, y;
};

// Projects all six points onto the axis by dot product and reports separation only when the
// intervals are strictly apart; equal ends (touching) count as meeting. With coordinates in −3..3,
// the products cannot overflow.
bool SeparatedAlong(long long ax, long long ay, const SIntPoint* a, const SIntPoint* b)
{
    long long minA = std::numeric_limits<long long>::max(), maxA = std::numeric_limits<long long>::min();
    long long minB = minA, maxB = maxA;
    for (int i = 0; i < 3; ++i)
    {
        const long long pa = a[i].x * ax + a[i].y * ay;
        const long long pb = b[i].x * ax + b[i].y * ay;
        minA = std::min(minA, pa); maxA = std::max(maxA, pa);
        minB = std::min(minB, pb); maxB = std::max(maxB, pb);
    }
    return maxA < minB || maxB < minA;
}

// Closed convex hulls of a and b (triangles, segments or points) share a point.
bool ReferenceOverlap(const SIntPoint* a, const SIntPoint* b)
{
    std::vector<std::pair<long long, long long>> axes;
    for (const SIntPoint* t : { a, b })
        for (int i = 0; i < 3; ++i)
        {
            const long long dx = t[(i + 1) % 3].x - t[i].x, dy = t[(i + 1) % 3].y - t[i].y;
            axes.push_back({ -dy, dx });
            axes.push_back({ dx, dy });
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axes.push_back({ a[i].x - b[j].x, a[i].y - b[j].y });
    for (const auto& [ax, ay] : axes)
        if ((ax != 0 || ay != 0) && SeparatedAlong(ax, ay, a, b))
            return false;
    return true;
}

// Small integers convert to float exactly, so the reference and the function see the same points.
CVector2 ToFloat(const SIntPoint& p) { return CVector2(static_cast<float>(p.x), static_cast<float>(p.y)); }

} // namespace

TEST(TriTriOverlap2D, OrientationIsTwiceTheSignedArea)
{
    // (0,0), (4,0), (0,4) has area 8; counterclockwise gives +16 and the reversed order gives −16.
    EXPECT_EQ(Orientation2D(CVector2(0, 0), CVector2(4, 0), CVector2(0, 4)), 16.0f);
    EXPECT_EQ(Orientation2D(CVector2(0, 0), CVector2(0, 4), CVector2(4, 0)), -16.0f);
    EXPECT_EQ(Orientation2D(CVector2(0, 0), CVector2(1, 1), CVector2(2, 2)), 0.0f);
    // Negative zero comes out when the first difference is -0.
    const float negativeZero = Orientation2D(CVector2(-0.0f, 1), CVector2(2, 3), CVector2(0.0f, 1));
    EXPECT_EQ(negativeZero, 0.0f);
    // EXPECT_EQ cannot tell −0 from 0, so signbit checks the sign.
    EXPECT_TRUE(std::signbit(negativeZero));
}

// Only a negative orientation must exchange q and r. Zero, negative zero and NaN orientations must
// leave the order alone, while even a tiny clockwise triangle is exchanged.
TEST(TriTriOverlap2D, ReordersOnlyClockwiseTriangles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        STri2 given;
        STri2 expected;
    };
    const SCase cases[] = {
        { { { 0, 0 }, { 0, 4 }, { 4, 0 } }, { { 0, 0 }, { 4, 0 }, { 0, 4 } } },                 // clockwise
        { { { 0, 0 }, { 4, 0 }, { 0, 4 } }, { { 0, 0 }, { 4, 0 }, { 0, 4 } } },                 // counter-clockwise
        { { { 0, 0 }, { 1, 1 }, { 2, 2 } }, { { 0, 0 }, { 1, 1 }, { 2, 2 } } },                 // collinear
        { { { 3, 3 }, { 3, 3 }, { 3, 3 } }, { { 3, 3 }, { 3, 3 }, { 3, 3 } } },                 // one point
        { { { -0.0f, 1 }, { 2, 3 }, { 0.0f, 1 } }, { { -0.0f, 1 }, { 2, 3 }, { 0.0f, 1 } } },   // value -0
        { { { 0, 0 }, { 0, 0.001f }, { 0.001f, 0 } }, { { 0, 0 }, { 0.001f, 0 }, { 0, 0.001f } } }, // tiny clockwise
    };
    for (const SCase& c : cases)
    {
        STri2 t = c.given;
        OrderCounterClockwise2D(t.p, t.q, t.r);
        EXPECT_EQ(t.p, c.expected.p);
        EXPECT_EQ(t.q, c.expected.q);
        EXPECT_EQ(t.r, c.expected.r);
    }
    STri2 withNan{ { 0, 0 }, { 0, 4 }, { nan, 0 } };
    OrderCounterClockwise2D(withNan.p, withNan.q, withNan.r);
    EXPECT_EQ(withNan.q, CVector2(0, 4)); // NaN orientation: no exchange
}

TEST(TriTriOverlap2D, EdgeCasesAgainstTheBigTriangleInEveryWinding)
{
    const STri2 big{ { 0, 0 }, { 4, 0 }, { 0, 4 } };
    struct SCase
    {
        const char* name;
        STri2 other;
        int expected;
    };
    const SCase cases[] = {
        { "inside", { { 0.5f, 0.5f }, { 1, 0.5f }, { 0.5f, 1 } }, 1 },
        { "identical", big, 1 },
        { "shared vertex only", { { 4, 0 }, { 8, 0 }, { 4, -4 } }, 1 },
        { "shared edge from the other side", { { 4, 0 }, { 0, 0 }, { 2, -3 } }, 1 },
        { "vertex on the hypotenuse", { { 2, 2 }, { 5, 2 }, { 5, 5 } }, 1 },
        { "just clear of the hypotenuse", { { 2.01f, 2 }, { 5, 2 }, { 5, 5 } }, 0 },
        { "well apart", { { 5, 5 }, { 9, 5 }, { 5, 9 } }, 0 },
        { "partial overlap", { { 1, 1 }, { 6, 1 }, { 1, 6 } }, 1 },
        { "containing the big one", { { -1, -1 }, { 9, -1 }, { -1, 9 } }, 1 },
        { "gap along the hypotenuse", { { 3, 3 }, { 6, 0 }, { 6, 6 } }, 0 },
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both argument orders in all windings, so each case is checked eight times.
        EXPECT_EQ(OverlapInEveryWinding(big, c.other), c.expected);
        EXPECT_EQ(OverlapInEveryWinding(c.other, big), c.expected);
    }
    SCOPED_TRACE("six-pointed star");
    // Neither triangle has a corner inside the other, so only their crossing edges show the
    // overlap.
    const STri2 up{ { 0, 0 }, { 4, 0 }, { 2, 3 } };
    const STri2 down{ { 0, 2 }, { 2, -1 }, { 4, 2 } };
    EXPECT_EQ(OverlapInEveryWinding(up, down), 1);
    EXPECT_EQ(OverlapInEveryWinding(down, up), 1);
}

TEST(TriTriOverlap2D, FlatSecondTriangleIsAnsweredByWhereItLies)
{
    // A counterclockwise first triangle, as every call below passes it; each second triangle is a
    // point or three collinear points.
    const CVector2 a(0, 0), b(4, 0), c(0, 4);
    // A single point as triangle 2.
    EXPECT_EQ(CcwTriTriIntersect2D(a, b, c, CVector2(1, 1), CVector2(1, 1), CVector2(1, 1)), 1);
    // (2, 2) lies on the hypotenuse x + y = 4, so touching counts as meeting.
    EXPECT_EQ(CcwTriTriIntersect2D(a, b, c, CVector2(2, 2), CVector2(2, 2), CVector2(2, 2)), 1);
    EXPECT_EQ(CcwTriTriIntersect2D(a, b, c, CVector2(9, 9), CVector2(9, 9), CVector2(9, 9)), 0);
    EXPECT_EQ(CcwTriTriIntersect2D(a, b, c, CVector2(-1, 1), CVector2(-1, 1), CVector2(-1, 1)), 0);
    // Three collinear points as triangle 2.
    EXPECT_EQ(CcwTriTriIntersect2D(a, b, c, CVector2(5, 5), CVector2(6, 6), CVector2(7, 7)), 0);
    // These points lie on x + y = 5, parallel to the hypotenuse and outside it, so there is no
    // overlap.
    EXPECT_EQ(CcwTriTriIntersect2D(a, b, c, CVector2(-1, 6), CVector2(5, 0), CVector2(9, -4)), 0);
    EXPECT_EQ(CcwTriTriIntersect2D(a, b, c, CVector2(-1, 1), CVector2(5, 1), CVector2(9, 1)), 1);
    // Touches only at the corner (4, 0).
    EXPECT_EQ(CcwTriTriIntersect2D(a, b, c, CVector2(4, 0), CVector2(5, 0), CVector2(6, 0)), 1);
    // Both flat.
    EXPECT_EQ(CcwTriTriIntersect2D(CVector2(0, 0), CVector2(1, 1), CVector2(2, 2),
                                   CVector2(0, 2), CVector2(1, 1), CVector2(2, 0)), 1);
    EXPECT_EQ(CcwTriTriIntersect2D(CVector2(0, 0), CVector2(1, 1), CVector2(2, 2),
                                   CVector2(3, 3), CVector2(4, 4), CVector2(5, 5)), 0);
    EXPECT_EQ(CcwTriTriIntersect2D(CVector2(1, 1), CVector2(1, 1), CVector2(1, 1),
                                   CVector2(1, 1), CVector2(1, 1), CVector2(1, 1)), 1);
    EXPECT_EQ(CcwTriTriIntersect2D(CVector2(1, 1), CVector2(1, 1), CVector2(1, 1),
                                   CVector2(1, 2), CVector2(1, 2), CVector2(1, 2)), 0);
}

TEST(TriTriOverlap2D, FlatFirstTriangleAgainstAProperOne)
{
    const CVector2 a(0, 0), b(4, 0), c(0, 4);
    EXPECT_EQ(CcwTriTriIntersect2D(CVector2(1, 1), CVector2(1, 1), CVector2(1, 1), a, b, c), 1);
    EXPECT_EQ(CcwTriTriIntersect2D(CVector2(9, 9), CVector2(9, 9), CVector2(9, 9), a, b, c), 0);
    EXPECT_EQ(CcwTriTriIntersect2D(CVector2(5, 5), CVector2(6, 6), CVector2(7, 7), a, b, c), 0);
    EXPECT_EQ(CcwTriTriIntersect2D(CVector2(-1, 1), CVector2(5, 1), CVector2(9, 1), a, b, c), 1);
}

// Random small-integer triangles, flat ones included, against the exact reference.
TEST(TriTriOverlap2D, AgreesWithExactReferenceOnRandomIntegerTriangles)
{
    // A fixed seed gives the same triangles each run; the range −3..3 often repeats points, so
    // flat and single-point triangles are included.
    std::mt19937 random(20240613);
    std::uniform_int_distribution<int> coordinate(-3, 3);
    int failures = 0;
    // Up to 200000 rounds, stopping after ten mismatches.
    for (int round = 0; round < 200000 && failures < 10; ++round)
    {
        SIntPoint a[3], b[3];
        for (SIntPoint& p : a) p = { coordinate(random), coordinate(random) };
        for (SIntPoint& p : b) p = { coordinate(random), coordinate(random) };
        const int expected = ReferenceOverlap(a, b) ? 1 : 0;
        const int got = TriTriOverlap2D(ToFloat(a[0]), ToFloat(a[1]), ToFloat(a[2]),
                                        ToFloat(b[0]), ToFloat(b[1]), ToFloat(b[2]));
        if (got != expected)
        {
            ++failures;
            ADD_FAILURE() << "(" << a[0].x << "," << a[0].y << ") (" << a[1].x << "," << a[1].y << ") ("
                          << a[2].x << "," << a[2].y << ") vs (" << b[0].x << "," << b[0].y << ") ("
                          << b[1].x << "," << b[1].y << ") (" << b[2].x << "," << b[2].y << "): expected "
                          << expected;
        }
    }
}
