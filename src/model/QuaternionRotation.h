#pragma once
// Rotations by unit quaternions: v' = q v q^-1, a right-handed turn by the
// angle about the unit axis. The texture unwrappers turn vertices and face
// normals with these.

#include "model/Quaternion.h"
#include "model/Vector3.h"

// q = (axis sin (angle / 2), cos (angle / 2)); the axis should be unit length.
CQuaternion QuaternionFromAxisAngle(const CVector3& axis, float radians);

// q v q^-1. Divides by the squared norm, so a quaternion built on a zero axis
// leaves the vector as it is instead of shrinking it.
CVector3 RotateByQuaternion(const CQuaternion& q, const CVector3& v);

// centre + q (v - centre) q^-1.
CVector3 RotateAboutPoint(const CQuaternion& q, const CVector3& v, const CVector3& centre);
