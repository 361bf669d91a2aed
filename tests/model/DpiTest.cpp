/*
 * Checks that ScaleForDpi scales a length by the screen DPI over 96, rounding halves away from
 * zero, and that SetScreenDpi ignores zero.
 */
#include "model/Dpi.h"

#include <gtest/gtest.h>

TEST(DpiTest, ScalesPixelSizesToTheScreenDpi)
{
    const int saved = GetScreenDpi();
    struct Case { int dpi; int length; int expected; };
    const Case cases[] = {
        {96, 128, 128}, {120, 128, 160}, {144, 128, 192},
        {120, 3, 4},   // 3.75 rounds up
        {120, 2, 3},   // 2.5 rounds half away from zero
        {120, -2, -3},
        {144, 0, 0},
    };
    for (const Case& c : cases)
    {
        SetScreenDpi(c.dpi);
        EXPECT_EQ(ScaleForDpi(c.length), c.expected) << c.dpi << " dpi, " << c.length;
    }
    // The last case left 144 DPI, so reading 144 here shows that the zero was dropped.
    SetScreenDpi(0);
    EXPECT_EQ(GetScreenDpi(), 144) << "a zero DPI is ignored";
    SetScreenDpi(saved);
}
