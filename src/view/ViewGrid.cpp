/*
 * Computes the grid lines as plain data, with no GL calls. The orthographic grid snaps the
 * window's bounds, shifted by the pan, to the line step. It then emits one vertical line per step
 * and then one horizontal line per step, each styled as centre, major or minor. The y = 0 row is
 * set apart in centreRow. The perspective grid emits n + 1 lines in each direction over a size by
 * size square, and breaks the centre lines around the origin when axes are shown.
 */
#include "view/ViewGrid.h"

#include <algorithm>
#include <cmath>

namespace {
// Rounds a model-unit bound down to the grid: t - (t mod step), with the
// remainder truncating towards zero. Pans far outside any model are clamped
// so the integer arithmetic cannot overflow.
long long GridBound(double value, long long step) {
    const double limit = 1e12;
    const long long t = static_cast<long long>(std::trunc(std::clamp(value, -limit, limit)));
    // Truncation makes negative bounds round towards zero too. For example, value -23.7 with step
    // 10 gives t = -23, then -23 % 10 = -3, so the result is -20. A value of 23.7 gives 20.
    return t - t % step;
}

SGridLine Line(float x1, float y1, float x2, float y2, uint32_t colour, uint8_t alpha, float z = 0.0f) {
    return SGridLine{CVector3(x1, y1, z), CVector3(x2, y2, z), colour, alpha};
}
}  // namespace

SOrthoGrid BuildOrthoGrid(const SOrthoGridSettings& s, float zoom, float panX, float panY, int width,
                          int height) {
    // Clamping the interval to 1 keeps the step and the major modulus from being zero.
    const long long interval = std::max(s.interval, 1);
    // At zoom above 10 there is a line for every unit, with every interval-th line major.
    // Otherwise lines fall every interval units and major lines every interval squared. With
    // interval 10 at zoom 2, lines fall at multiples of 10, and those at multiples of 100 get
    // alpha 255 while the others get 110.
    const bool fine = zoom > 10.0f;
    const long long step = fine ? 1 : interval;
    const long long major = fine ? interval : interval * interval;
    const uint8_t majorAlpha = fine ? 110 : 255;
    const uint8_t minorAlpha = fine ? 70 : 110;

    // The bounds use the full width and height, not half of them. For example, width 800 with panX
    // 35 gives x0 = GridBound(-835) = -830 and x1 = GridBound(765) = 760.
    const long long x0 = GridBound(-static_cast<double>(width) - panX, step);
    const long long x1 = GridBound(static_cast<double>(width) - panX, step);
    const long long y0 = GridBound(-static_cast<double>(height) - panY, step);
    const long long y1 = GridBound(static_cast<double>(height) - panY, step);

    SOrthoGrid grid;
    // This row stays a zero-length line unless the horizontal loop reaches y = 0.
    grid.centreRow = Line(0, 0, 0, 0, s.centerLines ? s.mainColour : s.gridColour, 255, 1.0f);
    auto styled = [&](long long at, float a1, float b1, float a2, float b2, bool vertical) {
        const bool centre = at == 0 && s.centerLines;
        // A negative at gives a negative remainder, which equals 0 only on true multiples, so
        // negative major lines are found the same way.
        const uint8_t alpha = centre ? 255 : (at % major == 0 ? majorAlpha : minorAlpha);
        const uint32_t colour = centre ? s.mainColour : s.gridColour;
        // For horizontal lines, a carries y and b carries x, so the coordinates are swapped back
        // here.
        return vertical ? Line(a1, b1, a2, b2, colour, alpha) : Line(b1, a1, b2, a2, colour, alpha);
    };
    // Each line reaches one step past the outermost bounds at both ends.
    const float top = static_cast<float>(y1 + step), bottom = static_cast<float>(y0 - step);
    for (long long x = x0; x <= x1; x += step) {
        const float fx = static_cast<float>(x);
        grid.blended.push_back(styled(x, fx, top, fx, bottom, true));
    }
    const float right = static_cast<float>(x1 + step), left = static_cast<float>(x0 - step);
    for (long long y = y0; y <= y1; y += step) {
        // The y = 0 row is kept out of the blended list so it can be drawn opaque at depth 1.
        if (y == 0) {
            grid.centreRow.from = CVector3(right, 0.0f, 1.0f);
            grid.centreRow.to = CVector3(left, 0.0f, 1.0f);
            continue;
        }
        const float fy = static_cast<float>(y);
        grid.blended.push_back(styled(y, fy, right, fy, left, false));
    }
    return grid;
}

std::vector<SGridLine> BuildPerspectiveGrid(const SPerspectiveGridSettings& s) {
    const int n = std::max(s.divisions, 1);
    const float a = static_cast<float>(s.size);
    const float half = a / 2.0f;
    std::vector<SGridLine> lines;
    auto add = [&](float x1, float z1, float x2, float z2, uint32_t colour) {
        lines.push_back(SGridLine{CVector3(x1, 0.0f, z1), CVector3(x2, 0.0f, z2), colour, 255});
    };
    for (int i = 0; i <= n; ++i) {
        const float d = a / static_cast<float>(n) * static_cast<float>(i);
        // The test is done in double, so only an even n has a centre line. With n = 10, i = 5 is
        // the centre; with n = 5, no index matches.
        const bool centre = static_cast<double>(i) == static_cast<double>(n) / 2.0;
        if (centre && s.axes) {
            // The first 20 units of each positive axis are left to the
            // coloured axis lines.
            const uint32_t colour = s.centerLines ? s.mainColour : s.gridColour;
            add(0.0f, d, half, d, colour);
            // Half is the origin once the grid is moved by -size / 2. With a = 100 this draws
            // 0..50 and 70..100 and leaves out 50..70.
            if (a > 20.0f) add(half + 20.0f, d, a, d, colour);
            add(d, 0.0f, d, half, colour);
            if (a > 20.0f) add(d, half + 20.0f, d, a, colour);
        } else {
            const uint32_t colour = centre && s.centerLines ? s.mainColour : s.gridColour;
            add(0.0f, d, a, d, colour);
            add(d, 0.0f, d, a, colour);
        }
    }
    return lines;
}
