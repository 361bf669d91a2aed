// The Viewport Options dialog's mode and pane buttons, without windows.
#include <gtest/gtest.h>

#include <string>

#include "document/ViewportOptionsLogic.h"

using namespace viewport_options;

namespace {

TEST(ViewportOptionsLogic, ModesMapToButtonsAndLabels) {
    const struct {
        int mode;
        int button;
        const char* label;
    } cases[] = {
        {0, 0, "Front"}, {1, 1, "Back"}, {2, 2, "Left"}, {3, 3, "Right"}, {4, 4, "Top"},
        {5, 5, "Bottom"}, {6, 6, "Rotate"}, {7, -1, "Ortho"}, {8, 7, "Look"},
        {-1, -1, ""}, {9, -1, ""}, {1000, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ModeButtonOfViewMode(c.mode), c.button);
        EXPECT_STREQ(PaneLabelOfViewMode(c.mode), c.label);
        if (c.button >= 0) {
            EXPECT_EQ(ViewModeOfModeButton(c.button), c.mode);
        }
    }
    EXPECT_EQ(ViewModeOfModeButton(-1), -1);
    EXPECT_EQ(ViewModeOfModeButton(8), -1);
}

TEST(ViewportOptionsLogic, AxisModesShowTheirProjectionDirection) {
    const struct {
        int mode;
        float pitch;
        float yaw;
        bool perspective;
    } cases[] = {
        {0, 0, 0, false},  {1, 0, 180, false}, {2, 0, 90, false}, {3, 0, -90, false},
        {4, 90, 0, false}, {5, -90, 0, false}, {6, 0, 0, true},   {7, 0, 0, true},  {8, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const SProjectionIndicator indicator = IndicatorOfViewMode(c.mode);
        EXPECT_EQ(indicator.perspective, c.perspective);
        if (!c.perspective) {
            EXPECT_EQ(indicator.pitch, c.pitch);
            EXPECT_EQ(indicator.yaw, c.yaw);
        }
    }
}

TEST(ViewportOptionsLogic, PanesNumberThePlacesRowByRow) {
    for (int pane = 0; pane < PANE_COUNT; ++pane) {
        EXPECT_EQ(PaneOfPlace(RowOfPane(pane), ColumnOfPane(pane)), pane);
    }
    EXPECT_EQ(PaneOfPlace(0, 1), 1);
    EXPECT_EQ(PaneOfPlace(1, 0), 2);
}

}  // namespace
