#pragma once

// A rotation as a unit quaternion: bone rotations and animation keys.
// The default value is the identity rotation (0, 0, 0, 1).
class CQuaternion
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    CQuaternion() = default;
    CQuaternion(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}

    // Exact comparison of all four components.
    bool operator==(const CQuaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const CQuaternion& o) const { return !(*this == o); }
};
