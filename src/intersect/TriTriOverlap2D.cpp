#include "intersect/TriTriOverlap2D.h"

#include <utility>

float Orientation2D(const CVector2& a, const CVector2& b, const CVector2& c)
{
    const float ax = a.x - c.x;
    const float by = b.y - c.y;
    const float ay = a.y - c.y;
    const float bx = b.x - c.x;
    const float first = ax * by;
    const float second = ay * bx;
    return first - second;
}

void OrderCounterClockwise2D(CVector2& p, CVector2& q, CVector2& r)
{
    if (Orientation2D(p, q, r) < 0.0f)
        std::swap(q, r);
}

namespace
{

// Triangle 1 = (a, b, c); triangle 2 = (d, e, f), rotated so that a lies outside both
// edges of triangle 2 that meet at f.
int VertexRegionTest(const CVector2& a, const CVector2& b, const CVector2& c,
                     const CVector2& d, const CVector2& e, const CVector2& f)
{
    if (Orientation2D(f, d, b) >= 0.0f)
    {
        if (Orientation2D(f, e, b) <= 0.0f)
        {
            if (Orientation2D(a, d, b) > 0.0f)
                return Orientation2D(a, e, b) <= 0.0f ? 1 : 0;
            return (Orientation2D(a, d, c) >= 0.0f && Orientation2D(b, c, d) >= 0.0f) ? 1 : 0;
        }
        return (Orientation2D(a, e, b) <= 0.0f && Orientation2D(f, e, c) <= 0.0f
                && Orientation2D(b, c, e) >= 0.0f) ? 1 : 0;
    }
    if (Orientation2D(f, d, c) >= 0.0f)
    {
        if (Orientation2D(b, c, f) >= 0.0f)
            return Orientation2D(a, d, c) >= 0.0f ? 1 : 0;
        return (Orientation2D(b, c, e) >= 0.0f && Orientation2D(f, c, e) >= 0.0f) ? 1 : 0;
    }
    return 0;
}

// Triangle 1 = (a, b, c); triangle 2 = (d, e, f), rotated so that a lies beyond the edge
// from f to d and inside the lines of the other two edges.
int EdgeRegionTest(const CVector2& a, const CVector2& b, const CVector2& c,
                   const CVector2& d, const CVector2& e, const CVector2& f)
{
    if (Orientation2D(f, d, b) >= 0.0f)
    {
        if (Orientation2D(a, d, b) >= 0.0f)
            return Orientation2D(a, b, f) >= 0.0f ? 1 : 0;
        return (Orientation2D(b, c, d) >= 0.0f && Orientation2D(c, a, d) >= 0.0f) ? 1 : 0;
    }
    if (Orientation2D(f, d, c) >= 0.0f)
    {
        if (Orientation2D(a, d, c) >= 0.0f)
            return (Orientation2D(a, c, f) >= 0.0f || Orientation2D(b, c, f) >= 0.0f) ? 1 : 0;
        return 0;
    }
    return 0;
}

// The region test proper: places p1 against the three edge lines of triangle 2 and hands
// over to the vertex- or edge-region test. Triangle 2 must have positive area; triangle 1
// may be counter-clockwise or of zero area.
int CcwOverlapAgainstProperTriangle(const CVector2& p1, const CVector2& q1, const CVector2& r1,
                                    const CVector2& p2, const CVector2& q2, const CVector2& r2)
{
    if (Orientation2D(p2, q2, p1) >= 0.0f)
    {
        if (Orientation2D(q2, r2, p1) >= 0.0f)
        {
            if (Orientation2D(r2, p2, p1) >= 0.0f)
                return 1;
            return EdgeRegionTest(p1, q1, r1, p2, q2, r2);
        }
        if (Orientation2D(r2, p2, p1) >= 0.0f)
            return EdgeRegionTest(p1, q1, r1, r2, p2, q2);
        return VertexRegionTest(p1, q1, r1, p2, q2, r2);
    }
    if (Orientation2D(q2, r2, p1) >= 0.0f)
    {
        if (Orientation2D(r2, p2, p1) >= 0.0f)
            return EdgeRegionTest(p1, q1, r1, q2, r2, p2);
        return VertexRegionTest(p1, q1, r1, q2, r2, p2);
    }
    return VertexRegionTest(p1, q1, r1, r2, p2, q2);
}

// c lies within the bounding box of a and b (used for points known to be collinear).
bool WithinBox(const CVector2& a, const CVector2& b, const CVector2& c)
{
    const bool inX = (a.x <= b.x) ? (a.x <= c.x && c.x <= b.x) : (b.x <= c.x && c.x <= a.x);
    const bool inY = (a.y <= b.y) ? (a.y <= c.y && c.y <= b.y) : (b.y <= c.y && c.y <= a.y);
    return inX && inY;
}

bool StrictlyOpposite(float u, float v)
{
    return (u > 0.0f && v < 0.0f) || (u < 0.0f && v > 0.0f);
}

// Closed segments a-b and c-d (either may be a single point) share a point.
bool SegmentsMeet(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d)
{
    const float abc = Orientation2D(a, b, c);
    const float abd = Orientation2D(a, b, d);
    const float cda = Orientation2D(c, d, a);
    const float cdb = Orientation2D(c, d, b);
    if (StrictlyOpposite(abc, abd) && StrictlyOpposite(cda, cdb))
        return true;
    return (abc == 0.0f && WithinBox(a, b, c)) || (abd == 0.0f && WithinBox(a, b, d))
        || (cda == 0.0f && WithinBox(c, d, a)) || (cdb == 0.0f && WithinBox(c, d, b));
}

// The two farthest-apart corners of a triangle of zero area, which span all three.
// The span is measured along the axis on which the corners spread furthest.
void SpanOfFlatTriangle(const CVector2& p, const CVector2& q, const CVector2& r,
                        CVector2& first, CVector2& last)
{
    const CVector2* corners[3] = { &p, &q, &r };
    auto min3 = [](float u, float v, float w) { return u < v ? (u < w ? u : w) : (v < w ? v : w); };
    auto max3 = [](float u, float v, float w) { return u > v ? (u > w ? u : w) : (v > w ? v : w); };
    const float spreadX = max3(p.x, q.x, r.x) - min3(p.x, q.x, r.x);
    const float spreadY = max3(p.y, q.y, r.y) - min3(p.y, q.y, r.y);
    const bool alongX = !(spreadY > spreadX);
    int low = 0;
    int high = 0;
    for (int i = 1; i < 3; ++i)
    {
        const float value = alongX ? corners[i]->x : corners[i]->y;
        if (value < (alongX ? corners[low]->x : corners[low]->y))
            low = i;
        if (value > (alongX ? corners[high]->x : corners[high]->y))
            high = i;
    }
    first = *corners[low];
    last = *corners[high];
}

} // namespace

int CcwTriTriIntersect2D(CVector2 p1, CVector2 q1, CVector2 r1, CVector2 p2, CVector2 q2, CVector2 r2)
{
    // The region test relies on triangle 2 having area: for a triangle 2 of zero area its
    // first three tests all find p1 "inside" and it would report overlap wherever the
    // triangles lie. Overlap is symmetric, so a flat triangle 2 against a proper triangle 1
    // is tested with the roles exchanged, and two flat triangles as two segments.
    if (Orientation2D(p2, q2, r2) == 0.0f)
    {
        if (Orientation2D(p1, q1, r1) > 0.0f)
            return CcwOverlapAgainstProperTriangle(p2, q2, r2, p1, q1, r1);
        CVector2 a, b, c, d;
        SpanOfFlatTriangle(p1, q1, r1, a, b);
        SpanOfFlatTriangle(p2, q2, r2, c, d);
        return SegmentsMeet(a, b, c, d) ? 1 : 0;
    }
    return CcwOverlapAgainstProperTriangle(p1, q1, r1, p2, q2, r2);
}

int TriTriOverlap2D(CVector2 p1, CVector2 q1, CVector2 r1, CVector2 p2, CVector2 q2, CVector2 r2)
{
    OrderCounterClockwise2D(p1, q1, r1);
    OrderCounterClockwise2D(p2, q2, r2);
    return CcwTriTriIntersect2D(p1, q1, r1, p2, q2, r2);
}
