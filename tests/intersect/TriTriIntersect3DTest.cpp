/*
 * Tests TriTriIntersect3D, which takes two triangles as nine points and three out-pointers (a
 * coplanar flag and the two segment ends) and returns 1 when they meet and 0 when they do not.
 * Every call through Intersect starts the segment ends at kSentinel, so a test can tell whether
 * the function wrote them. The tests check fixed cases exactly, that the flag is only ever set,
 * and that non-finite input yields no non-finite segment. They also check that the answer holds
 * across the 72 orderings of a pair (argument swap times the six corner orders of each triangle),
 * under offsets near 1000, on random integer pairs, and on near-coplanar tilts.
 */
#include "intersect/TriTriIntersect3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{

using Tri = std::array<CVector3, 3>;

// Start value for both segment ends; no case expects a segment end here, so an end still equal to
// it after the call was left unwritten.
const CVector3 kSentinel(-7, 7, 77);
// Unit right triangle in the plane z = 0; most fixed cases are measured against it.
const Tri kT{ CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0) };

struct SOutcome
{
    int result = 0;
    // Starts at 0 because the function only ever sets the flag (see NeverClearsTheCoplanarFlag),
    // so a non-coplanar call must see it cleared beforehand.
    int coplanar = 0;
    CVector3 start = kSentinel;
    CVector3 end = kSentinel;
};

// The first triangle's corners go first, so swapping the arguments swaps which triangle is "one"
// in the call.
SOutcome Intersect(const Tri& one, const Tri& two)
{
    SOutcome o;
    o.result = TriTriIntersect3D(one[0], one[1], one[2], two[0], two[1], two[2], &o.coplanar, &o.start, &o.end);
    return o;
}

// Formats a point with std::to_string (six decimals) for failure messages.
std::string Describe(const CVector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// ---- the documented cases, bit for bit ----

struct SCase
{
    const char* name;
    Tri one;
    Tri two;
    int result;
    int coplanar;
    bool written;   // the segment ends were written
    // Compared by exact equality in the order given, so these cases also fix which end is reported
    // as start.
    CVector3 start;
    CVector3 end;
};

// Placed in the cases where written is false; the test compares those ends with kSentinel
// directly.
const CVector3 kUntouched = kSentinel;

// Worked case "crossing": triangle 2's edge at x = y = 0.2 meets z = 0 at (0.2, 0.2, 0); its edge
// from (0.2, 0.2, -1) to (2, 2, 0.5) reaches z = 0 at two thirds of its length, at (1.4, 1.4, 0);
// kT's hypotenuse x + y = 1 clips that run at (0.5, 0.5, 0), so the segment is (0.5, 0.5, 0)–(0.2,
// 0.2, 0). Zero-area triangles appear too: one piercing kT, or crossing its plane beside it, comes
// back flagged coplanar, but one wholly above does not.
const SCase kCases[] = {
    { "crossing", kT, { { { 0.2f, 0.2f, -1 }, { 0.2f, 0.2f, 1 }, { 2, 2, 0.5f } } }, 1, 0, true,
      { 0.5f, 0.5f, 0 }, { 0.2f, 0.2f, 0 } },
    { "crossing, triangles exchanged", { { { 0.2f, 0.2f, -1 }, { 0.2f, 0.2f, 1 }, { 2, 2, 0.5f } } }, kT, 1, 0, true,
      { 0.5f, 0.5f, 0 }, { 0.2f, 0.2f, 0 } },
    { "wholly above", kT, { { { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 2 } } }, 0, 0, false, kUntouched, kUntouched },
    { "crossing the plane beside", kT, { { { 2, 2, -1 }, { 2, 2, 1 }, { 3, 3, 0 } } }, 0, 0, false, kUntouched, kUntouched },
    { "shared corner only", kT, { { { 0, 0, 0 }, { 0, -1, 1 }, { -1, 0, 1 } } }, 1, 0, true, { 0, 0, 0 }, { 0, 0, 0 } },
    { "shared edge between two planes", kT, { { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } } }, 1, 0, true,
      { 1, 0, 0 }, { 0, 0, 0 } },
    { "corner resting inside", kT, { { { 0.2f, 0.2f, 0 }, { 0, 0, 1 }, { 1, 0, 1 } } }, 1, 0, true,
      { 0.2f, 0.2f, 0 }, { 0.2f, 0.2f, 0 } },
    { "corner resting beside", kT, { { { 2, 2, 0 }, { 0, 0, 1 }, { 1, 0, 1 } } }, 0, 0, false, kUntouched, kUntouched },
    { "edge lying inside", kT, { { { 0.1f, 0.1f, 0 }, { 0.3f, 0.1f, 0 }, { 0.2f, 0.2f, 1 } } }, 1, 0, true,
      { 0.3f, 0.1f, 0 }, { 0.1f, 0.1f, 0 } },
    { "coplanar overlapping", kT, { { { 0.2f, 0.2f, 0 }, { 2, 0.2f, 0 }, { 0.2f, 2, 0 } } }, 1, 1, false, kUntouched, kUntouched },
    { "coplanar apart", kT, { { { 2, 2, 0 }, { 3, 2, 0 }, { 2, 3, 0 } } }, 0, 1, false, kUntouched, kUntouched },
    { "itself", kT, kT, 1, 1, false, kUntouched, kUntouched },
    { "itself, other winding", kT, { { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } } }, 1, 1, false, kUntouched, kUntouched },
    { "collinear triangle 2 piercing", kT, { { { 0.2f, 0.2f, -1 }, { 0.2f, 0.2f, 1 }, { 0.2f, 0.2f, 0.5f } } }, 1, 1, false,
      kUntouched, kUntouched },
    { "collinear triangle 2 above", kT, { { { 0.2f, 0.2f, 1 }, { 0.2f, 0.2f, 2 }, { 0.2f, 0.2f, 3 } } }, 0, 0, false,
      kUntouched, kUntouched },
    { "collinear triangle 1 piercing", { { { 0.2f, 0.2f, -1 }, { 0.2f, 0.2f, 1 }, { 0.2f, 0.2f, 0.5f } } }, kT, 1, 1, false,
      kUntouched, kUntouched },
    // A collinear triangle whose line crosses the plane beside the other triangle does not meet it.
    { "collinear triangle 2 crossing beside", kT, { { { 2, 2, -1 }, { 2, 2, 1 }, { 2, 2, 0.5f } } }, 0, 1, false,
      kUntouched, kUntouched },
};

} // namespace

TEST(TriTriIntersect3D, DocumentedCasesBitForBit)
{
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const SOutcome o = Intersect(c.one, c.two);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.coplanar, c.coplanar);
        // Misses and coplanar hits must leave both ends exactly at the sentinel, so the function
        // must not write them then.
        if (c.written)
        {
            EXPECT_EQ(o.start, c.start) << Describe(o.start);
            EXPECT_EQ(o.end, c.end) << Describe(o.end);
        }
        else
        {
            EXPECT_EQ(o.start, kSentinel) << Describe(o.start);
            EXPECT_EQ(o.end, kSentinel) << Describe(o.end);
        }
    }
}

// With the flag preset to 1, both a crossing hit and a clean miss leave it at 1, so a caller
// reusing one flag across calls must clear it itself.
TEST(TriTriIntersect3D, NeverClearsTheCoplanarFlag)
{
    int coplanar = 1;
    CVector3 start = kSentinel, end = kSentinel;
    EXPECT_EQ(TriTriIntersect3D(kT[0], kT[1], kT[2], CVector3(0.2f, 0.2f, -1), CVector3(0.2f, 0.2f, 1),
                                CVector3(2, 2, 0.5f), &coplanar, &start, &end), 1);
    EXPECT_EQ(coplanar, 1);
    EXPECT_EQ(TriTriIntersect3D(kT[0], kT[1], kT[2], CVector3(0, 0, 1), CVector3(1, 0, 1), CVector3(0, 1, 2),
                                &coplanar, &start, &end), 0);
    EXPECT_EQ(coplanar, 1);
}

TEST(TriTriIntersect3D, NonFiniteInputGivesNoSegment)
{
    // One non-finite coordinate in triangle 2, tried in both argument orders.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Tri withNan{ CVector3(0.2f, 0.2f, -1), CVector3(nan, 0.2f, 1), CVector3(2, 2, 0.5f) };
    const Tri withInf{ CVector3(0.2f, 0.2f, -1), CVector3(0.2f, inf, 1), CVector3(2, 2, 0.5f) };
    for (const Tri& bad : { withNan, withInf })
        for (bool swapped : { false, true })
        {
            const SOutcome o = swapped ? Intersect(bad, kT) : Intersect(kT, bad);
            // Either result is accepted, but a reported segment must have finite ends, and any
            // other outcome must leave the ends unwritten.
            if (o.result == 1 && o.coplanar == 0)
            {
                EXPECT_TRUE(std::isfinite(o.start.x) && std::isfinite(o.start.y) && std::isfinite(o.start.z));
                EXPECT_TRUE(std::isfinite(o.end.x) && std::isfinite(o.end.y) && std::isfinite(o.end.z));
            }
            else
            {
                EXPECT_EQ(o.start, kSentinel);
                EXPECT_EQ(o.end, kSentinel);
            }
        }
}

// ---- invariance under the 72 orders of the same pair ----

namespace
{

// Unlike SCase there is no written flag: a segment is expected exactly when result is 1 and
// coplanar is 0, and its ends may come in either order.
struct SIntegerCase
{
    const char* name;
    Tri one;
    Tri two;
    int result;
    int coplanar;
    CVector3 segmentA;  // the segment's ends (either order) when it is written
    CVector3 segmentB;
};

// kT scaled by 4 so that the expected ends in these cases are whole numbers. Whole numbers of this
// size stay exact in float after the offsets near 1000, so exact comparison is still possible
// there.
const Tri kBig{ CVector3(0, 0, 0), CVector3(4, 0, 0), CVector3(0, 4, 0) };
// Placeholder ends for cases with no segment; offset but never compared.
const CVector3 kNone(0, 0, 0);

const SIntegerCase kIntegerCases[] = {
    { "piercing", kBig, { { { 1, 1, -1 }, { 1, 1, 1 }, { 5, 5, 0 } } }, 1, 0, { 1, 1, 0 }, { 2, 2, 0 } },
    { "through an edge", kBig, { { { 3, -1, -2 }, { 3, -1, 2 }, { 3, 3, 0 } } }, 1, 0, { 3, 0, 0 }, { 3, 1, 0 } },
    { "shared corner", kBig, { { { 0, 0, 0 }, { 0, -1, 1 }, { -1, 0, 1 } } }, 1, 0, { 0, 0, 0 }, { 0, 0, 0 } },
    { "shared edge", kBig, { { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 0, 4 } } }, 1, 0, { 0, 0, 0 }, { 4, 0, 0 } },
    { "shared edge, folded under", kBig, { { { 4, 0, 0 }, { 0, 0, 0 }, { 1, 3, -2 } } }, 1, 0, { 0, 0, 0 }, { 4, 0, 0 } },
    { "vertex on edge", kBig, { { { 2, 0, 0 }, { 2, -1, 2 }, { 3, -1, 2 } } }, 1, 0, { 2, 0, 0 }, { 2, 0, 0 } },
    { "vertex on face", kBig, { { { 1, 1, 0 }, { 0, 0, 2 }, { 2, 0, 2 } } }, 1, 0, { 1, 1, 0 }, { 1, 1, 0 } },
    { "edge lying inside", kBig, { { { 1, 1, 0 }, { 2, 1, 0 }, { 1, 1, 3 } } }, 1, 0, { 1, 1, 0 }, { 2, 1, 0 } },
    { "edge lying across the border", kBig, { { { -2, 1, 0 }, { 2, 1, 0 }, { 0, 1, 3 } } }, 1, 0, { 0, 1, 0 }, { 2, 1, 0 } },
    { "edge on edge, crossing", kBig, { { { -2, 2, 0 }, { 2, -2, 0 }, { 0, 0, 3 } } }, 1, 0, { 0, 0, 0 }, { 0, 0, 0 } },
    { "separated", kBig, { { { 0, 0, 1 }, { 4, 0, 1 }, { 0, 4, 2 } } }, 0, 0, kNone, kNone },
    { "crossing the plane beside", kBig, { { { 5, 5, -1 }, { 5, 5, 1 }, { 6, 6, 0 } } }, 0, 0, kNone, kNone },
    { "vertex beside", kBig, { { { 3, 3, 0 }, { 3, 3, 2 }, { 4, 4, 1 } } }, 0, 0, kNone, kNone },
    { "coplanar overlapping", kBig, { { { 1, 1, 0 }, { 5, 1, 0 }, { 1, 5, 0 } } }, 1, 1, kNone, kNone },
    { "coplanar apart", kBig, { { { 5, 5, 0 }, { 6, 5, 0 }, { 5, 6, 0 } } }, 0, 1, kNone, kNone },
    { "coplanar shared edge", kBig, { { { 0, 0, 0 }, { 4, 0, 0 }, { 2, -3, 0 } } }, 1, 1, kNone, kNone },
    { "coplanar shared corner", kBig, { { { 4, 0, 0 }, { 8, 0, 0 }, { 4, -4, 0 } } }, 1, 1, kNone, kNone },
    { "coplanar, slanted plane", { { { 4, 0, 0 }, { 0, 4, 0 }, { 0, 0, 4 } } }, { { { 2, 2, 0 }, { 2, 0, 2 }, { 0, 2, 2 } } },
      1, 1, kNone, kNone },
    { "coplanar, slanted plane, apart", { { { 4, 0, 0 }, { 0, 4, 0 }, { 0, 0, 4 } } },
      { { { 6, 0, -2 }, { 8, 0, -4 }, { 6, 2, -4 } } }, 0, 1, kNone, kNone },
    { "collinear piercing", kBig, { { { 1, 1, -1 }, { 1, 1, 1 }, { 1, 1, 2 } } }, 1, 1, kNone, kNone },
    { "collinear crossing beside", kBig, { { { 5, 5, -1 }, { 5, 5, 1 }, { 5, 5, 2 } } }, 0, 1, kNone, kNone },
    { "collinear above", kBig, { { { 1, 1, 1 }, { 1, 1, 2 }, { 1, 1, 3 } } }, 0, 0, kNone, kNone },
};

// All six orders of three corners: the first three are rotations that keep the winding, and the
// last three reverse it.
constexpr int kPermutations[6][3] = { { 0, 1, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 0, 2, 1 }, { 2, 1, 0 }, { 1, 0, 2 } };

// permutation must lie in 0..5, the rows of kPermutations.
Tri Permuted(const Tri& t, int permutation)
{
    const int* order = kPermutations[permutation];
    return Tri{ t[order[0]], t[order[1]], t[order[2]] };
}

// Translates all three corners by offset, so any intersection moves by the same offset.
Tri Moved(const Tri& t, const CVector3& offset)
{
    return Tri{ t[0] + offset, t[1] + offset, t[2] + offset };
}

bool SameSegment(const SOutcome& o, const CVector3& a, const CVector3& b)
{
    // Exact equality, but either end may come first because reordering the corners may change
    // which end is reported as start.
    return (o.start == a && o.end == b) || (o.start == b && o.end == a);
}

// Runs all 72 orders of the pair (offset by the given amount) and checks each against the case.
void ExpectSameAnswerInEveryOrder(const SIntegerCase& c, const CVector3& offset)
{
    const Tri one = Moved(c.one, offset);
    const Tri two = Moved(c.two, offset);
    // The expected ends move with the triangles.
    const CVector3 a = c.segmentA + offset;
    const CVector3 b = c.segmentB + offset;
    // 2 × 6 × 6 = 72 calls, each checked against the same expected outcome.
    for (int swap = 0; swap < 2; ++swap)
        for (int first = 0; first < 6; ++first)
            for (int second = 0; second < 6; ++second)
            {
                SCOPED_TRACE(::testing::Message() << "swap " << swap << " permutations " << first << ", " << second);
                const Tri t1 = Permuted(swap ? two : one, first);
                const Tri t2 = Permuted(swap ? one : two, second);
                const SOutcome o = Intersect(t1, t2);
                EXPECT_EQ(o.result, c.result);
                EXPECT_EQ(o.coplanar, c.coplanar);
                // Only a non-coplanar hit writes a segment; every other outcome must leave both
                // ends at the sentinel.
                if (c.result == 1 && c.coplanar == 0)
                    EXPECT_TRUE(SameSegment(o, a, b)) << Describe(o.start) << " " << Describe(o.end);
                else
                    EXPECT_TRUE(o.start == kSentinel && o.end == kSentinel);
            }
}

} // namespace

TEST(TriTriIntersect3D, SameAnswerInAllSeventyTwoOrders)
{
    for (const SIntegerCase& c : kIntegerCases)
    {
        SCOPED_TRACE(c.name);
        ExpectSameAnswerInEveryOrder(c, CVector3(0, 0, 0));
    }
}

TEST(TriTriIntersect3D, SameAnswersWithCoordinatesNearOneThousand)
{
    for (const SIntegerCase& c : kIntegerCases)
    {
        SCOPED_TRACE(c.name);
        // The second offset is uneven and mixes signs, so no coordinate stays at a round value.
        ExpectSameAnswerInEveryOrder(c, CVector3(1000, -1000, 1000));
        ExpectSameAnswerInEveryOrder(c, CVector3(997, 1003, -999));
    }
}

// Absolute tolerance of 1e-6 per coordinate, ends in either order; used where results are compared
// with another call rather than with exact expected values.
bool NearlySameSegment(const SOutcome& o, const SOutcome& reference)
{
    auto near = [](const CVector3& u, const CVector3& v) {
        return std::fabs(u.x - v.x) <= 1e-6f && std::fabs(u.y - v.y) <= 1e-6f && std::fabs(u.z - v.z) <= 1e-6f;
    };
    return (near(o.start, reference.start) && near(o.end, reference.end))
        || (near(o.start, reference.end) && near(o.end, reference.start));
}

// Random pairs of small integer triangles with area, many of them touching or coplanar.
TEST(TriTriIntersect3D, RandomIntegerPairsGiveTheSameAnswerInAllOrders)
{
    // A fixed seed gives the same pairs on every run.
    std::mt19937 random(1306);
    // Only five values per axis, so shared corners, shared edges and coplanar pairs come up often.
    std::uniform_int_distribution<int> coordinate(-2, 2);
    auto randomTriangle = [&]() {
        for (;;)
        {
            Tri t;
            for (CVector3& v : t)
                v = CVector3(float(coordinate(random)), float(coordinate(random)), float(coordinate(random)));
            // A zero cross product of two edges means zero area; such triangles are redrawn.
            if (!Cross(t[1] - t[0], t[2] - t[0]).IsZero())
                return t;
        }
    };
    int reported = 0;
    // Stops after five reported pairs so one fault does not flood the output.
    for (int round = 0; round < 3000 && reported < 5; ++round)
    {
        const Tri one = randomTriangle();
        const Tri two = randomTriangle();
        // The unpermuted call is the reference; each of the 72 orders, including the identity,
        // must match its result and flag, and also its segment (within tolerance) for a
        // non-coplanar hit.
        const SOutcome reference = Intersect(one, two);
        bool consistent = true;
        // Each loop also stops at the first mismatch, since one is enough to report the pair.
        for (int swap = 0; swap < 2 && consistent; ++swap)
            for (int first = 0; first < 6 && consistent; ++first)
                for (int second = 0; second < 6 && consistent; ++second)
                {
                    const SOutcome o = Intersect(Permuted(swap ? two : one, first), Permuted(swap ? one : two, second));
                    consistent = o.result == reference.result && o.coplanar == reference.coplanar
                        && (o.result == 0 || o.coplanar == 1 || NearlySameSegment(o, reference));
                }
        if (!consistent)
        {
            ++reported;
            ADD_FAILURE() << Describe(one[0]) << Describe(one[1]) << Describe(one[2]) << " vs "
                          << Describe(two[0]) << Describe(two[1]) << Describe(two[2]);
        }
    }
}

// Triangle 2 tilted out of T's plane about the line y = 0.25 by ever smaller slopes: the
// pair keeps meeting, and any segment stays on that line inside both triangles.
TEST(TriTriIntersect3D, NearCoplanarTiltsStayConsistent)
{
    const Tri big{ CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0) };
    // The last slopes make z, computed in double and cast to float, underflow to zero or near it,
    // so the pair may become exactly coplanar; the coplanar branch below accepts that.
    for (double slope : { 0.5, 1e-2, 1e-4, 1e-6, 1e-8, 1e-12, 1e-20, 1e-30, 1e-37, 1e-60 })
    {
        SCOPED_TRACE(::testing::Message() << "slope " << slope);
        auto corner = [slope](float x, float y) {
            // z = slope × (y − 0.25), so this plane meets z = 0 along the line y = 0.25 and
            // nowhere else.
            return CVector3(x, y, static_cast<float>(slope * (static_cast<double>(y) - 0.25)));
        };
        // Its corners reach well beyond big on every side, so on y = 0.25 the shared part runs
        // from x = 0 to x = 0.75, where big's hypotenuse x + y = 1 ends it.
        const Tri tilted{ corner(-1, -1), corner(3, -1), corner(-1, 3) };
        for (int swap = 0; swap < 2; ++swap)
            for (int first = 0; first < 6; ++first)
                for (int second = 0; second < 6; ++second)
                {
                    const Tri t1 = Permuted(swap ? tilted : big, first);
                    const Tri t2 = Permuted(swap ? big : tilted, second);
                    const SOutcome o = Intersect(t1, t2);
                    // ASSERT stops the test at the first miss, since every later check assumes a
                    // hit.
                    ASSERT_EQ(o.result, 1);
                    if (o.coplanar)
                    {
                        EXPECT_TRUE(o.start == kSentinel && o.end == kSentinel);
                        continue;
                    }
                    for (const CVector3& p : { o.start, o.end })
                    {
                        EXPECT_NEAR(p.y, 0.25f, 1e-5f) << Describe(p);
                        EXPECT_NEAR(p.z, 0.0f, 1e-5f) << Describe(p);
                        EXPECT_GE(p.x, -1e-5f) << Describe(p);
                        EXPECT_LE(p.x, 0.75f + 1e-5f) << Describe(p);
                    }
                    // Both ends found means the whole length 0.75 is covered, not just part of it.
                    EXPECT_NEAR(std::fabs(o.end.x - o.start.x), 0.75f, 1e-5f);
                }
    }
}

// A slightly tilted triangle that only just misses, and one that only just reaches.
TEST(TriTriIntersect3D, NearCoplanarMissAndTouch)
{
    const Tri big{ CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0) };
    // Its plane is z = 1e-6 + 1e-6·x + 2e-6·y, which is above zero over all of big, so it just
    // misses.
    const Tri hovering{ CVector3(0, 0, 1e-6f), CVector3(1, 0, 2e-6f), CVector3(0, 1, 3e-6f) };
    // The first corner lies on big's face while the other two are above it, so the pair meets at
    // that single point and both ends must equal it exactly.
    const Tri resting{ CVector3(0.25f, 0.25f, 0), CVector3(1, 0, 2e-6f), CVector3(0, 1, 3e-6f) };
    for (int swap = 0; swap < 2; ++swap)
    {
        const SOutcome miss = swap ? Intersect(hovering, big) : Intersect(big, hovering);
        EXPECT_EQ(miss.result, 0);
        EXPECT_EQ(miss.coplanar, 0);
        const SOutcome touch = swap ? Intersect(resting, big) : Intersect(big, resting);
        EXPECT_EQ(touch.result, 1);
        EXPECT_EQ(touch.coplanar, 0);
        EXPECT_EQ(touch.start, CVector3(0.25f, 0.25f, 0));
        EXPECT_EQ(touch.end, CVector3(0.25f, 0.25f, 0));
    }
}
