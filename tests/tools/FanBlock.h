#pragma once
// Clipboard blocks of thin triangles around one edge (a fan), for the tests
// and benchmarks of many triangles sharing an edge.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/Vector3.h"

// The third corner of fan triangle i of k: on a unit circle around the z
// axis (the shared edge runs from the origin to z = 1), at an angle spread
// evenly over `spread` degrees, so neighbours meet at spread / k degrees.
inline CVector3 FanCorner(int i, int k, float spread) {
    const double degrees = -spread / 2 + spread * (i + 0.5) / k;
    const double radians = degrees * 3.14159265358979 / 180;
    return CVector3(static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians)), 0.5f);
}

// A clipboard block of the fan's k triangles. With shared, the edge's two
// vertices come first, then the third corners, and triangle i is
// (0, 1, 2 + i); otherwise each triangle has three vertices of its own, its
// copy of the fan moved 3 i along x.
inline std::vector<uint8_t> FanBlock(int k, float spread, bool shared = true) {
    std::vector<uint8_t> bytes;
    auto i32 = [&](int32_t value) {
        uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    };
    auto f32 = [&](float value) {
        int32_t raw = 0;
        std::memcpy(&raw, &value, 4);
        i32(raw);
    };
    auto point = [&](const CVector3& p) {
        f32(p.x);
        f32(p.y);
        f32(p.z);
        i32(-1);
    };
    i32(1);
    i32(shared ? k + 2 : 3 * k);
    for (int i = 0; i < k; ++i) {
        const CVector3 along(shared ? 0.0f : static_cast<float>(3 * i), 0, 0);
        if (!shared || i == 0) {
            point(along);
            point(along + CVector3(0, 0, 1));
        }
        point(along + FanCorner(i, k, spread));
    }
    i32(k);
    for (int i = 0; i < k; ++i) {
        const int32_t first = shared ? 0 : 3 * i;
        i32(first);
        i32(first + 1);
        i32(shared ? 2 + i : first + 2);
        for (int f = 0; f < 15; ++f) f32(0.0f);  // nine normal floats, six texture coordinates
    }
    return bytes;
}
