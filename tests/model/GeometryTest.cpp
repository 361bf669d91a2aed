/*
 * Table-driven tests of the 2D and 3D geometry helpers: snapping to a step, point-in-shape tests,
 * segment crossings and their classification, angles from vectors, the choice of a projection axis
 * and the unprojection of window points into a world ray. Cases are rows of inputs and expected
 * results, and every failure message names the row. The recurring edge cases are borders and
 * segment ends, which some helpers include and others exclude, plus zero, degenerate and NaN
 * input.
 */
#include "model/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The two end points, (x1, y1) and (x2, y2), held together so that a case row can carry whole
// segments.
struct Segment { float x1, y1, x2, y2; };
} // namespace

TEST(GeometryTest, SnapToStepTakesNearestMultipleWithHalvesAwayFromZero)
{
    struct Case { float value, step, expected; };
    // Worked example: 7.3 over step 2 is 3.65, whose nearest whole number is 4, giving 8. And 0.25
    // over 0.5 is exactly a half, so it rounds away from zero to 0.5, while -0.25 goes to -0.5.
    const Case cases[] = {
        {0.25f, 0.5f, 0.5f}, {-0.25f, 0.5f, -0.5f}, {0.24f, 0.5f, 0.0f}, {-0.24f, 0.5f, 0.0f},
        {3.0f, 0.5f, 3.0f}, {1.5f, 1.0f, 2.0f}, {-1.5f, 1.0f, -2.0f}, {0.49f, 1.0f, 0.0f},
        {-0.49f, 1.0f, 0.0f}, {7.3f, 2.0f, 8.0f}, {-7.3f, 2.0f, -8.0f}, {0.0f, 1.0f, 0.0f},
        {2.6f, 0.0f, 2.6f},  // no step: unchanged
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SnapToStep(c.value, c.step), c.expected) << c.value << " step " << c.step;

    // The 2D and 3D forms apply the same rule to each coordinate separately: 0.3 / 0.5 = 0.6
    // rounds to 1, giving 0.5, and 2.5 / 1 is a half that rounds up to 3.
    float u = 0.3f, v = -0.8f;
    SnapToStep2D(u, v, 0.5f);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, -1.0f);
    float x = 1.2f, y = 2.5f, z = -0.1f;
    SnapToStep3D(x, y, z, 1.0f);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 3.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);
}

TEST(GeometryTest, PointInCircleAndRectIncludeTheBorder)
{
    // (3, 4) lies exactly 5 from the origin, so a point on the circle counts as inside, while y =
    // 4.01 is already out.
    EXPECT_TRUE(PointInCircle2D(3, 4, 0, 0, 5));
    EXPECT_FALSE(PointInCircle2D(3, 4.01f, 0, 0, 5));
    // The point comes first, then two opposite corners: (2, 0) sits on a corner of the box spanned
    // by (2, 5) and (0, 0).
    EXPECT_TRUE(PointInRect2D(2, 0, 2, 5, 0, 0)) << "corners in either order, border included";
    EXPECT_TRUE(PointInRect2D(1, 5, 0, 0, 2, 5));
    EXPECT_FALSE(PointInRect2D(2.01f, 1, 0, 0, 2, 5));
}

TEST(GeometryTest, PointInTriangleAgreesForBothWindings)
{
    // The hypotenuse runs along x + y = 4, so (3, 3), with a sum of 6, is outside and (0.1, 3.8),
    // with a sum of 3.9, is inside.
    const float ax = 0, ay = 0, bx = 4, by = 0, cx = 0, cy = 4;
    struct Case { float px, py; bool inside; };
    const Case cases[] = {
        {1, 1, true}, {0.1f, 3.8f, true}, {3.8f, 0.1f, true},
        {3, 3, false}, {-1, 1, false}, {1, -0.1f, false}, {10, 10, false}, {-1, -1, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PointInTriangle2D(ax, ay, bx, by, cx, cy, c.px, c.py), c.inside) << c.px << "," << c.py;
        // Swapping b and c reverses the winding, and every row must give the same answer both
        // ways.
        EXPECT_EQ(PointInTriangle2D(ax, ay, cx, cy, bx, by, c.px, c.py), c.inside) << "reversed " << c.px;
    }
}

TEST(GeometryTest, PointStrictlyOnSegmentExcludesEnds)
{
    struct Case { float px, py; Segment s; bool expected; };
    // Worked example for the diagonal: seen from (0, 0), the point (1.005, 1) has dx/dy of 1.005
    // against the segment's 1, a gap of 0.005 that is under 0.01, while (1.02, 1) is 0.02 off and
    // rejected.
    const Case cases[] = {
        {0, 1, {0, 0, 0, 2}, true},        // vertical, inside
        {0, 2, {0, 0, 0, 2}, false},       // vertical, at an end
        {0.001f, 1, {0, 0, 0, 2}, false},  // vertical needs exact x
        {1, 3, {2, 3, 0, 3}, true},        // horizontal, reversed ends
        {0, 3, {2, 3, 0, 3}, false},
        {1, 1, {0, 0, 2, 2}, true},        // diagonal
        {1.005f, 1, {0, 0, 2, 2}, true},   // inverse slopes within 0.01
        {1.02f, 1, {0, 0, 2, 2}, false},
        {2, 2, {0, 0, 2, 2}, false},       // end of a diagonal
        {3, 3, {0, 0, 2, 2}, false},       // on the line beyond the end
        {1, 1, {1, 1, 1, 1}, false},       // degenerate segment
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointStrictlyOnSegment2D(c.px, c.py, c.s.x1, c.s.y1, c.s.x2, c.s.y2), c.expected)
            << c.px << "," << c.py;
}

TEST(GeometryTest, SegmentIntersectionCountsOnlyInteriorCrossings)
{
    struct Case { const char* name; Segment s, t; bool expected; };
    // Only a crossing inside both segments counts: shared end points, an end resting on the other
    // segment and collinear overlaps all give false.
    const Case cases[] = {
        {"X crossing", {0, 0, 2, 2}, {0, 2, 2, 0}, true},
        {"shared end point", {0, 0, 2, 2}, {2, 2, 4, 0}, false},
        {"T touching at an end", {0, 0, 2, 2}, {1, 1, 3, 0}, false},
        {"apart", {0, 0, 1, 1}, {3, 0, 4, -1}, false},
        {"nearly parallel but crossing", {0, 0, 100, 1}, {0, 0.5f, 100, 0.50001f}, false},
        {"vertical through slanted", {1, -1, 1, 1}, {0, 0, 2, 0.5f}, true},
        {"slanted through horizontal", {0, -1, 2, 1}, {-1, 0, 3, 0}, true},
        {"vertical and horizontal cross", {1, -1, 1, 1}, {0, 0, 2, 0}, true},
        {"vertical ending on horizontal", {1, 0, 1, 1}, {0, 0, 2, 0}, false},
        {"two verticals", {1, -1, 1, 1}, {1, 0, 1, 2}, false},
        {"two horizontals", {0, 0, 2, 0}, {1, 0, 3, 0}, false},
        {"slanted ending on vertical", {1, 0, 1, 4}, {0, 0, 1, 2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectSegments2D(c.s.x1, c.s.y1, c.s.x2, c.s.y2, c.t.x1, c.t.y1, c.t.x2, c.t.y2), c.expected)
            << c.name;
}

TEST(GeometryTest, AxisAlignedIntersectionRejectsASlantedFirstSegment)
{
    // The two diagonals of the square cross at (1, 1), yet this variant answers false because its
    // first segment is slanted.
    EXPECT_FALSE(IntersectSegmentsAxisAligned2D(0, 0, 2, 2, 0, 2, 2, 0));
}

TEST(GeometryTest, SegmentCrossesRectOnlyThroughItsSides)
{
    struct Case { const char* name; Segment s; bool expected; };
    // The rectangle is (0, 0) to (3, 3): a segment wholly inside touches no side and gives false,
    // while entering through one side or passing through two gives true.
    const Case cases[] = {
        {"wholly inside", {1, 1, 2, 2}, false},
        {"in through the left side", {-1, 1.5f, 1, 1.5f}, true},
        {"diagonal through the corners' box", {-1, -0.5f, 4, 3.5f}, true},
        {"wholly outside", {5, 5, 6, 6}, false},
        {"through top and bottom", {1.5f, -1, 1.5f, 4}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentCrossesRect2D(0, 0, 3, 3, c.s.x1, c.s.y1, c.s.x2, c.s.y2), c.expected) << c.name;
}

TEST(GeometryTest, ClassifySegmentsCountsCommonPoints)
{
    struct Case { const char* name; Segment s, t; int expected; };
    // The result counts common points: 2 for a collinear overlap, 1 for a single crossing or
    // touch, and 0 for none. A zero-length segment is handled as a point.
    const Case cases[] = {
        {"overlapping collinear", {0, 0, 2, 0}, {1, 0, 3, 0}, 2},
        {"collinear touching at an end", {0, 0, 1, 0}, {1, 0, 2, 0}, 1},
        {"parallel apart", {0, 0, 1, 0}, {0, 1, 1, 1}, 0},
        {"T touching", {0, 0, 2, 0}, {1, 0, 1, 1}, 1},
        {"X crossing", {0, 0, 2, 2}, {0, 2, 2, 0}, 1},
        {"shared end point", {0, 0, 1, 1}, {1, 1, 2, 0}, 1},
        {"crossing lines, segments apart", {0, 0, 1, 1}, {3, 0, 2, 1}, 0},
        {"collinear apart", {0, 0, 1, 0}, {2, 0, 3, 0}, 0},
        {"collinear vertical overlap, reversed", {0, 3, 0, 0}, {0, 1, 0, 2}, 2},
        {"contained collinear", {0, 0, 4, 4}, {1, 1, 2, 2}, 2},
        {"point on segment", {0, 0, 2, 0}, {1, 0, 1, 0}, 1},
        {"point at segment end", {0, 0, 2, 0}, {2, 0, 2, 0}, 1},
        {"point beyond segment", {0, 0, 2, 0}, {3, 0, 3, 0}, 0},
        {"point off the line", {0, 0, 2, 0}, {1, 1, 1, 1}, 0},
        {"point on vertical segment", {5, 5, 5, 5}, {5, 0, 5, 9}, 1},
        {"equal points", {1, 2, 1, 2}, {1, 2, 1, 2}, 1},
        {"different points", {1, 2, 1, 2}, {1, 3, 1, 3}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifySegments2D(c.s.x1, c.s.y1, c.s.x2, c.s.y2, c.t.x1, c.t.y1, c.t.x2, c.t.y2), c.expected)
            << c.name;
}

TEST(GeometryTest, SignsCountZeroAsPositive)
{
    // Going from (0, 0) to (1, 0) and then up to (1, 1) is a left turn, which gives -1.
    EXPECT_EQ(TurnSign2D(0, 0, 1, 0, 1, 1), -1);  // left turn
    EXPECT_EQ(TurnSign2D(0, 0, 1, 0, 1, -1), 1);  // right turn
    // Collinear points come out as 1, just as SignOfFloat gives 1 for both signed zeros.
    EXPECT_EQ(TurnSign2D(0, 0, 1, 0, 2, 0), 1);   // straight
    EXPECT_EQ(SignOfFloat(-0.001f), -1);
    EXPECT_EQ(SignOfFloat(0.0f), 1);
    EXPECT_EQ(SignOfFloat(-0.0f), 1);
    EXPECT_EQ(ClampFloat(5, 0, 3), 3);
    EXPECT_EQ(ClampFloat(-5, 0, 3), 0);
    EXPECT_EQ(ClampFloat(2, 0, 3), 2);
    int a = 1, b = 2;
    SwapInts(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(GeometryTest, AngleOfVectorRunsFromPlusYTowardsPlusX)
{
    struct Case { float x, y, expected; };
    // The angle is measured from +y towards +x, so (1, 1) gives 45 and (1, -1) gives 135. The zero
    // vector gives 0.
    const Case cases[] = {
        {0, 1, 0}, {1, 0, 90}, {0, -1, 180}, {-1, 0, -90}, {0, 0, 0},
        {1, 1, 45}, {-1, 1, -45}, {-1, -1, -135}, {1, -1, 135},
        {-0.001f, -1, -179.94271f}, {0.001f, -1, 179.94271f},
    };
    for (const Case& c : cases)
    {
        const float angle = AngleOfVector2D(c.x, c.y);
        EXPECT_NEAR(angle, c.expected, 1e-3f) << c.x << "," << c.y;
        EXPECT_GT(angle, -180.0f);
        EXPECT_LE(angle, 180.0f);
    }
}

TEST(GeometryTest, DirectionToAnglesGivesPitchAndHeading)
{
    // s = sqrt(0.5) makes (s, s, 0) and similar vectors unit length at 45 degrees.
    const float s = std::sqrt(0.5f);
    struct Case { float x, y, z, pitch, heading; };
    const Case cases[] = {
        {1, 0, 0, 0, 0}, {0, 0, 1, 0, -90}, {0, 0, -1, 0, 90}, {-1, 0, 0, 0, -180},
        {0, -1, 0, 90, 0}, {0, 1, 0, -90, 0}, {s, s, 0, -45, 0}, {s, -s, 0, 45, 0},
        {s, 0, s, 0, -45}, {-s, 0, -s, 0, 135},
        {2, 0, 0, 0, 0},  // not unit length: clamped rather than NaN
        {1e-30f, 1, 0, -90, 0},  // tiny horizontal part: no NaN
    };
    for (const Case& c : cases)
    {
        // angles.x starts at 7 so that the test can show only y (pitch) and z (heading) are
        // written.
        CVector3 angles(7, 0, 0);
        DirectionToAngles(c.x, c.y, c.z, angles);
        EXPECT_EQ(angles.x, 7.0f) << "x is left untouched";
        // acos is steep near 1: a float "unit" vector may be a few ulps short, which moves the
        // angles by up to a few hundredths of a degree.
        EXPECT_NEAR(angles.y, c.pitch, 0.05f) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(angles.z, c.heading, 0.05f) << c.x << "," << c.y << "," << c.z;
    }
}

TEST(GeometryTest, CircleTexCoordPlacesPointsAroundTheCentre)
{
    float u = 0, v = 0;
    // Every expectation fits a point at radius r/2 around (0.5, 0.5): 1 of 4 at a quarter turn
    // gives (0.5, 1), and 4 of 8 at radius 0.5 gives half a turn, (0.25, 0.5).
    CircleTexCoord(4, 1, 1.0f, u, v);
    EXPECT_NEAR(u, 0.5f, 1e-6f);
    EXPECT_NEAR(v, 1.0f, 1e-6f);
    CircleTexCoord(8, 4, 0.5f, u, v);
    EXPECT_NEAR(u, 0.25f, 1e-6f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
    // With a count of 0 the point lands at angle 0, at (1, 0.5), rather than at a non-finite
    // value.
    CircleTexCoord(0, 3, 1.0f, u, v);
    EXPECT_FLOAT_EQ(u, 1.0f);
    EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(GeometryTest, PointNearLineIgnoresTheSegmentEnds)
{
    struct Case { const char* name; CVector3 p, a, b; bool expected; };
    const Case cases[] = {
        {"far beyond B", {100, 200, 0}, {0, 0, 0}, {1, 2, 0}, true},
        {"beside the line", {1, 2.2f, 0}, {0, 0, 0}, {1, 2, 0}, false},
        {"coincident ends", {0, 0, 0}, {0, 0, 0}, {0, 0, 0.05f}, false},
        {"line along z, near", {0.05f, 0.05f, 50}, {0, 0, 0}, {0, 0, 1}, true},
        {"line along z, off in y", {0, 0.2f, 3}, {0, 0, 0}, {0, 0, 1}, false},
        {"line along z, off in x", {0.2f, 0, 3}, {0, 0, 0}, {0, 0, 1}, false},
        {"line in the yz plane", {0, 2, 2}, {0, 0, 0}, {0, 1, 1}, true},
        {"line in the yz plane, off", {0, 2, 2.5f}, {0, 0, 0}, {0, 1, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointNearLine3D(c.p, c.a, c.b, 0.1f), c.expected) << c.name;
    // At x = 1 the line is at y = 2, so an offset of 0.5 equals the tolerance and is rejected,
    // while 0.25 is accepted.
    EXPECT_FALSE(PointNearLine3D(CVector3(1, 2.5f, 0), CVector3(0, 0, 0), CVector3(1, 2, 0), 0.5f))
        << "an offset equal to the tolerance is not below it";
    EXPECT_TRUE(PointNearLine3D(CVector3(1, 2.25f, 0), CVector3(0, 0, 0), CVector3(1, 2, 0), 0.5f));
    // A zero tolerance rejects even the line's own start point.
    EXPECT_FALSE(PointNearLine3D(CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(0, 1, 0), 0.0f))
        << "a zero tolerance accepts nothing";
}

TEST(GeometryTest, SegmentBoxFaceFindsTheFaceFacingTheStart)
{
    const CVector3 low(0, 0, 0), high(1, 1, 1);
    struct Case { const char* name; CVector3 start, end; bool hit; int face; };
    // Faces are numbered +x 0, +y 1, +z 2, -x 3, -y 4 and -z 5, and the expected face is the one
    // on the side the start lies beyond.
    const Case cases[] = {
        {"from +x", {5, 0.5f, 0.5f}, {-5, 0.5f, 0.5f}, true, 0},
        {"from -x", {-5, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, true, 3},
        {"from +y", {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, true, 1},
        {"from -y", {0.5f, -5, 0.5f}, {0.5f, 5, 0.5f}, true, 4},
        {"from +z", {0.5f, 0.5f, 5}, {0.5f, 0.5f, -5}, true, 2},
        {"from -z", {0.5f, 0.5f, -5}, {0.5f, 0.5f, 5}, true, 5},
        {"slanted into +y", {0.5f, 3, 0.5f}, {0.6f, -3, 0.4f}, true, 1},
        {"start inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, false, -1},
        {"missing the box", {5, 3, 0.5f}, {-5, 3, 0.5f}, false, -1},
        {"along an edge", {5, 1, 1}, {-5, 1, 1}, false, -1},
        {"start on the surface", {1, 0.5f, 0.5f}, {-5, 0.5f, 0.5f}, true, 0},
    };
    for (const Case& c : cases)
    {
        // The face starts at -1 and is checked only for rows that hit, since a miss sets no face.
        int face = -1;
        EXPECT_EQ(SegmentBoxFace(low, high, c.start, c.end, face), c.hit) << c.name;
        if (c.hit)
        {
            EXPECT_EQ(face, c.face) << c.name;
        }
    }
}

TEST(GeometryTest, BestProjectionAxisPrefersLowerAxisOnTies)
{
    // For each flat square the answer is the axis it has no extent along. The cube has equal
    // extents and takes the lowest axis, 0.
    const std::vector<CVector3> squareXY = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_EQ(GetBestProjectionAxis(squareXY), 2);
    const std::vector<CVector3> squareXZ = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    EXPECT_EQ(GetBestProjectionAxis(squareXZ), 1);
    const std::vector<CVector3> squareYZ = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
    EXPECT_EQ(GetBestProjectionAxis(squareYZ), 0);
    std::vector<CVector3> cube;
    for (int i = 0; i < 8; ++i)
        cube.push_back(CVector3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    EXPECT_EQ(GetBestProjectionAxis(cube), 0);
    // Extents: along x 1 + 1 = 2, along y 2 + 1 = 3, along z 2 + 1 = 3: z ties with y and loses.
    const std::vector<CVector3> tieYZ = {{0, 0, 0}, {2, 1, 0}, {0, 1, 1}};
    EXPECT_EQ(GetBestProjectionAxis(tieYZ), 1);
    // An empty point list also gives 0.
    EXPECT_EQ(GetBestProjectionAxis(std::vector<CVector3>()), 0);
}

TEST(GeometryTest, ScreenToWorldRayUnprojectsWindowPoints)
{
    // glFrustum(-1, 1, -1, 1, 1, 10) and a camera moved back by 5 along z.
    const double n = 1, f = 10;
    const double projection[16] = {n, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1,
                                   0, 0, -2 * f * n / (f - n), 0};
    // Column-major, as in OpenGL: the -5 in the last column moves the scene 5 along -z, which puts
    // the camera at world z = 5.
    const double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    const int viewport[4] = {0, 0, 200, 100};

    struct Case { double x, y; CVector3 nearPoint, farPoint; };
    // The near plane at eye z = -1 lies at world z 4, and the far plane at -10 lies at world z -5.
    // The frustum is ten times wider at the far plane, so the corner ray runs from (-1, 1) to
    // (-10, 10).
    const Case cases[] = {
        {100, 50, {0, 0, 4}, {0, 0, -5}},      // centre of the window
        {0, 0, {-1, 1, 4}, {-10, 10, -5}},     // top-left: window rows run downward
        {200, 100, {1, -1, 4}, {10, -10, -5}}, // bottom-right
    };
    for (const Case& c : cases)
    {
        CVector3 nearPoint, farPoint;
        ASSERT_TRUE(ScreenToWorldRay(modelview, projection, viewport, c.x, c.y, nearPoint, farPoint));
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(nearPoint[axis], c.nearPoint[axis], 1e-4f) << c.x << "," << c.y << " axis " << axis;
            EXPECT_NEAR(farPoint[axis], c.farPoint[axis], 1e-4f) << c.x << "," << c.y << " axis " << axis;
        }
    }
}

TEST(GeometryTest, ScreenToWorldRayFailsWithoutTouchingThePoints)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The zeroed third diagonal entry leaves the matrix without an inverse.
    const double singular[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, 100, 100};
    // A width of 0 leaves no window to map from.
    const int emptyViewport[4] = {0, 0, 0, 100};
    CVector3 nearPoint(7, 7, 7), farPoint(8, 8, 8);
    EXPECT_FALSE(ScreenToWorldRay(identity, singular, viewport, 10, 10, nearPoint, farPoint));
    EXPECT_FALSE(ScreenToWorldRay(identity, identity, emptyViewport, 10, 10, nearPoint, farPoint));
    // Both failures must leave the caller's points as they were.
    EXPECT_EQ(nearPoint, CVector3(7, 7, 7));
    EXPECT_EQ(farPoint, CVector3(8, 8, 8));

    // An orthographic identity maps the window straight onto [-1, 1].
    ASSERT_TRUE(ScreenToWorldRay(identity, identity, viewport, 75, 25, nearPoint, farPoint));
    // Worked example: x 75 of width 100 maps to 2 * 0.75 - 1 = 0.5, and y 25 with rows running
    // downward maps to 1 - 2 * 0.25 = 0.5. Near z is -1 and far z is +1.
    EXPECT_NEAR(nearPoint.x, 0.5f, 1e-6f);
    EXPECT_NEAR(nearPoint.y, 0.5f, 1e-6f);
    EXPECT_NEAR(nearPoint.z, -1.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z, 1.0f, 1e-6f);
}

TEST(IsBetweenTest, Table) {
    // A NaN in the point's tested coordinate or in an end gives 0 in every row that has one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row holds the point (v[0], v[1]) and the segment from (v[2], v[3]) to (v[4], v[5]).
    // Only the x range is tested unless the segment is vertical, so (1, 5) counts for a segment
    // lying on y = 0.
    const struct {
        float v[6];
        int expected;
    } cases[] = {
        {{1, 5, 0, 0, 2, 0}, 1},
        {{3, 5, 0, 0, 2, 0}, 0},
        {{0, 1, 0, 0, 0, 2}, 1},   // vertical: tested on y
        {{0, 3, 0, 0, 0, 2}, 0},
        {{2, 0, 0, 0, 2, 0}, 1},   // an end counts
        {{1, 0, 2, 0, 0, 0}, 1},   // either order
        {{nan, 0, 0, 0, 2, 0}, 0},
        {{1, 0, nan, 0, 2, 0}, 0},
        {{0, nan, 0, 0, 0, 2}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBetween(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]), c.expected)
            << c.v[0] << " " << c.v[1] << " " << c.v[2] << " " << c.v[3] << " " << c.v[4] << " " << c.v[5];
    // A single point against a segment goes through the same rule.
    EXPECT_EQ(ClassifySegments2D(1, 0, 1, 0, 0, 0, 2, 0), 1);
    EXPECT_EQ(ClassifySegments2D(3, 0, 3, 0, 0, 0, 2, 0), 0);
    // Here the point is the second argument pair: (0, 1) lies within the vertical segment at x = 0
    // running from 0 to 2, so it is tested on y.
    EXPECT_EQ(ClassifySegments2D(0, 0, 0, 2, 0, 1, 0, 1), 1);
}
