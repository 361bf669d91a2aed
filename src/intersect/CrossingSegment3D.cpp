#include "intersect/CrossingSegment3D.h"

#include "intersect/MixedPrecision3D.h"

#include <cmath>

namespace
{

// ((x - a) x (y - a)) . w: the side of d (w = d - a) against the plane through a, x, y.
double OrientationAgainstPlane(const CVector3& a, const CVector3& x, const CVector3& y, const SDelta3& w)
{
    const CVector3 m = StoredCross(Delta3(x, a), Delta3(y, a));
    return WideDot(m, w);
}

bool IsFinitePoint(const CVector3& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

void EdgePlanePoint3D(const CVector3& x, const CVector3& y, const CVector3& p, const CVector3& n,
                      CVector3& result)
{
    const SDelta3 g = Delta3(x, p);
    const SDelta3 h = Delta3(x, y);
    const double numerator = WideDot(n, g);
    const double denominator = WideDot(n, h);
    const double lambda = numerator / denominator;
    const double s[3] = { lambda * h.x, lambda * h.y, lambda * h.z };
    for (int k = 0; k < 3; ++k)
        result[k] = static_cast<float>(static_cast<double>(x[k]) - s[k]);
}

int CrossingSegment3D(const CVector3& a, const CVector3& b, const CVector3& c,
                      const CVector3& d, const CVector3& e, const CVector3& f,
                      const CVector3& nT, const CVector3& nU,
                      CVector3& segmentStart, CVector3& segmentEnd)
{
    // Along the common line T covers the stretch from its a-c crossing to its a-b crossing,
    // U the stretch from its d-e crossing to its d-f crossing; the segment runs from the
    // later start to the earlier end. Three orientation values order the four crossings
    // without computing them.
    const SDelta3 w = Delta3(d, a);
    CVector3 start;
    CVector3 end;
    if (OrientationAgainstPlane(a, b, f, w) > 0.0)
    {
        if (!(OrientationAgainstPlane(a, c, f, w) <= 0.0))
            return 0;
        if (OrientationAgainstPlane(a, c, e, w) > 0.0)
            EdgePlanePoint3D(a, c, d, nU, start);
        else
            EdgePlanePoint3D(d, e, a, nT, start);
        EdgePlanePoint3D(d, f, a, nT, end);
    }
    else
    {
        if (OrientationAgainstPlane(a, b, e, w) < 0.0)
            return 0;
        if (OrientationAgainstPlane(a, c, e, w) >= 0.0)
            EdgePlanePoint3D(a, c, d, nU, start);
        else
            EdgePlanePoint3D(d, e, a, nT, start);
        EdgePlanePoint3D(a, b, d, nU, end);
    }

    // In exact arithmetic no denominator of the end points can be zero, but rounding can
    // make one zero or tiny when an edge is all but parallel to the other plane. Such a pair
    // is reported as not meeting rather than handing the caller an unusable end point.
    if (!IsFinitePoint(start) || !IsFinitePoint(end))
        return 0;
    segmentStart = start;
    segmentEnd = end;
    return 1;
}
