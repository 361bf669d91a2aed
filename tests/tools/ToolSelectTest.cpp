// The select tool through the tool kit: rectangles in the Front view by
// mode, "By Vertex", Shift and button; the click box; "Ignore Backfaces";
// ray picking in 3D Rotate; the right button; Grow; the overlay; and the
// options kept in the profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolSelect.h"
#include "ToolDriver.h"

namespace {

// Fixture shared by every select test: each vertex and triangle made through the helpers is also
// kept in v and t in creation order, so the flag strings below read v0, v1, … and t0, t1, … by
// that order.
struct SelectTest : testing::Test {
    CToolDriver driver;
    CToolSelect tool;
    std::vector<CVertex*> v;
    std::vector<CTriangle*> t;

    // The tool is installed in the driver under TOOL_SELECT before each test, so every later
    // press, drag, key and paint call goes through it.
    void SetUp() override { driver.Use(tool, TOOL_SELECT); }

    // Adds the vertex to the document and appends it to v; its position in v is its digit in
    // VertexFlags, including vertices created inside a Triangle(...) call.
    CVertex* Vertex(float x, float y, float z) {
        auto* vertex = new CVertex(x, y, z, false);
        driver.doc.AddVertex(vertex);
        v.push_back(vertex);
        return vertex;
    }
    // Adds the triangle to the given group and appends it to t, whose order gives the digits of
    // TriangleFlags.
    CTriangle* Triangle(CGroup* group, CVertex* a, CVertex* b, CVertex* c) {
        auto* triangle = new CTriangle(a, b, c);
        group->AddTriangle(triangle);
        t.push_back(triangle);
        return triangle;
    }
    // Two unit squares facing +z in the Front view: group A at x 0..1 (v0-v3,
    // t0 = v0 v1 v2, t1 = v0 v2 v3), group B at x 3..4 (v4-v7, t2, t3).
    // Smoothing group 1 holds t0, smoothing group 2 holds t1 and t2.
    void BuildSquares() {
        // The first pass (ox 0) builds group A with v0-v3, t0 and t1, and the second (ox 3) builds
        // group B with v4-v7, t2 and t3.
        for (float ox : {0.0f, 3.0f}) {
            CGroup* group = driver.doc.GetGroup(driver.doc.CreateGroup(ox == 0 ? "A" : "B"));
            CVertex* a = Vertex(ox, 0, 0);
            CVertex* b = Vertex(ox + 1, 0, 0);
            CVertex* c = Vertex(ox + 1, 1, 0);
            CVertex* d = Vertex(ox, 1, 0);
            Triangle(group, a, b, c);
            Triangle(group, a, c, d);
        }
        // The smoothing groups are made after both passes because t[2] exists only once group B is
        // built.
        CSmoothingGroup* one = driver.doc.CreateSmoothingGroupEx("Smoothing group 1", true);
        one->AddTriangle(t[0]);
        CSmoothingGroup* two = driver.doc.CreateSmoothingGroupEx("Smoothing group 2", true);
        two->AddTriangle(t[1]);
        two->AddTriangle(t[2]);
        // Normals are computed once, after all four triangles and both smoothing groups exist.
        driver.doc.CalculateNormals();
    }
    // One character per vertex in v order; for example "01000000" means only v1 is selected.
    std::string VertexFlags() const {
        std::string flags;
        for (const CVertex* vertex : v) flags += vertex->selected ? '1' : '0';
        return flags;
    }
    std::string TriangleFlags() const {
        std::string flags;
        for (const CTriangle* triangle : t) flags += triangle->selected ? '1' : '0';
        return flags;
    }
    // Leaves exactly one triangle selected; the rectangle table expects this start (START_T1, with
    // t1) to leave v0, v2 and v3 flagged as well.
    void SelectOnly(CTriangle* triangle) {
        driver.doc.SelectNone();
        triangle->SetSelected(true, true);
        driver.doc.RebuildSelection();
    }
    // A Shift + right drag in the active view.
    void RightDrag(const CVector3& from, const CVector3& to) {
        driver.Move(from, MK_SHIFT);
        driver.RightPressAt(driver.ToPixel(from), MK_SHIFT);
        // The move carries MK_RBUTTON because the right button is held between the press and the
        // release.
        driver.Move(to, MK_SHIFT | MK_RBUTTON);
        // The release carries only MK_SHIFT, as the button is up by then.
        driver.RightReleaseAt(driver.ToPixel(to), MK_SHIFT);
    }
};

// --- rectangles ---------------------------------------------------------------------------

enum EStart { START_NONE, START_ALL, START_T1 };

// One row of the rectangle table: the tool's mode and options, the gesture, the starting selection
// and the flags expected afterwards.
struct SRectCase {
    const char* name;
    int mode;
    bool byVertex;
    // 0 picks by group and 1 by smoothing group, as the mode 3 rows show.
    int groupKind;
    bool shift;
    bool rightButton;
    CVector3 from, to;
    EStart start;
    const char* vertices;   // v0..v7 after the gesture
    const char* triangles;  // t0..t3
};

// Round v1 (1, 0) only; t0 has it as a corner.
const CVector3 kAroundV1From(0.9f, -0.5f, 0), kAroundV1To(1.5f, 0.1f, 0);
// Across t0's edge v1-v2 at mid height, no vertex inside.
const CVector3 kEdgeFrom(0.9f, 0.4f, 0), kEdgeTo(1.1f, 0.6f, 0);

class RectTable : public SelectTest, public testing::WithParamInterface<SRectCase> {};

// Each row builds the two squares, sets the starting selection, applies the mode and options,
// performs one gesture in the Front view and checks both flag strings and the history.
TEST_P(RectTable, GivesTheFlagsOfTheTable) {
    const SRectCase& c = GetParam();
    BuildSquares();
    if (c.start == START_ALL) driver.doc.SelectAll();
    if (c.start == START_T1) SelectOnly(t[1]);
    tool.SetSelectMode(c.mode);
    // The options are written straight into the tool's fields, and UpdateDialog is called
    // afterwards with those values.
    tool.ByVertex = c.byVertex;
    tool.GroupKind = c.groupKind;
    tool.UpdateDialog();
    // Counted after the starting selection is made, so only the gesture's own step is measured.
    const int stepsBefore = driver.UndoSteps();
    if (c.rightButton) {
        RightDrag(c.from, c.to);
    } else {
        // A left drag, with Shift when the row asks for it.
        driver.Drag(c.from, c.to, 3, c.shift ? MK_SHIFT : 0u);
    }
    EXPECT_EQ(VertexFlags(), c.vertices);
    EXPECT_EQ(TriangleFlags(), c.triangles);
    // Every gesture, whether it adds, replaces or removes, records exactly one step named
    // "Select".
    EXPECT_EQ(driver.UndoSteps(), stepsBefore + 1);
    EXPECT_EQ(driver.UndoLabel(), "Select");
}

// Worked rows: "Polygon" touches only t0, and mode 2 adds t1, which lies in the same plane and
// group A, but not B's coplanar t2 and t3, giving "1100". "SmoothingGroupAcrossGroups" draws a box
// inside t1 only (x < y there); smoothing group 2 holds t1 and t2, so both are selected with their
// corners v0 v2 v3 and v4 v5 v6, giving "10111110" and "0110". "TriangleByVertexNeedsAVertex"
// crosses t0's edge without enclosing a vertex, so By Vertex selects nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectTable,
    testing::Values(
        // Mode 0 changes vertex flags only.
        SRectCase{"VertexClearsFirst", 0, false, 0, false, false, kAroundV1From, kAroundV1To, START_ALL, "01000000", "0000"},
        SRectCase{"VertexShiftAdds", 0, false, 0, true, false, kAroundV1From, kAroundV1To, START_T1, "11110000", "0100"},
        SRectCase{"VertexShiftRightDeselects", 0, false, 0, true, true, kAroundV1From, kAroundV1To, START_ALL, "10111111", "1111"},
        SRectCase{"VertexByVertexPlaysNoPart", 0, true, 0, false, false, kAroundV1From, kAroundV1To, START_NONE, "01000000", "0000"},
        // Mode 1.
        SRectCase{"TriangleByEdge", 1, false, 0, false, false, kEdgeFrom, kEdgeTo, START_NONE, "11100000", "1000"},
        SRectCase{"TriangleByVertexNeedsAVertex", 1, true, 0, false, false, kEdgeFrom, kEdgeTo, START_NONE, "00000000", "0000"},
        SRectCase{"TriangleByVertex", 1, true, 0, false, false, kAroundV1From, kAroundV1To, START_NONE, "11100000", "1000"},
        SRectCase{"TriangleShiftRightDeselects", 1, false, 0, true, true, kAroundV1From, kAroundV1To, START_ALL, "10111111", "0111"},
        SRectCase{"TriangleShiftAdds", 1, false, 0, true, false, kAroundV1From, kAroundV1To, START_T1, "11110000", "1100"},
        // Mode 2: the coplanar patch of the group.
        SRectCase{"Polygon", 2, false, 0, false, false, kAroundV1From, kAroundV1To, START_NONE, "11110000", "1100"},
        SRectCase{"PolygonByVertex", 2, true, 0, false, false, kAroundV1From, kAroundV1To, START_NONE, "11110000", "1100"},
        // Mode 3: groups and smoothing groups.
        SRectCase{"Group", 3, false, 0, false, false, kAroundV1From, kAroundV1To, START_NONE, "11110000", "1100"},
        SRectCase{"GroupByVertex", 3, true, 0, false, false, kAroundV1From, kAroundV1To, START_NONE, "11110000", "1100"},
        SRectCase{"GroupShiftRightDeselects", 3, false, 0, true, true, kAroundV1From, kAroundV1To, START_ALL, "00001111", "0011"},
        SRectCase{"SmoothingGroup", 3, false, 1, false, false, kAroundV1From, kAroundV1To, START_NONE, "11100000", "1000"},
        SRectCase{"SmoothingGroupByVertex", 3, true, 1, false, false, kAroundV1From, kAroundV1To, START_NONE, "11100000", "1000"},
        SRectCase{"SmoothingGroupAcrossGroups", 3, false, 1, false, false, {0.1f, 0.8f, 0}, {0.2f, 0.9f, 0}, START_NONE, "10111110", "0110"}),
    [](const testing::TestParamInfo<SRectCase>& info) { return std::string(info.param.name); });

// Vertices within two pixels of a click are picked, triangles only within about a tenth of a
// pixel; "near" at 1.9 pixels is in and "far" at 2.1 is out.
TEST_F(SelectTest, AClickSelectsThroughATwoPixelBoxForVerticesAndATenthOfAPixelForTriangles) {
    CGroup* group = driver.doc.GetGroup(driver.doc.CreateGroup("G"));
    CVertex* near = Vertex(0.19f, 0, 0);   // 1.9 pixels right of the click at zoom 10
    CVertex* far = Vertex(-0.21f, 0, 0);   // 2.1 pixels left
    CTriangle* in = Triangle(group, Vertex(0, 0.009f, 0), Vertex(-1, 1, 0), Vertex(1, 1, 0));    // 0.09 pixel above
    CTriangle* out = Triangle(group, Vertex(0, -0.011f, 0), Vertex(1, -1, 0), Vertex(-1, -1, 0)); // 0.11 pixel below
    (void)in;
    (void)out;
    driver.doc.CalculateNormals();

    // In the tool's starting mode the click picks vertices, as the expectations on near and far
    // show.
    driver.Click({0, 0, 0});
    EXPECT_TRUE(near->selected);
    EXPECT_FALSE(far->selected);

    // In triangle mode the same click reaches "in", 0.09 pixel away, but not "out", 0.11 pixel
    // away; t holds in then out, hence "10".
    tool.SetSelectMode(CToolSelect::MODE_TRIANGLE);
    driver.Click({0, 0, 0});
    EXPECT_EQ(TriangleFlags(), "10");
}

// --- Ignore Backfaces -----------------------------------------------------------------

struct SBackfaceCase {
    // The view whose facing decides, one of the VIEW_ constants.
    int viewMode;
    CVector3 normal;  // of the triangle tested
    // Whether the triangle counts as inside the rectangle while backfaces are ignored.
    bool in;
};

class BackfaceTable : public SelectTest, public testing::WithParamInterface<SBackfaceCase> {};

// Calls IsTriangleInRect directly, without a gesture.
TEST_P(BackfaceTable, SkipsTrianglesFacingAwayAndEdgeOn) {
    const SBackfaceCase& c = GetParam();
    driver.Active().SetViewMode(c.viewMode);
    tool.IgnoreBackfaces = true;
    // Press and cursor points span -5..5 on every axis, so the unit triangle lies inside the
    // rectangle in any view and only its facing decides.
    tool.PressPoint = CVector3(-5, -5, -5);
    tool.CursorPoint = CVector3(5, 5, 5);
    // A small triangle round the origin whose face normal is c.normal:
    // corners o, o + a, o + b with a x b along the normal.
    CVector3 a, b;
    // The pairs are chosen so that a x b points along the positive axis of the normal: y x z = x,
    // z x y… more precisely z x x = y, and x x y = z.
    if (c.normal.x != 0) {
        a = CVector3(0, 1, 0);
        b = CVector3(0, 0, 1);
    } else if (c.normal.y != 0) {
        a = CVector3(0, 0, 1);
        b = CVector3(1, 0, 0);
    } else {
        a = CVector3(1, 0, 0);
        b = CVector3(0, 1, 0);
    }
    // The sign of the single non-zero component; for (0, 0, -1) s is -1, so the corners are passed
    // as o, b, a, reversing the winding and turning the face normal to -z.
    const float s = c.normal.x + c.normal.y + c.normal.z;
    const CVector3 o(0, 0, 0);
    EXPECT_EQ(s > 0 ? tool.IsTriangleInRect(o, o + a, o + b) : tool.IsTriangleInRect(o, o + b, o + a), c.in);
    tool.IgnoreBackfaces = false;
    // With the option off, the same triangle counts as inside in every view, whatever its facing.
    EXPECT_TRUE(tool.IsTriangleInRect(o, o + a, o + b));
}

// Front sees +z faces, Back sees -z, Left sees -x and Right sees +x; Top takes +y faces and Bottom
// does not. A face seen edge-on, such as a +x normal in Front or +z in Top, is left out.
INSTANTIATE_TEST_SUITE_P(
    Views, BackfaceTable,
    testing::Values(SBackfaceCase{VIEW_FRONT, {0, 0, 1}, true}, SBackfaceCase{VIEW_FRONT, {0, 0, -1}, false},
                    SBackfaceCase{VIEW_BACK, {0, 0, 1}, false}, SBackfaceCase{VIEW_BACK, {0, 0, -1}, true},
                    SBackfaceCase{VIEW_LEFT, {1, 0, 0}, false}, SBackfaceCase{VIEW_LEFT, {-1, 0, 0}, true},
                    SBackfaceCase{VIEW_RIGHT, {1, 0, 0}, true}, SBackfaceCase{VIEW_TOP, {0, 1, 0}, true},
                    SBackfaceCase{VIEW_BOTTOM, {0, 1, 0}, false}, SBackfaceCase{VIEW_FRONT, {1, 0, 0}, false},
                    SBackfaceCase{VIEW_TOP, {0, 0, 1}, false}));

// --- ray picking ---------------------------------------------------------------------

struct RayTest : SelectTest {
    // The group that receives every triangle made by Facing.
    CGroup* group = nullptr;
    void SetUp() override {
        SelectTest::SetUp();
        // Picking here works by rays from the camera of view 3; with pitch and yaw at zero, nearer
        // points have larger z.
        driver.SetActiveView(3);
        FakeView& view = driver.Active();
        view.camera.pitch = 0;  // looking along -z, like the Front view
        view.camera.yaw = 0;
        group = driver.doc.GetGroup(driver.doc.CreateGroup("G"));
        // Triangle mode, so the clicks below pick triangles; the vertex test switches modes
        // itself.
        tool.SetSelectMode(CToolSelect::MODE_TRIANGLE);
    }
    // A triangle round (x, y) at depth z, facing +z (front) or -z (back).
    CTriangle* Facing(float x, float y, float z, bool front) {
        CVertex* a = Vertex(x - 1, y - 1, z);
        CVertex* b = Vertex(x + 1, y - 1, z);
        CVertex* c = Vertex(x, y + 1, z);
        // a, b, c wind counterclockwise in x-y, giving a +z normal; swapping b and c gives -z.
        CTriangle* made = front ? Triangle(group, a, b, c) : Triangle(group, a, c, b);
        // The face normal is computed here because these tests never call CalculateNormals.
        made->ComputeFaceNormal();
        return made;
    }
    // Pixel in the active view for a world point, computed from its camera at the moment of the
    // call.
    SViewPoint At(float x, float y, float z) { return driver.ToPixel(CVector3(x, y, z)); }
};

// Three faces lie on one ray: the back face at z 5 is nearest but faces away, so the front face at
// z 0 wins over the one at z -5.
TEST_F(RayTest, TheNearestFrontFaceWins) {
    CTriangle* farther = Facing(0, 0, -5, true);
    CTriangle* nearer = Facing(0, 0, 0, true);
    CTriangle* back = Facing(0, 0, 5, false);  // nearest, but seen from behind
    driver.ClickAt(At(0, 0, 0));
    EXPECT_TRUE(nearer->selected);
    EXPECT_FALSE(farther->selected);
    EXPECT_FALSE(back->selected);
    EXPECT_EQ(driver.UndoLabel(), "Select");

    // Once backfaces are drawn, the face at z 5 is hit first and takes the selection.
    driver.Active().drawBackfaces = true;
    driver.ClickAt(At(0, 0, 0));
    EXPECT_TRUE(back->selected);
    EXPECT_FALSE(nearer->selected) << "a plain click clears first";
}

// Both faces lie at depth 0, and the front one wins even though the back one was created first.
TEST_F(RayTest, AFrontFaceBeatsABackFaceAtTheSamePlace) {
    driver.Active().drawBackfaces = true;
    CTriangle* back = Facing(0, 0, 0, false);
    CTriangle* front = Facing(0, 0, 0, true);
    driver.ClickAt(At(0, 0, 0));
    EXPECT_TRUE(front->selected);
    EXPECT_FALSE(back->selected);
}

// A plain drag orbits the view instead of drawing a rectangle: it selects nothing and does not
// even clear the selection.
TEST_F(RayTest, ADragOrbitsAndSelectsNothingButAShiftDragKeepsPicking) {
    CTriangle* left = Facing(-3, 0, 0, true);
    CTriangle* right = Facing(3, 0, 0, true);
    driver.DragAt(At(-3, 0, 0), At(3, 0, 0), 6);
    EXPECT_GT(driver.Active().Count("Navigate"), 0);
    EXPECT_EQ(TriangleFlags(), "00");
    EXPECT_EQ(driver.Active().Count("SelectNone"), 0);

    // The orbit changed the yaw; restoring it makes At(±3, 0, 0) land on the triangles again.
    driver.Active().camera.yaw = 0;
    const int steps = driver.UndoSteps();
    driver.DragAt(At(-3, 0, 0), At(3, 0, 0), 6, MK_SHIFT);
    EXPECT_TRUE(left->selected);
    EXPECT_TRUE(right->selected);
    // The whole Shift drag records a single step.
    EXPECT_EQ(driver.UndoSteps(), steps + 1);
}

TEST_F(RayTest, ShiftRightDeselectsAlongTheRay) {
    CTriangle* face = Facing(0, 0, 0, true);
    driver.doc.SelectAll();
    EXPECT_FALSE(driver.RightPressAt(At(0, 0, 0), MK_SHIFT));  // handled by the tool
    driver.RightReleaseAt(At(0, 0, 0), MK_SHIFT);
    EXPECT_FALSE(face->selected);
    EXPECT_EQ(driver.UndoLabel(), "Select");
}

// Looking along -z, the vertex at z 10 is nearest and was created last, so vertex mode keeps it
// over the other two.
TEST_F(RayTest, VertexPicksKeepTheNearestOrTheLastHitInVertexOrder) {
    // Three vertices on the ray through the centre, nearest last in list order.
    CVertex* middle = Vertex(0, 0, 0);
    CVertex* farthest = Vertex(0, 0, -10);
    CVertex* nearest = Vertex(0, 0, 10);
    tool.SetSelectMode(CToolSelect::MODE_VERTEX);
    driver.ClickAt(At(0, 0, 0));
    EXPECT_TRUE(nearest->selected);
    EXPECT_FALSE(middle->selected);
    EXPECT_FALSE(farthest->selected);

    // By vertex: each hit starts from an empty selection, the last in vertex order decides.
    CTriangle* ofMiddle = Triangle(group, middle, Vertex(5, 5, 0), Vertex(-5, 5, 0));
    CTriangle* ofNearest = Triangle(group, nearest, Vertex(5, 5, 10), Vertex(-5, 5, 10));
    tool.SetSelectMode(CToolSelect::MODE_TRIANGLE);
    tool.ByVertex = true;
    // Only middle, farthest and nearest lie on the ray; nearest is the last of them in vertex
    // order, so its triangle is selected.
    driver.ClickAt(At(0, 0, 0));
    EXPECT_TRUE(ofNearest->selected);
    EXPECT_FALSE(ofMiddle->selected);
}

// --- right button, Grow, overlay, options ------------------------------------------------

TEST_F(SelectTest, WithoutShiftTheRightButtonIsTheViews) {
    // Without Shift, the right press returns true, leaving it to the view, and the release opens
    // one context menu at the press point.
    BuildSquares();
    EXPECT_TRUE(driver.RightPressAt({10, 10}));
    driver.RightReleaseAt({10, 10});
    EXPECT_EQ(driver.Active().Count("ContextMenu 10 10"), 1);
}

// A right press while a left rectangle is open is taken by the tool, and the right release closes
// the rectangle as if the left button had been released: v1 is selected and one "Select" step is
// recorded.
TEST_F(SelectTest, ReleasingTheRightButtonDuringALeftRectangleEndsIt) {
    BuildSquares();
    driver.Move(kAroundV1From);
    driver.Press(kAroundV1From);
    driver.Move(kAroundV1To);
    EXPECT_TRUE(driver.RightPressAt(driver.ToPixel(kAroundV1To)) == false);  // taken while the rectangle is open
    driver.RightReleaseAt(driver.ToPixel(kAroundV1To));
    EXPECT_EQ(VertexFlags(), "01000000");
    EXPECT_FALSE(tool.Pressed);
    EXPECT_EQ(driver.UndoLabel(), "Select");
}

// Grow adds every triangle with a selected corner and flags that triangle's corners as well.
TEST_F(SelectTest, GrowAddsTrianglesTouchingSelectedVerticesAndEnterRunsIt) {
    BuildSquares();
    v[1]->selected = true;  // v1 belongs to t0 only
    driver.doc.RebuildSelection();
    // Enter runs Grow; t0 is added with v0 and v2, giving "11100000".
    driver.Key(VK_RETURN);
    EXPECT_EQ(TriangleFlags(), "1000");
    EXPECT_EQ(VertexFlags(), "11100000");
    EXPECT_EQ(driver.UndoLabel(), "Grow Selection");
    driver.Key(VK_RETURN);  // again: now v0 and v2 reach t1 too
    EXPECT_EQ(TriangleFlags(), "1100");
}

// Even with nothing to add, Grow records one "Grow Selection" step.
TEST_F(SelectTest, GrowWithNothingSelectedStillRecordsItsStep) {
    BuildSquares();
    const int steps = driver.UndoSteps();
    tool.Dialog().Click(CToolSelect::ID_GROW);
    EXPECT_EQ(TriangleFlags(), "0000");
    EXPECT_EQ(driver.UndoSteps(), steps + 1);
    EXPECT_EQ(driver.UndoLabel(), "Grow Selection");
}

// While a left rectangle is open, view 0 draws one outline and one fill; other views and a closed
// rectangle draw neither.
TEST_F(SelectTest, TheRectangleIsDrawnOnlyInTheActiveAxisViewWhileOpen) {
    BuildSquares();
    driver.Move(kAroundV1From);
    driver.Press(kAroundV1From);
    driver.Move(kAroundV1To);
    CRecordingPainter& painter = driver.Paint(0);
    const auto outline = painter.Batches(EPrimitive::LineLoop);
    const auto fill = painter.Batches(EPrimitive::Polygon);
    ASSERT_EQ(outline.size(), 1u);
    ASSERT_EQ(fill.size(), 1u);
    // Corner order: the press point, then across in x to (1.5, -0.5), then the cursor point, then
    // (0.9, 0.1).
    const CVector3 corners[4] = {kAroundV1From, {1.5f, -0.5f, 0}, kAroundV1To, {0.9f, 0.1f, 0}};
    ASSERT_EQ(outline[0]->points.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(outline[0]->points[k].x, corners[k].x, 1e-5) << k;
        EXPECT_NEAR(outline[0]->points[k].y, corners[k].y, 1e-5) << k;
    }
    EXPECT_EQ(fill[0]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_SELECT)));
    // The fill uses COLOR_SELECT at alpha 64, and the Shift + right rectangle below uses
    // COLOR_DESELECT for its outline.
    EXPECT_EQ(fill[0]->alpha, 64);
    EXPECT_TRUE(driver.Paint(1).Batches(EPrimitive::LineLoop).empty());
    driver.Release(kAroundV1To);
    EXPECT_TRUE(driver.Paint(0).Batches(EPrimitive::LineLoop).empty());

    driver.Move(kAroundV1From, MK_SHIFT);
    driver.RightPressAt(driver.ToPixel(kAroundV1From), MK_SHIFT);
    driver.Move(kAroundV1To, MK_SHIFT | MK_RBUTTON);
    EXPECT_EQ(driver.Paint(0).Batches(EPrimitive::LineLoop)[0]->colour,
              static_cast<uint32_t>(g_settings.GetInt(COLOR_DESELECT)));
}

// By Vertex and Ignore Backfaces are shown in modes 1 to 3, the group choices only in mode 3, and
// turning By Vertex on disables Ignore Backfaces.
TEST_F(SelectTest, ModesShowTheirOptionsAndByVertexDisablesIgnoreBackfaces) {
    const CToolDialog& dialog = tool.Dialog();
    for (int mode = 0; mode < 4; ++mode) {
        tool.SetSelectMode(mode);
        EXPECT_EQ(dialog.IsShown(CToolSelect::ID_BY_VERTEX), mode != 0) << mode;
        EXPECT_EQ(dialog.IsShown(CToolSelect::ID_IGNORE_BACKFACES), mode != 0) << mode;
        EXPECT_EQ(dialog.IsShown(CToolSelect::ID_GROUP), mode == 3) << mode;
        EXPECT_EQ(dialog.IsShown(CToolSelect::ID_SMOOTHING_GROUP), mode == 3) << mode;
    }
    EXPECT_TRUE(dialog.IsEnabled(CToolSelect::ID_IGNORE_BACKFACES));
    tool.Dialog().Click(CToolSelect::ID_BY_VERTEX);
    EXPECT_TRUE(tool.ByVertex);
    EXPECT_FALSE(dialog.IsEnabled(CToolSelect::ID_IGNORE_BACKFACES));
    // Choosing the smoothing-group button sets GroupKind to 1, the value the rectangle table uses
    // for smoothing groups.
    tool.Dialog().Click(CToolSelect::ID_SMOOTHING_GROUP);
    EXPECT_EQ(tool.GroupKind, 1);
}

// The driver is created first and outlives both tools; its host profile is where the options are
// read back.
TEST(SelectOptions, SurviveARestartThroughTheProfile) {
    CToolDriver driver;
    {
        CToolSelect first;
        EXPECT_FALSE(first.ByVertex);
        EXPECT_FALSE(first.IgnoreBackfaces);
        first.Dialog().Click(CToolSelect::ID_IGNORE_BACKFACES);
        first.Dialog().Click(CToolSelect::ID_BY_VERTEX);
    }
    // By the time the first tool is gone, the profile holds 1 under both keys, and a new tool
    // starts with both options on and Ignore Backfaces disabled.
    EXPECT_EQ(driver.host.profile.GetInt("Settings", "TOOL_SELECT_BY_VERTEX", 0), 1);
    EXPECT_EQ(driver.host.profile.GetInt("Settings", "TOOL_SELECT_IGNORE_BACKFACES", 0), 1);
    CToolSelect second;
    EXPECT_TRUE(second.ByVertex);
    EXPECT_TRUE(second.IgnoreBackfaces);
    EXPECT_FALSE(second.Dialog().IsEnabled(CToolSelect::ID_IGNORE_BACKFACES));
}

}  // namespace
