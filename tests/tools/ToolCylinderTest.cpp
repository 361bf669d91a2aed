// The cylinder tool through the tool kit: sizes and counters by cap type
// and fillet, smoothing groups, the five creation methods in the six axis
// views with outward faces, the Diagonal axis and its rotation, the fillet
// clamp, the endless drag, dropped cylinders and the shape size limit.
#include <gtest/gtest.h>

#include <cmath>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/Matrix4.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/EulerRotation.h"
#include "tools/ToolCylinder.h"
#include "ShapeChecks.h"
#include "ToolDriver.h"

namespace {

// At this zoom 10 pixels make one unit: a 20-pixel radius drag gives radius 2, and a 30-pixel
// height move gives height 3.
constexpr SViewPoint kCylinderMiddle{200, 150};  // model (0, 0) of an axis view at zoom 10

SViewPoint CylinderOffset(SViewPoint p, int dx, int dy) { return SViewPoint{p.x + dx, p.y + dy}; }

struct CylinderTest : testing::Test {
    CToolDriver driver;
    CToolCylinder tool;

    // Settings are global, so each test starts from the pointer-follows mode before the tool is
    // put into use.
    void SetUp() override {
        // Moves count from where the pointer is; the endless drag has its own tests.
        g_settings.SetInt(HIDE_CURSOR, 0);
        driver.Use(tool, TOOL_CYLINDER);
    }

    // Null when the document has no groups, such as after a dropped cylinder.
    CGroup* LastGroup() {
        auto& groups = driver.doc.workingState->groups;
        return groups.GetSize() > 0 ? groups.GetAt(groups.GetSize() - 1) : nullptr;
    }
    // Sends text, CHANGED and KILLFOCUS in that order, like a user typing and leaving the edit.
    // Minimums are applied only on KILLFOCUS.
    void Type(int id, const std::string& text) {
        tool.Dialog().SetEditText(id, text);
        tool.Dialog().Notify(id, CONTROL_CHANGED);
        tool.Dialog().Notify(id, CONTROL_KILLFOCUS);
    }
    // Center or Edge: a drag of dx pixels for the radius, then a move of
    // hx pixels for the height, ended by a click.
    void RadiusThenHeight(int dx, int dy, int hx) {
        // The press and release set the radius from the drag length: (20, 0) gives 2. The final
        // click, hx pixels further along x, fixes the height at hx / 10.
        driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, dx, dy));
        driver.MoveAt(CylinderOffset(kCylinderMiddle, dx + hx / 2, dy));
        driver.ClickAt(CylinderOffset(kCylinderMiddle, dx + hx, dy));
    }
    int SmoothingGroups() const { return driver.doc.workingState->smoothingGroups.GetSize(); }
};

// --- sizes and counters -------------------------------------------------------------------

TEST_F(CylinderTest, DefaultStarCylinderHasTwoRingsAndTwoCentres) {
    // Default: 12 sides with star caps. That gives 2 rings of 12 plus 2 cap centres = 26 vertices,
    // and 24 wall triangles plus 12 per cap = 48. The counters match before and after creation.
    EXPECT_EQ(tool.GetPreviewVertexCount(), 26);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 48);
    RadiusThenHeight(20, 0, 30);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 26);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 48);
    EXPECT_EQ(tool.GetPreviewVertexCount(), 26);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 48);
    EXPECT_EQ(driver.UndoLabel(), "Create Cylinder");
    CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "Cylinder 1");
    EXPECT_FALSE(group->underConstruction);
    // An empty report means no face of the group was found pointing inwards.
    EXPECT_EQ(InwardFacesOfConvex(*group), "");
    // Without a fillet, walls and caps go into separate smoothing groups, with 24 triangles each.
    ASSERT_EQ(SmoothingGroups(), 2);
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->name, "Cylinder 1 - Sides");
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->triangles.GetSize(), 24);
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(1)->name, "Cylinder 1 - Caps");
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(1)->triangles.GetSize(), 24);
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 26);
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_TRUE(tool.ShowSnapCrosshair);
    // Radius 2 about the press point, height 3 along the view axis.
    for (const CVertex* v : driver.doc.workingState->vertices) {
        EXPECT_LE(std::hypot(v->x, v->y), 2.0f + 1e-4f);
        EXPECT_TRUE(std::fabs(v->z) < 1e-5f || std::fabs(std::fabs(v->z) - 3.0f) < 1e-5f) << v->z;
    }
}

// The two triangle counts differ for strip and fan caps, because the counter does not count what
// is made.
struct SCapCase {
    int capType;
    int triangles;  // made
    int counted;    // shown by the counter
};

class CylinderCapTable : public CylinderTest, public testing::WithParamInterface<SCapCase> {};

// A 12-sided strip or fan cap is made of 12 - 2 = 10 triangles, while the counter shows 12 - 1 =
// 11 per cap. Star caps use a centre vertex, which gives 12 each and agrees with the counter.
TEST_P(CylinderCapTable, StripAndFanMakeNMinusTwoPerEndWhileTheCounterCountsNMinusOne) {
    const SCapCase& c = GetParam();
    tool.Dialog().Click(CToolCylinder::ID_CAP_STAR + c.capType);
    EXPECT_EQ(tool.CapType, c.capType);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), c.counted);
    RadiusThenHeight(20, 0, 30);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), c.triangles);
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

INSTANTIATE_TEST_SUITE_P(Caps, CylinderCapTable,
                         testing::Values(SCapCase{CToolCylinder::CAP_STAR, 48, 48},
                                         SCapCase{CToolCylinder::CAP_STRIP, 24 + 2 * 10, 24 + 2 * 11},
                                         SCapCase{CToolCylinder::CAP_FAN, 24 + 2 * 10, 24 + 2 * 11},
                                         SCapCase{CToolCylinder::CAP_NONE, 24, 24}));

// Seven sides: 14 wall triangles, plus 7 - 2 = 5 per cap.
TEST_F(CylinderTest, AnOddStripCapClosesWithItsMiddleTriangle) {
    tool.Dialog().Click(CToolCylinder::ID_CAP_STRIP);
    Type(CToolCylinder::ID_SIDES, "7");
    RadiusThenHeight(20, 0, 30);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 14 + 2 * 5);
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

// Radius 3 and height 6 put the tool in stage 3, the fillet stage. The height click was at 90
// pixels, so the move to 95 asks for 5 pixels = 0.5 units of fillet.
TEST_F(CylinderTest, AFilletPutsEverythingInOneSmoothingGroupNamedLikeTheGroup) {
    Type(CToolCylinder::ID_FILLET, "2");
    Type(CToolCylinder::ID_CAP_SEGMENTS, "2");
    Type(CToolCylinder::ID_STACKS, "3");
    RadiusThenHeight(30, 0, 60);
    EXPECT_EQ(tool.BusyState, 3);
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 95, 0));  // fillet 0.5
    EXPECT_FLOAT_EQ(tool.FilletRadius, 0.5f);
    EXPECT_EQ(driver.host.statusTexts[2], "Radius: 3.000 Height: 6.000 Fillet: 0.500");
    const int vertices = tool.GetPreviewVertexCount(), triangles = tool.GetPreviewTriangleCount();
    driver.ClickAt(CylinderOffset(kCylinderMiddle, 95, 0));
    ASSERT_EQ(SmoothingGroups(), 1);
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->name, "Cylinder 1");
    // The preview counters read in stage 3 are exactly what the click creates.
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), vertices);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), triangles);
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

// Radius 1 and height 6. The height click lands at 70 pixels, so 160 asks for 90 pixels = 9 units.
// That is clamped to the radius, 1. With s = 1, f = 2 and n = 12, this gives 4 * 12 + 2 = 50
// vertices and 8 * 12 = 96 triangles.
TEST_F(CylinderTest, AFilletDraggedPastTheRadiusStopsThereAndTheCountersDrop) {
    Type(CToolCylinder::ID_FILLET, "2");
    RadiusThenHeight(10, 0, 60);  // radius 1, height 6
    ASSERT_EQ(tool.BusyState, 3);
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 100, 0));
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 160, 0));  // 9 units of fillet asked
    EXPECT_FLOAT_EQ(tool.FilletRadius, 1.0f);
    EXPECT_EQ(tool.FilletClamp, CToolCylinder::CLAMP_RADIUS);
    const int s = 1, f = 2, n = 12;
    EXPECT_EQ(tool.GetPreviewVertexCount(), (s + 2 * f - 1) * n + 2);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), (2 * (s + 2 * f) - 2) * n);
    driver.ClickAt(CylinderOffset(kCylinderMiddle, 160, 0));
    // The flat discs are gone: the rims meet in the cap centres.
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), (s + 2 * f - 1) * n + 2);
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

// Radius 4 and height 2, with the height click at 60 pixels. 110 asks for 5 units, which is
// clamped to half the height, 1. With k = 3 and n = 12 that gives 7 * 12 + 2 = 86 vertices and 2 *
// (12 + 72) = 168 triangles.
TEST_F(CylinderTest, AFilletDraggedPastHalfTheHeightOfAWideCylinderStopsThere) {
    Type(CToolCylinder::ID_FILLET, "3");
    RadiusThenHeight(40, 0, 20);  // radius 4, height 2
    ASSERT_EQ(tool.BusyState, 3);
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 110, 0));  // 5 units of fillet asked
    EXPECT_FLOAT_EQ(tool.FilletRadius, 1.0f);
    EXPECT_EQ(tool.FilletClamp, CToolCylinder::CLAMP_HEIGHT);
    const int k = 3 + 1 - 1, n = 12;
    EXPECT_EQ(tool.GetPreviewVertexCount(), (2 * k + 1) * n + 2);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 2 * (n + 2 * k * n));
    driver.ClickAt(CylinderOffset(kCylinderMiddle, 110, 0));
    // The wall has no height left: its rows meet and the weld joins them.
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), (2 * k + 1) * n + 2);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 2 * (n + 2 * k * n));
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

TEST_F(CylinderTest, HorizontalInFrontLaysTheAxisAlongTheDrag) {
    tool.Dialog().Click(CToolCylinder::ID_METHOD_HORIZONTAL);
    // A screen drag of 60 right and 40 up gives x 0 .. 6 and y 0 .. 4. The axis lies along x, and
    // a diameter of 4 also spans z.
    driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 60, -40));  // 6 along x, 4 across
    EXPECT_EQ(driver.UndoLabel(), "Create Cylinder");
    CVector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const CVertex* v : driver.doc.workingState->vertices)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], v->GetPosition()[a]);
            high[a] = std::max(high[a], v->GetPosition()[a]);
        }
    EXPECT_NEAR(low.x, 0.0f, 1e-4f);
    EXPECT_NEAR(high.x, 6.0f, 1e-4f);
    EXPECT_NEAR(low.y, 0.0f, 1e-4f);
    EXPECT_NEAR(high.y, 4.0f, 1e-4f);
    EXPECT_NEAR(high.z - low.z, 4.0f, 1e-4f);
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

// Here one drag makes the whole cylinder: width 40 is the diameter 4 (radius 2), and height 60 is
// the height 6.
TEST_F(CylinderTest, VerticalInFrontTakesRadiusAndHeightFromTheDragsRectangle) {
    tool.Dialog().Click(CToolCylinder::ID_METHOD_VERTICAL);
    driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 40, -60));
    EXPECT_EQ(tool.BusyState, 0);  // committed at the release
    EXPECT_EQ(driver.UndoLabel(), "Create Cylinder");
    CVector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const CVertex* v : driver.doc.workingState->vertices)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], v->GetPosition()[a]);
            high[a] = std::max(high[a], v->GetPosition()[a]);
        }
    EXPECT_NEAR(low.x, 0.0f, 1e-4f);
    EXPECT_NEAR(high.x, 4.0f, 1e-4f);  // diameter 4: radius 2
    EXPECT_NEAR(low.y, 0.0f, 1e-4f);
    EXPECT_NEAR(high.y, 6.0f, 1e-4f);  // height 6
    EXPECT_NEAR(high.z - low.z, 4.0f, 1e-4f);
}

// --- outward faces in every view, method and drag direction -----------------------------------------

struct SOrientCase {
    // View mode index 0 .. 5, as named in OrientCaseName.
    int mode;
    int method;
    int sign;  // the direction of the drags
};

class CylinderOrientationTable : public CylinderTest, public testing::WithParamInterface<SOrientCase> {};

TEST_P(CylinderOrientationTable, FacesPointOutwards) {
    const SOrientCase& c = GetParam();
    driver.views[0].SetViewMode(c.mode);
    // Maps a method to its button. Method 0 uses ID_METHOD_CENTER, method 1 is 10 past it, and
    // methods 2 .. 4 are 1 .. 3 past it, so for example method 3 uses offset 2. The assertion
    // checks that the button chose the expected method.
    tool.Dialog().Click(CToolCylinder::ID_METHOD_CENTER + (c.method == 0 ? 0 : c.method == 1 ? 10 : c.method - 1));
    ASSERT_EQ(tool.CreationMethod, c.method);
    const int s = c.sign;
    // The Center and Edge methods take radius-then-height with a vertical offset too. Vertical and
    // Horizontal finish in one drag. Diagonal needs a drag, a move and a click.
    switch (c.method) {
        case CToolCylinder::CENTER:
        case CToolCylinder::EDGE: RadiusThenHeight(20 * s, 10 * s, 30 * s); break;
        case CToolCylinder::VERTICAL:
        case CToolCylinder::HORIZONTAL: driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 20 * s, -30 * s)); break;
        default:
            driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 20 * s, -30 * s));
            driver.MoveAt(CylinderOffset(kCylinderMiddle, 20 * s + 5 * s, -30 * s));
            driver.ClickAt(CylinderOffset(kCylinderMiddle, 20 * s + 15 * s, -30 * s));
            break;
    }
    CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    // Every case keeps the default 12 star-capped sides, so 48 triangles.
    EXPECT_EQ(group->triangles.GetSize(), 48);
    EXPECT_EQ(InwardFacesOfConvex(*group), "");
}

// 6 views x 5 methods x 2 signs = 60 cases.
std::vector<SOrientCase> OrientCases() {
    std::vector<SOrientCase> cases;
    for (int mode = 0; mode < 6; ++mode)
        for (int method = 0; method < 5; ++method)
            for (int sign : {1, -1}) cases.push_back(SOrientCase{mode, method, sign});
    return cases;
}

// Gives names such as "FrontCenterPlus". Each name is unique and alphanumeric, as GoogleTest
// requires of parameter names.
std::string OrientCaseName(const testing::TestParamInfo<SOrientCase>& info) {
    static const char* const modes[] = {"Front", "Back", "Left", "Right", "Top", "Bottom"};
    static const char* const methods[] = {"Center", "Edge", "Vertical", "Horizontal", "Diagonal"};
    return std::string(modes[info.param.mode]) + methods[info.param.method] + (info.param.sign > 0 ? "Plus" : "Minus");
}

INSTANTIATE_TEST_SUITE_P(Views, CylinderOrientationTable, testing::ValuesIn(OrientCases()), OrientCaseName);

// --- Diagonal ---------------------------------------------------------------------------------

TEST(CylinderRotation, TheKitsEulerRotationIsTheHandWrittenDiagonalMatrix) {
    for (const CVector3& angles : {CVector3(0, 0, 30), CVector3(0, 75, 0), CVector3(-120, 0, 0), CVector3(10, 20, 30)}) {
        CMatrix4 kit;
        MakeRotationFromEuler(kit, angles.x, angles.y, angles.z);
        // Degrees are turned into radians, and the z angle is negated before use.
        const float d = 3.14159265358979f / 180.0f;
        const float g = -angles.z * d, b = angles.y * d, c = angles.x * d;
        const float expected[9] = {
            std::cos(b) * std::cos(g), std::cos(b) * std::sin(g), -std::sin(b),
            std::cos(g) * std::sin(b) * std::sin(c) - std::sin(g) * std::cos(c),
            std::sin(g) * std::sin(b) * std::sin(c) + std::cos(g) * std::cos(c), std::cos(b) * std::sin(c),
            std::cos(g) * std::sin(b) * std::cos(c) + std::sin(g) * std::sin(c),
            std::sin(g) * std::sin(b) * std::cos(c) - std::cos(g) * std::sin(c), std::cos(b) * std::cos(c)};
        // Only the 3 x 3 rotation part of the 4 x 4 array is compared. Elements 3, 7 and 11 are
        // skipped, as are the last four.
        const int index[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(kit.m[index[k]], expected[k], 1e-6f) << k;
    }
}

// The direction of the cylinder's axis in the view plane, in degrees.
float AxisAngleInView(const CToolCylinder& tool, const FakeView& view) {
    // Both endpoints are projected and subtracted, so only the direction within the view plane
    // remains.
    const CVector3 axis = tool.CapCenters[0]->GetPosition() - tool.CapCenters[1]->GetPosition();
    const CVector2 flat = view.camera.ToPlanePoint(axis) - view.camera.ToPlanePoint(CVector3());
    return std::atan2(flat.y, flat.x) * 180.0f / 3.14159265f;
}

class CylinderDiagonalTable : public CylinderTest, public testing::WithParamInterface<int> {};

TEST_P(CylinderDiagonalTable, TheAxisRunsTowardsTheCursorAndTurnsIn45DegreeStepsWithZ) {
    driver.views[0].SetViewMode(GetParam());
    tool.Dialog().Click(CToolCylinder::ID_METHOD_DIAGONAL);
    driver.MoveAt(kCylinderMiddle);
    driver.PressAt(kCylinderMiddle);
    // atan2(10, 30) = 18.43 degrees, and the length is sqrt(30^2 + 10^2) / 10 = sqrt(10) units,
    // which is the height.
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 30, -10), MK_LBUTTON);  // 18.4 degrees above the screen's x
    ASSERT_NE(tool.CapCenters[0], nullptr);
    EXPECT_NEAR(AxisAngleInView(tool, driver.views[0]), 18.43f, 0.05f);
    EXPECT_NEAR(tool.Height, std::sqrt(10.0f), 1e-4f);
    // While Z is held, the angle goes to the nearest 45-degree step. atan(12 / 30) = 21.8 goes to
    // 0, and atan(20 / 30) = 33.7 goes to 45.
    driver.HoldZ(true);
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 30, -12), MK_LBUTTON);
    EXPECT_NEAR(AxisAngleInView(tool, driver.views[0]), 0.0f, 0.01f);
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 30, -20), MK_LBUTTON);
    EXPECT_NEAR(AxisAngleInView(tool, driver.views[0]), 45.0f, 0.01f);
    driver.HoldZ(false);
    // Escape drops the cylinder, so nothing is left for the next case.
    driver.Key(VK_ESCAPE);
}

INSTANTIATE_TEST_SUITE_P(Views, CylinderDiagonalTable, testing::Values(0, 1, 2, 3, 4, 5));

// --- the endless drag -------------------------------------------------------------------------

TEST_F(CylinderTest, WithHideCursorTheHeightFollowsEveryMoveWhileThePointerStays) {
    // With the cursor hidden, the pointer is warped back to the release point at (220, 150) after
    // each move. Each of the three moves to 230 therefore adds 10 pixels = 1 unit, for a height of
    // 3.
    g_settings.SetInt(HIDE_CURSOR, 1);
    driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 20, 0));
    ASSERT_EQ(tool.BusyState, 2);
    FakeView& view = driver.views[0];
    view.log.clear();
    // The pointer is put back after each move, so each event comes 10 pixels from the release point.
    for (int i = 0; i < 3; ++i) driver.MoveAt(CylinderOffset(kCylinderMiddle, 30, 0));
    EXPECT_FLOAT_EQ(tool.Height, 3.0f);
    EXPECT_TRUE(view.cursorHidden);
    EXPECT_EQ(view.Count("Warp 220 150"), 3);
    driver.ClickAt(CylinderOffset(kCylinderMiddle, 20, 0));
    // The final click ends the creation, and the cursor is shown again.
    EXPECT_FALSE(view.cursorHidden);
    EXPECT_EQ(driver.UndoLabel(), "Create Cylinder");
}

TEST_F(CylinderTest, WithoutHideCursorEachMoveCountsOnce) {
    driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 20, 0));
    FakeView& view = driver.views[0];
    for (int i = 0; i < 3; ++i) driver.MoveAt(CylinderOffset(kCylinderMiddle, 30, 0));
    // Without warping, the height depends on the pointer's distance from the release point, so
    // three moves to the same spot still give height 1.
    EXPECT_FLOAT_EQ(tool.Height, 1.0f);
    EXPECT_FALSE(view.cursorHidden);
    EXPECT_EQ(view.Count("Warp 220 150"), 0);
    driver.Key(VK_ESCAPE);
}

// --- dropped cylinders ---------------------------------------------------------------------------

TEST_F(CylinderTest, AClickARadiusOfZeroOrAFinishOnTheCentreMakesNothing) {
    const SModelCounts before = CountModel(driver.doc);
    // A click with no drag is a zero radius.
    driver.ClickAt(kCylinderMiddle);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.BusyState, 0);
    // A radius, a height, and the final click back on the centre.
    driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 20, 0));
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 40, 0));
    // The click back on the centre drops the cylinder too, and the mouse capture is released.
    driver.ClickAt(kCylinderMiddle);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_EQ(tool.ShapeCounter, 1);
    EXPECT_FALSE(driver.views[0].capture);
}

TEST_F(CylinderTest, EscapeAtEveryStageLeavesCountsAndHistoryAsBefore) {
    // With a fillet set there are three stages: 1 while the radius is dragged, 2 for the height
    // after the release, and 3 for the fillet after the height click.
    Type(CToolCylinder::ID_FILLET, "1");
    const SModelCounts before = CountModel(driver.doc);
    for (int stage = 1; stage <= 3; ++stage) {
        driver.MoveAt(kCylinderMiddle);
        driver.PressAt(kCylinderMiddle);
        driver.MoveAt(CylinderOffset(kCylinderMiddle, 20, 0), MK_LBUTTON);
        if (stage >= 2) {
            driver.ReleaseAt(CylinderOffset(kCylinderMiddle, 20, 0));
            driver.MoveAt(CylinderOffset(kCylinderMiddle, 50, 0));
        }
        if (stage == 3) {
            driver.ClickAt(CylinderOffset(kCylinderMiddle, 50, 0));
            driver.MoveAt(CylinderOffset(kCylinderMiddle, 55, 0));
        }
        ASSERT_EQ(tool.BusyState, stage);
        driver.Key(VK_ESCAPE);
        EXPECT_EQ(tool.BusyState, 0);
        EXPECT_EQ(CountModel(driver.doc), before) << "stage " << stage;
        EXPECT_FALSE(driver.views[0].capture);
        EXPECT_EQ(driver.host.statusTexts[2], "");
        // In stage 1 the button is still down when Escape is pressed, so the release is sent
        // afterwards to end that press before the next round.
        if (stage == 1) driver.ReleaseAt(CylinderOffset(kCylinderMiddle, 20, 0));
    }
    EXPECT_EQ(tool.ShapeCounter, 1);
}

// Escape removes only the group the tool was building. A group the user made stays, even though it
// is empty.
TEST_F(CylinderTest, AnEmptyGroupOfTheUserSurvivesAnEscape) {
    driver.doc.CreateGroup("Kept");
    driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 20, 0));
    driver.Key(VK_ESCAPE);
    ASSERT_EQ(driver.doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(driver.doc.workingState->groups.GetAt(0)->name, "Kept");
}

// The first cylinder is committed, and a second one is in its height stage when Undo comes. Undo
// ends the second and takes the first away. Redo brings back only the first one's 26 vertices.
TEST_F(CylinderTest, UndoInTheMiddleOfACylinderLeavesTheRestoredModelAlone) {
    RadiusThenHeight(20, 0, 30);
    driver.DragAt(CylinderOffset(kCylinderMiddle, 60, 0), CylinderOffset(kCylinderMiddle, 80, 0));
    ASSERT_EQ(tool.BusyState, 2);
    driver.Undo();
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_EQ(CountModel(driver.doc).groups, 0);
    driver.Redo();
    EXPECT_EQ(CountModel(driver.doc).groups, 1);
    EXPECT_EQ(CountModel(driver.doc).vertices, 26);
}

TEST_F(CylinderTest, AnOversizedCylinderShowsTheMessageAndChangesNothing) {
    // 32767 stacks and sides exceed the shape size limit, so the drag is refused with one message.
    Type(CToolCylinder::ID_STACKS, "32767");
    Type(CToolCylinder::ID_SIDES, "32767");
    const SModelCounts before = CountModel(driver.doc);
    driver.DragAt(kCylinderMiddle, CylinderOffset(kCylinderMiddle, 20, 0));
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_NE(driver.host.MessageTexts()[0].find("too large"), std::string::npos);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.BusyState, 0);
}

TEST_F(CylinderTest, TheOverlayDrawsTheWallsAndTheRadiusLineWhileDragging) {
    driver.MoveAt(kCylinderMiddle);
    driver.PressAt(kCylinderMiddle);
    // A drag of 25 pixels gives radius 2.5 while the height is still 0.
    driver.MoveAt(CylinderOffset(kCylinderMiddle, 25, 0), MK_LBUTTON);
    CRecordingPainter& painter = driver.Paint(0);
    // 12 sides give 12 line strips.
    EXPECT_EQ(painter.Batches(EPrimitive::LineStrip).size(), 12u);  // one wall band of 12 quads
    const auto lines = painter.Batches(EPrimitive::Lines);
    ASSERT_EQ(lines.size(), 1u);
    // The radius line ends on the rim at (2.5, 0, 0).
    EXPECT_EQ(lines[0]->points[1], CVector3(2.5f, 0, 0));
    EXPECT_EQ(driver.host.statusTexts[2], "Radius: 2.500 Height: 0.000");
    driver.Key(VK_ESCAPE);
}

TEST_F(CylinderTest, CountsBelowTheMinimumAreRaisedWhenTheEditLosesFocus) {
    // CHANGED takes the typed 2 as it is. Only KILLFOCUS raises it to the minimum 3, and stacks
    // and cap segments are raised to 1 the same way.
    tool.Dialog().SetEditText(CToolCylinder::ID_SIDES, "2");
    tool.Dialog().Notify(CToolCylinder::ID_SIDES, CONTROL_CHANGED);
    EXPECT_EQ(tool.Sides, 2);
    tool.Dialog().Notify(CToolCylinder::ID_SIDES, CONTROL_KILLFOCUS);
    EXPECT_EQ(tool.Sides, 3);
    Type(CToolCylinder::ID_STACKS, "0");
    EXPECT_EQ(tool.Stacks, 1);
    Type(CToolCylinder::ID_CAP_SEGMENTS, "0");
    EXPECT_EQ(tool.CapSegments, 1);
}

}  // namespace
