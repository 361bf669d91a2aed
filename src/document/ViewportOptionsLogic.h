#pragma once
// The choices of the Viewport Options dialog, without any window: its eight
// mode buttons ("Front" .. "Bottom", "3D Rotate", "3D Look") against the
// nine view modes, the labels of its four pane buttons, and the projection
// indicator its preview draws for a mode.

namespace viewport_options {

inline constexpr int MODE_BUTTON_COUNT = 8;
inline constexpr int PANE_COUNT = 4;

// The mode button of a view mode: 0..5 for the axis views, 6 for 3D Rotate,
// 7 for 3D Look; -1 (no button) for Ortho Rotate and anything else.
int ModeButtonOfViewMode(int mode);
// The view mode of a mode button; -1 for no button.
int ViewModeOfModeButton(int button);

// The label of a pane button for its viewport's mode: "Front", "Back",
// "Left", "Right", "Top", "Bottom", "Rotate", "Ortho" (Ortho Rotate), "Look";
// "" for a mode outside 0..8.
const char* PaneLabelOfViewMode(int mode);

// Pane number of a place in the 2 x 2 layout: (0, 0) 0, (0, 1) 1, (1, 0) 2, (1, 1) 3.
inline int PaneOfPlace(int row, int column) { return (row & 1) * 2 + (column & 1); }
inline int RowOfPane(int pane) { return (pane >> 1) & 1; }
inline int ColumnOfPane(int pane) { return pane & 1; }

// What the preview shows for a view mode: for the six axis views the
// direction of the projection (pitch and yaw in degrees) with its plane; for
// the rotating and look modes no indicator (perspective set).
struct SProjectionIndicator {
    float pitch = 0.0f;
    float yaw = 0.0f;
    bool perspective = false;
};
SProjectionIndicator IndicatorOfViewMode(int mode);

}  // namespace viewport_options
