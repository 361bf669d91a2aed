#include "document/ViewportOptionsLogic.h"

namespace viewport_options {

namespace {
constexpr int kViewModeCount = 9;
constexpr int kOrthoRotate = 7;
constexpr int kLook = 8;

// Labelled by view mode, so every mode has an entry, Ortho Rotate included.
const char* const kPaneLabels[kViewModeCount] = {"Front", "Back", "Left",  "Right", "Top",
                                                 "Bottom", "Rotate", "Ortho", "Look"};

struct SAngles {
    float pitch;
    float yaw;
};
// Front, Back, Left, Right, Top, Bottom.
const SAngles kAxisIndicators[6] = {{0, 0}, {0, 180}, {0, 90}, {0, -90}, {90, 0}, {-90, 0}};
}  // namespace

int ModeButtonOfViewMode(int mode) {
    if (mode >= 0 && mode < kOrthoRotate) return mode;
    if (mode == kLook) return MODE_BUTTON_COUNT - 1;
    return -1;
}

int ViewModeOfModeButton(int button) {
    if (button >= 0 && button < MODE_BUTTON_COUNT - 1) return button;
    if (button == MODE_BUTTON_COUNT - 1) return kLook;
    return -1;
}

const char* PaneLabelOfViewMode(int mode) {
    if (mode < 0 || mode >= kViewModeCount) return "";
    return kPaneLabels[mode];
}

SProjectionIndicator IndicatorOfViewMode(int mode) {
    SProjectionIndicator indicator;
    if (mode >= 0 && mode < 6) {
        indicator.pitch = kAxisIndicators[mode].pitch;
        indicator.yaw = kAxisIndicators[mode].yaw;
    } else {
        // The orbit and look cameras have no single projection direction.
        indicator.perspective = true;
    }
    return indicator;
}

}  // namespace viewport_options
