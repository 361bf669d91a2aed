#include "model/Wall.h"

#include <algorithm>
#include <cmath>

#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CWall, 2, true)

void CWall::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << x1 << y1 << z1 << x2 << y2 << z2 << buildPart;
        return;
    }
    ar >> x1 >> y1 >> z1 >> x2 >> y2 >> z2;
    if (ar.GetObjectSchema() != 1) ar >> buildPart;
}

namespace {

bool RangesOverlap(float a1, float a2, float b1, float b2)
{
    return std::max(std::min(a1, a2), std::min(b1, b2)) <= std::min(std::max(a1, a2), std::max(b1, b2));
}

// Whether p lies on the line through c and d (on c itself when c equals d).
bool OnLine(const CVector2& p, const CVector2& c, const CVector2& d)
{
    return (d.x - c.x) * (p.y - c.y) - (d.y - c.y) * (p.x - c.x) == 0.0f;
}

// Wall a-b and segment c-d on one line: they meet when they share a point,
// which for collinear stretches means their extents overlap on both axes.
// This includes one stretch lying inside the other, such as a node standing
// on a wall looking at itself. A wall of zero length passes the caller's
// collinearity test with any segment, so it must lie on the segment's line.
bool CollinearStretchesMeet(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d)
{
    if (a == b && !OnLine(a, c, d)) return false;
    return RangesOverlap(a.x, b.x, c.x, d.x) && RangesOverlap(a.y, b.y, c.y, d.y);
}

float Distance3D(const CVector3& a, float x, float y, float z)
{
    return (a - CVector3(x, y, z)).Length();
}

bool Between(float value, float end1, float end2)
{
    return value >= std::min(end1, end2) && value <= std::max(end1, end2);
}

}  // namespace

bool CWall::CrossesGroundSegment(const CVector2& p, const CVector2& q) const
{
    const CVector2 a(x1, z1), b(x2, z2), c = p, d = q;
    const float den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
    const float num = (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x);
    if (den != 0.0f) {
        const float s = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
        const float r = num / den;
        return s >= 0.0f && s <= 1.0f && r >= 0.0f && r <= 1.0f;
    }
    if (num != 0.0f) return false;  // parallel and apart
    return CollinearStretchesMeet(a, b, c, d);
}

bool CWall::IsNear(const CVector3& point, float distance) const
{
    const float abx = x2 - x1, abz = z2 - z1;
    const float lengthSquared = abx * abx + abz * abz;
    // A wall of zero length has no foot and is measured to its ends.
    if (lengthSquared != 0.0f) {
        const float l = ((point.x - x1) * abx + (point.z - z1) * abz) / lengthSquared;
        const float fx = x1 + abx * l, fz = z1 + abz * l;
        // The foot is measured at height 0.
        if (Between(fz, z1, z2) && Between(fx, x1, x2)) return distance > Distance3D(point, fx, 0.0f, fz);
    }
    const float nearest = std::min(Distance3D(point, x1, y1, z1), Distance3D(point, x2, y2, z2));
    return distance > nearest;
}
