/*
 * Stateless planar and spatial geometry helpers: point and segment tests in 2D, line proximity and
 * box-face picking in 3D, choice of a projection axis, direction angles, circle texture
 * coordinates, window-to-world unprojection and grid snapping. The anonymous namespace supplies
 * the strict and inclusive range tests, the 2D cross product, the per-axis slab test of
 * SegmentBoxFace, and the double-precision matrix product, inversion and unprojection that
 * ScreenToWorldRay chains in that order. IntersectSegments2D hands any axis-aligned pair to
 * IntersectSegmentsAxisAligned2D, which SegmentCrossesRect2D also calls once per rectangle side.
 * No function keeps state between calls.
 */
#include "model/Geometry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// The z component of the 2D cross product, positive when v turns counter-clockwise from u: u = (1,
// 0), v = (0, 1) gives 1.
float Cross2D(float ux, float uy, float vx, float vy)
{
    return ux * vy - uy * vx;
}

// a < value < b or b < value < a.
bool StrictlyBetween(float value, float a, float b)
{
    return std::min(a, b) < value && value < std::max(a, b);
}

// a <= value <= b or b <= value <= a.
bool Between(float value, float a, float b)
{
    return std::min(a, b) <= value && value <= std::max(a, b);
}

// The two ends lie strictly on opposite sides of the value.
bool StraddleStrictly(float end1, float end2, float value)
{
    return (end1 < value && end2 > value) || (end1 > value && end2 < value);
}

// Width plus height of the points' projection into the plane of an axis.
float ProjectedExtent(const CVector3* points, int count, int axis)
{
    // Needs count of at least 1, since points[0] seeds both corners; GetBestProjectionAxis checks
    // this before calling.
    CVector2 low = points[0].ProjectToAxisPlane(axis);
    CVector2 high = low;
    for (int i = 1; i < count; ++i)
    {
        const CVector2 p = points[i].ProjectToAxisPlane(axis);
        low.x = std::min(low.x, p.x);
        low.y = std::min(low.y, p.y);
        high.x = std::max(high.x, p.x);
        high.y = std::max(high.y, p.y);
    }
    return (high.x - low.x) + (high.y - low.y);
}

// Tests the slab of one axis for SegmentBoxFace: the crossing with the face the segment heads
// for must lie strictly within the box on the two other axes.
bool CrossesFaceOfAxis(const CVector3& boxMin, const CVector3& boxMax,
                       const CVector3& start, const CVector3& end, int axis, int& face)
{
    // A segment parallel to this axis's faces cannot cross them, and returning here keeps the
    // division below off a zero divisor.
    if (start[axis] == end[axis])
        return false;
    // Moving towards minus, the segment enters through the plus face, and the other way round.
    const bool entersPlusFace = start[axis] > end[axis];
    const float faceCoordinate = entersPlusFace ? boxMax[axis] : boxMin[axis];
    // The fraction of the way from start to end at which the face plane is reached: start x 5, end
    // x -5, box max x 2 gives |5 - 2| / 10 = 0.3.
    const float fraction = std::fabs(start[axis] - faceCoordinate) / std::fabs(start[axis] - end[axis]);
    for (int other = 0; other < 3; ++other)
    {
        if (other == axis)
            continue;
        const float crossing = start[other] + fraction * (end[other] - start[other]);
        // Strict bounds, so a crossing exactly on an edge of the face does not count; a NaN
        // crossing fails as well.
        if (!(boxMin[other] < crossing && crossing < boxMax[other]))
            return false;
    }
    // Plus faces are 0..2 and minus faces 3..5, the same numbering DrawBoxWire uses for its filled
    // quad. face is written only on success.
    face = entersPlusFace ? axis : axis + 3;
    return true;
}

// Column-major 4 x 4 product a x b in double precision.
void MultiplyMatrices(const double a[16], const double b[16], double result[16])
{
    // Element (row r, column c) is at index c * 4 + r. ScreenToWorldRay passes projection as a, so
    // the result is projection x modelview.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            result[c * 4 + r] = sum;
        }
}

// Inverts a column-major 4 x 4 matrix by Gauss-Jordan elimination with partial pivoting.
// False when a pivot is exactly zero (singular matrix).
bool InvertMatrix(const double source[16], double inverse[16])
{
    // The augmented rows [A | I]. The left half is read transposed so that a[r][c] is row r of the
    // column-major source.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = source[c * 4 + r];
            a[r][4 + c] = (r == c) ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col)
    {
        // Partial pivoting takes the row with the largest magnitude in this column. Only an exact
        // zero counts as singular, so a nearly singular matrix still inverts.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (a[pivot][col] == 0.0)
            return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= scale;
        for (int r = 0; r < 4; ++r)
        {
            // A row that already has zero in this column is skipped, which leaves the result
            // unchanged.
            if (r == col || a[r][col] == 0.0)
                continue;
            const double factor = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= factor * a[col][c];
        }
    }
    // After elimination the left half is the identity and the right half holds the inverse,
    // written back column-major.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inverse[c * 4 + r] = a[r][4 + c];
    return true;
}

// Maps normalized device coordinates through the inverse matrix; false for a point at infinity.
bool UnprojectPoint(const double inverse[16], double nx, double ny, double nz, CVector3& point)
{
    const double in[4] = {nx, ny, nz, 1.0};
    double out[4];
    for (int r = 0; r < 4; ++r)
    {
        out[r] = 0.0;
        for (int k = 0; k < 4; ++k)
            out[r] += inverse[k * 4 + r] * in[k];
    }
    // The homogeneous divide needs w nonzero; w = 0 is a point at infinity.
    if (out[3] == 0.0)
        return false;
    point = CVector3(static_cast<float>(out[0] / out[3]), static_cast<float>(out[1] / out[3]),
                     static_cast<float>(out[2] / out[3]));
    return true;
}
} // namespace

// --- planar tests ----------------------------------------------------------------------------

bool PointInCircle2D(float px, float py, float cx, float cy, float radius)
{
    const float dx = px - cx;
    const float dy = py - cy;
    // A point exactly at the radius counts as inside: (3, 4) against centre (0, 0) and radius 5 is
    // in.
    return std::sqrt(dx * dx + dy * dy) <= radius;
}

bool PointInRect2D(float px, float py, float x1, float y1, float x2, float y2)
{
    return Between(px, x1, x2) && Between(py, y1, y2);
}

bool PointInTriangle2D(float ax, float ay, float bx, float by, float cx, float cy, float px, float py)
{
    // P strictly right of A->B; on the line counts as not right.
    const bool rightOfAB = Cross2D(bx - ax, by - ay, px - ax, py - ay) < 0.0f;
    // P must also lie on AB's side of BC and of CA. An exact zero passes the BC test but fails the
    // CA test. Example: A(0,0), B(1,0), C(0,1), P(0.2,0.2) gives AB 0.2 (not right), BC 0.6 and CA
    // 0.2, so P is inside.
    const float sideBC = Cross2D(cx - bx, cy - by, px - bx, py - by);
    if (rightOfAB ? sideBC > 0.0f : sideBC < 0.0f)
        return false;
    const float sideCA = Cross2D(ax - cx, ay - cy, px - cx, py - cy);
    return rightOfAB ? sideCA < 0.0f : sideCA > 0.0f;
}

bool PointStrictlyOnSegment2D(float px, float py, float ax, float ay, float bx, float by)
{
    // Axis-aligned segments are tested exactly, with no tolerance.
    if (ax == bx)
        return px == ax && StrictlyBetween(py, ay, by);
    if (ay == by)
        return py == ay && StrictlyBetween(px, ax, bx);
    // Strictly inside the bounding box also keeps both divisors away from zero.
    if (!StrictlyBetween(px, ax, bx) || !StrictlyBetween(py, ay, by))
        return false;
    // Compares dx/dy from A to P with dx/dy from A to B. A(0,0), B(2,4), P(1,2) gives 0.5 and 0.5,
    // so P is on the segment.
    const float inverseSlopeToP = (px - ax) / (py - ay);
    const float inverseSlopeToB = (bx - ax) / (by - ay);
    return std::fabs(inverseSlopeToP - inverseSlopeToB) < 0.01f;
}

bool IntersectSegmentsAxisAligned2D(float sx1, float sy1, float sx2, float sy2,
                                    float tx1, float ty1, float tx2, float ty2)
{
    const bool tVertical = tx1 == tx2;
    const bool tHorizontal = ty1 == ty2;
    if (sx1 == sx2)
    {
        const float sx = sx1;
        // Two vertical segments never count as crossing, even when they overlap on the same line.
        if (tVertical)
            return false;
        float crossingY;
        if (tHorizontal)
        {
            // For a horizontal T, S's x must lie strictly within T's x range, and the crossing
            // sits at T's y.
            if (!StrictlyBetween(sx, tx1, tx2))
                return false;
            crossingY = ty1;
        }
        else
        {
            // For a slanted T, its ends must lie strictly on opposite sides of S's line. This also
            // keeps tx2 - tx1 nonzero for the slope.
            if (!StraddleStrictly(tx1, tx2, sx))
                return false;
            const float slope = (ty2 - ty1) / (tx2 - tx1);
            // T from (0,0) to (4,2) with sx = 2 gives slope 0.5 and crossingY 1.
            crossingY = ty1 + slope * (sx - tx1);
        }
        // The crossing must also lie strictly within S's own y span.
        return StrictlyBetween(crossingY, sy1, sy2);
    }
    if (sy1 == sy2)
    {
        const float sy = sy1;
        if (tHorizontal)
            return false;
        float crossingX;
        if (tVertical)
        {
            if (!StrictlyBetween(sy, ty1, ty2))
                return false;
            crossingX = tx1;
        }
        else
        {
            if (!StraddleStrictly(ty1, ty2, sy))
                return false;
            const float slope = (ty2 - ty1) / (tx2 - tx1);
            // The slope cannot be zero here, because the straddle test put ty1 and ty2 on opposite
            // sides of sy.
            crossingX = tx1 + (sy - ty1) / slope;
        }
        return StrictlyBetween(crossingX, sx1, sx2);
    }
    return false;
}

bool IntersectSegments2D(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    // Any axis-aligned segment goes to the axis-aligned test as S, so the general formula below
    // only sees two slanted segments.
    if (ax == bx || ay == by)
        return IntersectSegmentsAxisAligned2D(ax, ay, bx, by, cx, cy, dx, dy);
    if (cx == dx || cy == dy)
        return IntersectSegmentsAxisAligned2D(cx, cy, dx, dy, ax, ay, bx, by);
    const float den = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
    // An absolute threshold on the cross product of the two directions, so whether a pair counts
    // as near-parallel also depends on the segments' lengths.
    if (std::fabs(den) < 0.001f)
        return false;
    // t is the parameter of the crossing along A->B (0 at A, 1 at B), from the cross product of C
    // - A with D - C over den.
    const float t = ((ay - cy) * (dx - cx) - (ax - cx) * (dy - cy)) / den;
    const float crossX = ax + t * (bx - ax);
    const float crossY = ay + t * (by - ay);
    // The crossing point is tested against both segments instead of bounding t. The end-point
    // exclusion and the 0.01 slope tolerance therefore decide borderline cases.
    return PointStrictlyOnSegment2D(crossX, crossY, ax, ay, bx, by) &&
           PointStrictlyOnSegment2D(crossX, crossY, cx, cy, dx, dy);
}

bool SegmentCrossesRect2D(float x1, float y1, float x2, float y2,
                          float sx1, float sy1, float sx2, float sy2)
{
    // The sides are tested in turn as the x1, y2, x2 and y1 sides, each one vertical or
    // horizontal.
    return IntersectSegmentsAxisAligned2D(x1, y1, x1, y2, sx1, sy1, sx2, sy2) ||
           IntersectSegmentsAxisAligned2D(x1, y2, x2, y2, sx1, sy1, sx2, sy2) ||
           IntersectSegmentsAxisAligned2D(x2, y2, x2, y1, sx1, sy1, sx2, sy2) ||
           IntersectSegmentsAxisAligned2D(x2, y1, x1, y1, sx1, sy1, sx2, sy2);
}

int ClassifySegments2D(float p1x, float p1y, float p2x, float p2y,
                       float q1x, float q1y, float q2x, float q2y)
{
    const float d1x = p2x - p1x, d1y = p2y - p1y;
    const float d2x = q2x - q1x, d2y = q2y - q1y;
    // den is the cross product of the two directions; zero means parallel.
    const float den = d2y * d1x - d2x * d1y;
    // m and o are cross products of P1 - Q1 with each direction. Divided by den, o gives the
    // parameter along P1-P2 and m the parameter along Q1-Q2.
    const float m = (p1y - q1y) * d1x - (p1x - q1x) * d1y;
    const float o = (p1y - q1y) * d2x - (p1x - q1x) * d2y;

    // Both parameters are allowed in [0, 1] inclusive, so segments touching at an end give one
    // shared point.
    if (std::fabs(den) >= 1e-8f)
    {
        const float alongS = o / den;
        const float alongT = m / den;
        return (alongS >= 0.0f && alongS <= 1.0f && alongT >= 0.0f && alongT <= 1.0f) ? 1 : 0;
    }
    if (m != 0.0f || o != 0.0f)
        return 0; // parallel, on different lines

    const bool sHasLength = d1x != 0.0f || d1y != 0.0f;
    const bool tHasLength = d2x != 0.0f || d2y != 0.0f;
    if (sHasLength && tHasLength)
    {
        // Parameters of P1 and P2 along T, measured on the axis on which T has extent.
        float t, r;
        // T is measured along x unless it is vertical. Q1(0,0), Q2(4,0), P1(2,0), P2(6,0) gives t
        // 0.5 and r 1.5. The overlap [0.5, 1] has length, so the result is 2.
        if (d2x == 0.0f)
        {
            t = (p1y - q1y) / d2y;
            r = (p2y - q1y) / d2y;
        }
        else
        {
            t = (p1x - q1x) / d2x;
            r = (p2x - q1x) / d2x;
        }
        if (t > r)
            std::swap(t, r);
        if (t > 1.0f || r < 0.0f)
            return 0;
        // A clamped range that collapses to one value means the segments meet only end to end: t 1
        // and r 1.5 give 1 = 1, so the result is 1.
        return std::max(0.0f, t) != std::min(1.0f, r) ? 2 : 1;
    }
    // m and o are already zero, so a point segment is collinear with the other segment, and a
    // range test on one axis settles the case.
    if (sHasLength)
        return IsBetween(q1x, q1y, p1x, p1y, p2x, p2y);
    if (tHasLength)
        return IsBetween(p1x, p1y, q1x, q1y, q2x, q2y);
    return (p1x == q1x && p1y == q1y) ? 1 : 0;
}

int IsBetween(float px, float py, float ax, float ay, float bx, float by)
{
    // Only an exact ax == bx selects y. A nearly vertical segment is measured along x, where its
    // range is tiny.
    const bool vertical = ax == bx;
    const float p = vertical ? py : px;
    const float lo = vertical ? ay : ax;
    const float hi = vertical ? by : bx;
    return ((p >= lo && p <= hi) || (p <= lo && p >= hi)) ? 1 : 0;
}

int TurnSign2D(float p0x, float p0y, float p1x, float p1y, float p2x, float p2y)
{
    // The cross product of the legs P0->P1 and P1->P2. (0,0), (1,0), (1,1) gives 1, a
    // counter-clockwise turn, so the result is -1.
    return Cross2D(p1x - p0x, p1y - p0y, p2x - p1x, p2y - p1y) > 0.0f ? -1 : 1;
}

int SignOfFloat(float x)
{
    return x < 0.0f ? -1 : 1;
}

float AngleOfVector2D(float x, float y)
{
    if (y == 0.0f)
    {
        if (x > 0.0f)
            return 90.0f;
        if (x < 0.0f)
            return -90.0f;
        return 0.0f;
    }
    if (x == 0.0f)
        return y > 0.0f ? 0.0f : 180.0f;
    // atan(x / y) gives the angle from +y within (-90, 90). For y < 0 it is shifted by 180 and
    // wrapped: (-1, -1) gives 45 + 180 = 225, then -135.
    double angle = std::atan(static_cast<double>(x / y)) * kRadToDeg;
    if (y < 0.0f)
        angle += 180.0;
    if (angle > 180.0)
        angle -= 360.0;
    else if (angle <= -180.0)
        angle += 360.0;
    return static_cast<float>(angle);
}

float ClampFloat(float value, float low, float high)
{
    // High is checked first. With low above high, values above high give high and all others give
    // low.
    if (value > high)
        return high;
    if (value < low)
        return low;
    return value;
}

void SwapInts(int& a, int& b)
{
    std::swap(a, b);
}

// --- spatial functions -----------------------------------------------------------------------

bool PointNearLine3D(const CVector3& p, const CVector3& a, const CVector3& b, float tolerance)
{
    // Nothing can be strictly below a tolerance of 0 or less; answering here also keeps the
    // division below away from a zero divisor.
    if (!(tolerance > 0.0f))
        return false;
    // True when |value| is strictly under the tolerance; a NaN value gives false.
    auto below = [tolerance](float value) { return tolerance > std::fabs(value); };

    // When the line barely moves in x it cannot be parametrized by x. P's x must then match A's,
    // and the test moves to the y-z plane.
    if (below(a.x - b.x))
    {
        if (below(a.y - b.y) && below(a.z - b.z))
            return false; // A and B coincide: no line
        if (!below(p.x - a.x))
            return false;
        if (below(a.y - b.y))
            return below(p.y - a.y); // a line along z
        // The y-z cross product of (P - A) and (B - A) is zero on the line. It is compared with
        // the tolerance without dividing by the length of B - A in y-z.
        return below((p.z - a.z) * (b.y - a.y) - (b.z - a.z) * (p.y - a.y));
    }
    // The line is parametrized by x, and t places its point at P's x. A(0,0,0), B(2,2,0),
    // P(1,1.05,0) gives t 0.5, offsetY 0.05 and offsetZ 0, near for a tolerance of 0.1. Each axis
    // is checked separately.
    const double t = static_cast<double>(p.x - a.x) / static_cast<double>(b.x - a.x);
    const double offsetZ = p.z - (a.z + t * (b.z - a.z));
    const double offsetY = p.y - (a.y + t * (b.y - a.y));
    return tolerance > std::fabs(offsetZ) && tolerance > std::fabs(offsetY);
}

bool SegmentBoxFace(const CVector3& boxMin, const CVector3& boxMax,
                    const CVector3& start, const CVector3& end, int& face)
{
    // A start counts as inside only when it is strictly inside on all three axes; a start lying on
    // a face can still pick.
    bool startInside = true;
    for (int axis = 0; axis < 3; ++axis)
        startInside = startInside && boxMin[axis] < start[axis] && start[axis] < boxMax[axis];
    if (startInside)
        return false;
    for (int axis = 0; axis < 3; ++axis)
        if (CrossesFaceOfAxis(boxMin, boxMax, start, end, axis, face))
            return true;
    return false;
}

int GetBestProjectionAxis(const CVector3* points, int count)
{
    if (points == nullptr || count <= 0)
        return 0;
    const float extentX = ProjectedExtent(points, count, 0);
    const float extentY = ProjectedExtent(points, count, 1);
    const float extentZ = ProjectedExtent(points, count, 2);
    // Extents 3, 3, 3 give axis 0: z must beat both others and y must beat x.
    if (extentZ > extentX && extentZ > extentY)
        return 2;
    if (extentY > extentX)
        return 1;
    return 0;
}

int GetBestProjectionAxis(const std::vector<CVector3>& points)
{
    return GetBestProjectionAxis(points.data(), static_cast<int>(points.size()));
}

void DirectionToAngles(float x, float y, float z, CVector3& angles)
{
    // A vertical direction has no heading. Heading becomes 0 and pitch -90 for y >= 0, 90
    // otherwise.
    if (x == 0.0f && z == 0.0f)
    {
        angles.y = y >= 0.0f ? -90.0f : 90.0f;
        angles.z = 0.0f;
        return;
    }
    // Double precision keeps tiny components from squaring to zero, and the cosine is clamped so
    // a direction that is not quite unit length cannot give NaN.
    const double f = std::min(1.0, std::sqrt(static_cast<double>(x) * x + static_cast<double>(z) * z));
    // f is the length of the horizontal (x, z) part, and acos(f) is the angle out of that plane.
    // (0.6, 0.8, 0) gives f 0.6 and pitch about 53.13, stored as -53.13 because y >= 0.
    const double pitch = std::acos(f) * kRadToDeg;
    // The angle of (x, z) from +x, with the sign of z choosing the side. x / f = 1 gives 0.
    const double heading = std::acos(std::clamp(x / f, -1.0, 1.0)) * kRadToDeg;
    angles.y = static_cast<float>(y >= 0.0f ? -pitch : pitch);
    angles.z = static_cast<float>(z >= 0.0f ? -heading : heading);
}

void CircleTexCoord(int n, int i, float scale, float& u, float& v)
{
    // Point i lies at i x 360 / n degrees, counter-clockwise from +u. n 4, i 1, scale 1 gives 90
    // degrees, so u is 0.5 and v is 1.0.
    const double degrees = n > 0 ? static_cast<double>(i) * 360.0 / n : 0.0;
    const double radians = degrees * kDegToRad;
    u = static_cast<float>(std::cos(radians) * 0.5 * scale + 0.5);
    v = static_cast<float>(std::sin(radians) * 0.5 * scale + 0.5);
}

bool ScreenToWorldRay(const double modelview[16], const double projection[16], const int viewport[4],
                      double x, double y, CVector3& nearPoint, CVector3& farPoint)
{
    // An empty viewport would divide by zero in the conversion below.
    if (viewport[2] == 0 || viewport[3] == 0)
        return false;
    double combined[16];
    double inverse[16];
    // projection x modelview maps object coordinates to clip space, so its inverse maps normalized
    // device coordinates back into the model.
    MultiplyMatrices(projection, modelview, combined);
    if (!InvertMatrix(combined, inverse))
        return false;

    // Window rows count upward in GL, downward in window events.
    const double windowY = viewport[3] - y;
    // Converts window coordinates to [-1, 1]. Viewport (0, 0, 800, 600) with x 400 and y 150 gives
    // windowY 450, nx 0 and ny 0.5.
    const double nx = (x - viewport[0]) / viewport[2] * 2.0 - 1.0;
    const double ny = (windowY - viewport[1]) / viewport[3] * 2.0 - 1.0;
    // Results go to temporaries, so neither output changes when the second unprojection fails.
    CVector3 nearResult, farResult;
    if (!UnprojectPoint(inverse, nx, ny, -1.0, nearResult) || !UnprojectPoint(inverse, nx, ny, 1.0, farResult))
        return false;
    nearPoint = nearResult;
    farPoint = farResult;
    return true;
}

// --- grid snapping ---------------------------------------------------------------------------

float SnapToStep(float value, float step)
{
    if (step == 0.0f)
        return value;
    // fmod keeps the sign of value. Value 7, step 5 gives remainder 2 < 2.5, so 5. Value -8 gives
    // remainder -3 with |-3| >= 2.5, so -8 - (-3 + 5) = -10. Value 7.5 gives remainder 2.5, which
    // reaches half, so 10.
    const float remainder = static_cast<float>(std::fmod(static_cast<double>(value), static_cast<double>(step)));
    const float half = step * 0.5f;
    if (remainder > 0.0f)
        return remainder >= half ? value - remainder + step : value - remainder;
    if (std::fabs(remainder) >= half)
        return value - (remainder + step);
    if (std::fabs(remainder) > 0.0f)
        return value - remainder;
    return value;
}

void SnapToStep2D(float& u, float& v, float step)
{
    u = SnapToStep(u, step);
    v = SnapToStep(v, step);
}

void SnapToStep3D(float& x, float& y, float& z, float step)
{
    x = SnapToStep(x, step);
    y = SnapToStep(y, step);
    z = SnapToStep(z, step);
}
