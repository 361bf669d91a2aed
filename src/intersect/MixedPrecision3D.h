#pragma once

#include "model/Vector3.h"

// The fixed mixed precision of the triangle-triangle test. Differences of points are taken
// in single precision and widened to double; cross products and dot products are formed in
// double; a value is narrowed to float only when it is stored into a CVector3. The files
// that use these helpers are compiled without floating-point contraction, so no product is
// fused with the sum that follows it and every result is reproducible bit for bit.

// A difference of two points, each component widened to double after a float subtraction.
struct SDelta3
{
    double x;
    double y;
    double z;
};

inline SDelta3 Delta3(const CVector3& a, const CVector3& b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return SDelta3{ dx, dy, dz };
}

// u x v in double, each component narrowed to float when stored (in the order x, y, z).
inline CVector3 StoredCross(const SDelta3& u, const SDelta3& v)
{
    CVector3 normal;
    normal[0] = static_cast<float>(u.y * v.z - u.z * v.y);
    normal[1] = static_cast<float>(u.z * v.x - u.x * v.z);
    normal[2] = static_cast<float>(u.x * v.y - u.y * v.x);
    return normal;
}

// n . w in double, summed as (x-term + y-term) + z-term.
inline double WideDot(const CVector3& n, const SDelta3& w)
{
    const double xTerm = static_cast<double>(n[0]) * w.x;
    const double yTerm = static_cast<double>(n[1]) * w.y;
    const double zTerm = static_cast<double>(n[2]) * w.z;
    return (xTerm + yTerm) + zTerm;
}
