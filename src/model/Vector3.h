#pragma once

#include <cmath>

#include "model/Vector2.h"

// A point, direction or normal in model space. Plain value, copied freely.
// Axis numbers 0, 1, 2 stand for x, y, z wherever an operation takes an axis.
class CVector3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CVector3() = default;
    CVector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    CVector3 operator+(const CVector3& o) const { return CVector3(x + o.x, y + o.y, z + o.z); }
    CVector3 operator-(const CVector3& o) const { return CVector3(x - o.x, y - o.y, z - o.z); }
    CVector3 operator-() const { return CVector3(-x, -y, -z); }
    CVector3 operator*(float s) const { return CVector3(x * s, y * s, z * s); }
    CVector3 operator/(float s) const { return CVector3(x / s, y / s, z / s); }
    CVector3& operator+=(const CVector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    CVector3& operator-=(const CVector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    CVector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    CVector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    // Component access by axis number: 0 = x, 1 = y, 2 = z.
    float& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    const float& operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }

    // Exact comparison: two positions are the same only when exactly equal.
    bool operator==(const CVector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const CVector3& o) const { return !(*this == o); }

    float Dot(const CVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    CVector3 Cross(const CVector3& o) const
    {
        return CVector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }

    float Length() const;
    float LengthSquared() const { return x * x + y * y + z * z; }

    // Unit-length copy; a vector of length exactly 0 gives (0, 0, 0) without dividing.
    CVector3 Normalized() const;
    // In-place form of Normalized; a zero vector stays (0, 0, 0).
    void Normalize();

    // True when all three components are exactly 0 (no tolerance).
    bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    // Manhattan nearness: |dx| + |dy| + |dz| <= tolerance (equality counts).
    // Inline: the smoothing normals compare every face normal around a
    // vertex with those already summed.
    bool IsNear(const CVector3& point, float tolerance) const {
        const float distance = std::fabs(point.x - x) + std::fabs(point.y - y) + std::fabs(point.z - z);
        return distance <= tolerance;
    }

    // The point seen along an axis: 0 gives (z, y), 1 gives (x, z), 2 gives (x, y),
    // any other axis (0, 0).
    CVector2 ProjectToAxisPlane(int axis) const;
};

inline CVector3 operator*(float s, const CVector3& v) { return v * s; }
inline float Dot(const CVector3& a, const CVector3& b) { return a.Dot(b); }
inline CVector3 Cross(const CVector3& a, const CVector3& b) { return a.Cross(b); }
