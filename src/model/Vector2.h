#pragma once

class CVector3;

// A point in a coordinate plane: planar projections of the model, UV points, outlines.
// x is also read as u, y as v.
class CVector2
{
public:
    float x = 0.0f;
    float y = 0.0f;

    CVector2() = default;
    CVector2(float fx, float fy) : x(fx), y(fy) {}

    CVector2 operator+(const CVector2& o) const { return CVector2(x + o.x, y + o.y); }
    CVector2 operator-(const CVector2& o) const { return CVector2(x - o.x, y - o.y); }
    CVector2 operator-() const { return CVector2(-x, -y); }
    CVector2 operator*(float s) const { return CVector2(x * s, y * s); }
    CVector2 operator/(float s) const { return CVector2(x / s, y / s); }
    CVector2& operator+=(const CVector2& o) { x += o.x; y += o.y; return *this; }
    CVector2& operator-=(const CVector2& o) { x -= o.x; y -= o.y; return *this; }
    CVector2& operator*=(float s) { x *= s; y *= s; return *this; }

    // Exact comparison: two UV points are the same only when exactly equal.
    bool operator==(const CVector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CVector2& o) const { return !(*this == o); }

    float Dot(const CVector2& o) const { return x * o.x + y * o.y; }
    float Length() const;

    // Manhattan nearness: |dx| + |dy| <= tolerance (equality counts).
    bool IsNear(const CVector2& point, float tolerance) const;

    // Inverse of CVector3::ProjectToAxisPlane; the axis coordinate itself becomes 0.
    // Axis 0 gives (0, v, u), axis 1 gives (u, 0, v), anything else (u, v, 0).
    CVector3 LiftFromAxisPlane(int axis) const;
};

inline CVector2 operator*(float s, const CVector2& v) { return v * s; }
