// The clip tool: the plane from a dragged line, grip drags that keep their
// depth, and Clip: one split per selected crossing triangle, the new vertex
// on the plane with its texture coordinate interpolated, and what it leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolClip.h"
#include "ToolDriver.h"

namespace {

// Each coordinate is checked on its own to within 1e-4, and the label is added to any failure
// message so that a failing check says which point it was.
void ExpectNear(const CVector3& actual, const CVector3& expected, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

// Each test gets a fresh driver and tool. Triangles must be added before Ready, because Ready
// saves the "Fixture" state and that state is the one undo step the counts below start from.
struct ClipTest : testing::Test {
    CToolDriver driver;
    CToolClip tool;

    // Every corner gets a new vertex, so no triangle shares vertices with another and a lone
    // triangle starts with exactly 3. The texture corners (0,0), (1,0), (0,1) make u run along
    // edge 0-1, which the interpolation test reads back. The triangle is returned so a caller can
    // undo the default selection.
    CTriangle* AddTriangle(CGroup* group, const CVector3& a, const CVector3& b, const CVector3& c) {
        CVertex* v[3];
        const CVector3 p[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            v[k] = new CVertex(p[k].x, p[k].y, p[k].z, true);
            driver.doc.AddVertex(v[k]);
        }
        auto* t = new CTriangle(v[0], v[1], v[2]);
        t->texCoords[0] = CTexCoord(0, 0);
        t->texCoords[1] = CTexCoord(1, 0);
        t->texCoords[2] = CTexCoord(0, 1);
        t->selected = true;
        group->AddTriangle(t);
        return t;
    }
    CGroup* NewGroup(const std::string& name) { return driver.doc.GetGroup(driver.doc.CreateGroup(name)); }
    // Normals and the selection are rebuilt before SaveState, so the saved state already holds
    // them. UndoSteps therefore starts at 1, and a recorded Clip makes it 2.
    void Ready() {
        driver.doc.CalculateNormals();
        driver.doc.RebuildSelection();
        driver.doc.SaveState("Fixture");
        driver.Use(tool, TOOL_CLIP);
    }
    // The plane x = 0.3 (normal +x), drawn as a line in the Front view.
    void DrawPlaneAtX() { driver.Drag({0.3f, -5, 0}, {0.3f, 5, 0}, 3); }
};

TEST_F(ClipTest, ALineInFrontMakesAPlaneAlongTheViewDirection) {
    Ready();
    DrawPlaneAtX();
    // The line runs 10 units along y, so the third grip sits 5 units from the line's midpoint
    // (0.3, 0, 0) along +z. The normal is perpendicular to both the line (y) and that offset (z),
    // which gives +x.
    ExpectNear(tool.Grips[0], {0.3f, -5, 0});
    ExpectNear(tool.Grips[1], {0.3f, 5, 0});
    ExpectNear(tool.Grips[2], {0.3f, 0, 5}, "half the line's length towards the viewer");
    ExpectNear(tool.PlaneNormal(), {1, 0, 0});
    EXPECT_EQ(tool.BusyState, 0);
    // Only the fixture step is on the stack: placing grips is not an edit.
    EXPECT_EQ(driver.UndoSteps(), 1) << "drawing records nothing";
}

// The plane x = 0.3 meets edge 0-1 at t = 0.3 / 1.2 = 0.25. With u = 0 at corner 0 and u = 1 at
// corner 1, this gives u = 0.25 and v = 0. The midpoint would give 0.5, and the test rules that
// out.
TEST_F(ClipTest, ALoneCrossingTriangleBecomesTwoWithTheCutTextureInterpolated) {
    CGroup* group = NewGroup("G");
    AddTriangle(group, {0, 0, 0}, {1.2f, 0, 0}, {0, 1.2f, 0});
    Ready();
    DrawPlaneAtX();
    tool.Dialog().Click(CToolClip::ID_CLIP);
    ASSERT_EQ(group->triangles.GetSize(), 2);
    // Three fixture vertices plus exactly one cut vertex, appended last at index 3.
    ASSERT_EQ(driver.doc.workingState->vertices.GetSize(), 4);
    const CVertex* cut = driver.doc.workingState->vertices.GetAt(3);
    ExpectNear(cut->GetPosition(), {0.3f, 0, 0}, "on the plane, a quarter along edge 0-1");
    // The two halves share the cut vertex, each holds its own texture coordinate for it, and
    // neither stays selected.
    for (const CTriangle* half : group->triangles) {
        EXPECT_FALSE(half->selected);
        const CTexCoord* tc = half->GetTexCoord(cut);
        ASSERT_NE(tc, nullptr);
        EXPECT_NEAR(tc->u, 0.25f, 1e-5) << "a quarter of the way, not the middle";
        EXPECT_NEAR(tc->v, 0.0f, 1e-6);
    }
    EXPECT_EQ(driver.UndoLabel(), "Clip");
}

// Corner 0 lies exactly on the plane (distance 0) and the others lie on the +x side, so nothing
// changes sign and the triangle stays whole. OnOK runs the same Clip as the dialog button, and a
// step is still recorded when nothing is cut.
TEST_F(ClipTest, AVertexOnThePlaneWithTheRestOnThePositiveSideIsNotCut) {
    CGroup* group = NewGroup("G");
    AddTriangle(group, {0.3f, 0, 0}, {1, 0, 0}, {1, 1, 0});
    Ready();
    DrawPlaneAtX();
    tool.OnOK();
    EXPECT_EQ(group->triangles.GetSize(), 1);
    EXPECT_EQ(driver.UndoLabel(), "Clip");
}

// No line is drawn, so all grips stay at the origin. Clip still records its step: fixture plus
// Clip makes 2, while the triangle is left as it was.
TEST_F(ClipTest, GripsAtTheOriginRecordClipAndChangeNothing) {
    CGroup* group = NewGroup("G");
    AddTriangle(group, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
    Ready();
    tool.OnOK();
    EXPECT_EQ(group->triangles.GetSize(), 1);
    EXPECT_EQ(driver.UndoLabel(), "Clip");
    EXPECT_EQ(driver.UndoSteps(), 2);
}

// The hidden group's triangle crosses the plane and is selected, but its group is invisible. The
// plain triangle, at z = 1, crosses too but has been deselected. Either one alone must be enough
// to keep a triangle uncut.
TEST_F(ClipTest, HiddenGroupsAndUnselectedTrianglesAreNotCut) {
    CGroup* hidden = NewGroup("Hidden");
    AddTriangle(hidden, {0, 0, 0}, {1.2f, 0, 0}, {0, 1.2f, 0});
    hidden->visible = false;
    CGroup* plain = NewGroup("Plain");
    AddTriangle(plain, {0, 0, 1}, {1.2f, 0, 1}, {0, 1.2f, 1})->selected = false;
    Ready();
    DrawPlaneAtX();
    tool.OnOK();
    EXPECT_EQ(hidden->triangles.GetSize(), 1);
    EXPECT_EQ(plain->triangles.GetSize(), 1);
}

TEST_F(ClipTest, EverySelectedCrossingTriangleOfAGridIsCutOnce) {
    // A 6 x 6 grid of quads, cut by x = 0.3: the shared edges split both sides.
    CGroup* group = NewGroup("Grid");
    // Here vertices are shared between neighbouring quads: 7 x 7 = 49 of them at x, y = -0.6 ..
    // 0.6 in steps of 0.2, with index r * 7 + c. A split edge therefore touches the triangles on
    // both of its sides.
    std::vector<CVertex*> grid;
    for (int r = 0; r <= 6; ++r)
        for (int c = 0; c <= 6; ++c) {
            grid.push_back(new CVertex(c * 0.2f - 0.6f, r * 0.2f - 0.6f, 0, true));
            driver.doc.AddVertex(grid.back());
        }
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            CVertex* a = grid[r * 7 + c];
            CVertex* b = grid[r * 7 + c + 1];
            CVertex* d = grid[(r + 1) * 7 + c + 1];
            CVertex* e = grid[(r + 1) * 7 + c];
            group->AddTriangle(new CTriangle(a, b, d));
            group->AddTriangle(new CTriangle(a, d, e));
        }
    // All 72 triangles start selected, and Ready rebuilds the selection from these flags.
    for (CTriangle* t : group->triangles) t->selected = true;
    Ready();
    DrawPlaneAtX();
    tool.OnOK();
    const CVector3 normal = tool.PlaneNormal();
    for (const CTriangle* t : group->triangles) {
        // Halves come out deselected, so only selected triangles that were never split are
        // checked.
        if (!t->selected) continue;
        float d[3];
        // The signed distance of each corner from the plane through grip 0. A corner exactly on
        // the plane counts as non-negative, as in the single-vertex test above.
        for (int k = 0; k < 3; ++k) d[k] = (t->CornerPosition(k) - tool.Grips[0]).Dot(normal);
        // A triangle crosses when any pair of its corners falls on different sides.
        const bool crosses = ((d[0] < 0) != (d[1] < 0)) || ((d[1] < 0) != (d[2] < 0)) || ((d[2] < 0) != (d[0] < 0));
        EXPECT_FALSE(crosses) << "a selected triangle still crosses the plane";
    }
    // The column at x = 0.2 .. 0.4 holds 12 triangles; each had one edge split.
    const int added = driver.doc.workingState->vertices.GetSize() - 49;
    EXPECT_GT(added, 0);
    for (int i = 49; i < driver.doc.workingState->vertices.GetSize(); ++i)
        EXPECT_NEAR(driver.doc.workingState->vertices.GetAt(i)->x, 0.3f, 1e-5) << "new vertices lie on the plane";
}

// The grips are set directly, without a drawn line. Grip A's y of 7 is its depth in the Top view.
// The drag moves only x and z, to (3, -2), and y stays 7. Grip B, which was not pressed, does not
// move.
TEST_F(ClipTest, AGripDraggedInTopChangesOnlyXAndZ) {
    Ready();
    tool.Grips[0] = {1, 7, 1};
    tool.Grips[1] = {5, 7, 5};
    tool.Grips[2] = {-5, 7, -5};
    driver.views[0].SetViewMode(VIEW_TOP);
    driver.Move({1, 0, 1.4f});  // 4 pixels from grip A
    ASSERT_EQ(tool.HoveredGrip, 0);
    driver.Press({1, 0, 1.4f});
    EXPECT_EQ(tool.BusyState, CToolClip::DRAG_GRIP);
    driver.Move({3, 0, -2});
    driver.Release({3, 0, -2});
    ExpectNear(tool.Grips[0], {3, 7, -2});
    ExpectNear(tool.Grips[1], {5, 7, 5});
    EXPECT_EQ(tool.BusyState, 0);
}

// With the grips still at the origin, Enter runs Clip the same way OnOK does.
TEST_F(ClipTest, EnterRunsClipAndTheFreeViewsNavigate) {
    Ready();
    driver.Key(VK_RETURN);
    EXPECT_EQ(driver.UndoLabel(), "Clip");
    driver.SetActiveView(3);
    // In view 3 a drag goes to navigation rather than to the tool, and it shows up as "Navigate"
    // entries in that view's log.
    driver.DragAt({200, 150}, {240, 150}, 2);
    EXPECT_GT(driver.views[3].Count("Navigate"), 0);
}

// There are three point batches, in a fixed order: all grips, then the hovered grip in the
// vertex-move colour, then the cut points. Two cut points are drawn where x = 0.3 meets the
// triangle's edges 0-1 and 1-2, and one line loop is drawn.
TEST_F(ClipTest, OverlayShowsTheGripsTheHoveredOneAndTheCut) {
    CGroup* group = NewGroup("G");
    AddTriangle(group, {0, 0, 0}, {1.2f, 0, 0}, {0, 1.2f, 0});
    Ready();
    DrawPlaneAtX();
    driver.Move({0.3f, 5, 0});  // on grip B
    CRecordingPainter& painter = driver.Paint(0);
    const auto points = painter.Batches(EPrimitive::Points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->points.size(), 3u) << "the grips";
    EXPECT_EQ(points[1]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_VERTEX_MOVE)));
    ExpectNear(points[1]->points[0], {0.3f, 5, 0});
    ASSERT_EQ(points[2]->points.size(), 2u) << "where the triangle will be cut";
    EXPECT_NEAR(points[2]->points[0].x, 0.3f, 1e-5);
    EXPECT_NEAR(points[2]->points[1].x, 0.3f, 1e-5);
    EXPECT_EQ(painter.Batches(EPrimitive::LineLoop).size(), 1u);
}

}  // namespace
