// The lathe tool driven through the tool kit in the Front view: columns by
// sides and angle, profiles from the axis back to it, closed outlines off
// the axis (closed surfaces, slice caps), the colour smoothing groups, the
// 45-degree Z constraint, presses in other views, UndoStep, and Escape
// while the rubber point is snapped.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolLathe.h"
#include "ToolDriver.h"

namespace {

// Clicks go to the driver's default active view; the highlight checks read views[0], and other
// views are reached only through SetActiveView.
struct LatheToolTest : testing::Test {
    CToolDriver driver;
    CToolLathe tool;

    LatheToolTest() { driver.Use(tool, TOOL_LATHE); }

    // Each click fixes one outline entry and a trailing rubber entry follows the cursor, so two
    // clicks give OutlineSize 3.
    void ClickPoints(std::initializer_list<CVector3> points) {
        for (const CVector3& p : points) driver.Click(p);
    }
    // The axis moved to x = -5 by a drag in Axis mode.
    void PlaceAxisLeft() {
        // Switches to Axis mode only for the drag, then back to Outline mode so the clicks that
        // follow add outline points.
        tool.Dialog().Click(CToolLathe::ID_AXIS);
        driver.Drag(CVector3(0, 0, 0), CVector3(-5, 0, 0), 2);
        tool.Dialog().Click(CToolLathe::ID_OUTLINE);
    }
    // A square outline off the axis, closed by a click on its first point.
    void SquareClosedOnItsStart() {
        ClickPoints({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
        // The hover 0.1 off the first corner must engage the snap; the assert stops the fixture
        // early if it does not.
        driver.Move(CVector3(0.1f, 0.1f, 0));
        ASSERT_TRUE(tool.IsSnapped());
        driver.Click(CVector3(0.1f, 0.1f, 0));
    }
    // Looks the lathe up by the name the tests expect it to get; null when no such group exists.
    CGroup* Lathe() const { return driver.doc.FindGroupByName("Lathe 1"); }
    // Counts triangle sides per undirected edge; the key orders the two vertex pointers so a-b and
    // b-a share one count, and a closed surface gives every edge exactly 2.
    std::map<std::pair<const CVertex*, const CVertex*>, int> EdgeUses() const {
        std::map<std::pair<const CVertex*, const CVertex*>, int> uses;
        for (const CTriangle* t : Lathe()->triangles)
            for (int c = 0; c < 3; ++c) {
                const CVertex* a = t->vertices[c];
                const CVertex* b = t->vertices[(c + 1) % 3];
                ++uses[{std::min(a, b), std::max(a, b)}];
            }
        return uses;
    }
    // Counts working vertices within 1e-4 of height y.
    int VerticesAtHeight(float y) const {
        int n = 0;
        for (const CVertex* v : driver.doc.workingState->vertices) n += std::fabs(v->y - y) < 1e-4f ? 1 : 0;
        return n;
    }
};

TEST_F(LatheToolTest, SidesAndAngleGiveTheColumns) {
    for (float angle : {360.0f, 90.0f}) {
        // A new document per angle keeps counts from adding up; Sides and Angle are held by the
        // tool, so they are set again each round.
        driver.doc.OnNewDocument();
        tool.Sides = 3;
        tool.Angle = angle;
        ClickPoints({{1, 0, 0}, {2, 0, 0}, {2, 3, 0}});
        ASSERT_TRUE(tool.Dialog().IsEnabled(CToolLathe::ID_CREATE));
        tool.Dialog().Click(CToolLathe::ID_CREATE);
        ASSERT_EQ(driver.UndoLabel(), "Create Lathe");
        // The only profile point at height 3 sits 1 from the axis: a full turn of 3 sides gives 3
        // columns, the seam shared, and a quarter turn gives 3 steps plus the closing column, 4.
        EXPECT_EQ(VerticesAtHeight(3), angle == 360.0f ? 3 : 4) << angle;
        if (angle == 90.0f) {
            // Turned about y through the first point (1, 0, 0): the last column at 90 degrees.
            bool atQuarter = false;
            for (const CVertex* v : driver.doc.workingState->vertices)
                if (std::fabs(v->y - 3) < 1e-4f && std::fabs(v->x - 1) < 1e-4f && std::fabs(std::fabs(v->z) - 1) < 1e-4f)
                    atQuarter = true;
            EXPECT_TRUE(atQuarter);
        }
        // Creating clears the outline, which disables Create again.
        EXPECT_EQ(tool.OutlineSize(), 0);
        EXPECT_FALSE(tool.Dialog().IsEnabled(CToolLathe::ID_CREATE));
    }
}

TEST_F(LatheToolTest, ProfileFromTheAxisBackToTheAxisIsClosedWithSingleVertexEnds) {
    // The first point becomes the axis origin; the last click snaps to the axis.
    ClickPoints({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}});
    driver.Move(CVector3(0.2f, 3, 0));
    ASSERT_TRUE(tool.IsSnapped());
    // Engaging the snap starts SNAP_TIMER on the host; the closing click builds the lathe with no
    // Create press and also stops the timer.
    EXPECT_EQ(driver.host.timers.count(CToolLathe::SNAP_TIMER), 1u);
    driver.Click(CVector3(0.2f, 3, 0));
    ASSERT_EQ(driver.UndoLabel(), "Create Lathe");
    EXPECT_EQ(driver.host.timers.count(CToolLathe::SNAP_TIMER), 0u);
    CGroup* lathe = Lathe();
    ASSERT_NE(lathe, nullptr);
    // Two rings of 12 and the two poles.
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 2 + 2 * 12);
    // Height 0 holds the bottom pole and one full ring: 1 + 12 = 13.
    EXPECT_EQ(VerticesAtHeight(0), 1 + 12);
    for (const auto& [edge, uses] : EdgeUses()) EXPECT_EQ(uses, 2);
    // A full turn has no cut faces, so no smoothing group is named Slice.
    for (const CSmoothingGroup* sg : driver.doc.workingState->smoothingGroups)
        EXPECT_EQ(sg->name.find("Slice"), std::string::npos);
    // The midpoint of the profile's axis span, y 0 to 3; every face normal must point away from
    // it.
    const CVector3 centre(0, 1.5f, 0);
    for (const CTriangle* t : lathe->triangles) EXPECT_GT(t->faceNormal.Dot(t->GetCentroid() - centre), 0.0f);
    // The discs are mapped flat along y: texture coordinates inside the unit square.
    for (const CTriangle* t : lathe->triangles)
        for (const CTexCoord& c : t->texCoords) {
            EXPECT_GE(c.u, -1e-4f);
            EXPECT_LE(c.u, 1 + 1e-4f);
        }
    // Finishing also clears the view highlight and the drawing view.
    EXPECT_FALSE(driver.views[0].highlight);
    EXPECT_EQ(tool.DrawingView(), nullptr);
}

TEST_F(LatheToolTest, ClosedOutlineOffTheAxisMakesAClosedSurface) {
    PlaceAxisLeft();
    // The drag moved the axis origin to x -5, so the square spanning x 0 to 2 lies 5 to 7 from the
    // axis.
    EXPECT_FLOAT_EQ(tool.AxisOrigin().x, -5.0f);
    SquareClosedOnItsStart();
    ASSERT_EQ(driver.UndoLabel(), "Create Lathe");
    // Four square sides make four bands; a band of 12 sides is 24 triangles, 96 in all, and 4 × 12
    // = 48 vertices since a full turn reuses its first column.
    const int sides = 12, bands = 4;
    EXPECT_EQ(Lathe()->triangles.GetSize(), 2 * sides * bands);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), sides * bands);
    for (const auto& [edge, uses] : EdgeUses()) EXPECT_EQ(uses, 2);
}

TEST_F(LatheToolTest, HalfTurnGetsTwoSliceCaps) {
    // The typed angle takes effect on the kill-focus notice, which the assert below confirms as
    // 180.
    tool.Dialog().SetEditText(CToolLathe::ID_ANGLE, "180");
    tool.Dialog().Notify(CToolLathe::ID_ANGLE, CONTROL_KILLFOCUS);
    PlaceAxisLeft();
    ASSERT_EQ(tool.Angle, 180.0f);
    SquareClosedOnItsStart();
    ASSERT_EQ(driver.UndoLabel(), "Create Lathe");
    const CSmoothingGroup* slice1 = driver.doc.FindSmoothingGroupByName("Lathe 1 - Slice 1");
    const CSmoothingGroup* slice2 = driver.doc.FindSmoothingGroupByName("Lathe 1 - Slice 2");
    ASSERT_NE(slice1, nullptr);
    ASSERT_NE(slice2, nullptr);
    // Each cap is the square split into two triangles.
    ASSERT_EQ(slice1->triangles.GetSize(), 2);
    ASSERT_EQ(slice2->triangles.GetSize(), 2);
    // The shell with its caps is closed.
    for (const auto& [edge, uses] : EdgeUses()) EXPECT_EQ(uses, 2);
    // The cut faces lie at x > -5 (angle 0) and x < -5 (angle 180), each
    // facing out of the half ring.
    const CVector3 lo = driver.doc.GetBoundsMin(false), hi = driver.doc.GetBoundsMax(false);
    const CVector3 centre = (lo + hi) * 0.5f;
    for (const CSmoothingGroup* slice : {slice1, slice2})
        for (const CTriangle* t : slice->triangles) {
            // At 0 and 180 degrees about the vertical axis both cut planes lie in z = 0, so their
            // normals are ±z.
            EXPECT_NEAR(std::fabs(t->faceNormal.z), 1.0f, 1e-4);
            EXPECT_GT(t->faceNormal.Dot(t->GetCentroid() - centre), 0.0f);
        }
    EXPECT_GT(slice1->triangles.GetAt(0)->GetCentroid().x, -5.0f);
    EXPECT_LT(slice2->triangles.GetAt(0)->GetCentroid().x, -5.0f);
}

TEST_F(LatheToolTest, SmoothingGroupsFollowTheColoursUsed) {
    // The colour button picks the smoothing group's name; colour 2 yields a single group named
    // Blue.
    tool.Dialog().Click(CToolLathe::ID_COLOUR_2);
    ClickPoints({{1, 0, 0}, {2, 0, 0}, {2, 3, 0}});
    tool.Dialog().Click(CToolLathe::ID_CREATE);
    const auto& sgs = driver.doc.workingState->smoothingGroups;
    ASSERT_EQ(sgs.GetSize(), 1);
    EXPECT_EQ(sgs.GetAt(0)->name, "Lathe 1 - Blue");

    driver.doc.OnNewDocument();
    tool.Dialog().Click(CToolLathe::ID_COLOUR_3);
    ClickPoints({{1, 0, 0}, {2, 0, 0}, {2, 3, 0}});
    tool.Dialog().Click(CToolLathe::ID_CREATE);
    ASSERT_EQ(driver.doc.workingState->smoothingGroups.GetSize(), 2);
    // OnNewDocument does not restart the numbering, so the second lathe is Lathe 2; it lists
    // Green, with no triangles, ahead of Cyan.
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->name, "Lathe 2 - Green");
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(1)->name, "Lathe 2 - Cyan");
    EXPECT_TRUE(driver.doc.workingState->smoothingGroups.GetAt(0)->triangles.IsEmpty());
}

TEST_F(LatheToolTest, ZKeepsTheLengthAndRoundsTheDirectionTo45Degrees) {
    driver.Click(CVector3(1, 1, 0));
    driver.HoldZ(true);
    // The move is (3, 1) from the first point, which rounds to 0 degrees with its length √10 kept,
    // so the rubber lands at (1 + √10, 1).
    driver.Move(CVector3(4, 2, 0));
    driver.HoldZ(false);
    ASSERT_EQ(tool.OutlineSize(), 2);
    const CVector3 rubber = tool.OutlineEntry(1)->GetPosition();
    EXPECT_NEAR(rubber.x, 1 + std::sqrt(10.0f), 1e-4);
    EXPECT_NEAR(rubber.y, 1.0f, 1e-4);
    driver.Click(CVector3(1, 1, 0));
    driver.HoldZ(true);
    // 2.9 by 3.1 is about 46.9 degrees, rounded to 45, and the length √18.02 ≈ 4.245 is kept.
    driver.Move(CVector3(1 + 2.9f, 1 + 3.1f, 0));  // about 45 degrees
    // Read before Z is released, while the constraint still applies.
    const CVector3 diagonal = tool.OutlineEntry(2)->GetPosition() - CVector3(1, 1, 0);
    driver.HoldZ(false);
    EXPECT_NEAR(diagonal.x, diagonal.y, 1e-4);
    EXPECT_NEAR(diagonal.Length(), std::sqrt(2.9f * 2.9f + 3.1f * 3.1f), 1e-4);
}

TEST_F(LatheToolTest, PressInAnotherViewIsIgnored) {
    driver.Click(CVector3(1, 1, 0));
    // The first click highlights the drawing view; presses in views 2 and 3 add nothing, leaving
    // the one point plus the rubber entry.
    EXPECT_TRUE(driver.views[0].highlight);
    driver.SetActiveView(2);
    driver.ClickAt({100, 100});
    EXPECT_EQ(tool.OutlineSize(), 2);
    driver.SetActiveView(3);
    driver.ClickAt({100, 100});
    EXPECT_EQ(tool.OutlineSize(), 2);
}

TEST_F(LatheToolTest, UndoStepTakesBackTheLastEntry) {
    // With an empty outline there is nothing to take back.
    EXPECT_FALSE(tool.UndoStep());
    ClickPoints({{1, 0, 0}, {2, 0, 0}});
    // Two points plus the rubber entry enable Create; dropping back to one point disables it.
    ASSERT_EQ(tool.OutlineSize(), 3);
    EXPECT_TRUE(tool.Dialog().IsEnabled(CToolLathe::ID_CREATE));
    EXPECT_TRUE(tool.UndoStep());
    EXPECT_EQ(tool.OutlineSize(), 2);
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolLathe::ID_CREATE));
}

TEST_F(LatheToolTest, EscapeWhileSnappedStopsTheTimerAndTheNextPressLandsWhereClicked) {
    ClickPoints({{1, 0, 0}, {3, 0, 0}, {3, 2, 0}});
    driver.Move(CVector3(1.1f, 0.1f, 0));
    ASSERT_TRUE(tool.IsSnapped());
    driver.Key(VK_ESCAPE);
    EXPECT_FALSE(tool.IsSnapped());
    EXPECT_EQ(driver.host.timers.count(CToolLathe::SNAP_TIMER), 0u);
    // Escape empties the outline, and the next click lands at (5, 5, 0) itself rather than at the
    // old snap target.
    EXPECT_EQ(tool.OutlineSize(), 0);
    driver.Click(CVector3(5, 5, 0));
    ASSERT_EQ(tool.OutlineSize(), 2);
    EXPECT_EQ(tool.OutlineEntry(0)->GetPosition(), CVector3(5, 5, 0));
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
}

TEST_F(LatheToolTest, OversizedRevolutionIsRefusedWithTheShapeMessage) {
    tool.Dialog().SetEditText(CToolLathe::ID_SIDES, "32767");
    tool.Dialog().Notify(CToolLathe::ID_SIDES, CONTROL_KILLFOCUS);
    driver.Click(CVector3(0, 0, 0));
    // x alternates between 2 and 3 while y climbs by 0.2; the origin, these 63 points and the
    // rubber make 65 entries.
    for (int i = 0; i < 63; ++i) driver.Click(CVector3(2.0f + static_cast<float>(i % 2), 0.2f * static_cast<float>(i), 0));  // all inside the view
    ASSERT_EQ(tool.OutlineSize(), 65);
    tool.Dialog().Click(CToolLathe::ID_CREATE);
    // At 32767 sides the build exceeds the limit in the message, so nothing is added and no step
    // is recorded.
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_EQ(driver.host.MessageTexts()[0], "The shape is too large (more than 4000000 vertices or triangles).");
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 0);
    EXPECT_EQ(driver.UndoSteps(), 0);
}

TEST_F(LatheToolTest, OverlayShowsTheOutlineAxisAndRevolution) {
    ClickPoints({{1, 0, 0}, {2, 0, 0}, {2, 3, 0}});
    CRecordingPainter& front = driver.Paint(0);
    EXPECT_GE(front.Batches(EPrimitive::LineStrip).size(), 3u);  // the mirrored silhouette
    CRecordingPainter& top = driver.Paint(2);
    // Three segments, each turned 12 times more, and a ring per entry after the first.
    EXPECT_EQ(top.Batches(EPrimitive::Lines).size(), 3u * 13u);
    EXPECT_EQ(top.Batches(EPrimitive::LineStrip).size(), 3u);
    // Typed values are clamped on kill focus: sides 0 becomes 1, an angle over 360 becomes 360,
    // and an angle of 0 also becomes 360.
    tool.Dialog().SetEditText(CToolLathe::ID_SIDES, "0");
    tool.Dialog().Notify(CToolLathe::ID_SIDES, CONTROL_KILLFOCUS);
    EXPECT_EQ(tool.Sides, 1);
    tool.Dialog().SetEditText(CToolLathe::ID_ANGLE, "400");
    tool.Dialog().Notify(CToolLathe::ID_ANGLE, CONTROL_KILLFOCUS);
    EXPECT_EQ(tool.Angle, 360.0f);
    tool.Dialog().SetEditText(CToolLathe::ID_ANGLE, "0");
    tool.Dialog().Notify(CToolLathe::ID_ANGLE, CONTROL_KILLFOCUS);
    EXPECT_EQ(tool.Angle, 360.0f);
}

}  // namespace
