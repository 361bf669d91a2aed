#include "intersect/TriTriIntersect3D.h"

#include "intersect/CoplanarTriTri.h"
#include "intersect/CrossingSegment3D.h"
#include "intersect/MixedPrecision3D.h"

namespace
{

// Everything the ordering steps pass along besides the corners.
struct SIntersectContext
{
    CVector3 n1;
    CVector3 n2;
    int* coplanar;
    CVector3* segmentStart;
    CVector3* segmentEnd;
};

int ReportCoplanar(const CVector3& a, const CVector3& b, const CVector3& c,
                   const CVector3& d, const CVector3& e, const CVector3& f,
                   const SIntersectContext& context)
{
    *context.coplanar = 1;
    return CoplanarTriTri(a, b, c, d, e, f, context.n1, context.n2);
}

int Construct(const CVector3& i, const CVector3& j, const CVector3& k,
              const CVector3& l, const CVector3& m, const CVector3& n,
              const SIntersectContext& context)
{
    return CrossingSegment3D(i, j, k, l, m, n, context.n1, context.n2,
                             *context.segmentStart, *context.segmentEnd);
}

// Triangle 1 arrives as (a, b, c) with a alone on its side of plane 2; triangle 2 as
// (d, e, f) with its heights above plane 1. Rotates triangle 2 so that its first corner is
// the one plane 1 separates from the other two, and reverses triangle 1 exactly when that
// corner lies below plane 1, or on it while the other two lie above. Every test is an
// ordered comparison, so a NaN height fails it.
int OrderSecondTriangle(const CVector3& a, const CVector3& b, const CVector3& c,
                        const CVector3& d, const CVector3& e, const CVector3& f,
                        double hd, double he, double hf, const SIntersectContext& context)
{
    if (hd > 0.0)
    {
        if (he > 0.0)
            return Construct(a, c, b, f, d, e, context);
        if (hf > 0.0)
            return Construct(a, c, b, e, f, d, context);
        return Construct(a, b, c, d, e, f, context);
    }
    if (hd < 0.0)
    {
        if (he < 0.0)
            return Construct(a, b, c, f, d, e, context);
        if (hf < 0.0)
            return Construct(a, b, c, e, f, d, context);
        return Construct(a, c, b, d, e, f, context);
    }
    if (he < 0.0)
    {
        if (hf >= 0.0)
            return Construct(a, c, b, e, f, d, context);
        return Construct(a, b, c, d, e, f, context);
    }
    if (he > 0.0)
    {
        if (hf > 0.0)
            return Construct(a, c, b, d, e, f, context);
        return Construct(a, b, c, e, f, d, context);
    }
    if (hf > 0.0)
        return Construct(a, b, c, f, d, e, context);
    if (hf < 0.0)
        return Construct(a, c, b, f, d, e, context);
    return ReportCoplanar(a, b, c, d, e, f, context);
}

// Rotates triangle 1 so that its first corner is the one plane 2 separates from the other
// two, and reverses triangle 2 (with its heights) exactly when that corner lies below
// plane 2, or on it while the other two lie above.
int OrderFirstTriangle(const CVector3& p1, const CVector3& q1, const CVector3& r1,
                       const CVector3& p2, const CVector3& q2, const CVector3& r2,
                       double hp1, double hq1, double hr1,
                       double hp2, double hq2, double hr2, const SIntersectContext& context)
{
    if (hp1 > 0.0)
    {
        if (hq1 > 0.0)
            return OrderSecondTriangle(r1, p1, q1, p2, r2, q2, hp2, hr2, hq2, context);
        if (hr1 > 0.0)
            return OrderSecondTriangle(q1, r1, p1, p2, r2, q2, hp2, hr2, hq2, context);
        return OrderSecondTriangle(p1, q1, r1, p2, q2, r2, hp2, hq2, hr2, context);
    }
    if (hp1 < 0.0)
    {
        if (hq1 < 0.0)
            return OrderSecondTriangle(r1, p1, q1, p2, q2, r2, hp2, hq2, hr2, context);
        if (hr1 < 0.0)
            return OrderSecondTriangle(q1, r1, p1, p2, q2, r2, hp2, hq2, hr2, context);
        return OrderSecondTriangle(p1, q1, r1, p2, r2, q2, hp2, hr2, hq2, context);
    }
    if (hq1 < 0.0)
    {
        if (hr1 >= 0.0)
            return OrderSecondTriangle(q1, r1, p1, p2, r2, q2, hp2, hr2, hq2, context);
        return OrderSecondTriangle(p1, q1, r1, p2, q2, r2, hp2, hq2, hr2, context);
    }
    if (hq1 > 0.0)
    {
        if (hr1 > 0.0)
            return OrderSecondTriangle(p1, q1, r1, p2, r2, q2, hp2, hr2, hq2, context);
        return OrderSecondTriangle(q1, r1, p1, p2, q2, r2, hp2, hq2, hr2, context);
    }
    if (hr1 > 0.0)
        return OrderSecondTriangle(r1, p1, q1, p2, q2, r2, hp2, hq2, hr2, context);
    if (hr1 < 0.0)
        return OrderSecondTriangle(r1, p1, q1, p2, r2, q2, hp2, hr2, hq2, context);
    return ReportCoplanar(p1, q1, r1, p2, q2, r2, context);
}

// True when the three heights are all above or all below the plane (none on it).
bool AllOnOneSide(double hp, double hq, double hr)
{
    return hp * hq > 0.0 && hp * hr > 0.0;
}

} // namespace

int TriTriIntersect3D(CVector3 p1, CVector3 q1, CVector3 r1, CVector3 p2, CVector3 q2, CVector3 r2,
                      int* coplanar, CVector3* segmentStart, CVector3* segmentEnd)
{
    // Triangle 1 against the plane of triangle 2.
    const CVector3 n2 = StoredCross(Delta3(p2, r2), Delta3(q2, r2));
    const double hp1 = WideDot(n2, Delta3(p1, r2));
    const double hq1 = WideDot(n2, Delta3(q1, r2));
    const double hr1 = WideDot(n2, Delta3(r1, r2));
    if (AllOnOneSide(hp1, hq1, hr1))
        return 0;

    // Triangle 2 against the plane of triangle 1.
    const CVector3 n1 = StoredCross(Delta3(q1, p1), Delta3(r1, p1));
    const double hp2 = WideDot(n1, Delta3(p2, r1));
    const double hq2 = WideDot(n1, Delta3(q2, r1));
    const double hr2 = WideDot(n1, Delta3(r2, r1));
    if (AllOnOneSide(hp2, hq2, hr2))
        return 0;

    const SIntersectContext context{ n1, n2, coplanar, segmentStart, segmentEnd };
    return OrderFirstTriangle(p1, q1, r1, p2, q2, r2, hp1, hq1, hr1, hp2, hq2, hr2, context);
}
