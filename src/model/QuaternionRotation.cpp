#include "model/QuaternionRotation.h"

#include <cmath>

CQuaternion QuaternionFromAxisAngle(const CVector3& axis, float radians) {
    const float s = std::sin(radians / 2.0f);
    return CQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2.0f));
}

CVector3 RotateByQuaternion(const CQuaternion& q, const CVector3& v) {
    const CVector3 u(q.x, q.y, q.z);
    const float s = q.w;
    const float uu = u.Dot(u);
    const float norm = s * s + uu;
    if (norm == 0.0f) return v;
    const CVector3 turned = v * (s * s - uu) + u * (2.0f * u.Dot(v)) + u.Cross(v) * (2.0f * s);
    return turned / norm;
}

CVector3 RotateAboutPoint(const CQuaternion& q, const CVector3& v, const CVector3& centre) {
    return centre + RotateByQuaternion(q, v - centre);
}
