// The torus tool through the tool kit: the two stages of Center and Edge,
// the one drag of Side, the radius editing, outward faces in every view,
// the closed seam, the endless drag, snapping and dropped tori.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolTorus.h"
#include "ShapeChecks.h"
#include "ToolDriver.h"

namespace {

// Every drag below is measured as an offset from this point; 10 pixels give 1 unit of radius (a
// 40-pixel drag gives radius 4.0).
constexpr SViewPoint kMiddle{200, 150};

SViewPoint Offset(SViewPoint p, int dx, int dy) { return SViewPoint{p.x + dx, p.y + dy}; }

// Fixture making the torus current in the TOOL_TORUS slot of a driver that feeds it view events
// and records host output.
struct TorusTest : testing::Test {
    CToolDriver driver;
    CToolTorus tool;

    void SetUp() override {
        // With HIDE_CURSOR off, each move is measured from the cursor's real position; the
        // endless-drag test turns it on itself.
        g_settings.SetInt(HIDE_CURSOR, 0);
        driver.Use(tool, TOOL_TORUS);
    }
    // A committed torus becomes the newest group, so this returns the last group, or null when
    // there are none.
    CGroup* LastGroup() {
        auto& groups = driver.doc.workingState->groups;
        return groups.GetSize() > 0 ? groups.GetAt(groups.GetSize() - 1) : nullptr;
    }
    // Center or Edge: a drag of (dx, dy) pixels, then a thickness movement of tx pixels and a click.
    void RingThenThickness(int dx, int dy, int tx) {
        // The drag sets the ring radius, the move sideways by tx sets the thickness, and the click
        // ends the second stage.
        driver.DragAt(kMiddle, Offset(kMiddle, dx, dy));
        driver.MoveAt(Offset(kMiddle, dx + tx, dy));
        driver.ClickAt(Offset(kMiddle, dx + tx, dy));
    }
};

// The torus's faces point away from the circle through its cross-sections' centres.
std::string InwardFacesOfTorus(const CGroup& group, const CVector3& axis) {
    CVector3 centre;
    int count = 0;
    std::set<const CVertex*> seen;
    for (const CTriangle* t : group.triangles)
        for (const CVertex* v : t->vertices)
            if (seen.insert(v).second) {
                centre += v->GetPosition();
                ++count;
            }
    centre /= static_cast<float>(count);
    float low = 1e9f, high = 0.0f;
    for (const CVertex* v : seen) {
        const CVector3 d = v->GetPosition() - centre;
        // Removing the axis component of d leaves the radial part, whose length is the distance
        // from the axis.
        const float rho = (d - axis * d.Dot(axis)).Length();
        low = std::min(low, rho);
        high = std::max(high, rho);
    }
    const float middle = (low + high) / 2;
    return InwardFaces(group, [&](const CTriangle& t) {
        const CVector3 d = TriangleCentre(t) - centre;
        // The triangle centre's radial direction, scaled to the ring radius, gives the nearest
        // cross-section centre.
        return centre + (d - axis * d.Dot(axis)).Normalized() * middle;
    });
}

TEST_F(TorusTest, CenterMakesTheRingThenThicknessInwardsAndCommitsTheDefaults) {
    // The default mesh exists before any drag: 144 vertices and 288 triangles, two per vertex as a
    // closed torus grid needs.
    EXPECT_EQ(tool.GetPreviewVertexCount(), 144);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 288);
    // A 40-pixel drag sets both radii to 4, a ring with no thickness yet. BusyState becomes 2 and
    // the view keeps the mouse capture for the next stage.
    driver.DragAt(kMiddle, Offset(kMiddle, 40, 0));
    EXPECT_EQ(tool.BusyState, 2);
    EXPECT_FLOAT_EQ(tool.OuterRadius, 4.0f);
    EXPECT_FLOAT_EQ(tool.InnerRadius, 4.0f);
    EXPECT_TRUE(driver.views[0].capture);
    // At 30 pixels the cursor is inside the ring, so the ring's 4 stays the outer radius and the
    // inner radius follows the cursor to 3.
    driver.MoveAt(Offset(kMiddle, 30, 0));  // left: thicker inwards
    EXPECT_FLOAT_EQ(tool.InnerRadius, 3.0f);
    EXPECT_FLOAT_EQ(tool.OuterRadius, 4.0f);
    EXPECT_EQ(driver.host.statusTexts[2], "In Radius: 3.000 Out Radius: 4.000 Width: 1.000");
    // At 50 pixels the cursor is past the ring, so the ring's 4 becomes the inner radius, the
    // moving one the outer (5), and DragOuter is set.
    driver.MoveAt(Offset(kMiddle, 50, 0));  // back past the ring: the moving radius becomes the outer one
    EXPECT_FLOAT_EQ(tool.OuterRadius, 5.0f);
    EXPECT_FLOAT_EQ(tool.InnerRadius, 4.0f);
    EXPECT_TRUE(tool.DragOuter);
    driver.MoveAt(Offset(kMiddle, 60, 0));
    EXPECT_FLOAT_EQ(tool.OuterRadius, 6.0f);
    // The click commits: capture is released, a group and a smoothing group are both named "Torus
    // 1", the undo step is "Create Torus", and the status line is emptied.
    driver.ClickAt(Offset(kMiddle, 60, 0));
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_FALSE(driver.views[0].capture);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 144);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 288);
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_EQ(LastGroup()->name, "Torus 1");
    EXPECT_FALSE(LastGroup()->underConstruction);
    ASSERT_EQ(driver.doc.workingState->smoothingGroups.GetSize(), 1);
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->name, "Torus 1");
    EXPECT_EQ(driver.UndoLabel(), "Create Torus");
    EXPECT_EQ(driver.host.statusTexts[2], "");
    // Center draws in the front view's plane, so the axis is z.
    EXPECT_EQ(InwardFacesOfTorus(*LastGroup(), CVector3(0, 0, 1)), "");
    // The seam is closed: no two vertices share a position.
    std::set<std::tuple<float, float, float>> positions;
    for (const CVertex* v : driver.doc.workingState->vertices) positions.insert({v->x, v->y, v->z});
    EXPECT_EQ(positions.size(), 144u);
    for (const CVertex* v : driver.doc.workingState->vertices) EXPECT_FALSE(v->triangles.IsEmpty());
}

// Side takes the silhouette from one drag, here from (0,0) to (10,2): the outer radius is half of
// 10, so 5. The width is the height, 2, which gives an inner radius of 5 - 2 = 3, and the centre
// is the midpoint (5,1,0).
TEST_F(TorusTest, SideTakesTheWholeTorusFromTheSilhouetteInOneDrag) {
    tool.Dialog().Click(CToolTorus::ID_METHOD_SIDE);
    driver.Move({0, 0, 0});
    driver.Press({0, 0, 0});
    driver.Move({10, 2, 0}, MK_LBUTTON);
    EXPECT_FLOAT_EQ(tool.OuterRadius, 5.0f);
    EXPECT_FLOAT_EQ(tool.InnerRadius, 3.0f);
    EXPECT_FLOAT_EQ(tool.Width, 2.0f);
    EXPECT_EQ(tool.Center, CVector3(5, 1, 0));
    driver.Release({10, 2, 0});
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_EQ(driver.UndoLabel(), "Create Torus");
    // The axis runs along y: every point's distance from it lies between 3 and 5.
    for (const CVertex* v : driver.doc.workingState->vertices) {
        const float rho = std::hypot(v->x - 5.0f, v->z);
        EXPECT_GE(rho, 3.0f - 1e-4f);
        EXPECT_LE(rho, 5.0f + 1e-4f);
        EXPECT_LE(std::fabs(v->y - 1.0f), 1.0f + 1e-4f);
    }
    EXPECT_EQ(InwardFacesOfTorus(*LastGroup(), CVector3(0, 1, 0)), "");
}

// mode selects one of the six views, method indexes the radios and is compared with
// CToolTorus::SIDE, and sign mirrors every drag direction.
struct STorusCase {
    int mode;
    int method;
    int sign;
    bool tall;  // Side: the drag longer across the screen's y
};

class TorusOrientationTable : public TorusTest, public testing::WithParamInterface<STorusCase> {};

TEST_P(TorusOrientationTable, FacesPointOutwards) {
    const STorusCase& c = GetParam();
    FakeView& view = driver.views[0];
    view.SetViewMode(c.mode);
    // This relies on CENTER, EDGE and SIDE indexing this array in this order, because TorusCases
    // stores those constants as method.
    const int radios[3] = {CToolTorus::ID_METHOD_CENTER, CToolTorus::ID_METHOD_EDGE, CToolTorus::ID_METHOD_SIDE};
    tool.Dialog().Click(radios[c.method]);
    const int s = c.sign;
    // Center and Edge build the ring in the view plane, so the axis is the view's depth direction
    // mapped into model space.
    CVector3 axis = view.ToViewPlane(CVector3(0, 0, 1));
    if (c.method == CToolTorus::SIDE) {
        driver.DragAt(kMiddle, c.tall ? Offset(kMiddle, 20 * s, -80 * s) : Offset(kMiddle, 80 * s, -20 * s));
        // Side puts the axis across the longer drag: a tall drag gives the mapped x axis, a wide
        // one the mapped y axis.
        axis = view.ToViewPlane(c.tall ? CVector3(1, 0, 0) : CVector3(0, 1, 0));
    } else {
        // The ring comes from a diagonal drag of (40, 10) times sign, then the cursor moves 10
        // pixels back toward the centre for the thickness.
        RingThenThickness(40 * s, 10 * s, -10 * s);
    }
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_EQ(LastGroup()->triangles.GetSize(), 288);
    // The axis's sign cancels in the projection, since it appears twice; fabs only makes the
    // components positive.
    EXPECT_EQ(InwardFacesOfTorus(*LastGroup(), CVector3(std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z))), "");
}

// 6 views, 2 signs and 4 method variants give 48 cases.
std::vector<STorusCase> TorusCases() {
    std::vector<STorusCase> cases;
    for (int mode = 0; mode < 6; ++mode)
        for (int sign : {1, -1}) {
            cases.push_back(STorusCase{mode, CToolTorus::CENTER, sign, false});
            cases.push_back(STorusCase{mode, CToolTorus::EDGE, sign, false});
            cases.push_back(STorusCase{mode, CToolTorus::SIDE, sign, false});
            cases.push_back(STorusCase{mode, CToolTorus::SIDE, sign, true});
        }
    return cases;
}

// Builds names like "TopSideTallMinus" from the row's fields.
std::string TorusCaseName(const testing::TestParamInfo<STorusCase>& info) {
    static const char* const modes[] = {"Front", "Back", "Left", "Right", "Top", "Bottom"};
    static const char* const methods[] = {"Center", "Edge", "Side"};
    return std::string(modes[info.param.mode]) + methods[info.param.method] + (info.param.tall ? "Tall" : "") +
           (info.param.sign > 0 ? "Plus" : "Minus");
}

INSTANTIATE_TEST_SUITE_P(Views, TorusOrientationTable, testing::ValuesIn(TorusCases()), TorusCaseName);

// --- the endless drag ----------------------------------------------------------------------------

TEST_F(TorusTest, WithHideCursorTheCursorStaysHiddenAndEachMoveCountsFromWhereTheStageBegan) {
    // With HIDE_CURSOR on, each move warps the cursor back to where the stage began (kMiddle + 40,
    // which is 240,150). So each of the three moves to 35 counts 5 pixels afresh, and the inner
    // radius drops from 4 to 2.5; the cursor stays hidden until the click.
    g_settings.SetInt(HIDE_CURSOR, 1);
    driver.DragAt(kMiddle, Offset(kMiddle, 40, 0));
    FakeView& view = driver.views[0];
    view.log.clear();
    for (int i = 0; i < 3; ++i) driver.MoveAt(Offset(kMiddle, 35, 0));  // 5 pixels left each time
    EXPECT_FLOAT_EQ(tool.InnerRadius, 2.5f);
    EXPECT_TRUE(view.cursorHidden);
    EXPECT_EQ(view.Count("Warp 240 150"), 3);
    EXPECT_EQ(view.Count("ShowCursor"), 0);
    driver.ClickAt(Offset(kMiddle, 40, 0));
    EXPECT_FALSE(view.cursorHidden);
    EXPECT_EQ(driver.UndoLabel(), "Create Torus");
}

TEST_F(TorusTest, WithoutHideCursorEachMoveCountsOnce) {
    driver.DragAt(kMiddle, Offset(kMiddle, 40, 0));
    // Without warping, the cursor stays at 35, so every repeat measures the same 5 pixels and the
    // inner radius stays 3.5.
    for (int i = 0; i < 3; ++i) driver.MoveAt(Offset(kMiddle, 35, 0));
    EXPECT_FLOAT_EQ(tool.InnerRadius, 3.5f);
    EXPECT_FALSE(driver.views[0].cursorHidden);
    driver.Key(VK_ESCAPE);
}

// 43 pixels give a ring of 4.3, and 26 pixels give an inner radius of 2.6; with a step of 1 both
// show rounded to whole units, 4 and 3.
TEST_F(TorusTest, SnapWithCenterShowsRadiiInWholeSteps) {
    driver.host.snapToGrid = true;
    driver.host.snapStep = 1.0f;
    driver.DragAt(kMiddle, Offset(kMiddle, 43, 0));
    driver.MoveAt(Offset(kMiddle, 26, 0));
    EXPECT_EQ(driver.host.statusTexts[2], "In Radius: 3.000 Out Radius: 4.000 Width: 1.000");
    driver.Key(VK_ESCAPE);
}

// --- dropped tori ---------------------------------------------------------------------------------------

TEST_F(TorusTest, AClickAZeroWidthAndEscapeAtEveryStageLeaveNoTrace) {
    const SModelCounts before = CountModel(driver.doc);
    driver.ClickAt(kMiddle);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_FALSE(driver.views[0].capture);

    driver.DragAt(kMiddle, Offset(kMiddle, 40, 0));
    driver.ClickAt(Offset(kMiddle, 40, 0));  // no thickness
    EXPECT_EQ(CountModel(driver.doc), before);

    driver.MoveAt(kMiddle);
    driver.PressAt(kMiddle);
    driver.MoveAt(Offset(kMiddle, 30, 0), MK_LBUTTON);
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(CountModel(driver.doc), before);
    // The button is released after the Escape so the mouse sequence ends with it up.
    driver.ReleaseAt(Offset(kMiddle, 30, 0));

    driver.DragAt(kMiddle, Offset(kMiddle, 40, 0));
    driver.MoveAt(Offset(kMiddle, 30, 0));
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_FALSE(driver.views[0].capture);
    EXPECT_EQ(tool.ShapeCounter, 1);
    EXPECT_EQ(driver.host.statusTexts[2], "");
}

// 32767 sides and segments, applied on losing focus, make the first drag report exactly one
// message and leave the model and BusyState as they were.
TEST_F(TorusTest, AnOversizedTorusShowsTheMessageAndChangesNothing) {
    tool.Dialog().SetEditText(CToolTorus::ID_SIDES, "32767");
    tool.Dialog().Notify(CToolTorus::ID_SIDES, CONTROL_KILLFOCUS);
    tool.Dialog().SetEditText(CToolTorus::ID_SEGMENTS, "32767");
    tool.Dialog().Notify(CToolTorus::ID_SEGMENTS, CONTROL_KILLFOCUS);
    const SModelCounts before = CountModel(driver.doc);
    driver.DragAt(kMiddle, Offset(kMiddle, 40, 0));
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.BusyState, 0);
}

// The radius line is drawn as one line batch while the button is held during the first drag, and
// none remains after release.
TEST_F(TorusTest, TheRadiusLineShowsDuringTheFirstDragOnly) {
    driver.MoveAt(kMiddle);
    driver.PressAt(kMiddle);
    driver.MoveAt(Offset(kMiddle, 25, 0), MK_LBUTTON);
    EXPECT_EQ(driver.Paint(0).Batches(EPrimitive::Lines).size(), 1u);
    driver.ReleaseAt(Offset(kMiddle, 25, 0));
    EXPECT_EQ(driver.Paint(0).Batches(EPrimitive::Lines).size(), 0u);
    driver.Key(VK_ESCAPE);
}

}  // namespace
