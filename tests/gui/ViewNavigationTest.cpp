// Mouse, wheel, arrow-key and button rules of viewport navigation, and the
// grid line tables (pure code, no window).
#include <gtest/gtest.h>

#include "tools/Tool.h"
#include "view/ViewGrid.h"
#include "view/ViewNavigation.h"

namespace {
// The same helper as in ViewCameraTest, repeated in this file's own anonymous namespace.
CViewCamera CameraInMode(int mode) {
    CViewCamera camera;
    camera.SetViewMode(mode);
    return camera;
}
}  // namespace

// Rule order shows in the cases. A plain left drag in an axis view is no navigation.
// Ctrl+Shift+left pans, so the pan rule is checked before the zoom rule. The right button and no
// button give None even in 3D Rotate.
TEST(ViewNavigation, DragKindsFollowTheFirstMatchingRule) {
    struct SCase { int mode; unsigned flags; EDragKind kind; };
    const SCase cases[] = {
        {VIEW_FRONT, MK_LBUTTON, EDragKind::None},
        {VIEW_FRONT, MK_LBUTTON | MK_CONTROL, EDragKind::Pan},
        {VIEW_FRONT, MK_MBUTTON, EDragKind::Pan},
        {VIEW_FRONT, MK_LBUTTON | MK_SHIFT, EDragKind::Zoom},
        {VIEW_FRONT, MK_LBUTTON | MK_SHIFT | MK_CONTROL, EDragKind::Pan},
        {VIEW_3D_ROTATE, MK_LBUTTON, EDragKind::Rotate},
        {VIEW_ORTHO_ROTATE, MK_LBUTTON, EDragKind::Rotate},
        {VIEW_3D_LOOK, MK_LBUTTON, EDragKind::Rotate},
        {VIEW_3D_ROTATE, MK_RBUTTON, EDragKind::None},
        {VIEW_3D_ROTATE, 0, EDragKind::None},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CViewNavigation::ClassifyDrag(c.flags, CameraInMode(c.mode)), c.kind) << c.mode << " " << c.flags;
}

TEST(ViewNavigation, ShiftDragZoomsAxisViewsByFactorsWithAFloor) {
    CViewCamera camera = CameraInMode(VIEW_FRONT);
    // Ten pixels down multiplies the zoom by 0.8, so 5 becomes 4. Ten pixels up multiplies it by
    // 1.2, so 4 becomes 4.8.
    EXPECT_TRUE(CViewNavigation::ApplyDrag(camera, MK_LBUTTON | MK_SHIFT, 0, 10, true));
    EXPECT_FLOAT_EQ(camera.zoom, 4.0f);  // 10 pixels down: x 0.8
    EXPECT_TRUE(CViewNavigation::ApplyDrag(camera, MK_LBUTTON | MK_SHIFT, 0, -10, true));
    EXPECT_FLOAT_EQ(camera.zoom, 4.8f);  // 10 up: x 1.2
    // Fifty 40-pixel drags down would shrink the zoom far below 0.5; it stops at 0.5.
    for (int i = 0; i < 50; ++i) CViewNavigation::ApplyDrag(camera, MK_LBUTTON | MK_SHIFT, 0, 40, true);
    EXPECT_EQ(camera.zoom, 0.5f);

    CViewCamera rotate;
    CViewNavigation::ApplyDrag(rotate, MK_LBUTTON | MK_SHIFT, 0, 10, true);
    // In 3D Rotate, Shift-drag changes the distance rather than the zoom: -150 - 150 x 10 x 0.01 x
    // 0.75 = -161.25.
    EXPECT_FLOAT_EQ(rotate.distance, -150.0f - 150.0f * 10 * 0.01f * 0.75f);
    CViewCamera look = CameraInMode(VIEW_3D_LOOK);
    CViewNavigation::ApplyDrag(look, MK_LBUTTON | MK_SHIFT, 0, 10, true);
    EXPECT_FLOAT_EQ(look.distance, -151.0f);  // MoveForward(-1)
}

TEST(ViewNavigation, PanAndRotate) {
    CViewCamera front = CameraInMode(VIEW_FRONT);
    // A plain left drag in an axis view returns false and leaves the pan alone.
    EXPECT_FALSE(CViewNavigation::ApplyDrag(front, MK_LBUTTON, 10, 10, true));
    EXPECT_EQ(front.panX, 0.0f);
    // An axis view pans by pixels divided by the zoom: 10 / 5 = 2 across, and 5 down gives -1.
    CViewNavigation::ApplyDrag(front, MK_LBUTTON | MK_CONTROL, 10, 5, true);
    EXPECT_FLOAT_EQ(front.panX, 2.0f);
    EXPECT_FLOAT_EQ(front.panY, -1.0f);

    CViewCamera orbit;
    // An orbit pans by |distance| x 0.002 per pixel: 10 px gives 3, and 5 px down gives -1.5.
    CViewNavigation::ApplyDrag(orbit, MK_MBUTTON, 10, 5, true);
    EXPECT_FLOAT_EQ(orbit.panX, 150.0f * 0.02f);      // the scene follows the mouse
    EXPECT_FLOAT_EQ(orbit.panY, -150.0f * 0.02f * 0.5f);

    CViewCamera rotate;
    // Rotation is half a degree per pixel. A dy of 200 would give 100, but the pitch is clamped to
    // 90. A dx of 30 gives a yaw of 15.
    CViewNavigation::ApplyDrag(rotate, MK_LBUTTON, 30, 200, true);
    EXPECT_EQ(rotate.pitch, 90.0f);
    EXPECT_EQ(rotate.yaw, 15.0f);
    // A dx of 1000 adds 500 to the yaw, making 515. A dy of -400 takes the pitch from 90 to -110,
    // which clamps to -90.
    CViewNavigation::ApplyDrag(rotate, MK_LBUTTON, 1000, -400, true);
    EXPECT_EQ(rotate.pitch, -90.0f);
    EXPECT_EQ(rotate.yaw, 515.0f);  // never clamped
    CViewCamera unclipped;
    // With clamping off (false), the same 200 pixels reach a pitch of 100.
    CViewNavigation::ApplyDrag(unclipped, MK_LBUTTON, 0, 200, false);
    EXPECT_EQ(unclipped.pitch, 100.0f);
}

// One notch (120) multiplies an orthographic zoom by 1.12 or 0.88, giving 5.6 or 4.4. 3D Rotate
// moves the distance by 150 x 0.24 x 0.75 = 27. 3D Look moves it 12 units forward.
TEST(ViewNavigation, WheelRules) {
    struct SCase { int mode; int delta; float zoom, distance; };
    const SCase cases[] = {
        {VIEW_FRONT, 120, 5.6f, -150.0f},
        {VIEW_FRONT, -120, 4.4f, -150.0f},
        {VIEW_ORTHO_ROTATE, 120, 5.6f, -150.0f},
        {VIEW_3D_ROTATE, 120, 5.0f, -150.0f + 150.0f * 0.24f * 0.75f},
        {VIEW_3D_ROTATE, -120, 5.0f, -150.0f - 150.0f * 0.24f * 0.75f},
        {VIEW_3D_LOOK, 120, 5.0f, -138.0f},
    };
    for (const SCase& c : cases) {
        CViewCamera camera = CameraInMode(c.mode);
        camera.distance = -150.0f;
        CViewNavigation::ApplyWheel(camera, c.delta);
        EXPECT_FLOAT_EQ(camera.zoom, c.zoom) << c.mode << " " << c.delta;
        EXPECT_FLOAT_EQ(camera.distance, c.distance) << c.mode << " " << c.delta;
    }
    CViewCamera front = CameraInMode(VIEW_FRONT);
    // Twenty notches down would shrink the zoom far below 0.5; it stops at 0.5.
    CViewNavigation::ApplyWheel(front, -2400);
    EXPECT_EQ(front.zoom, 0.5f);
}

TEST(ViewNavigation, ArrowKeysRampUpThenJumpToFullSpeed) {
    struct SCase { uint32_t elapsed; float speed; };
    // The speed ramps linearly as elapsed/300, so 150 ms gives 0.5 and 599 ms almost 2. At 600 ms
    // it jumps to 5 and stays there.
    const SCase cases[] = {{0, 0.0f}, {150, 0.5f}, {300, 1.0f}, {599, 599.0f / 300.0f}, {600, 5.0f}, {5000, 5.0f}};
    for (const SCase& c : cases) EXPECT_FLOAT_EQ(CViewNavigation::ArrowKeySpeed(c.elapsed), c.speed) << c.elapsed;

    // An injected clock: ticks of 10 ms with the up arrow held.
    CViewCamera camera = CameraInMode(VIEW_3D_LOOK);
    SArrowKeys keys;
    keys.up = true;
    const uint32_t pressTime = 1000;
    float travelled = 0.0f;
    // Simulates a key held for 700 ms in 10 ms ticks. From 600 ms on, each tick must move the
    // camera exactly 5 units.
    for (uint32_t now = pressTime + 10; now <= pressTime + 700; now += 10) {
        const float before = camera.distance;
        CViewNavigation::StepLookKeys(camera, keys, CViewNavigation::ArrowKeySpeed(now - pressTime));
        travelled += camera.distance - before;
        if (now - pressTime >= 600) {
            EXPECT_FLOAT_EQ(camera.distance - before, 5.0f);
        }
    }
    EXPECT_GT(travelled, 0.0f);
    // Left and right move sideways; outside 3D Look nothing moves.
    SArrowKeys left;
    left.left = true;
    const float panX = camera.panX;
    CViewNavigation::StepLookKeys(camera, left, 2.0f);
    EXPECT_NE(camera.panX, panX);
    CViewCamera rotate;
    // In 3D Rotate the arrow step must leave the distance at -150.
    CViewNavigation::StepLookKeys(rotate, keys, 5.0f);
    EXPECT_EQ(rotate.distance, -150.0f);
}

TEST(ViewNavigation, CameraButtonHitTest) {
    // For a 200-pixel-wide view the buttons sit near the right edge. x 124 and 143 fall in gaps,
    // 196 lies past the last button, and y 3 and 21 lie outside the row that y 20 still hits.
    const int w = 200;
    struct SCase { int x, y, button; };
    const SCase cases[] = {{130, 10, CAMERA_BUTTON_ORTHO},    {124, 10, CAMERA_BUTTON_NONE},
                           {145, 10, CAMERA_BUTTON_ORIGIN},   {163, 12, CAMERA_BUTTON_SELECTION},
                           {190, 20, CAMERA_BUTTON_LOOK},     {190, 21, CAMERA_BUTTON_NONE},
                           {190, 3, CAMERA_BUTTON_NONE},      {143, 10, CAMERA_BUTTON_NONE},
                           {196, 10, CAMERA_BUTTON_NONE},     {50, 10, CAMERA_BUTTON_NONE}};
    for (const SCase& c : cases) EXPECT_EQ(CViewNavigation::HitTestCameraButton(w, c.x, c.y), c.button) << c.x;
    EXPECT_STREQ(CViewNavigation::CameraButtonText(CAMERA_BUTTON_LOOK), "Switch to 3D Look mode");
    // With no button under the mouse the status text is "Ready".
    EXPECT_STREQ(CViewNavigation::CameraButtonText(CAMERA_BUTTON_NONE), "Ready");
}

TEST(ViewNavigation, KeypadModes) {
    // Index n is keypad n. Keypad 0 gives no mode (-1), and both 3 and 1 give Front, while 7 and 9
    // give Back.
    const int expected[10] = {-1, VIEW_FRONT, VIEW_BOTTOM, VIEW_FRONT, VIEW_LEFT,
                              VIEW_3D_ROTATE, VIEW_RIGHT, VIEW_BACK, VIEW_TOP, VIEW_BACK};
    for (unsigned n = 0; n < 10; ++n) EXPECT_EQ(CViewNavigation::KeypadViewMode(VK_NUMPAD0 + n), expected[n]) << n;
    // The main-row digit 5 is not a keypad key and gives -1.
    EXPECT_EQ(CViewNavigation::KeypadViewMode('5'), -1);
}

TEST(ViewGrid, OrthoGridStepsAndMajorLines) {
    SOrthoGridSettings s;
    s.gridColour = 0x6E6E6E;
    s.mainColour = 0x000000;
    // At zoom 5, a 200 x 100 view spans ±20 x ±10 model units. With a step of 10 that gives 41
    // vertical lines from -200 to 200 and 20 rows, row 0 being drawn apart as centreRow.
    const SOrthoGrid grid = BuildOrthoGrid(s, 5.0f, 0.0f, 0.0f, 200, 100);
    // Vertical lines every 10 units from -200 to 200; rows -100..100 without 0.
    int vertical = 0;
    for (const SGridLine& line : grid.blended) {
        if (line.from.x != line.to.x) continue;
        ++vertical;
        const int x = static_cast<int>(line.from.x);
        EXPECT_EQ(x % 10, 0);
        // x = 0 takes the main colour at full alpha. Other multiples of 100 are major lines at
        // 255, and the rest are minor lines at 110.
        if (x == 0) {
            EXPECT_EQ(line.colour, 0x000000u);
            EXPECT_EQ(line.alpha, 255);
        } else {
            EXPECT_EQ(line.colour, 0x6E6E6Eu);
            EXPECT_EQ(line.alpha, x % 100 == 0 ? 255 : 110) << x;
        }
        EXPECT_EQ(line.from.y, 110.0f);
        EXPECT_EQ(line.to.y, -110.0f);
    }
    EXPECT_EQ(vertical, 41);
    EXPECT_EQ(grid.blended.size(), 41u + 20u);
    // The centre row runs to ±210 at z = 1, 10 units past the vertical lines' ±200.
    EXPECT_EQ(grid.centreRow.from, CVector3(210, 0, 1));
    EXPECT_EQ(grid.centreRow.to, CVector3(-210, 0, 1));

    // Above zoom 10 the step is 1 and majors fall every interval.
    const SOrthoGrid fine = BuildOrthoGrid(s, 20.0f, 0.5f, 0.0f, 20, 10);
    for (const SGridLine& line : fine.blended) {
        const int at = static_cast<int>(line.from.x == line.to.x ? line.from.x : line.from.y);
        if (at == 0) continue;
        EXPECT_EQ(line.alpha, at % 10 == 0 ? 110 : 70) << at;
    }
}

TEST(ViewGrid, OrthoGridEdgeCases) {
    SOrthoGridSettings s;
    s.gridColour = 0x111111;
    s.mainColour = 0x222222;
    // A row 0 out of range leaves the centre row a point.
    const SOrthoGrid away = BuildOrthoGrid(s, 5.0f, 0.0f, 5000.0f, 100, 100);
    EXPECT_EQ(away.centreRow.from, CVector3(0, 0, 1));
    EXPECT_EQ(away.centreRow.to, CVector3(0, 0, 1));
    // Without centre lines, x = 0 is an ordinary major line.
    s.centerLines = false;
    const SOrthoGrid plain = BuildOrthoGrid(s, 5.0f, 0.0f, 0.0f, 100, 100);
    for (const SGridLine& line : plain.blended)
        if (line.from.x == 0.0f && line.to.x == 0.0f) {
            EXPECT_EQ(line.colour, 0x111111u);
        }
    // With centre lines off, the centre row also takes the grid colour.
    EXPECT_EQ(plain.centreRow.colour, 0x111111u);
    // An interval of 0 (a damaged profile) draws a step-1 grid instead of dividing by zero.
    s.interval = 0;
    EXPECT_FALSE(BuildOrthoGrid(s, 5.0f, 0.0f, 0.0f, 10, 10).blended.empty());
    // Pans far outside any model do not overflow.
    s.interval = 10;
    EXPECT_NO_THROW(BuildOrthoGrid(s, 5.0f, 1e30f, -1e30f, 10, 10));
}

TEST(ViewGrid, PerspectiveGridLeavesTheAxesTheirFirst20Units) {
    SPerspectiveGridSettings s;
    s.gridColour = 1;
    s.mainColour = 2;
    const std::vector<SGridLine> lines = BuildPerspectiveGrid(s);
    // Ten divisions give 10 lines in each of the 2 directions, plus 4 centre segments in the main
    // colour.
    ASSERT_EQ(lines.size(), 10u * 2u + 4u);
    int centre = 0;
    for (const SGridLine& line : lines) {
        if (line.colour != 2) continue;
        ++centre;
        // Each centre segment stays off (50..70) along its line.
        const float a = line.from.x == line.to.x ? line.from.z : line.from.x;
        const float b = line.from.x == line.to.x ? line.to.z : line.to.x;
        EXPECT_TRUE((a == 0.0f && b == 50.0f) || (a == 70.0f && b == 100.0f)) << a << " " << b;
    }
    EXPECT_EQ(centre, 4);

    s.axes = false;
    // With axes off the count is 22, 2 lines fewer than 24.
    EXPECT_EQ(BuildPerspectiveGrid(s).size(), 22u);
    s.divisions = 3;  // n / 2 = 1.5: no centre line
    // With an odd number of divisions every line keeps the grid colour.
    for (const SGridLine& line : BuildPerspectiveGrid(s)) EXPECT_EQ(line.colour, 1u);
    s.axes = true;
    s.divisions = 2;
    s.size = 20;  // no room beyond the axis lines
    // With size 20 and 2 divisions the result is 2 x 2 grid lines plus 2 more.
    EXPECT_EQ(BuildPerspectiveGrid(s).size(), 2u * 2u + 2u);
    s.divisions = 0;
    // Zero divisions still yields 4 lines.
    EXPECT_EQ(BuildPerspectiveGrid(s).size(), 4u);
}
