#include "intersect/CoplanarTriTri.h"

#include "intersect/TriTriOverlap2D.h"

#include <cmath>

namespace
{

CVector2 SeenAlongX(const CVector3& v) { return CVector2(v[2], v[1]); }
CVector2 SeenAlongY(const CVector3& v) { return CVector2(v[0], v[2]); }
CVector2 SeenAlongZ(const CVector3& v) { return CVector2(v[0], v[1]); }

} // namespace

int CoplanarTriTri(CVector3 p1, CVector3 q1, CVector3 r1, CVector3 p2, CVector3 q2, CVector3 r2,
                   CVector3 n1, CVector3 /*n2*/)
{
    const float a = std::fabs(n1[0]);
    const float b = std::fabs(n1[1]);
    const float c = std::fabs(n1[2]);

    // Ties: x wins over an equal y, z over an equal x or y; a zero normal (triangle 1 of
    // zero area) projects onto (x, y). The projections onto (z, y) and (x, z) pass each
    // triangle on with its first two corners exchanged; the 2-D test accepts either winding.
    if (a > c && a >= b)
        return TriTriOverlap2D(SeenAlongX(q1), SeenAlongX(p1), SeenAlongX(r1),
                               SeenAlongX(q2), SeenAlongX(p2), SeenAlongX(r2));
    if (b > c && b >= a)
        return TriTriOverlap2D(SeenAlongY(q1), SeenAlongY(p1), SeenAlongY(r1),
                               SeenAlongY(q2), SeenAlongY(p2), SeenAlongY(r2));
    return TriTriOverlap2D(SeenAlongZ(p1), SeenAlongZ(q1), SeenAlongZ(r1),
                           SeenAlongZ(p2), SeenAlongZ(q2), SeenAlongZ(r2));
}
