#pragma once
// The small picture the viewports draw their axis letters and camera buttons
// from: 48 x 32 pixels of red, green, blue, alpha, rows from the bottom up,
// white and grey on a transparent background, antialiased through alpha, in
// 16 x 16 cells. The upper row of cells (rows 16-31) holds X, Y and Z from
// left to right; the lower row (rows 0-15) a three-legged axis mark, a round
// dot and a pair of footprints.

#include <cstdint>
#include <vector>

constexpr int kAxisLabelWidth = 48;
constexpr int kAxisLabelHeight = 32;
constexpr int kAxisLabelCell = 16;

// The picture's pixels, kAxisLabelWidth x kAxisLabelHeight x 4 bytes.
std::vector<uint8_t> BuildAxisLabelPicture();
