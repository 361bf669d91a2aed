/*
 * Length, Manhattan nearness and lifting a plane point back into 3D, the reverse of
 * CVector3::ProjectToAxisPlane.
 */
#include "model/Vector2.h"

#include "model/Vector3.h"

#include <cmath>

float CVector2::Length() const
{
    return std::sqrt(x * x + y * y);
}

bool CVector2::IsNear(const CVector2& point, float tolerance) const
{
    return std::fabs(point.x - x) + std::fabs(point.y - y) <= tolerance;
}

CVector3 CVector2::LiftFromAxisPlane(int axis) const
{
    switch (axis)
    {
    // Axis 0 projected to (z, y), so u goes back to z.
    case 0: return CVector3(0.0f, y, x);
    case 1: return CVector3(x, 0.0f, y);
    default: return CVector3(x, y, 0.0f);
    }
}
