#pragma once
// Rotations as the Half-Life formats store them: three Euler angles in
// radians (about x first, then y, then z), quaternions (x, y, z, w) and bone
// transforms of three rows of four floats. The SMD and studio model readers
// and writers share these; all of them work in single precision like the
// files, with the trigonometry done in double and rounded.

#include "model/Quaternion.h"
#include "model/Vector3.h"

// A bone transform: rows 0..2, columns 0..2 the rotation, column 3 the
// translation; it maps p to (row r . (p, 1)). Not the column-major CMatrix4.
struct SMatrix3x4 {
    float m[3][4];
};

// The quaternion of the rotation by angles.x about x, then angles.y about y,
// then angles.z about z.
void EulerToQuaternion(const CVector3& angles, CQuaternion& q);

// The Euler angles of q, unwrapped. The asin argument is clamped to [-1, 1],
// so a key that is not quite of unit length gives finite angles.
void QuaternionToEuler(const CQuaternion& q, CVector3& angles);

// Fills the rotation columns 0..2 of m from q; column 3 is left as it was.
void QuaternionToMatrix(const CQuaternion& q, SMatrix3x4& m);

// Spherical interpolation from p to q by t. When q is nearer to -p than to
// p, q is negated in place first (the caller sees it), so the turn takes the
// shorter arc; opposite quaternions turn through a perpendicular one.
void SlerpQuaternion(const CQuaternion& p, CQuaternion& q, float t, CQuaternion& out);

// out = a . b, both with an implied last row 0 0 0 1. out may not be a or b.
void ConcatTransforms(const SMatrix3x4& a, const SMatrix3x4& b, SMatrix3x4& out);

// Whether every component of u and v differs by at most 0.001.
bool VectorsNearlyEqual(const CVector3& u, const CVector3& v);

// out = m applied to p.
void TransformPoint(const CVector3& p, const SMatrix3x4& m, CVector3& out);
