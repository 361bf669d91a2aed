/*
 * Length, zero-tolerant normalization and axis-plane projection for CVector3; Normalize reuses
 * Normalized, so both treat zero alike.
 */
#include "model/Vector3.h"

#include <cmath>

float CVector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

CVector3 CVector3::Normalized() const
{
    const float length = Length();
    if (length == 0.0f)
        return CVector3();
    // For example, (3, 4, 0) has length 5 and inverse 0.2, which gives (0.6, 0.8, 0).
    const float inverse = 1.0f / length;
    return CVector3(x * inverse, y * inverse, z * inverse);
}

void CVector3::Normalize()
{
    *this = Normalized();
}

CVector2 CVector3::ProjectToAxisPlane(int axis) const
{
    switch (axis)
    {
    case 0: return CVector2(z, y);
    case 1: return CVector2(x, z);
    case 2: return CVector2(x, y);
    default: return CVector2();
    }
}
