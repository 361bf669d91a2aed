#pragma once
// Rotations by unit quaternions: v' = q v q^-1, a right-handed turn by the
// angle about the unit axis. The texture unwrappers turn vertices and face
// normals with these (inline: they turn a few per patch, hundreds of
// thousands of times on a large model).

#include <cmath>

#include "model/Quaternion.h"
#include "model/Vector3.h"

// q = (axis sin (angle / 2), cos (angle / 2)); the axis should be unit length.
inline CQuaternion QuaternionFromAxisAngle(const CVector3& axis, float radians) {
    const float s = std::sin(radians / 2.0f);
    return CQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2.0f));
}

// q v q^-1. Divides by the squared norm, so a quaternion built on a zero axis
// leaves the vector as it is instead of shrinking it.
inline CVector3 RotateByQuaternion(const CQuaternion& q, const CVector3& v) {
    const CVector3 u(q.x, q.y, q.z);
    const float s = q.w;
    const float uu = u.Dot(u);
    const float norm = s * s + uu;
    if (norm == 0.0f) return v;
    const CVector3 turned = v * (s * s - uu) + u * (2.0f * u.Dot(v)) + u.Cross(v) * (2.0f * s);
    return turned / norm;
}

// centre + q (v - centre) q^-1.
CVector3 RotateAboutPoint(const CQuaternion& q, const CVector3& v, const CVector3& centre);
