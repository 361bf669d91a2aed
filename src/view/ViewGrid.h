#pragma once
// The lines of the viewport grids, computed without GL: the orthographic
// grid of the axis views (in view-plane units, major lines stronger) and the
// perspective grid on the plane y = 0. The drawing code only emits them.

#include <cstdint>
#include <vector>

#include "model/Vector3.h"

struct SGridLine {
    CVector3 from;
    CVector3 to;
    uint32_t colour = 0;  // 0x00BBGGRR
    uint8_t alpha = 255;
};

struct SOrthoGridSettings {
    int interval = 10;          // GRID_ORTHO_INTERVAL
    bool centerLines = true;    // GRID_ORTHO_CENTER_LINES
    uint32_t gridColour = 0;    // COLOR_GRID
    uint32_t mainColour = 0;    // COLOR_GRID_MAIN
};

struct SOrthoGrid {
    // Drawn blended, in order: the vertical lines, then the horizontal ones
    // except y = 0.
    std::vector<SGridLine> blended;
    // The line y = 0, drawn opaque at depth 1 after the others (from (0, 0)
    // to (0, 0) when no row hit 0).
    SGridLine centreRow;
};

// The orthographic grid of a width x height view at a zoom and pan. The
// bounds treat the window's pixels as model units, so every zoom of at least
// 0.5 is covered. An interval below 1 counts as 1.
SOrthoGrid BuildOrthoGrid(const SOrthoGridSettings& settings, float zoom, float panX, float panY, int width,
                          int height);

struct SPerspectiveGridSettings {
    int size = 100;             // GRID_PERSPECTIVE_SIZE
    int divisions = 10;         // GRID_PERSPECTIVE_DIVS
    bool axes = true;           // GRID_PERSPECTIVE_AXES
    bool centerLines = true;    // GRID_PERSPECTIVE_CENTER_LINES
    uint32_t gridColour = 0;
    uint32_t mainColour = 0;
};

// The perspective grid's lines in the grid's own frame, x and z from 0 to
// size (the drawing moves it by -size / 2). Divisions below 1 count as 1.
std::vector<SGridLine> BuildPerspectiveGrid(const SPerspectiveGridSettings& settings);
