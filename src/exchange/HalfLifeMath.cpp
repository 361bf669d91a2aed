/*
 * Implements the rotation and transform math that the SMD and studio model code share: Euler
 * angles convert to quaternions and back, a quaternion fills the rotation part of a 3x4 bone
 * transform, slerp blends two key rotations, and transforms are chained and applied to points.
 * Each function works in float and does its trigonometry in double, rounding the result back to
 * float. None of them keeps state, so they can be called in any order.
 */
#include "exchange/HalfLifeMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Index 0..2 picks x, y and z, and any other index gives w, so the loops over 0..3 visit all four
// components.
float Component(const CQuaternion& q, int i) {
    switch (i) {
        case 0: return q.x;
        case 1: return q.y;
        case 2: return q.z;
        default: return q.w;
    }
}

// Uses the same index mapping as Component, but writes instead of reading.
void SetComponent(CQuaternion& q, int i, float value) {
    switch (i) {
        case 0: q.x = value; break;
        case 1: q.y = value; break;
        case 2: q.z = value; break;
        default: q.w = value; break;
    }
}

// Sine and cosine of half the angle, each computed in double and rounded.
void HalfAngle(float angle, float& sine, float& cosine) {
    // The half angle is rounded to float before sin and cos are taken of it, so both use the same
    // single-precision value.
    const float half = static_cast<float>(static_cast<double>(angle) * 0.5);
    sine = static_cast<float>(std::sin(static_cast<double>(half)));
    cosine = static_cast<float>(std::cos(static_cast<double>(half)));
}

}  // namespace

void EulerToQuaternion(const CVector3& angles, CQuaternion& q) {
    float sz, cz, sy, cy, sx, cx;
    HalfAngle(angles.z, sz, cz);
    HalfAngle(angles.y, sy, cy);
    HalfAngle(angles.x, sx, cx);
    // These are the products of the three half-angle rotations about x, then y, then z. For
    // example, angles (a, 0, 0) give sy = sz = 0 and cy = cz = 1, so q = (sin a/2, 0, 0, cos a/2).
    q.x = sx * cy * cz - cx * sy * sz;
    q.y = cx * sy * cz + sx * cy * sz;
    q.z = cx * cy * sz - sx * sy * cz;
    q.w = sx * sy * sz + cx * cy * cz;
}

void QuaternionToEuler(const CQuaternion& q, CVector3& angles) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Each angle is read from the matrix that QuaternionToMatrix builds: z from m[1][0] over
    // m[0][0], y from the asin of -m[2][0], and x from m[2][1] over m[2][2]. The diagonal terms
    // are written in the form that equals them for a unit quaternion.
    angles.z = static_cast<float>(std::atan2(static_cast<double>(2 * x * y + 2 * w * z),
                                             static_cast<double>(2 * x * x + 2 * w * w - 1)));
    // Rounding in a key that is not of unit length can push the sine just
    // past 1, where asin has no value.
    const double sine = std::clamp(static_cast<double>(-(2 * x * z - 2 * w * y)), -1.0, 1.0);
    angles.y = static_cast<float>(std::asin(sine));
    angles.x = static_cast<float>(std::atan2(static_cast<double>(2 * y * z + 2 * w * x),
                                             static_cast<double>(2 * z * z + 2 * w * w - 1)));
}

void QuaternionToMatrix(const CQuaternion& q, SMatrix3x4& m) {
    // Each doubled product is formed in double and rounded to float once.
    auto twice = [](float a, float b) { return static_cast<float>(2.0 * a * b); };
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // For the identity q = (0, 0, 0, 1) every product is zero, so the 3x3 part becomes the
    // identity and column 3 is left untouched.
    m.m[0][0] = 1 - twice(y, y) - twice(z, z);
    m.m[0][1] = twice(x, y) - twice(w, z);
    m.m[0][2] = twice(x, z) + twice(w, y);
    m.m[1][0] = twice(x, y) + twice(w, z);
    m.m[1][1] = 1 - twice(x, x) - twice(z, z);
    m.m[1][2] = twice(y, z) - twice(w, x);
    m.m[2][0] = twice(x, z) - twice(w, y);
    m.m[2][1] = twice(y, z) + twice(w, x);
    m.m[2][2] = 1 - twice(x, x) - twice(y, y);
}

void SlerpQuaternion(const CQuaternion& p, CQuaternion& q, float t, CQuaternion& out) {
    float a = 0, b = 0;
    // a is the squared distance from p to q and b the squared distance from p to -q. For example,
    // p = (0,0,0,1) and q = (0,0,0,-1) give a = 4 and b = 0, so q is negated and becomes p.
    for (int i = 0; i < 4; ++i) {
        const float pi = Component(p, i), qi = Component(q, i);
        a += (pi - qi) * (pi - qi);
        b += (pi + qi) * (pi + qi);
    }
    if (a > b)
        for (int i = 0; i < 4; ++i) SetComponent(q, i, -Component(q, i));
    double cosom = 0;
    for (int i = 0; i < 4; ++i) cosom += static_cast<double>(Component(p, i)) * Component(q, i);
    // A cosom near -1 means the quaternions are opposite, which is handled after this branch. Near
    // +1 the sine of omega is close to zero, so the weights fall back to the linear 1 - t and t.
    if (1.0 + cosom > 1e-8) {
        float sclp, sclq;
        if (1.0 - cosom > 1e-8) {
            const float omega = static_cast<float>(std::acos(cosom));
            const float sinom = std::sin(omega);
            sclp = std::sin((1.0f - t) * omega) / sinom;
            sclq = std::sin(t * omega) / sinom;
        } else {
            sclp = 1.0f - t;
            sclq = t;
        }
        for (int i = 0; i < 4; ++i) SetComponent(out, i, sclp * Component(p, i) + sclq * Component(q, i));
        return;
    }
    // p and q opposite: turn through the quaternion perpendicular to p.
    CQuaternion perpendicular(-p.y, p.x, -p.w, p.z);
    // The perpendicular (-y, x, -w, z) has a zero dot product with p, so the weights
    // sin((1-t)·π/2) and sin(t·π/2) trace a quarter turn from p towards it.
    const float halfPi = static_cast<float>(0.5 * M_PI);
    const float sclp = std::sin((1.0f - t) * halfPi);
    const float sclq = std::sin(t * halfPi);
    for (int i = 0; i < 3; ++i)
        SetComponent(out, i, sclp * Component(p, i) + sclq * Component(perpendicular, i));
    out.w = perpendicular.w;
}

void ConcatTransforms(const SMatrix3x4& a, const SMatrix3x4& b, SMatrix3x4& out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // Each cell is row r of a's rotation times column c of b. The translation column also
            // adds a's own translation, which is the implied 0 0 0 1 row of b at work: if a has an
            // identity rotation and translation t, out is b with t added to its column 3.
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
            if (c == 3) out.m[r][c] += a.m[r][3];
        }
}

bool VectorsNearlyEqual(const CVector3& u, const CVector3& v) {
    // The tolerance is per component and inclusive, so (0, 0, 0) and (0.001, 0, 0) count as equal.
    return std::fabs(u.x - v.x) <= 0.001f && std::fabs(u.y - v.y) <= 0.001f && std::fabs(u.z - v.z) <= 0.001f;
}

void TransformPoint(const CVector3& p, const SMatrix3x4& m, CVector3& out) {
    const CVector3 in = p;  // out may be p
    out.x = m.m[0][0] * in.x + m.m[0][1] * in.y + m.m[0][2] * in.z + m.m[0][3];
    out.y = m.m[1][0] * in.x + m.m[1][1] * in.y + m.m[1][2] * in.z + m.m[1][3];
    out.z = m.m[2][0] * in.x + m.m[2][1] * in.y + m.m[2][2] * in.z + m.m[2][3];
}
