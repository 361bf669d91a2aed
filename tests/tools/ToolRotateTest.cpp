// The rotate tool: the cursor angle and its snapping, turning about the
// effective pivot with the normals, the pivot circle and pivot drags, the
// clones and their spacing, the status text, and Escape and undo in the
// middle of a drag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolRotate.h"
#include "ToolDriver.h"

namespace {

constexpr double kRotatePi = 3.14159265358979323846;

// Compares each component separately against the same tolerance. The default of 1e-4 covers float
// rounding after a turn, and the label names the point in any failure message.
void ExpectNear(const CVector3& actual, const CVector3& expected, const std::string& what = "", double tolerance = 1e-4) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// (0, 1, 0) turned by degrees about z, in the tool's sense (towards +x).
CVector3 TurnedUp(double degrees, float radius = 1.0f) {
    // Degrees become radians. Sine goes on x and cosine on y, so 0 degrees gives (0, r, 0), 90
    // gives (r, 0, 0) and 45 gives about (0.7071 r, 0.7071 r, 0).
    const double a = degrees * kRotatePi / 180.0;
    return CVector3(static_cast<float>(radius * std::sin(a)), static_cast<float>(radius * std::cos(a)), 0.0f);
}

// Each test gets a fresh driver, document and tool. MakeSquare fills group and vertices, and Use
// activates the tool.
struct RotateTest : testing::Test {
    CToolDriver driver;
    CToolRotate tool;
    CGroup* group = nullptr;
    // Kept in the order they were added: the four square corners are 0 to 3 and the loose vertex
    // is 4. The tests index into this list.
    std::vector<CVertex*> vertices;

    // The Front view at zoom 10 has a pivot circle of radius 5 (50 pixels):
// drags start farther out.
// A square of two triangles about the origin in group name, all selected;
    // vertex 4 is a loose selected vertex at (0, 1, 0).
    void MakeSquare(const std::string& name = "Wall") {
        // The group's name is what the clones' names are built from, for example "Wall - Clone 1".
        group = driver.doc.GetGroup(driver.doc.CreateGroup(name));
        CVertex* v[4] = {new CVertex(-1, -1, 0, true), new CVertex(1, -1, 0, true), new CVertex(1, 1, 0, true),
                         new CVertex(-1, 1, 0, true)};
        for (CVertex* vertex : v) {
            driver.doc.AddVertex(vertex);
            vertices.push_back(vertex);
        }
        group->AddTriangle(new CTriangle(v[0], v[1], v[2]));
        group->AddTriangle(new CTriangle(v[0], v[2], v[3]));
        for (CTriangle* t : group->triangles) t->selected = true;
        // This vertex belongs to no triangle, and its last constructor argument marks it selected.
        // It shows how a vertex on its own is turned or copied.
        auto* loose = new CVertex(0, 1, 0, true);
        driver.doc.AddVertex(loose);
        vertices.push_back(loose);
        // Normals are calculated before the state is saved. The undo history therefore starts with
        // one step, "Fixture", and every UndoSteps count below includes it.
        driver.doc.CalculateNormals();
        driver.doc.RebuildSelection();
        driver.doc.SaveState("Fixture");
    }
    void Use() { driver.Use(tool, TOOL_ROTATE); }
    // The Front view at zoom 100 (0.01 units per pixel): the pivot circle is 0.5 wide.
    void FineZoom() { driver.views[0].camera.zoom = 100.0f; }
    // The point at an angle (degrees from +y towards +x) and radius about the origin.
    static CVector3 AtAngle(double degrees, float radius) { return TurnedUp(degrees, radius); }
    // Picks a snap step by clicking its dialog button, as a user would.
    void SetSnap(int id) { tool.Dialog().Click(id); }
};

// The expected values fix the plane for each axis. Axis 2 measures atan(x/y) from +y towards +x.
// Axis 1 measures from +z towards +x. Axis 0 measures from +y towards +z, so (0, 2, -2) gives -45.
// The results are not in the atan2 range: (-1, -1) about z must give 225, not -135.
TEST(RotateAngles, CursorAngleRunsFromTheSecondPlaneCoordinateTowardsTheFirst) {
    struct SCase {
        CVector3 point;
        int axis;
        double expected;
    } cases[] = {
        {{0, 1, 0}, 2, 0},     {{1, 0, 0}, 2, 90},    {{0, -1, 0}, 2, 180}, {{-1, -1, 0}, 2, 225},
        {{-1, 1, 0}, 2, -45},  {{-1, 0, 0}, 2, -90},  {{0, 1, 1}, 0, 45},   {{1, 0, 1}, 1, 45},
        {{0, 0, 1}, 1, 0},     {{0, 2, -2}, 0, -45},
    };
    for (const SCase& c : cases) {
        // Preset to -1 so that an output left unwritten would fail the comparison.
        double degrees = -1;
        ASSERT_TRUE(CToolRotate::AngleAbout(c.point, CVector3(), c.axis, degrees));
        EXPECT_NEAR(degrees, c.expected, 1e-5) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
    double kept = 7;
    // The point and the pivot differ only along the axis, so the point sits on the pivot in the
    // plane and has no angle. The call fails, and the check below proves the output is left as it
    // was.
    EXPECT_FALSE(CToolRotate::AngleAbout(CVector3(0, 0, 5), CVector3(0, 0, 3), 2, kept)) << "on the pivot";
    EXPECT_EQ(kept, 7);
}

// The middle argument is a step index and the last is the Z flag. Snapping rounds up towards
// +infinity, not away from zero: with index 3, 0.4 becomes 5, 7.1 becomes 10 and -7.1 becomes -5.
// Index 0 without Z leaves the angle unsnapped.
TEST(RotateAngles, SnappingRaisesToTheStep) {
    EXPECT_EQ(CToolRotate::SnapAngle(0.4, 3, false), 5.0f);
    EXPECT_EQ(CToolRotate::SnapAngle(7.1, 3, false), 10.0f);
    EXPECT_EQ(CToolRotate::SnapAngle(-7.1, 3, false), -5.0f);
    EXPECT_EQ(CToolRotate::SnapAngle(3.2, 1, false), 4.0f);
    EXPECT_EQ(CToolRotate::SnapAngle(3.2, 2, false), 4.0f);
    EXPECT_EQ(CToolRotate::SnapAngle(11, 4, true), 20.0f) << "a step wins over 45";
    EXPECT_EQ(CToolRotate::SnapAngle(11, 0, true), 45.0f);
    EXPECT_EQ(CToolRotate::SnapAngle(11.25, 0, false), 11.25f);
    // ReducedTurn brings a turn into (-180, 180]: 190 becomes -170, -180 becomes +180, and 179 is
    // kept.
    EXPECT_EQ(CToolRotate::ReducedTurn(190), -170.0f);
    EXPECT_EQ(CToolRotate::ReducedTurn(-180), 180.0f);
    EXPECT_EQ(CToolRotate::ReducedTurn(179), 179.0f);
}

TEST_F(RotateTest, FiveDegreeSnapTurnsFiveBetweenPointFourAndSevenPointOne) {
    MakeSquare();
    Use();
    // At this zoom the pivot circle is small, so a radius of 1.4 keeps the cursor outside it.
    FineZoom();
    SetSnap(CToolRotate::ID_SNAP_5);
    // The press angle 0.4 rounds up to 5 and the release angle 7.1 rounds up to 10. The turn is
    // the difference of the snapped angles, 10 - 5 = 5.
    driver.Drag(AtAngle(0.4, 1.4f), AtAngle(7.1, 1.4f), 3);
    ExpectNear(vertices[4]->GetPosition(), TurnedUp(5), "the loose vertex");
    // A square corner turned by the same 5 degrees about z through the origin.
    ExpectNear(vertices[2]->GetPosition(), CVector3(TurnAboutAxis({1, 1, 0}, {}, 2, 5)), "a corner");
    // Pane 2 of the status bar held the angle during the drag.
    EXPECT_EQ(driver.host.statusTexts[2], "") << "cleared at the release";
    // The whole drag makes a single undo step.
    EXPECT_EQ(driver.UndoLabel(), "Rotate");
}

TEST_F(RotateTest, ZAtThePressTurnsIn45DegreeSteps) {
    MakeSquare();
    Use();
    FineZoom();
    // Moving first puts the cursor at the press point before the button goes down.
    driver.Move(AtAngle(10, 1.4f));
    driver.HoldZ(true);
    driver.Press(AtAngle(10, 1.4f));
    driver.HoldZ(false);  // only the press counts
    driver.Move(AtAngle(60, 1.4f));
    // The press angle 10 snaps up to 45 and the cursor angle 60 to 90, giving a turn of 45.
    ExpectNear(vertices[4]->GetPosition(), TurnedUp(45), "45 to 90");
    driver.Move(AtAngle(100, 1.4f));
    // The cursor angle 100 snaps up to 135, which is 90 past the snapped press angle of 45.
    ExpectNear(vertices[4]->GetPosition(), TurnedUp(90), "45 to 135");
    driver.Release(AtAngle(100, 1.4f));
}

TEST_F(RotateTest, InsideThePivotCircleNothingTurns) {
    MakeSquare();
    Use();
    FineZoom();
    driver.Move(AtAngle(0, 1.4f));
    driver.Press(AtAngle(0, 1.4f));
    // A cursor this close to the pivot has no usable angle, so the model keeps its last turn,
    // which here is none.
    driver.Move(AtAngle(90, 0.2f));  // within 0.5 of the pivot
    ExpectNear(vertices[4]->GetPosition(), {0, 1, 0});
    driver.Move({0.99f, 0.99f, 0});  // exactly 45 degrees
    // The move into the circle did not disturb the reference angle. The next move outside turns by
    // 45 from the press at 0.
    ExpectNear(vertices[4]->GetPosition(), TurnedUp(45), "counted from the last applied angle");
    driver.Release({0.99f, 0.99f, 0});
}

TEST_F(RotateTest, TheTurnGoesAboutTheEffectivePivotAndTurnsInteriorNormals) {
    MakeSquare();
    Use();
    // With grid snap at step 1, a dragged pivot keeps its raw place but turns about its snapped
    // place.
    driver.host.snapToGrid = true;
    driver.host.snapStep = 1.0f;
    // Drag the Front pivot from the origin to (0.3, 0.2): the turn uses (0, 0) snapped,
    // while angles are measured about the raw (0.3, 0.2).
    driver.Drag({0, 0, 0}, {0.3f, 0.2f, 0}, 1);
    ExpectNear(tool.Pivots.raw[2], {0.3f, 0.2f, 0});
    ExpectNear(tool.Pivots.effective[2], {0, 0, 0});
    EXPECT_EQ(driver.UndoLabel(), "Rotate") << "a pivot drag that moved records";
    // Both points lie on the raw pivot's axes, straight above it and then to its right. That makes
    // 90 degrees about the raw pivot, but the vertices turn about the snapped origin, so (0, 1)
    // goes to (1, 0) and (-1, -1) goes to (-1, 1).
    driver.Drag({0.3f, 10.2f, 0}, {10.3f, 0.2f, 0}, 4);  // a quarter turn about the raw pivot
    ExpectNear(vertices[4]->GetPosition(), {1, 0, 0});
    ExpectNear(vertices[0]->GetPosition(), {-1, 1, 0});
    // A turn about z keeps the square in its plane, so every face and corner normal stays +z.
    for (CTriangle* t : group->triangles) {
        ExpectNear(t->faceNormal, {0, 0, 1});
        for (const CVector3& n : t->cornerNormals) ExpectNear(n, {0, 0, 1});
    }
}

TEST_F(RotateTest, BorderNormalsAreRecomputedAndInteriorOnesTurned) {
    MakeSquare();
    // A tilted neighbour on corner 1 that stays put: corner 1 is on the border.
    auto* outside = new CVertex(2, -1, 1, false);
    // The last argument is false, so this vertex is unselected and stays put while the square
    // turns.
    driver.doc.AddVertex(outside);
    group->AddTriangle(new CTriangle(vertices[1], outside, vertices[2]));
    // Rebuilt because the group gained a triangle after the fixture.
    driver.doc.RebuildSelection();
    Use();
    // Turn about y in the Top view: interior corners keep pace with their faces.
    driver.views[0].SetViewMode(VIEW_TOP);
    driver.Drag({0, 0, -10}, {10, 0, 0}, 4);
    // The stored normals are checked against a fresh calculation, not against fixed vectors, so
    // any tilt the turn caused is allowed.
    for (CTriangle* t : group->triangles) {
        const CVector3 stored = t->faceNormal;
        t->ComputeFaceNormal();
        ExpectNear(stored, t->faceNormal, "face normals are current");
        for (const CVector3& n : t->cornerNormals) ExpectNear(n, t->faceNormal, "flat corners follow their face");
    }
}

// In the Front view, pivot 2 is the one for turns about z.
TEST_F(RotateTest, DraggingTheFrontPivotMovesOnlyTheZPivot) {
    MakeSquare();
    Use();
    const CVector3 x = tool.Pivots.raw[0], y = tool.Pivots.raw[1];
    // The drag starts on the pivot at the origin, so it moves the pivot.
    driver.Drag({0, 0, 0}, {1.5f, -2, 0}, 3);
    ExpectNear(tool.Pivots.raw[2], {1.5f, -2, 0});
    ExpectNear(tool.Pivots.effective[2], {1.5f, -2, 0}, "no snap: a copy");
    ExpectNear(tool.Pivots.raw[0], x);
    ExpectNear(tool.Pivots.raw[1], y);
    ExpectNear(vertices[4]->GetPosition(), {0, 1, 0}, "nothing turned");
}

TEST_F(RotateTest, SetPivotsButtons) {
    MakeSquare();
    // The y values -1, -1, 1, 1 and 4 give a bounds centre of (-1 + 4) / 2 = 1.5 and an average of
    // 4 / 5 = 0.8.
    vertices[4]->SetPosition({0, 4, 0});  // bounds centre (0, 1.5), average (0, 0.8)
    Use();
    CToolDialog& dialog = tool.Dialog();
    dialog.Click(CToolRotate::ID_PIVOTS_AVERAGE);
    ExpectNear(tool.Pivots.raw[2], {0, 0.8f, 0});
    // One button sets the pivots of all three axes from the same point.
    ExpectNear(tool.Pivots.raw[0], {0, 0.8f, 0});
    dialog.Click(CToolRotate::ID_PIVOTS_BOUNDS);
    // Each axis's pivot drops its own coordinate, so the y pivot of the bounds centre (0, 1.5, 0)
    // is the origin.
    ExpectNear(tool.Pivots.effective[1], {0, 0, 0});
    ExpectNear(tool.Pivots.effective[2], {0, 1.5f, 0});
    dialog.Click(CToolRotate::ID_PIVOTS_ORIGIN);
    ExpectNear(tool.Pivots.raw[2], {0, 0, 0});
    driver.doc.SelectNone();
    // Moves the pivots away from the origin first, so the next check can only pass if Average with
    // an empty selection really resets them.
    tool.Pivots.SetFrom({3, 3, 3});
    dialog.Click(CToolRotate::ID_PIVOTS_AVERAGE);
    ExpectNear(tool.Pivots.raw[2], {0, 0, 0}, "nothing selected: the origin");
}

// A spacing button and the expected turn of clones 1 to 3.
struct SRotateCloneCase {
    int spacingId;
    double angles[3];
};

// The rotate fixture run once for each spacing case.
class RotateClones : public RotateTest, public testing::WithParamInterface<SRotateCloneCase> {};

TEST_P(RotateClones, ThreeClonesOverThirtyDegrees) {
    MakeSquare();
    Use();
    FineZoom();
    // With 10-degree steps, 0.4 snaps up to 10 and 39 up to 40, so the drag turns 30 in all.
    SetSnap(CToolRotate::ID_SNAP_10);
    CToolDialog& dialog = tool.Dialog();
    dialog.Click(CToolRotate::ID_CLONE);
    dialog.Click(GetParam().spacingId);
    // The count counts only once its change is notified, as it would from typing.
    dialog.SetEditText(CToolRotate::ID_COUNT, "3");
    dialog.Notify(CToolRotate::ID_COUNT, CONTROL_CHANGED);
    driver.Drag(AtAngle(0.4, 1.4f), AtAngle(39, 1.4f), 4);  // 10 to 40

    CState& state = *driver.doc.workingState;
    // The source plus three clones gives four groups, and each copy has five vertices.
    ASSERT_EQ(state.groups.GetSize(), 4);
    ASSERT_EQ(state.vertices.GetSize(), 5 * 4);
    for (int j = 1; j <= 3; ++j) {
        const CGroup* copy = state.groups.GetAt(j);
        EXPECT_EQ(copy->name, "Wall - Clone " + std::to_string(j));
        ASSERT_EQ(copy->triangles.GetSize(), 2);
        const double angle = GetParam().angles[j - 1];
        ExpectNear(copy->triangles.GetAt(0)->vertices[2]->GetPosition(), TurnAboutAxis({1, 1, 0}, {}, 2, angle),
                   "clone " + std::to_string(j));
        // The loose vertex is copied too.
        ExpectNear(state.vertices.GetAt(5 + 4 * 3 + j - 1)->GetPosition(), TurnedUp(angle), "loose copy");
        for (const CTriangle* t : copy->triangles) ExpectNear(t->cornerNormals[0], {0, 0, 1});
    }
    ExpectNear(vertices[4]->GetPosition(), {0, 1, 0}, "the source stays");
    // Fifteen of the twenty vertices end selected, which is three sets of five.
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 15);
    // After the drag, clone mode is off, the count edit is disabled, the tool's clone list is
    // empty and the tool counts one source group again.
    EXPECT_FALSE(dialog.IsChecked(CToolRotate::ID_CLONE));
    EXPECT_FALSE(dialog.IsEnabled(CToolRotate::ID_COUNT));
    EXPECT_TRUE(tool.GetClones().IsEmpty());
    EXPECT_EQ(tool.SourceGroupCount, 1);
    EXPECT_EQ(driver.UndoLabel(), "Rotate");
    // The fixture plus a single Rotate step for all the clones together.
    EXPECT_EQ(driver.UndoSteps(), 2);
}

// Extrapolate repeats the whole 30-degree turn for each clone (30, 60, 90). Interpolate spreads it
// over the clones (10, 20, 30).
INSTANTIATE_TEST_SUITE_P(Spacing, RotateClones,
                         testing::Values(SRotateCloneCase{CToolRotate::ID_EXTRAPOLATE, {30, 60, 90}},
                                         SRotateCloneCase{CToolRotate::ID_INTERPOLATE, {10, 20, 30}}));

TEST_F(RotateTest, StatusTextWithAndWithoutSnapStep) {
    MakeSquare();
    Use();
    FineZoom();
    SetSnap(CToolRotate::ID_SNAP_5);
    driver.Move(AtAngle(0.4, 1.4f));
    driver.Press(AtAngle(0.4, 1.4f));
    driver.Move(AtAngle(7.1, 1.4f));
    // With a step the angle is a padded whole number. The two bytes at the end are the UTF-8
    // degree sign.
    EXPECT_EQ(driver.host.statusTexts[2], "Rotate:   5\xC2\xB0");
    driver.Release(AtAngle(7.1, 1.4f));

    // Without a step: a cursor at 93 x 1063 units from the pivot lies at 5.0000 degrees.
    SetSnap(CToolRotate::ID_SNAP_NONE);
    FakeView& view = driver.views[0];
    view.height = 2400;
    view.camera.zoom = 1.0f;
    // Puts the pivot at the origin, so the angles below are measured about it.
    tool.Pivots.SetFrom({});
    driver.Move({0, 500, 0});
    driver.Press({0, 500, 0});
    // 93 / 1063 ≈ 0.08749, which is about tan 5°, so the unsnapped angle shows with three
    // decimals.
    driver.Move({93, 1063, 0});
    EXPECT_EQ(driver.host.statusTexts[2], "Rotate: 5.000\xC2\xB0");
    // Mirroring the cursor across the y axis gives a negative turn.
    driver.Move({-93, 1063, 0});
    EXPECT_EQ(driver.host.statusTexts[2], "Rotate: -5.000\xC2\xB0");
    driver.Release({-93, 1063, 0});
}

TEST_F(RotateTest, AClickWithCloneTurnsItOffAndRecordsNothing) {
    MakeSquare();
    Use();
    tool.Dialog().Click(CToolRotate::ID_CLONE);
    // A press and release at one point turns nothing.
    driver.Click({5, 5, 0});
    EXPECT_FALSE(tool.Clone);
    // Still only the fixture step, and no vertices were copied.
    EXPECT_EQ(driver.UndoSteps(), 1);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 5);
}

TEST_F(RotateTest, ACloneDragEndingOnItsPressPointIsRecorded) {
    MakeSquare();
    Use();
    tool.Dialog().Click(CToolRotate::ID_CLONE);
    driver.Move({0, 10, 0});
    driver.Press({0, 10, 0});
    // Moving away and back again leaves no net turn, but the copy was made as soon as the drag
    // turned.
    driver.Move({10, 0, 0});
    driver.Move({0, 10, 0});
    driver.Release({0, 10, 0});
    // One set of copies: the five originals and five clones.
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 10);
    EXPECT_EQ(driver.UndoLabel(), "Rotate");
}

TEST_F(RotateTest, TheFreeViewsAreLeftToTheCamera) {
    MakeSquare();
    Use();
    // View 3 is a free view, where a drag moves the camera.
    driver.SetActiveView(3);
    driver.DragAt({200, 150}, {240, 150}, 2);
    // The drag went to the camera and neither turned nor recorded anything.
    EXPECT_GT(driver.views[3].Count("Navigate"), 0);
    ExpectNear(vertices[4]->GetPosition(), {0, 1, 0});
    EXPECT_EQ(driver.UndoSteps(), 1);
}

TEST_F(RotateTest, UndoInTheMiddleOfACloneDragForgetsTheCopies) {
    MakeSquare();
    // An extra step, so that undo has a state to go back to.
    driver.doc.SaveState("Before");
    Use();
    tool.Dialog().Click(CToolRotate::ID_CLONE);
    driver.Move({0, 10, 0});
    driver.Press({0, 10, 0});
    driver.Move({10, 10, 0});
    // The first move past the press has already added one set of copies.
    ASSERT_EQ(driver.doc.workingState->vertices.GetSize(), 10);
    // Undo drops the copies and ends the turn even though the button is still held.
    driver.Undo();
    EXPECT_TRUE(tool.GetClones().IsEmpty());
    EXPECT_FALSE(tool.Rotating);
    driver.Move({10, 0, 0});  // the button is still down: no drag any more
    driver.Release({10, 0, 0});
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 5);
    // Only "Fixture" is left: the undo removed "Before", and the later release added nothing.
    EXPECT_EQ(driver.UndoSteps(), 1);
    ExpectNear(driver.doc.workingState->vertices.GetAt(4)->GetPosition(), {0, 1, 0});

    // A new clone drag after the undo works as usual.
    tool.Dialog().Click(CToolRotate::ID_CLONE);
    driver.Drag({0, 10, 0}, {10, 10, 0}, 2);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 10);
    EXPECT_EQ(driver.UndoLabel(), "Rotate");
}

TEST_F(RotateTest, EscapeInTheMiddleOfADragRecordsWhatItTurned) {
    MakeSquare();
    Use();
    driver.Move({0, 10, 0});
    driver.Press({0, 10, 0});
    driver.Move({10, 0, 0});
    // Escape ends the drag and records the quarter turn made so far.
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(driver.UndoLabel(), "Rotate");
    EXPECT_FALSE(tool.Rotating);
    // These moves come after Escape, so they do not make the half turn.
    driver.Move({0, -10, 0});
    driver.Release({0, -10, 0});
    // Only the quarter turn from straight up to straight right remains.
    ExpectNear(vertices[4]->GetPosition(), {1, 0, 0});
    EXPECT_EQ(driver.UndoSteps(), 2);
}

TEST_F(RotateTest, OverlayShowsThePivotAndTheSweptSector) {
    MakeSquare();
    Use();
    // A cursor this near the pivot marks it with a filled disc inside the circle.
    driver.Move({0.2f, 0, 0});  // near the pivot: the disc
    CRecordingPainter& near = driver.Paint(0);
    EXPECT_EQ(near.Count("Circle"), 1);
    EXPECT_EQ(near.Count("Disc"), 1);
    EXPECT_EQ(driver.Paint(1).Count("Disc"), 0) << "only in the active view";
    driver.Move({0, 10, 0});
    driver.Press({0, 10, 0});
    // A quarter turn from straight up to straight right.
    driver.Move({10, 0, 0});
    CRecordingPainter& turning = driver.Paint(0);
    EXPECT_EQ(turning.Count("Disc"), 0);
    const auto sectors = turning.Batches(EPrimitive::Polygon);
    ASSERT_EQ(sectors.size(), 1u);
    // The sector is one polygon fanned from the pivot.
    ExpectNear(sectors[0]->points.front(), {0, 0, 0}, "the centre");
    // It ends on the circle of radius 5 at the swept 90 degrees.
    ExpectNear(sectors[0]->points.back(), {5, 0, 0}, "ends at the swept angle on the circle", 1e-3);
    // Any matrix the overlay pushes is popped again before painting ends.
    EXPECT_EQ(turning.MatrixDepth(), 0);
    // The free view draws no rotate overlay.
    EXPECT_EQ(driver.Paint(3).Count("Batch") + driver.Paint(3).Count("Circle"), 0);
    driver.Release({10, 0, 0});
}

}  // namespace
