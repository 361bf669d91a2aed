// The sphere tool through the tool kit: UV spheres and geospheres dragged in
// the axis views, their sizes, texture coordinates and outward faces, names
// and undo labels, snapping, the Edge method, dropped drags, the dialog's
// count edits and the shape size limit.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolSphere.h"
#include "RecordingPainter.h"
#include "ShapeChecks.h"
#include "ToolDriver.h"

namespace {

// Each test builds a fresh driver and tool, and SetUp makes the tool the driver's active tool
// under TOOL_SPHERE, so every test starts from the dialog defaults and an empty model.
struct SphereTest : testing::Test {
    CToolDriver driver;
    CToolSphere tool;

    void SetUp() override { driver.Use(tool, TOOL_SPHERE); }

    // Returns the newest group, or nullptr when there is none; tests dereference it straight after
    // a drag, so they rely on that drag having made a group.
    CGroup* LastGroup() {
        auto& groups = driver.doc.workingState->groups;
        return groups.GetSize() > 0 ? groups.GetAt(groups.GetSize() - 1) : nullptr;
    }
    // Only TYPE_GEOSPHERE clicks the geosphere radio button; any other value clicks the sphere
    // button.
    void SetType(int type) { tool.Dialog().Click(type == CToolSphere::TYPE_GEOSPHERE ? CToolSphere::ID_TYPE_GEOSPHERE : CToolSphere::ID_TYPE_SPHERE); }
    // Sets the text and sends CONTROL_CHANGED, as typing would, while the edit keeps the focus; a
    // count below its minimum is raised only once Leave sends the focus-loss notice.
    void Type(int id, const std::string& text) {
        tool.Dialog().SetEditText(id, text);
        tool.Dialog().Notify(id, CONTROL_CHANGED);
    }
    // Sends CONTROL_KILLFOCUS, the point at which a count below its minimum is corrected.
    void Leave(int id) { tool.Dialog().Notify(id, CONTROL_KILLFOCUS); }
};

// --- UV spheres ------------------------------------------------------------------------

TEST_F(SphereTest, TheSmallestSphereIsOneRingOfThreeBetweenThePoles) {
    // Two stacks and three sides give one ring of 3 vertices plus 2 poles, which is 5 vertices;
    // each pole fans 3 triangles, so there are 6.
    Type(CToolSphere::ID_STACKS, "2");
    Type(CToolSphere::ID_SIDES, "3");
    EXPECT_EQ(tool.GetPreviewVertexCount(), 5);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 6);
    driver.Drag({0, 0, 0}, {2, 0, 0});
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 5);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 6);
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

TEST_F(SphereTest, DefaultSphereIsOneGroupAndSmoothingGroupWithOutwardFacesAndWrappedTexture) {
    // The defaults, 8 stacks and 12 sides, give 7 rings of 12 plus 2 poles, so 86 vertices; 2 fans
    // of 12 plus 6 bands of 12 quads split in two give 24 + 144 = 168 triangles.
    EXPECT_EQ(tool.GetPreviewVertexCount(), 86);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 168);
    // In Center mode the press point is the centre and the release distance is the radius: from
    // (1,1,0) to (4,1,0) gives radius 3.
    driver.Drag({1, 1, 0}, {4, 1, 0});
    CZelkDoc& doc = driver.doc;
    ASSERT_EQ(doc.workingState->groups.GetSize(), 1);
    CGroup* group = LastGroup();
    EXPECT_EQ(group->name, "Sphere 1");
    EXPECT_FALSE(group->underConstruction);
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 1);
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->name, "Sphere 1");
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->triangles.GetSize(), 168);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 86);
    EXPECT_EQ(group->triangles.GetSize(), 168);
    EXPECT_EQ(driver.UndoLabel(), "Create Sphere");
    // The counter starts at 1, names this shape "Sphere 1", and then moves on to 2.
    EXPECT_EQ(tool.ShapeCounter, 2);
    // The new sphere's 86 vertices end up selected.
    EXPECT_EQ(doc.selectedVertices.GetSize(), 86);
    // Status slot 2, which shows the radius during a drag, is cleared after the release.
    EXPECT_EQ(driver.host.statusTexts[2], "");

    // Every point at radius 3 about the press point; every face outward.
    for (const CVertex* v : doc.workingState->vertices) {
        EXPECT_NEAR((v->GetPosition() - CVector3(1, 1, 0)).Length(), 3.0f, 1e-4f);
        EXPECT_TRUE(v->visible);
    }
    EXPECT_EQ(InwardFacesOfConvex(*group), "");

    // Texture: vertex i < 84 is ring i / 12, column i % 12; then the bottom and top pole.
    const int sides = 12, stacks = 8;
    for (const CTriangle* t : group->triangles) {
        // Set when any corner of the triangle lies in column 11, the last column; the poles, 84
        // and 85, are excluded from the check.
        bool touchesLastColumn = false;
        for (const CVertex* v : t->vertices) {
            const int index = doc.GetVertexIndex(v);
            touchesLastColumn = touchesLastColumn || (index < 84 && index % sides == sides - 1);
        }
        for (int corner = 0; corner < 3; ++corner) {
            const int index = doc.GetVertexIndex(t->vertices[corner]);
            const CTexCoord& tex = t->texCoords[corner];
            if (index == 84) {
                EXPECT_EQ(tex.v, 0.0f);  // bottom pole
            } else if (index == 85) {
                EXPECT_EQ(tex.v, 1.0f);  // top pole
            } else {
                const int ring = index / sides, column = index % sides;
                // Ring r has v = (r + 1) / 8, so ring 0 is at 0.125 and ring 6 at 0.875, between
                // the poles at 0 and 1.
                EXPECT_FLOAT_EQ(tex.v, static_cast<float>(ring + 1) / stacks);
                // u falls from 1 at column 0 by 1/12 a column (column 3 gives 0.75); a column-0
                // corner in a triangle that also touches column 11 takes u = 0 instead, so the
                // seam triangle does not span the whole texture.
                const float expectedU =
                    column == 0 && touchesLastColumn ? 0.0f : 1.0f - static_cast<float>(column) / sides;
                EXPECT_FLOAT_EQ(tex.u, expectedU) << "vertex " << index;
            }
        }
    }
}

TEST_F(SphereTest, ACommittedSphereUndoesAsOneStep) {
    const SModelCounts before = CountModel(driver.doc);
    driver.Drag({0, 0, 0}, {3, 0, 0});
    driver.Undo();
    EXPECT_EQ(CountModel(driver.doc).vertices, before.vertices);
    // A single undo removes the vertices, the group and the smoothing group together.
    EXPECT_EQ(CountModel(driver.doc).groups, 0);
    EXPECT_EQ(CountModel(driver.doc).smoothingGroups, 0);
}

// --- geospheres -------------------------------------------------------------------------

TEST_F(SphereTest, GeoSphereOfNoIterationsIsTheIcosahedron) {
    // With the dialog's default iterations, the geosphere is the bare icosahedron: 12 vertices and
    // 20 triangles.
    SetType(CToolSphere::TYPE_GEOSPHERE);
    EXPECT_EQ(tool.GetPreviewVertexCount(), 12);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 20);
    driver.Drag({0, 0, 0}, {2, 0, 0});
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 12);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 20);
    EXPECT_EQ(driver.UndoLabel(), "Create GeoSphere");
    EXPECT_EQ(LastGroup()->name, "GeoSphere 1");
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->name, "GeoSphere 1");
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

TEST_F(SphereTest, FiveIterationsWeldToExactlyTheCountedVerticesAndTriangles) {
    SetType(CToolSphere::TYPE_GEOSPHERE);
    Type(CToolSphere::ID_ITERATIONS, "5");
    // Each iteration splits every triangle into four: 20 × 4^5 = 20480 triangles and 10 × 4^5 + 2
    // = 10242 vertices, which holds only if the shared edge midpoints are merged into one vertex
    // each.
    EXPECT_EQ(tool.GetPreviewVertexCount(), 10242);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 20480);
    driver.Drag({0, 0, 0}, {5, 0, 0});
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 10242);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 20480);
    for (const CVertex* v : driver.doc.workingState->vertices) {
        // The centre is the origin, so the length of each position is its radius; the tolerance is
        // looser than in the 86-vertex test.
        EXPECT_NEAR(v->GetPosition().Length(), 5.0f, 1e-3f);
        ASSERT_TRUE(v->visible);
    }
    EXPECT_EQ(InwardFacesOfConvex(*LastGroup()), "");
}

TEST_F(SphereTest, TypingNineIterationsShowsFiveAtOnce) {
    SetType(CToolSphere::TYPE_GEOSPHERE);
    // An iteration count above 5 is brought down to 5 as soon as it is typed, with no wait for the
    // focus to leave, and the preview counts follow.
    Type(CToolSphere::ID_ITERATIONS, "9");
    EXPECT_EQ(tool.Dialog().GetEditText(CToolSphere::ID_ITERATIONS), "5");
    EXPECT_EQ(tool.Iterations, 5);
    EXPECT_EQ(tool.GetPreviewVertexCount(), 10242);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 20480);
}

TEST_F(SphereTest, SpheresAndGeoSpheresShareTheCounter) {
    driver.Drag({0, 0, 0}, {1, 0, 0});
    driver.Drag({5, 0, 0}, {6, 0, 0});
    SetType(CToolSphere::TYPE_GEOSPHERE);
    driver.Drag({10, 0, 0}, {11, 0, 0});
    // Both types draw on one counter, so the third shape is numbered 3 even though it is the first
    // geosphere.
    EXPECT_EQ(LastGroup()->name, "GeoSphere 3");
}

TEST_F(SphereTest, TheGeoSphereStaysHiddenUntilTheFirstMoveAndFollowsTheDrag) {
    SetType(CToolSphere::TYPE_GEOSPHERE);
    driver.Move({0, 0, 0});
    driver.Press({0, 0, 0});
    // The group is created on the press, hidden and marked as under construction, and its vertices
    // stay hidden until the mouse moves.
    ASSERT_NE(tool.CurrentGroup, nullptr);
    EXPECT_FALSE(tool.CurrentGroup->visible);
    EXPECT_TRUE(tool.CurrentGroup->underConstruction);
    for (const CVertex* v : driver.doc.workingState->vertices) EXPECT_FALSE(v->visible);
    driver.Move({2, 0, 0});
    EXPECT_TRUE(tool.CurrentGroup->visible);
    // The status line gives the radius to three decimals while the drag moves the vertices.
    EXPECT_EQ(driver.host.statusTexts[2], "Radius: 2.000");
    for (const CVertex* v : driver.doc.workingState->vertices) EXPECT_NEAR(v->GetPosition().Length(), 2.0f, 1e-4f);
    driver.Release({2, 0, 0});
}

// The type and counts are fixed at the press: switching to a 2-iteration geosphere mid-drag still
// commits a default 86-vertex sphere labelled "Create Sphere".
TEST_F(SphereTest, ADragKeepsTheOptionsItBeganWith) {
    driver.Move({0, 0, 0});
    driver.Press({0, 0, 0});
    driver.Move({2, 0, 0});
    SetType(CToolSphere::TYPE_GEOSPHERE);
    Type(CToolSphere::ID_ITERATIONS, "2");
    driver.Release({2, 0, 0});
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 86);
    EXPECT_EQ(driver.UndoLabel(), "Create Sphere");
}

// --- drops ------------------------------------------------------------------------------------

class SphereDropTable : public SphereTest, public testing::WithParamInterface<int> {};

// Runs once for each type; a press and release at one spot adds nothing, leaves the counter at 1
// and keeps the snap crosshair shown.
TEST_P(SphereDropTable, AClickOrEscapeLeavesNoTrace) {
    SetType(GetParam());
    const SModelCounts before = CountModel(driver.doc);
    driver.Click({1, 1, 0});
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.ShapeCounter, 1);
    EXPECT_TRUE(tool.ShowSnapCrosshair);

    // Back to the press point in Center mode.
    driver.Move({1, 1, 0});
    driver.Press({1, 1, 0});
    driver.Move({3, 1, 0});
    // Coming back to the centre makes the radius zero, so the release commits nothing.
    driver.Move({1, 1, 0});
    driver.Release({1, 1, 0});
    EXPECT_EQ(CountModel(driver.doc), before);

    driver.Move({1, 1, 0});
    driver.Press({1, 1, 0});
    driver.Move({3, 1, 0});
    // Escape drops the drag at once: nothing is pressed, the status is cleared, and the later
    // release also makes nothing.
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_FALSE(tool.Pressed);
    EXPECT_EQ(driver.host.statusTexts[2], "");
    driver.Release({3, 1, 0});
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.ShapeCounter, 1);
}

// Both values go through SetType.
INSTANTIATE_TEST_SUITE_P(Types, SphereDropTable, testing::Values(0, 1));

TEST_F(SphereTest, UndoDuringAGeoSphereDragLeavesTheRestoredModelAlone) {
    driver.Drag({0, 0, 0}, {1, 0, 0});  // Sphere 1
    SetType(CToolSphere::TYPE_GEOSPHERE);
    driver.Move({5, 0, 0});
    driver.Press({5, 0, 0});
    driver.Move({6, 0, 0});
    // Undo during the drag undoes Sphere 1 and drops the geosphere under construction; redo then
    // brings back only Sphere 1.
    driver.Undo();
    EXPECT_EQ(CountModel(driver.doc).groups, 0);
    EXPECT_EQ(CountModel(driver.doc).vertices, 0);
    driver.Redo();
    EXPECT_EQ(CountModel(driver.doc).groups, 1);
    EXPECT_EQ(CountModel(driver.doc).vertices, 86);
    EXPECT_EQ(LastGroup()->name, "Sphere 1");
}

TEST_F(SphereTest, OutsideTheAxisViewsOrWithShiftOrCtrlTheViewKeepsTheMouse) {
    driver.SetActiveView(3);  // 3D Rotate
    // A false return leaves the event to the view; outside the axis views the tool takes neither
    // presses nor moves.
    EXPECT_FALSE(tool.OnViewLButtonDown(MK_LBUTTON, {200, 150}));
    EXPECT_FALSE(tool.OnViewMouseMove(0, {200, 150}));
    driver.SetActiveView(0);
    EXPECT_FALSE(tool.OnViewLButtonDown(MK_LBUTTON | MK_SHIFT, {200, 150}));
    EXPECT_FALSE(tool.OnViewLButtonDown(MK_LBUTTON | MK_CONTROL, {200, 150}));
    // In an axis view without modifiers the tool does take the move.
    EXPECT_TRUE(tool.OnViewMouseMove(0, {200, 150}));
    EXPECT_FALSE(tool.OnViewLButtonUp(0, {200, 150}));  // no drag under way
    EXPECT_EQ(CountModel(driver.doc).groups, 0);
}

// --- snapping and the Edge method ---------------------------------------------------------------

TEST_F(SphereTest, CenterWithSnapGivesWholeStepsAndAShortDragMakesNothing) {
    // With a whole-unit step, a 0.4 drag snaps to radius 0 and makes nothing, while 2.3 snaps to
    // radius 2.
    driver.host.snapToGrid = true;
    driver.host.snapStep = 1.0f;
    const SModelCounts before = CountModel(driver.doc);
    driver.Drag({0, 0, 0}, {0.4f, 0, 0});
    EXPECT_EQ(CountModel(driver.doc), before);
    driver.Drag({0, 0, 0}, {2.3f, 0, 0});
    for (const CVertex* v : driver.doc.workingState->vertices)
        EXPECT_NEAR(v->GetPosition().Length(), 2.0f, 1e-4f);
}

TEST_F(SphereTest, EdgeMakesTheDragADiameterAndItsLineEndsAtTheSnappedPoint) {
    // In Edge mode the drag is a diameter: the snapped end (4,0,0) gives centre (2,0,0) and radius
    // 2.
    tool.Dialog().Click(CToolSphere::ID_METHOD_EDGE);
    driver.host.snapToGrid = true;
    driver.host.snapStep = 1.0f;
    driver.Move({0, 0, 0});
    driver.Press({0, 0, 0});
    driver.Move({4.2f, 0, 0});
    EXPECT_FLOAT_EQ(tool.Radius, 2.0f);
    EXPECT_EQ(tool.Center, CVector3(2, 0, 0));
    CRecordingPainter& painter = driver.Paint(0);
    const auto lines = painter.Batches(EPrimitive::Lines);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0]->points.size(), 2u);
    // The overlay line ends at the snapped point, not at the raw 4.2.
    EXPECT_EQ(lines[0]->points[1], CVector3(4, 0, 0));
    driver.Release({4.2f, 0, 0});
    for (const CVertex* v : driver.doc.workingState->vertices)
        EXPECT_NEAR((v->GetPosition() - CVector3(2, 0, 0)).Length(), 2.0f, 1e-4f);
}

TEST_F(SphereTest, TheOverlayDrawsTheRadiusLineAndTheSphereWhileDragging) {
    driver.Move({0, 0, 0});
    driver.Press({0, 0, 0});
    driver.Move({2.5f, 0, 0});
    CRecordingPainter& painter = driver.Paint(0);
    const auto lines = painter.Batches(EPrimitive::Lines);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0]->points.size(), 2u);
    // Without snapping, the line runs from the centre to the raw cursor position, in the radius
    // colour from the settings.
    EXPECT_EQ(lines[0]->points[0], CVector3(0, 0, 0));
    EXPECT_EQ(lines[0]->points[1], CVector3(2.5f, 0, 0));
    EXPECT_EQ(lines[0]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_RADIUS)));
    // 6 x 12 quads as line strips, and the two pole fans.
    EXPECT_EQ(painter.Batches(EPrimitive::LineStrip).size(), 72u);
    EXPECT_EQ(painter.Batches(EPrimitive::TriangleFan).size(), 2u);
    driver.Release({2.5f, 0, 0});
    // After the release the overlay wireframe is gone.
    EXPECT_EQ(driver.Paint(0).Batches(EPrimitive::LineStrip).size(), 0u);
}

// --- dialog -------------------------------------------------------------------------------------

TEST_F(SphereTest, TheTypeSwitchesWhichEditsAreEnabled) {
    CToolDialog& dialog = tool.Dialog();
    // UV spheres use stacks and sides; only the geosphere uses iterations.
    EXPECT_TRUE(dialog.IsEnabled(CToolSphere::ID_STACKS));
    EXPECT_TRUE(dialog.IsEnabled(CToolSphere::ID_SIDES));
    EXPECT_FALSE(dialog.IsEnabled(CToolSphere::ID_ITERATIONS));
    SetType(CToolSphere::TYPE_GEOSPHERE);
    EXPECT_FALSE(dialog.IsEnabled(CToolSphere::ID_STACKS));
    EXPECT_FALSE(dialog.IsEnabled(CToolSphere::ID_SIDES));
    EXPECT_TRUE(dialog.IsEnabled(CToolSphere::ID_ITERATIONS));
    // The base name follows the type and is used in group names.
    EXPECT_EQ(tool.BaseName, "GeoSphere");
}

TEST_F(SphereTest, CountsBelowTheMinimumWaitForTheFocusToLeaveAndTakeDigitsOnly) {
    const int updates = driver.host.toolCountUpdates;
    // "1" is below the stacks minimum of 2; it is stored as typed, with no count update and no
    // message, until the focus leaves.
    Type(CToolSphere::ID_STACKS, "1");
    EXPECT_EQ(tool.Stacks, 1);
    EXPECT_EQ(driver.host.toolCountUpdates, updates);
    EXPECT_TRUE(driver.host.messages.empty());
    Leave(CToolSphere::ID_STACKS);
    EXPECT_EQ(tool.Stacks, 2);
    EXPECT_EQ(tool.Dialog().GetEditText(CToolSphere::ID_STACKS), "2");
    EXPECT_GT(driver.host.toolCountUpdates, updates);

    // Non-digits are stripped from the edit, so "-7" becomes 7 rather than being rejected.
    Type(CToolSphere::ID_SIDES, "-7");
    EXPECT_EQ(tool.Dialog().GetEditText(CToolSphere::ID_SIDES), "7");
    EXPECT_EQ(tool.Sides, 7);
    // A count edit left empty changes nothing.
    Type(CToolSphere::ID_SIDES, "");
    EXPECT_EQ(tool.Sides, 7);
    // Nor does a click on a radio button meanwhile.
    tool.Dialog().Click(CToolSphere::ID_METHOD_EDGE);
    EXPECT_EQ(tool.CreationMethod, CToolSphere::METHOD_EDGE);
    EXPECT_EQ(tool.Sides, 7);
    EXPECT_TRUE(driver.host.messages.empty());
    // The spin arrows stop at the minimum.
    Type(CToolSphere::ID_SIDES, "3");
    // Spinning down from 3 sides leaves 3, the smallest count of sides.
    tool.Dialog().Spin(CToolSphere::ID_SIDES, -1);
    EXPECT_EQ(tool.Dialog().GetEditText(CToolSphere::ID_SIDES), "3");
}

TEST_F(SphereTest, AnOversizedSphereShowsTheMessageAndChangesNothing) {
    // 32767 stacks and sides would make about 32766 × 32767 vertices; the press shows a single
    // "too large" message, adds nothing to the model and ends the drag.
    Type(CToolSphere::ID_STACKS, "32767");
    Type(CToolSphere::ID_SIDES, "32767");
    const SModelCounts before = CountModel(driver.doc);
    driver.Drag({0, 0, 0}, {2, 0, 0});
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_NE(driver.host.MessageTexts()[0].find("too large"), std::string::npos);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_FALSE(tool.Pressed);
}

}  // namespace
