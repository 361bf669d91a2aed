/*
 * Builds the 3 x 3 rotation as products of the cosines and sines of the three angles in radians,
 * with z negated, and writes only those nine elements.
 */
#include "tools/EulerRotation.h"

#include <cmath>

#include "model/Matrix4.h"

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

void MakeRotationFromEuler(CMatrix4& matrix, float x, float y, float z) {
    // For x = y = 0 and z = 90, c is -90 degrees, and column 0 becomes (0, -1, 0): the x axis
    // turns onto -y, which is clockwise seen from +z.
    const float a = x * kDegToRad, b = y * kDegToRad, c = -z * kDegToRad;
    const float cx = std::cos(a), sx = std::sin(a);
    const float cy = std::cos(b), sy = std::sin(b);
    const float cz = std::cos(c), sz = std::sin(c);
    float* m = matrix.m;
    m[0] = cy * cz;
    m[1] = cy * sz;
    m[2] = -sy;
    m[4] = sx * sy * cz - cx * sz;
    m[5] = sx * sy * sz + cx * cz;
    m[6] = sx * cy;
    m[8] = cx * sy * cz + sx * sz;
    m[9] = cx * sy * sz - sx * cz;
    m[10] = cx * cy;
}
