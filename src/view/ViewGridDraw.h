#pragma once
// GL drawing of the grids (GUI build), shared by the viewports and the
// animation preview: the settings come from the profile, the lines from
// ViewGrid.

#include <cstdint>

#include "view/ViewGrid.h"

// The orthographic grid's settings as the profile holds them.
SOrthoGridSettings OrthoGridSettingsFromProfile();

// Draws the orthographic grid in the current matrix: the blended lines with
// blending on (the caller's blend function), the centre row opaque, then
// clears the depth buffer, so the grid never hides the model.
void DrawOrthoGridLines(const SOrthoGrid& grid);

// Draws the perspective grid of the profile's settings on the plane y = 0,
// centred on the origin, with smooth lines when ANTI_ALIAS_LINES is on.
void DrawPerspectiveGridLines();

// The axis lines from the origin to length along x, y and z, each from a
// grey (every channel the axis colour's red divided by 4) at the origin to
// COLOR_X, COLOR_Y or COLOR_Z with endAlpha at its end.
void DrawAxisLines(float length, uint8_t endAlpha);

// Line smoothing with blending and the nicest hint (the caller disables
// GL_LINE_SMOOTH and GL_BLEND afterwards).
void EnableSmoothLines();
