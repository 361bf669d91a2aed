// The polygon tool in the Triangle and Polygon modes: the outline checks,
// the tool's ear clipping, orientation, groups, snapping to vertices and to
// the first point, the Z constraint, free views, cancelling and the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/Profile.h"
#include "tools/ToolTriangle.h"
#include "ToolDriver.h"

namespace {

// Each test gets a fresh driver and tool. SetUp attaches the tool as TOOL_TRIANGLE before any test
// code runs, so the dialog and the document are wired up before the first click.
struct PolygonToolTest : testing::Test {
    CToolDriver driver;
    CToolTriangle tool;

    void SetUp() override { driver.Use(tool, TOOL_TRIANGLE); }

    // Picks the mode's radio button by adding the mode value to ID_MODE_TRIANGLE. With
    // MODE_POLYGON this reaches the polygon button only if the mode radio ids run in the same
    // order as the mode values.
    void SetMode(int mode) { tool.Dialog().Click(CToolTriangle::ID_MODE_TRIANGLE + mode); }
    // A dialog click toggles a check box, so the helper clicks only when the current state
    // differs. Calling it twice with the same value leaves the option as the first call set it.
    void SetCheck(int id, bool on) {
        if (tool.Dialog().IsChecked(id) != on) tool.Dialog().Click(id);
    }
    // Adds a vertex as though the user had placed it before the tool ran. UpdateIsEmpty follows
    // AddVertex so the document stops counting as empty. The returned pointer lets tests compare
    // it with SnapTarget and outline entries.
    CVertex* Existing(float x, float y, float z) {
        auto* vertex = new CVertex(x, y, z, false);
        driver.doc.AddVertex(vertex);
        driver.doc.UpdateIsEmpty();
        return vertex;
    }
    CState& State() { return *driver.doc.workingState; }
    // Gives the most recently added group, or null when there is none, so tests can ASSERT_NE
    // before dereferencing.
    CGroup* LastGroup() { return State().groups.GetSize() > 0 ? State().groups.GetAt(State().groups.GetSize() - 1) : nullptr; }
    // Clicks the points in the active view.
    void ClickAll(const std::vector<CVector3>& points) {
        // Every point is a full click in the active view. In Triangle mode three points finish one
        // triangle, so one call with three points makes one.
        for (const CVector3& p : points) driver.Click(p);
    }
};

// The tool's outline as new vertices in the Front view (axis 2), without clicks.
struct OutlineChecks : PolygonToolTest {
    // Outline vertices made here and kept outside the document, so TearDown has to delete them.
    std::vector<CVertex*> owned;
    // Polygon mode is selected and DrawView is set straight to view 0, as if drawing had begun
    // there. This gives IsPointInvalid and ClipEars a draw view without any click.
    void SetUp() override {
        PolygonToolTest::SetUp();
        SetMode(CToolTriangle::MODE_POLYGON);
        tool.DrawView = &driver.views[0];
    }
    // The outline and DrawView are cleared before the vertices are freed, so the tool holds no
    // pointers to deleted vertices.
    void TearDown() override {
        tool.Outline.RemoveAll();
        tool.DrawView = nullptr;
        for (CVertex* v : owned) delete v;
    }
    // Replaces the outline with fresh vertices at z = 0 in the order given. The order decides the
    // winding the ear tests check.
    void SetOutline(const std::vector<CVector2>& points) {
        tool.Outline.RemoveAll();
        for (const CVector2& p : points) {
            owned.push_back(new CVertex(p.x, p.y, 0, false));
            tool.Outline.Add(owned.back());
        }
    }
    // Closes the outline by appending the first vertex pointer itself, not a copy at the same
    // place.
    void Close() { tool.Outline.Add(tool.Outline[0]); }
};

// --- outline checks ------------------------------------------------------------------------------

struct SInvalidCase {
    const char* name;
    // The candidate point passed to IsPointInvalid.
    CVector3 point;
    // Placed on the draw view's cursor. The segment from the last outline point to this cursor is
    // checked as well as the candidate.
    CVector3 drawViewCursor;
    // When set, a distant vertex stands as SnapTarget; only its presence matters, not where it is.
    bool withSnapTarget;
    bool invalid;
};

class InvalidPointTable : public OutlineChecks, public testing::WithParamInterface<SInvalidCase> {};

// With an outline P0..P3 of a 4 by 4 square missing its closing side, each case sets the cursor
// and snap target, then compares the tool's verdict with the expected one.
TEST_P(InvalidPointTable, DecidesByTheFirstRuleThatApplies) {
    const SInvalidCase& c = GetParam();
    // P0 (0,0), P1 (4,0), P2 (4,4), P3 (0,4): three sides drawn, the last point is P3.
    SetOutline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    // In the case "cursor segment over P1", the segment from P3 (0,4) to the cursor (6,-2) lies on
    // x + y = 4, which passes through P1 (4,0). The free point (1,2) is then refused, though it is
    // accepted with the cursor at (-2,2).
    driver.views[0].cursor = c.drawViewCursor;
    CVertex target(9, 9, 9, false);
    tool.SnapTarget = c.withSnapTarget ? &target : nullptr;
    EXPECT_EQ(tool.IsPointInvalid(c.point), c.invalid) << c.name;
    // The target is a local variable, so the tool must not keep a pointer to it after the test.
    tool.SnapTarget = nullptr;
}

// A point equal to a later outline point is refused, but the first point is allowed because it
// closes the outline. The same x and y at another depth with a snap target counts as no repeat.
// Points on the second or last side are refused; the first side is not tested. The segment P3 to
// (2,-2) crosses P0–P1 at (4/3, 0) and is refused, unless it runs to a snap target.
INSTANTIATE_TEST_SUITE_P(
    Rules, InvalidPointTable,
    testing::Values(
        SInvalidCase{"a later outline point", {4, 4, 0}, {-2, 2, 0}, false, true},
        SInvalidCase{"the first point closes", {0, 0, 0}, {-2, 2, 0}, false, false},
        SInvalidCase{"the same place at another depth is no repeat", {4, 4, 1}, {-2, 2, 0}, true, false},
        SInvalidCase{"on the second side", {4, 2, 0}, {-2, 2, 0}, false, true},
        SInvalidCase{"on the last side", {2, 4, 0}, {-2, 2, 0}, false, true},
        SInvalidCase{"on the first side is not tested", {2, 0, 0}, {-2, 2, 0}, false, false},
        SInvalidCase{"a free point inside", {1, 2, 0}, {-2, 2, 0}, false, false},
        SInvalidCase{"cursor segment over P1", {1, 2, 0}, {6, -2, 0}, false, true},
        SInvalidCase{"a crossing segment", {2, -2, 0}, {-2, 2, 0}, false, true},
        SInvalidCase{"a crossing segment to a snap target", {2, -2, 0}, {-2, 2, 0}, true, false}),
    [](const testing::TestParamInfo<SInvalidCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. For example, "a free point inside" becomes "a_free_point_inside".
        std::string name = info.param.name;
        // The cast to unsigned char keeps isalnum defined for characters with the high bit set.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The ears of a clipping, as corner positions.
std::vector<std::vector<CVector2>> Ears(CToolTriangle& tool) {
    std::vector<std::vector<CVector2>> ears;
    // Runs the tool's own clipping on its current outline with axis 2, the Front view's axis. Each
    // ear is recorded by its corners' x and y in the order the tool reports them; z is always 0
    // here.
    tool.ClipEars(tool.Outline, 2, [&](CVertex* p, CVertex* q, CVertex* r) {
        ears.push_back({{p->x, p->y}, {q->x, q->y}, {r->x, r->y}});
    });
    return ears;
}

// For either winding of the square, the first ear is the first three outline points in their given
// order. The clipping therefore keeps the outline's order rather than reversing it.
TEST_F(OutlineChecks, SquareEitherWayGivesTwoTrianglesFirstEarAtTheLowestIndex) {
    SetOutline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    // The clipping is run on a closed outline, ending with the first vertex again.
    Close();
    auto ears = Ears(tool);
    ASSERT_EQ(ears.size(), 2u);
    EXPECT_EQ(ears[0], (std::vector<CVector2>{{0, 0}, {4, 0}, {4, 4}}));

    // The same square wound the other way.
    SetOutline({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
    Close();
    ears = Ears(tool);
    ASSERT_EQ(ears.size(), 2u);
    EXPECT_EQ(ears[0], (std::vector<CVector2>{{0, 0}, {0, 4}, {4, 4}}));
}

// The L has six corners, one of them reflex at (2,2). Its area is 4·4 − 2·2 = 12.
TEST_F(OutlineChecks, LShapeGetsNoEarAtItsReflexCornerAndCoversItsArea) {
    for (bool reversed : {false, true}) {
        std::vector<CVector2> l = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
        // The reversed pass checks the clockwise winding.
        if (reversed) std::reverse(l.begin(), l.end());
        SetOutline(l);
        Close();
        const auto ears = Ears(tool);
        // Six corners give six minus two, that is four, triangles.
        ASSERT_EQ(ears.size(), 4u) << reversed;
        float area = 0;
        for (const auto& ear : ears) {
            // ear[1] is the middle corner of each ear, the one being cut off. A reflex corner must
            // never be that corner.
            EXPECT_NE(ear[1], CVector2(2, 2)) << "an ear at the reflex corner";
            // Half the absolute cross product of two edges gives the ear's area. For example,
            // (0,0),(4,0),(4,2) gives |4·2 − 0·4| / 2 = 4.
            area += std::fabs((ear[1].x - ear[0].x) * (ear[2].y - ear[0].y) - (ear[1].y - ear[0].y) * (ear[2].x - ear[0].x)) / 2;
        }
        EXPECT_FLOAT_EQ(area, 12.0f) << "the ears tile the L exactly, no diagonal leaves it";
    }
}

// Three points on the x axis bound no area, so no corner can be an ear.
TEST_F(OutlineChecks, ACollinearOutlineHasNoEar) {
    SetOutline({{0, 0}, {2, 0}, {4, 0}});
    Close();
    EXPECT_TRUE(Ears(tool).empty());
    // The size stays 4, the three points plus the closing repeat, because the clipping removes
    // nothing when it finds no ear.
    EXPECT_EQ(tool.Outline.GetSize(), 4) << "nothing was cut";
}

// --- Triangle mode -------------------------------------------------------------------------------

TEST_F(PolygonToolTest, ThreeClicksFaceTheViewerInEitherOrder) {
    // The first list is counter-clockwise in x and y. The second is clockwise and lies at x = 10
    // to 14, so it shares no vertex with the first.
    const std::vector<CVector3> ccw = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const std::vector<CVector3> cw = {{10, 0, 0}, {10, 4, 0}, {14, 0, 0}};
    for (const auto& clicks : {ccw, cw}) {
        ClickAll(clicks);
        CGroup* group = LastGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->triangles.GetSize(), 1);
        // With FaceToFront on, the normal points to +z, toward the Front view's viewer, whatever
        // the click order.
        EXPECT_GT(group->triangles.GetAt(0)->faceNormal.z, 0.99f) << "faces the Front view's viewer";
        EXPECT_EQ(driver.UndoLabel(), "Create Triangle");
    }
    // Each triangle gets its own group, and the six vertices show that nothing was snapped between
    // the two triangles.
    EXPECT_EQ(State().groups.GetSize(), 2);
    EXPECT_EQ(State().vertices.GetSize(), 6);
    // Groups are numbered from 1 in order of creation, and each smoothing group takes the same
    // name as its group.
    EXPECT_EQ(State().groups.GetAt(0)->name, "Triangle Tool 1");
    EXPECT_EQ(State().groups.GetAt(1)->name, "Triangle Tool 2");
    EXPECT_EQ(State().smoothingGroups.GetAt(1)->name, "Triangle Tool 2");
    // The new triangle is selected with its vertices, and mapped.
    CTriangle* t = State().groups.GetAt(1)->triangles.GetAt(0);
    EXPECT_TRUE(t->selected);
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 3);
    EXPECT_EQ(t->smoothingGroup, State().smoothingGroups.GetAt(1));
}

TEST_F(PolygonToolTest, WithoutFaceToFrontTheCornersRunInReverseClickOrder) {
    // Turning the option off through the dialog must also clear the tool's FaceToFront field.
    SetCheck(CToolTriangle::ID_FACE_TO_FRONT, false);
    EXPECT_FALSE(tool.FaceToFront);
    for (const auto& clicks : {std::vector<CVector3>{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
                               std::vector<CVector3>{{0, 0, 0}, {0, 4, 0}, {4, 0, 0}}}) {
        ClickAll(clicks);
        CTriangle* t = LastGroup()->triangles.GetAt(0);
        // Corner k is the click numbered 2 − k, for both the counter-clockwise and the clockwise
        // order.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(t->vertices[k]->GetPosition(), clicks[2 - k]);
    }
}

// With Two Sided on, each triangle gets a twin that reuses the same three vertex objects in
// reverse order. The twin goes into a second smoothing group named with " (Back)".
TEST_F(PolygonToolTest, TwoSidedAddsReversedTwinsInTheBackSmoothingGroup) {
    SetCheck(CToolTriangle::ID_TWO_SIDED, true);
    ClickAll({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    CGroup* group = LastGroup();
    ASSERT_EQ(group->triangles.GetSize(), 2);
    CTriangle* front = group->triangles.GetAt(0);
    CTriangle* back = group->triangles.GetAt(1);
    // Pointer equality: the back triangle adds no vertices of its own.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(back->vertices[k], front->vertices[2 - k]);
    ASSERT_EQ(State().smoothingGroups.GetSize(), 2);
    EXPECT_EQ(front->smoothingGroup->name, "Triangle Tool 1");
    EXPECT_EQ(back->smoothingGroup->name, "Triangle Tool 1 (Back)");
    // The twin faces the other way, toward −z.
    EXPECT_LT(back->faceNormal.z, -0.99f);
}

TEST_F(PolygonToolTest, GroupNumberKeepsRisingAcrossEscapeAndUndo) {
    // The first click already creates the group.
    driver.Click({0, 0, 0});
    ASSERT_EQ(State().groups.GetSize(), 1);
    // Escape removes the empty group and its smoothing group. The number it used is not handed out
    // again.
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(State().groups.GetSize(), 0) << "the empty group goes";
    EXPECT_EQ(State().smoothingGroups.GetSize(), 0);
    ClickAll({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(LastGroup()->name, "Triangle Tool 2");
    // Undo removes "Triangle Tool 2", yet the next triangle is numbered 3, so neither Escape nor
    // Undo lowers the counter.
    driver.Undo();
    EXPECT_EQ(State().groups.GetSize(), 0);
    ClickAll({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(LastGroup()->name, "Triangle Tool 3");
}

TEST_F(PolygonToolTest, LaterPointsTakeTheMiddleDepthOfThoseAlreadyPlaced) {
    // Existing vertices at depths 2 and 6. In the Front view the first two clicks snap to them.
    Existing(0, 0, 2);
    Existing(4, 0, 6);
    ClickAll({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->triangles.GetSize(), 1);
    EXPECT_EQ(State().vertices.GetSize(), 3) << "two snapped, one new";
    CVertex* made = State().vertices.GetAt(2);
    // The new third point takes depth 4, halfway between 2 and 6, rather than the click's depth of
    // 0.
    EXPECT_EQ(made->GetPosition(), CVector3(0, 4, 4));
}

TEST_F(PolygonToolTest, AFlatTriangleIsRefused) {
    // The second point on the first, and the third on the line of the first two.
    driver.Click({0, 0, 0});
    driver.Click({0, 0, 0});
    EXPECT_TRUE(tool.PointInvalid);
    EXPECT_EQ(tool.Outline.GetSize(), 1);
    driver.Click({2, 0, 0});
    // Every later point here lies on the line y = 0 through the first two points, whether it
    // repeats one of them or lies between or beyond them. Each is refused.
    for (const CVector3& p : {CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(5, 0, 0), CVector3(1, 0, 0)}) {
        driver.Click(p);
        EXPECT_TRUE(tool.PointInvalid) << p.x;
        EXPECT_EQ(tool.Outline.GetSize(), 2);
    }
    // Refused clicks record no undo step.
    EXPECT_EQ(driver.UndoSteps(), 0);
    // The forbidden point is drawn in COLOR_POLY_FORBID.
    driver.Move({5, 0, 0});
    bool forbidden = false;
    for (const SPaintCall* call : driver.Paint(0).Batches(EPrimitive::Points))
        if (call->colour == static_cast<uint32_t>(g_settings.GetInt(COLOR_POLY_FORBID))) forbidden = true;
    EXPECT_TRUE(forbidden);
    // (2,3) is off the line, so the triangle is made and exactly one undo step is recorded.
    driver.Click({2, 3, 0});
    EXPECT_EQ(LastGroup()->triangles.GetSize(), 1);
    EXPECT_EQ(driver.UndoSteps(), 1);
}

TEST_F(PolygonToolTest, ThreeClicksOnOnePointMakeNoTriangle) {
    // Presses without a move between them bring no new cursor check: the
    // press itself refuses a point on an earlier one.
    const SViewPoint pixel = driver.ToPixel({1, 1, 0});
    // A single move before the presses, so every press hits the same pixel.
    driver.MoveAt(pixel);
    for (int i = 0; i < 3; ++i) {
        driver.PressAt(pixel);
        driver.ReleaseAt(pixel);
    }
    // The one accepted point stays with the tool. No vertex reaches the state's vertex list and no
    // undo step is made.
    EXPECT_EQ(tool.Outline.GetSize(), 1);
    EXPECT_EQ(driver.UndoSteps(), 0);
    EXPECT_EQ(State().vertices.GetSize(), 0);

    // The same in a free view on an existing vertex.
    driver.Key(VK_ESCAPE);
    CVertex* a = Existing(0, 0, 0);
    driver.SetActiveView(3);
    FakeView& orbit = driver.views[3];
    // Zero pitch and yaw fix the orbit camera, so ToPixel and the tool agree on where the vertex
    // lies.
    orbit.camera.pitch = 0;
    orbit.camera.yaw = 0;
    const SViewPoint onA = driver.ToPixel(a->GetPosition());
    driver.MoveAt(onA);
    // The hover has to make the vertex the snap target first; in a free view only existing
    // vertices can be clicked.
    ASSERT_EQ(tool.SnapTarget, a);
    for (int i = 0; i < 3; ++i) {
        driver.PressAt(onA);
        driver.ReleaseAt(onA);
    }
    EXPECT_EQ(tool.Outline.GetSize(), 1);
    EXPECT_EQ(driver.UndoSteps(), 0);
    // Whatever group the first press created, it holds no triangle.
    for (const CGroup* group : State().groups) EXPECT_TRUE(group->triangles.IsEmpty());
}

TEST_F(PolygonToolTest, TheUsersEmptyGroupsSurviveTheToolsCleanUp) {
    driver.doc.CreateGroup("Empty Before");
    driver.doc.CreateSmoothingGroup("Empty Smoothing");
    // Records a state holding the user's empty groups before the tool acts.
    driver.doc.SaveState("Groups");
    // A finished triangle, then an outline left with Escape.
    ClickAll({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(driver.UndoLabel(), "Create Triangle");
    // A polygon of two points, then Escape, makes and drops a second tool group.
    SetMode(CToolTriangle::MODE_POLYGON);
    ClickAll({{6, 0, 0}, {8, 0, 0}});
    driver.Key(VK_ESCAPE);
    std::vector<std::string> groups, smoothingGroups;
    for (const CGroup* group : State().groups) groups.push_back(group->name);
    for (const CSmoothingGroup* group : State().smoothingGroups) smoothingGroups.push_back(group->name);
    // The user's empty group and smoothing group stay and only the escaped tool group goes. The
    // finished triangle's group stays after them.
    EXPECT_EQ(groups, (std::vector<std::string>{"Empty Before", "Triangle Tool 1"}));
    EXPECT_EQ(smoothingGroups, (std::vector<std::string>{"Empty Smoothing", "Triangle Tool 1"}));
}

// --- Polygon mode ---------------------------------------------------------------------------------

TEST_F(PolygonToolTest, HoveringNearTheFirstPointPulsesAndAClickCloses) {
    SetMode(CToolTriangle::MODE_POLYGON);
    // Four points without closing, so the outline holds four entries.
    ClickAll({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    ASSERT_EQ(tool.Outline.GetSize(), 4);
    EXPECT_TRUE(driver.views[0].highlight) << "the draw view is marked";
    driver.host.events.clear();
    // 0.36 units gives about 3.6 pixels here, which puts the view at about 10 pixels per unit.
    driver.Move({0.3f, 0.2f, 0});  // about 3.6 pixels from the first point
    EXPECT_EQ(tool.SnapTarget, tool.Outline[0]);
    // While the snap target is the first point, a 50 ms timer runs.
    EXPECT_EQ(driver.host.timers.count(CToolTriangle::SNAP_TIMER), 1u);
    EXPECT_EQ(driver.host.timers[CToolTriangle::SNAP_TIMER], 50);
    driver.host.events.clear();
    // Each tick does nothing but ask for a redraw, which drives the pulse.
    EXPECT_TRUE(driver.host.FireTimer(CToolTriangle::SNAP_TIMER));
    EXPECT_EQ(driver.host.events, std::vector<std::string>{"RedrawViews"});
    // At 6 pixels the first point no longer snaps, and the timer is removed.
    driver.Move({0.6f, 0.0f, 0});  // 6 pixels away
    EXPECT_EQ(tool.SnapTarget, nullptr);
    EXPECT_EQ(driver.host.timers.count(CToolTriangle::SNAP_TIMER), 0u);
    // The click snaps to the first point and closes the square. That gives two triangles over the
    // four clicked vertices; no fifth vertex is made for the closing click.
    driver.Click({0.3f, 0.2f, 0});
    CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->triangles.GetSize(), 2);
    EXPECT_EQ(State().vertices.GetSize(), 4);
    EXPECT_EQ(driver.UndoLabel(), "Create Polygon");
    // Closing ends the drawing: the view highlight, DrawView and the outline are all cleared.
    EXPECT_FALSE(driver.views[0].highlight);
    EXPECT_EQ(tool.DrawView, nullptr);
    EXPECT_TRUE(tool.Outline.IsEmpty());
    for (CTriangle* t : group->triangles) EXPECT_GT(t->faceNormal.z, 0.99f);
}

TEST_F(PolygonToolTest, ClicksInAnotherViewAreIgnoredWhileDrawing) {
    SetMode(CToolTriangle::MODE_POLYGON);
    ClickAll({{0, 0, 0}, {4, 0, 0}});
    // The outline belongs to the view it was started in, so a click in the Top view adds nothing.
    driver.SetActiveView(2);  // Top
    driver.Click({1, 0, 3});
    EXPECT_EQ(tool.Outline.GetSize(), 2);
}

TEST_F(PolygonToolTest, EscapeDeletesTheNewVerticesAndTheEmptyGroup) {
    // The second click snaps to this vertex, so only the first and third points are new.
    CVertex* existing = Existing(4, 0, 0);
    SetMode(CToolTriangle::MODE_POLYGON);
    ClickAll({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    EXPECT_EQ(tool.Outline[1], existing);
    EXPECT_EQ(tool.NewVertices.GetSize(), 2);
    driver.Key(VK_ESCAPE);
    EXPECT_TRUE(tool.Outline.IsEmpty());
    EXPECT_TRUE(tool.NewVertices.IsEmpty());
    EXPECT_EQ(State().groups.GetSize(), 0);
    // Escape deletes only the tool's new vertices. The snapped existing vertex stays, and no undo
    // step is recorded.
    ASSERT_EQ(State().vertices.GetSize(), 1);
    EXPECT_EQ(State().vertices.GetAt(0), existing);
    EXPECT_FALSE(driver.views[0].highlight);
    EXPECT_EQ(driver.UndoSteps(), 0);
}

TEST_F(PolygonToolTest, AnOutlineWithoutEarsReportsAndRecordsNothing) {
    SetMode(CToolTriangle::MODE_POLYGON);
    // All four points lie on y = 0, and the last one closes on the first, so the clipping finds no
    // ear.
    ClickAll({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 0, 0}});
    ASSERT_EQ(driver.host.messages.size(), 1u);
    EXPECT_EQ(driver.host.messages[0].text, "Could not triangulate");
    // The message has no icon and a single OK button.
    EXPECT_EQ(driver.host.messages[0].icon, EMsgIcon::None);
    EXPECT_EQ(driver.host.messages[0].buttons, EMsgButtons::Ok);
    EXPECT_EQ(driver.UndoSteps(), 0);
    // No new vertex joins the model when no triangle is made.
    EXPECT_EQ(State().vertices.GetSize(), 0) << "no vertex without a triangle joins the model";
    EXPECT_EQ(State().groups.GetSize(), 0);
    EXPECT_TRUE(tool.NewVertices.IsEmpty());
}

TEST_F(PolygonToolTest, APartlyCutOutlineKeepsItsTrianglesAndOnlyTheirVertices) {
    // A bow tie of existing vertices, clicked in the free view where no
    // check stops a crossing: one ear is cut before the clipping gets stuck.
    CVertex* a = Existing(0, 0, 0);
    CVertex* b = Existing(4, 4, 0);
    CVertex* c = Existing(4, 0, 0);
    CVertex* d = Existing(0, 4, 0);
    SetMode(CToolTriangle::MODE_POLYGON);
    driver.SetActiveView(3);
    FakeView& orbit = driver.views[3];
    orbit.camera.pitch = 0;
    orbit.camera.yaw = 0;
    // Clicking a again closes the outline.
    for (CVertex* v : {a, b, c, d, a}) driver.Click(v->GetPosition());
    EXPECT_EQ(driver.host.MessageTexts(), std::vector<std::string>{"Could not triangulate"});
    ASSERT_NE(LastGroup(), nullptr);
    // The triangle cut before the clipping got stuck is kept and recorded, even though the message
    // is shown.
    EXPECT_EQ(LastGroup()->triangles.GetSize(), 1);
    EXPECT_EQ(driver.UndoLabel(), "Create Polygon");
}

TEST_F(PolygonToolTest, InFreeViewsOnlyExistingVerticesCanBeClickedAndADragNavigates) {
    CVertex* a = Existing(0, 0, 0);
    CVertex* b = Existing(4, 0, 0);
    CVertex* c = Existing(0, 4, 0);
    driver.SetActiveView(3);
    FakeView& orbit = driver.views[3];
    orbit.camera.pitch = 0;
    orbit.camera.yaw = 0;
    // In a free view, a click with no vertex under it adds nothing.
    driver.Click({2, 2, 0});
    EXPECT_TRUE(tool.Outline.IsEmpty()) << "no vertex there";
    driver.Move(a->GetPosition());
    EXPECT_EQ(tool.SnapTarget, a);
    for (CVertex* v : {a, b, c}) driver.Click(v->GetPosition());
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_EQ(LastGroup()->triangles.GetSize(), 1);
    // The triangle uses the three existing vertices and makes no new one.
    EXPECT_EQ(State().vertices.GetSize(), 3);
    // A drag in the free view navigates the camera instead of placing a point.
    driver.Drag(CVector3(2, 2, 0), CVector3(3, 1, 0), 4);
    EXPECT_GT(orbit.Count("Navigate"), 0);
    EXPECT_TRUE(tool.Outline.IsEmpty()) << "a drag adds no point";
}

TEST_F(PolygonToolTest, ZHoldsTheSegmentTo45DegreesKeepingItsLength) {
    SetMode(CToolTriangle::MODE_POLYGON);
    driver.Click({0, 0, 0});
    // Z is held while the cursor moves after the first point at the origin.
    driver.HoldZ(true);
    // (3,1) is about 18.4° from the x axis, so it is held to 0°. The length √10 ≈ 3.162 is kept,
    // giving (3.162, 0).
    driver.Move({3, 1, 0});
    const float length = std::sqrt(10.0f);
    EXPECT_NEAR(tool.CursorPoint.x, length, 1e-4);
    EXPECT_NEAR(tool.CursorPoint.y, 0.0f, 1e-4);
    // (2,2.2) is about 47.7°, so it is held to 45°. The length √8.84 ≈ 2.973 is split evenly,
    // giving x = y = 2.973 / √2 ≈ 2.102.
    driver.Move({2, 2.2f, 0});
    const float diagonal = std::sqrt(4.0f + 2.2f * 2.2f) / std::sqrt(2.0f);
    EXPECT_NEAR(tool.CursorPoint.x, diagonal, 1e-4);
    EXPECT_NEAR(tool.CursorPoint.y, diagonal, 1e-4);
    driver.HoldZ(false);
    // With Z released, the cursor point follows the mouse again.
    driver.Move({2, 2.2f, 0});
    EXPECT_NEAR(tool.CursorPoint.y, 2.2f, 1e-4);
}

TEST_F(PolygonToolTest, OverlayShowsTheOutlineTheRubberBandAndThePulsingTarget) {
    SetMode(CToolTriangle::MODE_POLYGON);
    ClickAll({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    driver.Move({1, 3, 0});
    CRecordingPainter& painter = driver.Paint(0);
    // Exactly one line strip is drawn: the outline with the rubber band to the cursor.
    const auto strips = painter.Batches(EPrimitive::LineStrip);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0]->points.size(), 4u) << "three points and the cursor";
    EXPECT_EQ(strips[0]->points.back(), CVector3(1, 3, 0));
    EXPECT_EQ(strips[0]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_POLY_EDGE)));
    // A move close to the first point makes it the snap target.
    driver.Move({0.1f, 0.1f, 0});
    const auto points = driver.Paint(0).Batches(EPrimitive::Points);
    ASSERT_FALSE(points.empty());
    // The pulsing target is the first points batch, a single point of size 4.
    EXPECT_EQ(points[0]->points, std::vector<CVector3>{CVector3(0, 0, 0)}) << "the target first";
    EXPECT_EQ(points[0]->pointSize, 4.0f);
    // The recording painter counted no stray vertices and no nesting errors.
    EXPECT_EQ(painter.strayVertices + painter.nestingErrors, 0);
}

TEST_F(PolygonToolTest, ModeControlsFollowTheMode) {
    CToolDialog& dialog = tool.Dialog();
    // In Triangle mode the polygon-only controls are hidden, and Face to Front can be used.
    EXPECT_FALSE(dialog.IsShown(CToolTriangle::ID_TRIANGULATE));
    EXPECT_FALSE(dialog.IsShown(CToolTriangle::ID_FILL));
    EXPECT_TRUE(dialog.IsEnabled(CToolTriangle::ID_FACE_TO_FRONT));
    // A mode change drops the drawing.
    SetMode(CToolTriangle::MODE_POLYGON);
    driver.Click({0, 0, 0});
    // Switching back to Triangle mode drops the outline and the group the first click created.
    SetMode(CToolTriangle::MODE_TRIANGLE);
    EXPECT_TRUE(tool.Outline.IsEmpty());
    EXPECT_EQ(State().groups.GetSize(), 0);
}

TEST(PolygonToolOptions, SurviveARestart) {
    CToolDriver driver;
    {
        // A first tool starts with the defaults: one-sided, snapping on, facing the viewer.
        CToolTriangle tool;
        EXPECT_FALSE(tool.TwoSided);
        EXPECT_TRUE(tool.SnapToVertices);
        EXPECT_TRUE(tool.FaceToFront);
        // Each click toggles one option, so all three defaults are flipped.
        tool.Dialog().Click(CToolTriangle::ID_TWO_SIDED);
        tool.Dialog().Click(CToolTriangle::ID_SNAP_TO_VERTICES);
        tool.Dialog().Click(CToolTriangle::ID_FACE_TO_FRONT);
        EXPECT_TRUE(tool.TwoSided);
    }
    // The default of −1 tells a missing key apart from a stored 0 or 1. By the time the first tool
    // is gone, all three values are in the profile.
    EXPECT_EQ(driver.host.profile.GetInt("Settings", "TRI_TWO_SIDED", -1), 1);
    EXPECT_EQ(driver.host.profile.GetInt("Settings", "TRI_SNAP", -1), 0);
    EXPECT_EQ(driver.host.profile.GetInt("Settings", "TRI_FACE_TO_FRONT", -1), 0);
    // A new tool reads the stored options back, and its dialog shows them.
    CToolTriangle again;
    EXPECT_TRUE(again.TwoSided);
    EXPECT_FALSE(again.SnapToVertices);
    EXPECT_FALSE(again.FaceToFront);
    EXPECT_TRUE(again.Dialog().IsChecked(CToolTriangle::ID_TWO_SIDED));
}

TEST(DocumentSmoothingGroups, GetSmoothingGroupChecksItsIndex) {
    CToolDriver driver;
    // The index of the only smoothing group created here.
    const int index = driver.doc.CreateSmoothingGroup("S");
    EXPECT_EQ(driver.doc.GetSmoothingGroup(index)->name, "S");
    // One past the last group and −1 both throw, instead of returning a group.
    EXPECT_THROW(driver.doc.GetSmoothingGroup(index + 1), CInvalidArgException);
    EXPECT_THROW(driver.doc.GetSmoothingGroup(-1), CInvalidArgException);
}

}  // namespace
