#include "model/Dpi.h"

#include <cstdint>

namespace
{
int g_screenDpi = 96;
}

void SetScreenDpi(int dpi)
{
    // A zero or negative DPI would shrink every pixel size to nothing.
    if (dpi > 0)
        g_screenDpi = dpi;
}

int GetScreenDpi()
{
    return g_screenDpi;
}

int ScaleForDpi(int length)
{
    // 64-bit product so large lengths cannot overflow before the division.
    const int64_t product = static_cast<int64_t>(length) * g_screenDpi;
    const int64_t half = 48;
    if (product >= 0)
        return static_cast<int>((product + half) / 96);
    return -static_cast<int>((-product + half) / 96);
}
