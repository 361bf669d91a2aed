#include "model/AxisLabelPicture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kWhite = 255;
constexpr uint8_t kGrey = 160;
constexpr float kStrokeHalfWidth = 0.9f;  // letters and axis legs are about 2 px wide
constexpr int kSubsamples = 4;            // per pixel side, for the alpha antialiasing

// One filled figure in cell coordinates (x right, y up, 0 to 16).
struct Figure {
    enum Kind { Stroke, Ellipse } kind;
    float ax, ay, bx, by;  // stroke: end points; ellipse: centre and radii
    uint8_t level;         // grey level of red, green and blue
};

float DistanceToSegment(float px, float py, const Figure& f)
{
    const float dx = f.bx - f.ax, dy = f.by - f.ay;
    const float lengthSquared = dx * dx + dy * dy;
    float t = lengthSquared > 0.0f ? ((px - f.ax) * dx + (py - f.ay) * dy) / lengthSquared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (f.ax + dx * t), py - (f.ay + dy * t));
}

bool Covers(const Figure& f, float px, float py)
{
    if (f.kind == Figure::Stroke) return DistanceToSegment(px, py, f) <= kStrokeHalfWidth;
    const float u = (px - f.ax) / f.bx, v = (py - f.ay) / f.by;
    return u * u + v * v <= 1.0f;
}

Figure Line(float ax, float ay, float bx, float by, uint8_t level = kWhite)
{
    return Figure{Figure::Stroke, ax, ay, bx, by, level};
}

Figure Oval(float cx, float cy, float rx, float ry, uint8_t level)
{
    return Figure{Figure::Ellipse, cx, cy, rx, ry, level};
}

// The figures of the cell in column c (0-2) and cell row r (0 lower, 1 upper).
std::vector<Figure> CellFigures(int c, int r)
{
    if (r == 1) {
        switch (c) {
        case 0: return {Line(4, 3, 12, 13), Line(4, 13, 12, 3)};                     // X
        case 1: return {Line(4, 13, 8, 8), Line(12, 13, 8, 8), Line(8, 8, 8, 3)};     // Y
        default: return {Line(4, 13, 12, 13), Line(12, 13, 4, 3), Line(4, 3, 12, 3)};  // Z
        }
    }
    switch (c) {
    case 0: return {Line(6, 6, 6, 14), Line(6, 6, 14, 6), Line(6, 6, 2, 2, kGrey)};  // axis mark
    case 1: return {Oval(8, 8, 4, 4, kWhite)};                                        // dot
    default:                                                                          // footprints
        return {Oval(5, 9, 2, 3.2f, kGrey), Oval(5, 3.5f, 1.4f, 1.5f, kGrey),
                Oval(11, 11.5f, 2, 3.2f, kGrey), Oval(11, 6, 1.4f, 1.5f, kGrey)};
    }
}

// Paints one pixel from the fraction of its subsamples the figures cover.
void PaintPixel(uint8_t* pixel, const std::vector<Figure>& figures, int x, int y)
{
    int covered = 0;
    uint8_t level = 0;
    for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
            const float px = x + (sx + 0.5f) / kSubsamples, py = y + (sy + 0.5f) / kSubsamples;
            for (const Figure& f : figures) {
                if (Covers(f, px, py)) {
                    ++covered;
                    level = std::max(level, f.level);
                    break;
                }
            }
        }
    }
    if (covered == 0) return;  // transparent black
    pixel[0] = pixel[1] = pixel[2] = level;
    pixel[3] = static_cast<uint8_t>(covered * 255 / (kSubsamples * kSubsamples));
}

}  // namespace

std::vector<uint8_t> BuildAxisLabelPicture()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kAxisLabelWidth) * kAxisLabelHeight * 4, 0);
    for (int row = 0; row < kAxisLabelHeight; ++row) {
        for (int column = 0; column < kAxisLabelWidth; ++column) {
            const auto figures = CellFigures(column / kAxisLabelCell, row / kAxisLabelCell);
            uint8_t* pixel = &pixels[(static_cast<size_t>(row) * kAxisLabelWidth + column) * 4];
            PaintPixel(pixel, figures, column % kAxisLabelCell, row % kAxisLabelCell);
        }
    }
    return pixels;
}
