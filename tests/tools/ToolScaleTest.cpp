// The scale tool: the eight handles in every axis view, the pivot gizmo's
// zones, typed factors, grid snap, the face taper of the free views, the
// removal of what a scale squashed flat, and Escape and undo in the middle
// of a drag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolScale.h"
#include "ToolDriver.h"

namespace {

// Compares each component separately with a fixed tolerance of 1e-4. The label names the case in
// any failure.
void ScaleExpectNear(const CVector3& actual, const CVector3& expected, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

// Checks all three components. The tests use it after scales about a point where a zero size could
// divide by zero.
bool Finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct ScaleTest : testing::Test {
    CToolDriver driver;
    CToolScale tool;
    CGroup* group = nullptr;
    std::vector<CVertex*> vertices;

    // A box lo..hi of 12 triangles in group "Box", all selected.
    void MakeBox(const CVector3& lo, const CVector3& hi) {
        group = driver.doc.GetGroup(driver.doc.CreateGroup("Box"));
        for (int i = 0; i < 8; ++i) {
            auto* v = new CVertex(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, true);
            driver.doc.AddVertex(v);
            vertices.push_back(v);
        }
        // Each quad is one face, split into two triangles sharing its first corner. For example,
        // {0, 2, 3, 1} is the z = lo face and {1, 3, 7, 5} is the x = hi face, which makes 12
        // triangles.
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads) {
            group->AddTriangle(new CTriangle(vertices[q[0]], vertices[q[1]], vertices[q[2]]));
            group->AddTriangle(new CTriangle(vertices[q[0]], vertices[q[2]], vertices[q[3]]));
        }
        for (CTriangle* t : group->triangles) t->selected = true;
        driver.doc.CalculateNormals();
        driver.doc.RebuildSelection();
        // This saved state is undo step 1, and the step counts in the tests build on it.
        driver.doc.SaveState("Fixture");
    }
    void Use() { driver.Use(tool, TOOL_SCALE); }
    CVector3 Lo() { return driver.doc.GetBoundsMin(true); }
    CVector3 Hi() { return driver.doc.GetBoundsMax(true); }
    // Sets the edit's text and sends the change notice, as typing would.
    void Type(int id, const std::string& text) {
        tool.Dialog().SetEditText(id, text);
        tool.Dialog().Notify(id, CONTROL_CHANGED);
    }
};

TEST(ScaleNearBox, EachCoordinateWithinHalfTheSize) {
    // The test is inclusive: exactly half the size (0.5 for size 1) counts as near. Every axis is
    // tested, so a z off by 0.6 fails.
    EXPECT_TRUE(CToolScale::NearBox({0.5f, -0.5f, 0}, {0, 0, 0}, 1));
    EXPECT_FALSE(CToolScale::NearBox({0.51f, 0, 0}, {0, 0, 0}, 1));
    EXPECT_FALSE(CToolScale::NearBox({0, 0, -0.6f}, {0, 0, 0}, 1));
}

TEST_F(ScaleTest, HandleThreeGrowsTheBoxWithHandleSevenFixedAndStopsAtZero) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    // Handle 3 is the top-right corner. Dragging it to (2, 2) moves the top and right edges while
    // handle 7 at (-1, -1) stays.
    driver.Drag({1, 1, 0}, {2, 2, 0}, 4);
    ScaleExpectNear(Lo(), {-1, -1, -1});
    ScaleExpectNear(Hi(), {2, 2, 1});
    EXPECT_EQ(driver.UndoLabel(), "Scale");
    // Past handle 7 the box stops at zero size: inside out is not allowed.
    driver.Drag({2, 2, 0}, {-3, -3, 0}, 4);
    ScaleExpectNear(Lo(), {-1, -1, -1});
    ScaleExpectNear(Hi(), {-1, -1, 1});
    // The fixture plus the two Scale steps.
    EXPECT_EQ(driver.UndoSteps(), 3);
    // Flat in x and y, every triangle has two corners at one place: all went at the release.
    EXPECT_EQ(group->triangles.GetSize(), 0);
    for (const CTriangle* t : group->triangles) {
        const CVector3 a = t->CornerPosition(0), b = t->CornerPosition(1), c = t->CornerPosition(2);
        EXPECT_FALSE(a == b || b == c || a == c) << "degenerate triangles are removed at the release";
    }
}

struct SHandleCase {
    int mode;
    int handle;
};

class ScaleHandles : public ScaleTest, public testing::WithParamInterface<SHandleCase> {};

// Dragging any handle outwards on screen by one unit moves that handle by
// one unit and keeps the opposite handle, in every axis view.
TEST_P(ScaleHandles, TheDraggedHandleFollowsAndTheOppositeStays) {
    const SHandleCase& c = GetParam();
    MakeBox({-1, -2, -3}, {1, 2, 3});
    Use();
    FakeView& view = driver.views[0];
    view.SetViewMode(c.mode);
    const CVector3 lo0 = Lo(), hi0 = Hi();
    // Maps each handle to the one across from it. For example, 1 maps to (4 % 8) + 1 = 5, 3 maps
    // to 7, 4 maps to 8 and 8 maps to 4.
    const int opposite = (c.handle + 3) % 8 + 1;
    const CVector3 from = CToolScale::HandlePositionIn(c.mode, lo0, hi0, c.handle);
    const CVector3 fixed = CToolScale::HandlePositionIn(c.mode, lo0, hi0, opposite);
    // Outwards on screen (right and up are the view plane's +x and +y).
    const int sx[9] = {0, -1, 0, 1, 1, 1, 0, -1, -1}, sy[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    // Turns the screen step into a step along the active view's plane axes.
    const CVector3 screen = view.ToViewPlane(CVector3(static_cast<float>(sx[c.handle]), static_cast<float>(sy[c.handle]), 0));
    driver.Drag(from, from + screen, 2);
    const std::string what = "mode " + std::to_string(c.mode) + " handle " + std::to_string(c.handle);
    ScaleExpectNear(CToolScale::HandlePositionIn(c.mode, Lo(), Hi(), c.handle), from + screen, what);
    ScaleExpectNear(CToolScale::HandlePositionIn(c.mode, Lo(), Hi(), opposite), fixed, what);
    const int axis = view.GetViewAxis();
    // The size along the view's own axis never changes.
    EXPECT_NEAR(Hi()[axis] - Lo()[axis], hi0[axis] - lo0[axis], 1e-4) << what << ": the depth stays";
    EXPECT_EQ(driver.UndoLabel(), "Scale") << what;
}

// Every view mode from VIEW_FRONT to VIEW_BOTTOM, paired with each of the eight handles.
std::vector<SHandleCase> AllHandles() {
    std::vector<SHandleCase> cases;
    for (int mode = VIEW_FRONT; mode <= VIEW_BOTTOM; ++mode)
        for (int handle = 1; handle <= 8; ++handle) cases.push_back({mode, handle});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryViewAndHandle, ScaleHandles, testing::ValuesIn(AllHandles()));

TEST_F(ScaleTest, EdgeHandleFourScalesXInFrontAndZInLeft) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    // Handle 4 is the right edge, which moves only horizontally.
    driver.Drag({1, 0, 0}, {2, 0.5f, 0}, 2);  // the vertical part is ignored
    ScaleExpectNear(Lo(), {-1, -1, -1});
    ScaleExpectNear(Hi(), {2, 1, 1});
    driver.views[0].SetViewMode(VIEW_LEFT);
    // In the Left view, handle 4 sits on +z and scales z.
    driver.Drag({0, 0, 1}, {0, 0.5f, 2}, 2);
    ScaleExpectNear(Lo(), {-1, -1, -1});
    ScaleExpectNear(Hi(), {2, 1, 2});
}

struct SZoneCase {
    CVector2 offset;  // from the pivot, in the Front view at zoom 10 (r = 1)
    int ring;
    bool lockX, lockY, lockZ;
};

class ScaleZones : public ScaleTest, public testing::WithParamInterface<SZoneCase> {};

TEST_P(ScaleZones, HoverDecidesTheZoneAndTheLocks) {
    const SZoneCase& c = GetParam();
    // Keeps the handles away from the cursor so that only the pivot gizmo decides the zone.
    MakeBox({8, 8, 8}, {9, 9, 9});  // handles far from the pivot
    Use();
    // Puts the pivot at the origin, so the offsets are measured from it.
    tool.Dialog().Click(CToolScale::ID_PIVOTS_ORIGIN);
    driver.Move({c.offset.x, c.offset.y, 0});
    EXPECT_EQ(tool.Ring, c.ring) << c.offset.x << ", " << c.offset.y;
    EXPECT_EQ(tool.LockX, c.lockX) << c.offset.x << ", " << c.offset.y;
    EXPECT_EQ(tool.LockY, c.lockY) << c.offset.x << ", " << c.offset.y;
    EXPECT_EQ(tool.LockZ, c.lockZ) << c.offset.x << ", " << c.offset.y;
}

// Both the pivot square and 1.5 r are inclusive, as (-1.5, 1.5) shows. An arm locks the other two
// axes, and a spot past the arm tip behaves like empty space. Outside the square, z stays locked
// because it is the Front view's depth.
INSTANTIATE_TEST_SUITE_P(Table, ScaleZones,
                         testing::Values(SZoneCase{{0.3f, 0.2f}, 0, true, true, true},     // the pivot square
                                         SZoneCase{{1.2f, 0.5f}, 2, false, false, false},  // inside 1.5 r
                                         SZoneCase{{-1.5f, 1.5f}, 2, false, false, false}, // its edge
                                         SZoneCase{{2.0f, -1.8f}, 1, false, false, true},  // the ring
                                         SZoneCase{{5.0f, 0.1f}, 0, false, true, true},    // the x arm
                                         SZoneCase{{-7.5f, 0.2f}, 0, false, true, true},   // its tip
                                         SZoneCase{{0.1f, 6.0f}, 0, true, false, true},    // the y arm
                                         SZoneCase{{5.0f, 3.0f}, 0, false, false, true},   // elsewhere
                                         SZoneCase{{8.0f, 0.1f}, 0, false, false, true})); // past the arm

TEST_F(ScaleTest, TheInnerSquareScalesAllAxesAndTheRingOnlyThePlane) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    // Inside 1.5 r: the two plane offsets add up and apply to all three axes.
    driver.Drag({1.2f, 0.6f, 0}, {1.7f, 0.8f, 0}, 2);  // (0.5 + 0.2) / 1
    ScaleExpectNear(Hi(), {1.7f, 1.7f, 1.7f});
    ScaleExpectNear(Lo(), {-1.7f, -1.7f, -1.7f});
    driver.Undo();
    // The ring: the plane axes only.
    driver.Drag({2.0f, 2.0f, 0}, {2.5f, 2.2f, 0}, 2);
    ScaleExpectNear(Hi(), {1.7f, 1.7f, 1});
    driver.Undo();
    // A ring drag inwards stops at the centre instead of passing through it.
    driver.Drag({2.0f, 2.0f, 0}, {-2.0f, 1.0f, 0}, 2);
    ScaleExpectNear(Hi(), {0, 0, 1});
    ScaleExpectNear(Lo(), {0, 0, -1});
}

TEST_F(ScaleTest, AZoneDragWithEverySelectedVertexOnThePivotMovesNothing) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    // Every vertex sits on the pivot at the bounds centre, so the bounds have zero size.
    for (CVertex* v : vertices) v->SetPosition({0, 0, 0});
    Use();
    driver.Drag({1.0f, 0.2f, 0}, {1.5f, 0.4f, 0}, 2);  // inner square
    driver.Drag({2.0f, 2.0f, 0}, {2.5f, 2.2f, 0}, 2);  // ring
    for (const CVertex* v : vertices) {
        // Scaling zero-size bounds must not produce NaN or infinity.
        EXPECT_TRUE(Finite(v->GetPosition()));
        ScaleExpectNear(v->GetPosition(), {0, 0, 0});
    }
}

TEST_F(ScaleTest, AnArmScalesOneAxis) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    // The press lands on the x arm. Moving one unit in x doubles the width about the pivot, and
    // the move in y is ignored.
    driver.Drag({4, 0, 0}, {5, 1, 0}, 2);
    ScaleExpectNear(Hi(), {2, 1, 1});
    ScaleExpectNear(Lo(), {-2, -1, -1});
}

TEST_F(ScaleTest, WithSnapTheBoxGrowsInWholeSteps) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    driver.host.snapToGrid = true;
    // 1.7 rounds to 2 and 2.4 rounds to 2, so both edges snap to the nearest whole step.
    driver.Drag({1, 1, 0}, {1.7f, 2.4f, 0}, 3);
    ScaleExpectNear(Hi(), {2, 2, 1});
    ScaleExpectNear(Lo(), {-1, -1, -1});
}

TEST_F(ScaleTest, SnappingNeverTurnsAShrinkingBoxInsideOut) {
    MakeBox({-1, -1, -1}, {1.6f, 1, 1});  // 2.6 wide: a shrink limited to -2.6 would snap to -3
    Use();
    driver.host.snapToGrid = true;
    // The drag would take the right edge to -2. It stops at -1 and the box reaches zero width.
    driver.Drag({1.6f, 1, 0}, {-2, 1, 0}, 3);
    ScaleExpectNear(Hi(), {-1, 1, 1});
    ScaleExpectNear(Lo(), {-1, -1, -1});
}

TEST_F(ScaleTest, ThePivotSnapsWhileDraggedAndKeepsItsSnappedPlace) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    driver.host.snapToGrid = true;
    // The press lands on the pivot at the bounds centre, so this drag moves the pivot.
    driver.Move({0, 0, 0});
    driver.Press({0, 0, 0});
    driver.Move({2.3f, 0.6f, 0});
    ScaleExpectNear(tool.Pivots.raw[2], {2.3f, 0.6f, 0});
    // While the drag goes on, the snapped place is used and the raw place follows the cursor.
    ScaleExpectNear(tool.Pivots.effective[2], {2, 1, 0});
    driver.Release({2.3f, 0.6f, 0});
    // At the release, the raw place takes the snapped value.
    ScaleExpectNear(tool.Pivots.raw[2], {2, 1, 0});
    EXPECT_EQ(driver.UndoLabel(), "Scale") << "a pivot drag that moved records";
    // Moving the pivot leaves the box alone.
    ScaleExpectNear(Hi(), {1, 1, 1});
}

TEST_F(ScaleTest, TypedFactorsAboutTheOriginThenTheEditsReadOne) {
    MakeBox({1, 1, 1}, {2, 3, 4});
    Use();
    CToolDialog& dialog = tool.Dialog();
    // Typed factors scale about the origin.
    dialog.Click(CToolScale::ID_RELATIVE_ORIGIN);
    Type(CToolScale::ID_FACTOR_X, "2");
    dialog.Click(CToolScale::ID_SCALE);
    // x doubles about the origin, from 1..2 to 2..4.
    ScaleExpectNear(Lo(), {2, 1, 1});
    ScaleExpectNear(Hi(), {4, 3, 4});
    EXPECT_EQ(dialog.GetEditText(CToolScale::ID_FACTOR_X), "1");
    EXPECT_EQ(driver.UndoLabel(), "Scale");
    Type(CToolScale::ID_FACTOR_Y, "3");
    // Half halves every axis about the origin and does not use the typed 3.
    dialog.Click(CToolScale::ID_HALF);
    ScaleExpectNear(Hi(), {2, 1.5f, 2});
    EXPECT_EQ(dialog.GetEditText(CToolScale::ID_FACTOR_Y), "3") << "Half leaves the edits";
    dialog.Click(CToolScale::ID_RELATIVE_BOUNDS);
    // The centre (1.5, 1, 1.25) stays put while each half extent doubles. For x, 1.5 ± 1 gives
    // 0.5..2.5.
    dialog.Click(CToolScale::ID_DOUBLE);  // bounds (1..2, 0.5..1.5, 0.5..2) about its centre
    ScaleExpectNear(Lo(), {0.5f, 0, -0.25f});
    ScaleExpectNear(Hi(), {2.5f, 2, 2.75f});
    // The fixture plus the Scale, Half and Double steps.
    EXPECT_EQ(driver.UndoSteps(), 4);
}

class ScaleRefusals : public ScaleTest, public testing::WithParamInterface<const char*> {};

TEST_P(ScaleRefusals, ANonNumberIsRefusedAndChangesNothing) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    Type(CToolScale::ID_FACTOR_Z, GetParam());
    tool.Dialog().Click(CToolScale::ID_DOUBLE);
    // The refusal shows this single message, and the model and the undo history stay as they were.
    EXPECT_EQ(driver.host.MessageTexts(), std::vector<std::string>{"Please enter a number."});
    ScaleExpectNear(Hi(), {1, 1, 1});
    EXPECT_EQ(driver.UndoSteps(), 1);
}

// "nan" is not a number, "1e999" overflows a double, and "abc" does not parse.
INSTANTIATE_TEST_SUITE_P(Texts, ScaleRefusals, testing::Values("nan", "1e999", "abc"));

TEST_F(ScaleTest, TheHiddenChecksAndThePivotButtons) {
    MakeBox({0, 0, 0}, {2, 2, 2});
    Use();
    for (int id : {CToolScale::ID_ALLOW_INSIDE_OUT, CToolScale::ID_FLIP_NORMALS, CToolScale::ID_MOVE_FROM_CENTER}) {
        EXPECT_FALSE(tool.Dialog().IsShown(id)) << id;
        EXPECT_FALSE(tool.Dialog().IsEnabled(id)) << id;
    }
    // The bounds centre is (1, 1, 1), and each axis's pivot drops its own coordinate.
    ScaleExpectNear(tool.Pivots.raw[2], {1, 1, 0}, "Activate: the bounds centre");
    ScaleExpectNear(tool.Pivots.raw[0], {0, 1, 1});
    tool.Dialog().Click(CToolScale::ID_PIVOTS_ORIGIN);
    ScaleExpectNear(tool.Pivots.effective[1], {0, 0, 0});
    tool.Dialog().Click(CToolScale::ID_PIVOTS_BOUNDS);
    ScaleExpectNear(tool.Pivots.effective[1], {1, 0, 1});
}

TEST_F(ScaleTest, AClickRemovesNothingAndRecordsNothing) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    // An unrelated flat triangle elsewhere, not selected.
    CGroup* other = driver.doc.GetGroup(driver.doc.CreateGroup("Other"));
    // a and b coincide, so this triangle is already flat. It lies in another group and is
    // unselected.
    auto* a = new CVertex(5, 5, 5, false);
    auto* b = new CVertex(5, 5, 5, false);
    auto* c = new CVertex(6, 5, 5, false);
    for (CVertex* v : {a, b, c}) driver.doc.AddVertex(v);
    other->AddTriangle(new CTriangle(a, b, c));
    driver.doc.SaveState("Other");
    Use();
    // A click away from the box records nothing. The handle drag that follows records one step.
    driver.Click({4, 4, 0});
    driver.Drag({1, 1, 0}, {1.5f, 1.5f, 0}, 2);
    EXPECT_EQ(other->triangles.GetSize(), 1) << "only squashed triangles at the selection go";
    // Fixture, Other and one Scale step.
    EXPECT_EQ(driver.UndoSteps(), 3);
}

TEST_F(ScaleTest, CursorShapesOverTheHandles) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    // Indexed by handle, with entry 0 as padding. Opposite corners share a diagonal arrow, and
    // edges get a straight one.
    const ECursorKind expected[9] = {ECursorKind::Arrow,    ECursorKind::SizeNWSE, ECursorKind::SizeNS,
                                     ECursorKind::SizeNESW, ECursorKind::SizeWE,   ECursorKind::SizeNWSE,
                                     ECursorKind::SizeNS,   ECursorKind::SizeNESW, ECursorKind::SizeWE};
    for (int handle = 1; handle <= 8; ++handle) {
        driver.Move(tool.HandlePosition(handle));
        EXPECT_EQ(tool.HandleUnderCursor(), handle);
        // SetCursor reports that the tool chose the cursor in an axis view.
        ASSERT_TRUE(driver.SetCursor());
        EXPECT_EQ(driver.Active().cursorKind, expected[handle]) << handle;
    }
    driver.Move({4, 3, 0});
    driver.SetCursor();
    EXPECT_EQ(driver.Active().cursorKind, ECursorKind::Arrow);
    driver.SetActiveView(3);
    // In a free view it returns false and leaves the cursor as it is.
    EXPECT_FALSE(driver.SetCursor()) << "the free views keep their cursor";
}

TEST_F(ScaleTest, OverlayShowsTheBoxAndTheGizmo) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    // Hovering inside 1.5 r fills that square.
    driver.Move({1.2f, 0.5f, 0});  // ring 2
    CRecordingPainter& painter = driver.Paint(0);
    const auto points = painter.Batches(EPrimitive::Points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->points.size(), 8u);
    EXPECT_EQ(points[0]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_SIZEFRAME)));
    // The two filled quads are the pivot square and the hovered 1.5 r square.
    EXPECT_EQ(painter.Batches(EPrimitive::Quads).size(), 2u) << "the pivot square and the 1.5 r square filled";
    EXPECT_EQ(painter.Batches(EPrimitive::LineLoop).size(), 4u) << "three squares and the box";
    EXPECT_EQ(painter.Count("BoxWire"), 0);
    EXPECT_EQ(driver.Paint(3).Count("BoxWire"), 1) << "the free views show the box";
}

struct ScaleFaceTest : ScaleTest {
    // Makes view 3 active with the camera's pitch and yaw at zero before any hover.
    void Face3D() {
        Use();
        driver.SetActiveView(3);
        driver.views[3].camera.pitch = 0;
        driver.views[3].camera.yaw = 0;
    }
    SViewPoint Centre() { return SViewPoint{200, 150}; }
};

TEST_F(ScaleFaceTest, AFaceDragTapersAlongTheFaceAxis) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Face3D();
    driver.MoveAt(Centre());
    // The hover at this point grabbed a face of the box.
    ASSERT_TRUE(tool.PerspectiveGrab);
    const int face = tool.GrabbedFace;
    // Either z face can come first here, so both are accepted.
    EXPECT_TRUE(face == 2 || face == 5) << face;
    driver.DragAt(Centre(), SViewPoint{Centre().x + 40, Centre().y}, 2);
    // The grabbed face widens most, the opposite face keeps its size.
    const float nearZ = face == 2 ? 1.0f : -1.0f;
    float grabbedWidth = 0, oppositeWidth = 0;
    for (const CVertex* v : vertices) {
        EXPECT_NEAR(std::fabs(v->z), 1.0f, 1e-6) << "the face axis keeps its size";
        // Vertices on the grabbed face count towards its half width. All the others count towards
        // the opposite face's.
        if (v->z == nearZ) grabbedWidth = std::max(grabbedWidth, std::fabs(v->x));
        else oppositeWidth = std::max(oppositeWidth, std::fabs(v->x));
        EXPECT_NEAR(std::fabs(v->y), 1.0f, 1e-5) << "only x is dragged";
    }
    EXPECT_GT(grabbedWidth, 1.0f);
    EXPECT_NEAR(oppositeWidth, 1.0f, 1e-5);
    EXPECT_EQ(driver.UndoLabel(), "Scale");
    // The face drag took the mouse, so the camera did not move.
    EXPECT_EQ(driver.views[3].Count("Navigate"), 0);
}

TEST_F(ScaleFaceTest, AFlatSelectionOffersNoFaceAcrossItsFlatAxis) {
    // Vertices i and i + 4 coincide, so the box has no depth along the viewing axis.
    MakeBox({-1, -1, 0}, {1, 1, 0});  // flat in z, seen face on
    Face3D();
    driver.MoveAt(Centre());
    // There is no face to grab across a zero-size axis.
    EXPECT_FALSE(tool.PerspectiveGrab);
    EXPECT_EQ(driver.Paint(3).Count("BoxWire"), 0) << "no box drawn";
    driver.DragAt(Centre(), SViewPoint{Centre().x + 40, Centre().y}, 2);
    // Without a grab, the drag moves the camera and records nothing.
    EXPECT_GT(driver.views[3].Count("Navigate"), 0);
    for (const CVertex* v : vertices) EXPECT_TRUE(Finite(v->GetPosition()));
    EXPECT_EQ(driver.UndoSteps(), 1);
}

TEST_F(ScaleTest, UndoInTheMiddleOfADragForgetsThePressRecords) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    // An extra step, so that undo has a state to go back to.
    driver.doc.SaveState("Before");
    Use();
    driver.Move({1, 1, 0});
    driver.Press({1, 1, 0});
    driver.Move({2, 2, 0});
    // Undo during the drag drops the press-time snapshot and ends the handle drag.
    driver.Undo();
    EXPECT_TRUE(tool.Snapshot.empty());
    EXPECT_FALSE(tool.HandleDrag);
    driver.Move({3, 3, 0});  // still held: nothing of the old model is touched
    driver.Release({3, 3, 0});
    ScaleExpectNear(Hi(), {1, 1, 1}, "the model as the undo left it");
    // Only "Fixture" remains.
    EXPECT_EQ(driver.UndoSteps(), 1);
}

TEST_F(ScaleTest, EscapeInTheMiddleOfADragRecordsWhatItScaled) {
    MakeBox({-1, -1, -1}, {1, 1, 1});
    Use();
    driver.Move({1, 1, 0});
    driver.Press({1, 1, 0});
    driver.Move({2, 2, 0});
    // Escape ends the drag and records the growth made up to (2, 2).
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(driver.UndoLabel(), "Scale");
    driver.Move({3, 3, 0});
    driver.Release({3, 3, 0});
    // The move to (3, 3) after Escape changed nothing.
    ScaleExpectNear(Hi(), {2, 2, 1});
    EXPECT_EQ(driver.UndoSteps(), 2);
}

}  // namespace
