#pragma once
// Exact vertex positions as keys. Two positions count as one only when all
// three coordinates are equal as floats, so the key is their bit pattern,
// with -0 folded onto 0 (they compare equal). A position holding a NaN
// equals nothing, not even itself, and gets no key.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct SPositionKey {
    uint32_t bits[3];
    bool operator==(const SPositionKey& o) const {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
    }
    bool operator!=(const SPositionKey& o) const { return !(*this == o); }
    bool operator<(const SPositionKey& o) const {
        if (bits[0] != o.bits[0]) return bits[0] < o.bits[0];
        if (bits[1] != o.bits[1]) return bits[1] < o.bits[1];
        return bits[2] < o.bits[2];
    }
};

// Hash for unordered containers keyed by exact position.
struct SPositionKeyHash {
    size_t operator()(const SPositionKey& key) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t b : key.bits) h = (h ^ b) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

// The coordinate's bits, -0 counted as 0.
inline uint32_t ExactBits(float value) {
    if (value == 0.0f) value = 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether the position can be keyed (holds no NaN).
inline bool IsKeyablePosition(float x, float y, float z) {
    return !std::isnan(x) && !std::isnan(y) && !std::isnan(z);
}

// The key of a position that IsKeyablePosition accepts.
inline SPositionKey ExactPositionKey(float x, float y, float z) {
    return SPositionKey{{ExactBits(x), ExactBits(y), ExactBits(z)}};
}
