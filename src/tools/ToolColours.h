#pragma once
// Colour arithmetic of the tools' gizmos (0x00BBGGRR values as the settings store them).

#include <cstdint>

// Each of the three channels times factor (0..1), truncated.
inline uint32_t ScaledColour(uint32_t colour, float factor) {
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float channel = static_cast<float>((colour >> shift) & 0xFFu) * factor;
        result |= (static_cast<uint32_t>(channel) & 0xFFu) << shift;
    }
    return result;
}
