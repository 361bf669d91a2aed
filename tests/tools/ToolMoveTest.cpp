// The move tool: the grid jump and whole steps of a snapped drag, the axis
// locks of the centre handles, typed moves with and without clones, the
// free views' drag along a picked face, the dialog's refusals, and what
// Escape and undo in the middle of a drag leave behind.
#include <gtest/gtest.h>

#include <string>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolColours.h"
#include "tools/ToolMove.h"
#include "ToolDriver.h"

namespace {

// Each component is checked on its own within 1e-4, and the label is added to every failure, so a
// check inside a loop shows which point failed.
void MoveExpectNear(const CVector3& actual, const CVector3& expected, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

// Each move test shares this fixture: a driver that holds the document, the views and the host,
// plus one move tool. group and vertices stay null and empty until MakeQuad runs;
// ACloneCountOfZeroTurnsIntoOne never calls it.
struct MoveTest : testing::Test {
    CToolDriver driver;
    CToolMove tool;
    CGroup* group = nullptr;
    std::vector<CVertex*> vertices;

    // A quad of two triangles in group "G", from (x0, y0) to (x1, y1) at z, all selected.
    void MakeQuad(float x0, float y0, float x1, float y1, float z = 0.0f, const std::string& name = "G") {
        group = driver.doc.GetGroup(driver.doc.CreateGroup(name));
        // Corners are listed in order (x0,y0), (x1,y0), (x1,y1), (x0,y1), so vertices[2] is always
        // the (x1, y1) corner. Both triangles share corners 0 and 2.
        CVertex* v[4] = {new CVertex(x0, y0, z, true), new CVertex(x1, y0, z, true), new CVertex(x1, y1, z, true),
                         new CVertex(x0, y1, z, true)};
        for (CVertex* vertex : v) {
            driver.doc.AddVertex(vertex);
            vertices.push_back(vertex);
        }
        group->AddTriangle(new CTriangle(v[0], v[1], v[2]));
        group->AddTriangle(new CTriangle(v[0], v[2], v[3]));
        for (CTriangle* t : group->triangles) t->selected = true;
        // Normals and the selection lists are rebuilt before SaveState, so "Fixture" is the
        // baseline step. That is why a test that records nothing expects UndoSteps() to be 1, and
        // a single recorded move expects 2.
        driver.doc.CalculateNormals();
        driver.doc.RebuildSelection();
        driver.doc.SaveState("Fixture");
    }
    void Use() { driver.Use(tool, TOOL_MOVE); }
    // The middle pixel of the active view; the hover offsets of the lock cases are measured from
    // it.
    SViewPoint Centre() { return SViewPoint{driver.Active().width / 2, driver.Active().height / 2}; }
    // The text is set and then CONTROL_CHANGED is sent, the same pair a user's edit produces. The
    // tool reads the field only through that notification.
    void Type(int id, const std::string& text) {
        tool.Dialog().SetEditText(id, text);
        tool.Dialog().Notify(id, CONTROL_CHANGED);
    }
};

// The quad's top corner starts at (0.3, 0, 0). With a step of 1, the first move only jumps it to
// (0, 0, 0), a shift of -0.3. After that, the travel from the press point is rounded to whole
// steps.
TEST_F(MoveTest, SnappedDragJumpsToTheGridThenMovesInWholeSteps) {
    MakeQuad(-1.7f, -2.0f, 0.3f, 0.0f);
    Use();
    driver.host.snapToGrid = true;
    driver.host.snapStep = 1.0f;
    driver.Move({5, 5, 0});
    driver.Press({5, 5, 0});
    driver.Move({5.3f, 5, 0});
    // The first move only puts the top corner on the grid.
    MoveExpectNear(driver.doc.GetBoundsMax(true), {0, 0, 0}, "after the first move");
    // Travel counts from the press, not from the last move: (7.4, 6.6) - (5, 5) = (2.4, 1.6),
    // which rounds to (2, 2). Added to the jumped corner, that gives (2, 2, 0).
    driver.Move({7.4f, 6.6f, 0});
    MoveExpectNear(driver.doc.GetBoundsMax(true), {2, 2, 0}, "travel (2.4, 1.6) snapped");
    // Moving back gives a travel of (1.4, 0.2), which rounds to (1, 0). The snapped offset is
    // worked out again on each move, not added to the last one.
    driver.Move({6.4f, 5.2f, 0});
    MoveExpectNear(driver.doc.GetBoundsMax(true), {1, 0, 0}, "travel (1.4, 0.2) snapped");
    driver.Release({6.4f, 5.2f, 0});
    // The whole drag, grid jump included, is a single undo step on top of the fixture.
    EXPECT_EQ(driver.UndoLabel(), "Move");
    EXPECT_EQ(driver.UndoSteps(), 2);
}

TEST_F(MoveTest, AGridJumpEndingOnThePressPixelIsRecorded) {
    MakeQuad(-1.7f, -2.0f, 0.3f, 0.0f);
    Use();
    driver.host.snapToGrid = true;
    driver.Move({5, 5, 0});
    driver.Press({5, 5, 0});
    // The cursor never leaves the press pixel, so the only change is the -0.3 grid jump. The
    // release still records it, and undo must put the corner back at 0.3.
    driver.Move({5, 5, 0});
    driver.Release({5, 5, 0});
    MoveExpectNear(driver.doc.GetBoundsMax(true), {0, 0, 0});
    EXPECT_EQ(driver.UndoLabel(), "Move");
    driver.Undo();
    MoveExpectNear(driver.doc.GetBoundsMax(true), {0.3f, 0, 0}, "the jump is undone with its step");
}

struct SLockCase {
    int mode;
    int dx, dy;         // hover pixel offset from the view's centre
    CVector3 expected;  // the movement of a drag by 20 pixels right and 20 up
};

class MoveLocks : public MoveTest, public testing::WithParamInterface<SLockCase> {};

// Vertex 0's movement after the drag shows which axes the hovered handle left free. A handle locks
// only while the cursor is less than 3 pixels off its line and less than 50 pixels along it.
TEST_P(MoveLocks, TheHoveredHandleLeavesOnlyItsAxisFree) {
    const SLockCase& c = GetParam();
    MakeQuad(-1, -1, 1, 1);
    Use();
    driver.views[0].SetViewMode(c.mode);
    const SViewPoint from{Centre().x + c.dx, Centre().y + c.dy};
    const CVector3 before = vertices[0]->GetPosition();
    // The drag goes 20 pixels right and 20 up from the hover point, in 2 steps. At zoom 10 that is
    // 2 units each way.
    driver.DragAt(from, SViewPoint{from.x + 20, from.y - 20}, 2);
    MoveExpectNear(vertices[0]->GetPosition() - before, c.expected, "mode " + std::to_string(c.mode));
}

// Zoom 10: 20 pixels are 2 units. Screen right and up are +x, +y in Front,
// +x, -z in Top, +z, +y in Left.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveLocks,
    testing::Values(SLockCase{VIEW_FRONT, 1, 20, {0, 2, 0}},    // vertical handle: y only
                    SLockCase{VIEW_FRONT, 2, -49, {0, 2, 0}},   // still within 3 and 50 pixels
                    SLockCase{VIEW_FRONT, 3, 20, {2, 2, 0}},    // 3 pixels off the line: free
                    SLockCase{VIEW_FRONT, 1, 50, {2, 2, 0}},    // 50 pixels along: free
                    SLockCase{VIEW_FRONT, 20, 1, {2, 0, 0}},    // horizontal handle: x only
                    SLockCase{VIEW_FRONT, 60, 60, {2, 2, 0}},   // away from both
                    SLockCase{VIEW_TOP, 1, 20, {0, 0, -2}},     // vertical handle: z only
                    SLockCase{VIEW_TOP, 20, 1, {2, 0, 0}},
                    SLockCase{VIEW_LEFT, 1, 20, {0, 2, 0}},     // vertical handle: y only
                    SLockCase{VIEW_LEFT, 20, 1, {0, 0, 2}},
                    SLockCase{VIEW_LEFT, 60, 60, {0, 2, 2}}));

TEST_F(MoveTest, OverlayDrawsTheFreeAxisInTheActiveColour) {
    MakeQuad(-1, -1, 1, 1);
    Use();
    // One pixel right of the centre and 20 pixels off it sits on the vertical handle. That locks x
    // and leaves only y free.
    driver.MoveAt(SViewPoint{Centre().x + 1, Centre().y + 20});  // vertical handle: x locked
    ASSERT_TRUE(tool.LockX);
    ASSERT_FALSE(tool.LockY);
    CRecordingPainter& painter = driver.Paint(0);
    const uint32_t active = static_cast<uint32_t>(g_settings.GetInt(COLOR_ACTIVE));
    // The locked axis is drawn in its own axis colour dimmed to 0.8. The free axis is drawn in the
    // active colour.
    const uint32_t xArrow = ScaledColour(static_cast<uint32_t>(g_settings.GetInt(COLOR_X)), 0.8f);
    const auto lines = painter.Batches(EPrimitive::Lines);
    ASSERT_EQ(lines.size(), 2u);
    // Zoom 10, 100 handle units = 50 pixels = 5 units: x reaches 65 units, y 60.
    EXPECT_NEAR(lines[0]->points[1].x - lines[0]->points[0].x, 6.5f, 1e-4);
    EXPECT_EQ(lines[0]->colour, xArrow) << "the locked x line";
    EXPECT_NEAR(lines[1]->points[1].y - lines[1]->points[0].y, 6.0f, 1e-4);
    EXPECT_EQ(lines[1]->colour, active) << "the free y line";
    EXPECT_EQ(painter.Batches(EPrimitive::Triangles).size(), 2u) << "two arrowheads per axis";
    // A depth of 0 means every matrix the overlay pushed was popped again.
    EXPECT_EQ(painter.MatrixDepth(), 0);
    // View 3 is a free view, so the overlay adds nothing there.
    EXPECT_EQ(driver.Paint(3).Count("Batch"), 0) << "nothing in the free views";
}

// spread is one of the SPREAD_ values. offsets holds the x shift of copies 1 to 3 for a typed x of
// 9 and a count of 3. Interpolating gives 9·j/3 = 3, 6, 9; extrapolating gives 9·j = 9, 18, 27.
struct SCloneCase {
    int spread;
    float offsets[3];
};

class MoveTypedClones : public MoveTest, public testing::WithParamInterface<SCloneCase> {};

TEST_P(MoveTypedClones, SpreadsTheCopiesAndSelectsThem) {
    const SCloneCase& c = GetParam();
    MakeQuad(0, 0, 1, 1);
    Use();
    CToolDialog& dialog = tool.Dialog();
    dialog.Click(CToolMove::ID_CLONE);
    EXPECT_TRUE(dialog.IsEnabled(CToolMove::ID_COUNT));
    dialog.Click(c.spread == 0 ? CToolMove::ID_INTERPOLATE : CToolMove::ID_EXTRAPOLATE);
    Type(CToolMove::ID_COUNT, "3");
    Type(CToolMove::ID_X, "9");
    dialog.Click(CToolMove::ID_MOVE);

    CState& state = *driver.doc.workingState;
    // The source group plus three copies; 4 source vertices plus 4 for each copy gives 16.
    ASSERT_EQ(state.groups.GetSize(), 4);
    ASSERT_EQ(state.vertices.GetSize(), 16);
    for (int j = 1; j <= 3; ++j) {
        const CGroup* copy = state.groups.GetAt(j);
        EXPECT_EQ(copy->name, "G - Clone " + std::to_string(j));
        ASSERT_EQ(copy->triangles.GetSize(), 2);
        for (const CTriangle* t : copy->triangles) {
            EXPECT_TRUE(t->selected);
            for (int k = 0; k < 3; ++k) {
                // Each copied triangle is matched with the source triangle at the same index in
                // its group, corner by corner.
                const CVertex* source = group->triangles.GetAt(copy->IndexOfTriangle(t))->vertices[k];
                MoveExpectNear(t->vertices[k]->GetPosition(), source->GetPosition() + CVector3(c.offsets[j - 1], 0, 0));
            }
        }
    }
    // After the move the selection passes to the copies: 3 copies × 4 vertices = 12. The clone
    // box, the count field and the X offset are all reset, and every copy shares one undo step.
    for (const CVertex* v : vertices) EXPECT_FALSE(v->selected) << "the source is no longer selected";
    MoveExpectNear(vertices[2]->GetPosition(), {1, 1, 0}, "the source stays");
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 12);
    EXPECT_FALSE(dialog.IsChecked(CToolMove::ID_CLONE));
    EXPECT_FALSE(dialog.IsEnabled(CToolMove::ID_COUNT));
    EXPECT_EQ(dialog.GetEditText(CToolMove::ID_X), "0");
    EXPECT_EQ(driver.UndoLabel(), "Move");
    EXPECT_EQ(driver.UndoSteps(), 2);
}

INSTANTIATE_TEST_SUITE_P(Spreads, MoveTypedClones,
                         testing::Values(SCloneCase{CToolMove::SPREAD_INTERPOLATE, {3, 6, 9}},
                                         SCloneCase{CToolMove::SPREAD_EXTRAPOLATE, {9, 18, 27}}));

// With vertex 3 deselected, only corners 0, 1 and 2 are selected. Each copy therefore gets 3
// vertices and one triangle, and two copies add 6 vertices.
TEST_F(MoveTest, ClonesCopyOnlyFullySelectedTrianglesAndKeepTheirSmoothing) {
    MakeQuad(0, 0, 1, 1);
    CSmoothingGroup* smooth = driver.doc.workingState->smoothingGroups.GetAt(
        driver.doc.CreateSmoothingGroup("S"));
    smooth->AddTriangle(group->triangles.GetAt(0));
    // This corner normal is set by hand after CalculateNormals. The copy must carry this exact
    // value and the same smoothing group pointer.
    group->triangles.GetAt(0)->cornerNormals[1] = CVector3(0, 0.6f, 0.8f);
    // Deselect vertex 3: only triangle 0 (corners 0, 1, 2) keeps three selected corners.
    vertices[3]->selected = false;
    driver.doc.RebuildSelection();
    Use();
    // The fields are set directly, and UpdateDialog shows them in the dialog. OnOK then runs the
    // typed move without a click.
    tool.Clone = true;
    tool.CloneCount = 2;
    tool.UpdateDialog();
    Type(CToolMove::ID_Z, "1");
    tool.OnOK();
    CState& state = *driver.doc.workingState;
    ASSERT_EQ(state.groups.GetSize(), 3);
    EXPECT_EQ(state.vertices.GetSize(), 4 + 3 * 2) << "every listed vertex is copied";
    const CTriangle* copy = state.groups.GetAt(1)->triangles.GetAt(0);
    EXPECT_EQ(state.groups.GetAt(1)->triangles.GetSize(), 1);
    EXPECT_EQ(copy->smoothingGroup, smooth);
    MoveExpectNear(copy->cornerNormals[1], {0, 0.6f, 0.8f});
    // Interpolating 2 copies over z = 1 puts copy 1 at 0.5 and copy 2 at 1.
    MoveExpectNear(copy->vertices[0]->GetPosition(), {0, 0, 0.5f}, "interpolated: half of z = 1 for copy 1");
}

TEST_F(MoveTest, ACloneCountOfZeroTurnsIntoOne) {
    // No geometry is needed: this checks only the dialog's handling of the count field.
    Use();
    Type(CToolMove::ID_COUNT, "0");
    EXPECT_EQ(tool.Dialog().GetEditText(CToolMove::ID_COUNT), "1");
    EXPECT_EQ(tool.CloneCount, 1);
    Type(CToolMove::ID_COUNT, "");
    // Neither the zero nor the empty text raises a message; the value is corrected or left alone
    // quietly.
    EXPECT_EQ(tool.CloneCount, 1) << "an empty edit is left alone";
    Type(CToolMove::ID_COUNT, "7");
    EXPECT_EQ(tool.CloneCount, 7);
    EXPECT_TRUE(driver.host.messages.empty());
}

TEST_F(MoveTest, TypedMoveMovesTheListedVerticesAndRefreshesNormals) {
    MakeQuad(0, 0, 1, 1);
    // A hidden selected vertex is not on the list and stays put.
    auto* hidden = new CVertex(5, 5, 5, true);
    hidden->visible = false;
    driver.doc.AddVertex(hidden);
    // Only corner 2 of the quad moves: its triangles tilt.
    for (CVertex* v : vertices) v->selected = v == vertices[2];
    driver.doc.RebuildSelection();
    Use();
    Type(CToolMove::ID_Z, "1");
    tool.Dialog().Click(CToolMove::ID_MOVE);
    MoveExpectNear(vertices[2]->GetPosition(), {1, 1, 1});
    MoveExpectNear(hidden->GetPosition(), {5, 5, 5}, "hidden");
    // A freshly computed face normal must equal the stored one, which shows the tool refreshed the
    // normals after the move.
    for (CTriangle* t : group->triangles) {
        const CVector3 stored = t->faceNormal;
        t->ComputeFaceNormal();
        MoveExpectNear(stored, t->faceNormal, "face normal is current");
        MoveExpectNear(t->cornerNormals[0], t->faceNormal, "corner normals follow");
    }
    EXPECT_EQ(driver.UndoLabel(), "Move");
}

class MoveRefusals : public MoveTest, public testing::WithParamInterface<const char*> {};

// X holds a valid 2 and Y does not. The whole move is refused, X included, with one message and no
// new undo step.
TEST_P(MoveRefusals, ANonNumberIsRefusedAndChangesNothing) {
    MakeQuad(0, 0, 1, 1);
    Use();
    Type(CToolMove::ID_X, "2");
    Type(CToolMove::ID_Y, GetParam());
    tool.Dialog().Click(CToolMove::ID_MOVE);
    EXPECT_EQ(driver.host.MessageTexts(), std::vector<std::string>{"Please enter a number."});
    MoveExpectNear(vertices[2]->GetPosition(), {1, 1, 0});
    EXPECT_EQ(driver.UndoSteps(), 1);
}

// An overflowing value and the infinite and not-a-number spellings are refused just like plain
// text.
INSTANTIATE_TEST_SUITE_P(Texts, MoveRefusals, testing::Values("nan", "1e999", "abc", "inf"));

TEST_F(MoveTest, TypedMoveWithNothingSelectedOrZeroOffsetDoesNothing) {
    MakeQuad(0, 0, 1, 1);
    Use();
    // With zero offsets nothing is recorded. With nothing selected the X = 1 move records nothing
    // either, so the fixture stays the only step.
    tool.Dialog().Click(CToolMove::ID_MOVE);  // all offsets 0
    driver.doc.SelectNone();
    Type(CToolMove::ID_X, "1");
    tool.Dialog().Click(CToolMove::ID_MOVE);
    EXPECT_EQ(driver.UndoSteps(), 1);
    MoveExpectNear(vertices[0]->GetPosition(), {0, 0, 0});
}

TEST_F(MoveTest, EnterInAViewRunsTheTypedMove) {
    MakeQuad(0, 0, 1, 1);
    Use();
    Type(CToolMove::ID_X, "1.5");
    // Return in a view runs the typed offset just as the Move button does. Vertex 0 goes from the
    // origin to x = 1.5.
    driver.Key(VK_RETURN);
    MoveExpectNear(vertices[0]->GetPosition(), {1.5f, 0, 0});
}

struct MoveFreeViewTest : MoveTest {
    void SetUp() override {
        // With pitch and yaw at 0, free view 3 faces the quad's +z side, so a press near the
        // centre can hit a selected face.
        MakeQuad(-5, -5, 5, 5);  // facing +z
        Use();
        driver.SetActiveView(3);
        driver.views[3].camera.pitch = 0;
        driver.views[3].camera.yaw = 0;
    }
    // Off the quad's diagonal, where a ray would touch two triangles' edges only.
    SViewPoint OffDiagonal() { return SViewPoint{Centre().x + 5, Centre().y + 3}; }
};

// A press and release with no motion on a selected face still records a Move step.
TEST_F(MoveFreeViewTest, APressOnASelectedFaceRecordsEvenWithoutMotion) {
    driver.ClickAt(OffDiagonal());
    EXPECT_EQ(driver.UndoLabel(), "Move");
    EXPECT_EQ(driver.UndoSteps(), 2);
}

TEST_F(MoveFreeViewTest, DraggingAPickedFaceMovesAlongItsNormal) {
    // The drag runs in 4 steps. x and y must stay exactly unchanged, so the movement runs only
    // along the face normal. The camera must not navigate.
    driver.DragAt(OffDiagonal(), SViewPoint{OffDiagonal().x + 40, OffDiagonal().y + 25}, 4);
    const CVector3 p = vertices[0]->GetPosition();
    EXPECT_FLOAT_EQ(p.x, -5.0f);
    EXPECT_FLOAT_EQ(p.y, -5.0f);
    EXPECT_GT(p.z, 0.0f) << "rightwards moves along +z";
    EXPECT_EQ(driver.views[3].Count("Navigate"), 0);
    EXPECT_EQ(driver.UndoLabel(), "Move");
}

TEST_F(MoveFreeViewTest, APressThatMissesLeavesTheCameraToTheView) {
    // The press hits no face, so the drag is handed to the view's navigation and the model is left
    // untouched.
    driver.views[3].camera.yaw = 90;  // the sheet is seen edge-on: nothing to hit
    driver.DragAt(Centre(), SViewPoint{Centre().x + 40, Centre().y}, 4);
    EXPECT_GT(driver.views[3].Count("Navigate"), 0);
    EXPECT_EQ(driver.UndoSteps(), 1);
    MoveExpectNear(vertices[0]->GetPosition(), {-5, -5, 0});
}

TEST_F(MoveTest, ShiftOrCtrlLeavesTheDragToTheView) {
    MakeQuad(0, 0, 1, 1);
    Use();
    // With Control held, the drag in the Front view goes to navigation instead of the tool.
    driver.Drag({5, 5, 0}, {7, 5, 0}, 2, MK_CONTROL);
    MoveExpectNear(vertices[0]->GetPosition(), {0, 0, 0});
    EXPECT_GT(driver.views[0].Count("Navigate"), 0);
    EXPECT_EQ(driver.UndoSteps(), 1);
}

TEST_F(MoveTest, UndoInTheMiddleOfACloneDragForgetsTheCopies) {
    MakeQuad(0, 0, 1, 1);
    // This second step lets the mid-drag undo go back to "Fixture" instead of having nothing to
    // undo.
    driver.doc.SaveState("Before");  // the undo goes back to the fixture
    Use();
    tool.Dialog().Click(CToolMove::ID_CLONE);
    driver.Move({5, 5, 0});
    driver.Press({5, 5, 0});
    driver.Move({6, 5, 0});
    // Pressing and moving with Clone checked has already added 4 copy vertices.
    ASSERT_EQ(driver.doc.workingState->vertices.GetSize(), 8);
    driver.Undo();  // the copies' model is gone
    EXPECT_TRUE(tool.GetClones().IsEmpty());
    EXPECT_FALSE(tool.Clone);
    // The rest of the held drag must do nothing. After undo the history stands at the fixture
    // alone, with 4 vertices.
    driver.Move({7, 5, 0});  // the button is still down
    driver.Release({7, 5, 0});
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 4) << "the model as the undo left it";
    EXPECT_EQ(driver.UndoSteps(), 1);

    // The next clone drag copies the restored selection.
    tool.Dialog().Click(CToolMove::ID_CLONE);
    driver.Drag({5, 5, 0}, {6, 5, 0}, 2);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 8);
    EXPECT_EQ(driver.UndoLabel(), "Move");
}

TEST_F(MoveTest, EscapeInTheMiddleOfACloneDragKeepsAndRecordsWhatItDid) {
    MakeQuad(0, 0, 1, 1);
    Use();
    tool.Dialog().Click(CToolMove::ID_CLONE);
    driver.Move({5, 5, 0});
    driver.Press({5, 5, 0});
    driver.Move({7, 5, 0});
    // Escape records the clone drag at once, empties the clone list and unchecks Clone.
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(driver.UndoLabel(), "Move");
    EXPECT_TRUE(tool.GetClones().IsEmpty());
    EXPECT_FALSE(tool.Dialog().IsChecked(CToolMove::ID_CLONE));
    // Vertex 4 is the first copied vertex. Its position at Escape must survive the moves and the
    // release that follow.
    const CVector3 copy = driver.doc.workingState->vertices.GetAt(4)->GetPosition();
    driver.Move({9, 5, 0});  // still held: the drag has ended
    driver.Release({9, 5, 0});
    MoveExpectNear(driver.doc.workingState->vertices.GetAt(4)->GetPosition(), copy);
    // The release adds no step of its own. Undoing the one Move step removes the copies.
    EXPECT_EQ(driver.UndoSteps(), 2);
    driver.Undo();
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 4);
}

TEST_F(MoveTest, AClickWithCloneCheckedTurnsItOffAndCopiesInPlace) {
    MakeQuad(0, 0, 1, 1);
    Use();
    tool.Dialog().Click(CToolMove::ID_CLONE);
    driver.Move({5, 5, 0});
    // The press and release land on the same pixel, so the copies sit exactly on the source. They
    // are still recorded, and Clone turns off.
    driver.Press({5, 5, 0});
    driver.Move({5, 5, 0});
    driver.Release({5, 5, 0});
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 8);
    EXPECT_EQ(driver.UndoLabel(), "Move") << "the copies are recorded";
    EXPECT_FALSE(tool.Clone);
}

}  // namespace
