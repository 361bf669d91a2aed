// The mirror tool: which axis each mode flips in each view, the line's snap
// to the selection's edges, mirroring and clone-mirroring with the faces
// turned outwards, and the tool turning itself off after its one click.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolMirror.h"
#include "ToolDriver.h"

namespace {

// Compares component by component within 1e-4; the optional label tells failing checks apart.
void ExpectNear(const CVector3& actual, const CVector3& expected, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

TEST(MirrorAxes, VerticalFlipsYOrZInTopAndBottomHorizontalFlipsXOrZInLeftAndRight) {
    // Plain and clone modes are checked against one table, so the clone flag never changes the
    // axis.
    for (int mode : {ID_MIRROR_VERTICAL, ID_MIRROR_CLONE_VERTICAL}) {
        EXPECT_EQ(CToolMirror::MirrorAxisFor(mode, 2), 1);
        EXPECT_EQ(CToolMirror::MirrorAxisFor(mode, 0), 1);
        EXPECT_EQ(CToolMirror::MirrorAxisFor(mode, 1), 2);
    }
    for (int mode : {ID_MIRROR_HORIZONTAL, ID_MIRROR_CLONE_HORIZONTAL}) {
        EXPECT_EQ(CToolMirror::MirrorAxisFor(mode, 2), 0);
        EXPECT_EQ(CToolMirror::MirrorAxisFor(mode, 1), 0);
        EXPECT_EQ(CToolMirror::MirrorAxisFor(mode, 0), 2);
    }
}

struct MirrorTest : testing::Test {
    CToolDriver driver;
    CToolMirror tool;
    CGroup* cube = nullptr;
    std::vector<CVertex*> corners;

    MirrorTest() {
        // The driver reads and sets the mirror mode through these, casting the active CTool;
        // SetTool registers the tool so that tests start it with Switch.
        driver.getMirrorMode = [](const CTool& t) { return static_cast<const CToolMirror&>(t).GetMode(); };
        driver.setMirrorMode = [](CTool& t, int command) { static_cast<CToolMirror&>(t).SetMode(command); };
        driver.toolSwitch.SetTool(TOOL_MIRROR, &tool);
    }
    // A closed cube lo..hi facing outwards in group "Cube", all selected.
    void MakeCube(const CVector3& lo, const CVector3& hi) {
        cube = driver.doc.GetGroup(driver.doc.CreateGroup("Cube"));
        // Bit 0 of i picks hi.x, bit 1 hi.y and bit 2 hi.z, so corner 6 is (lo.x, hi.y, hi.z).
        for (int i = 0; i < 8; ++i) {
            auto* v = new CVertex(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, true);
            driver.doc.AddVertex(v);
            corners.push_back(v);
        }
        // Each quad is wound to face out and split along its first and third corners; {0, 2, 3, 1}
        // is the face at z = lo.z.
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads) {
            cube->AddTriangle(new CTriangle(corners[q[0]], corners[q[1]], corners[q[2]]));
            cube->AddTriangle(new CTriangle(corners[q[0]], corners[q[2]], corners[q[3]]));
        }
        for (CTriangle* t : cube->triangles) t->selected = true;
        driver.doc.CalculateNormals();
        driver.doc.RebuildSelection();
        driver.doc.SaveState("Fixture");
    }
    // The centre is the mean over all triangle corners; a face whose normal does not point
    // strictly away from it fails, including one whose centroid lies on it.
    static bool FacesOutwards(const CGroup& group) {
        CVector3 centre;
        int n = 0;
        for (const CTriangle* t : group.triangles)
            for (int k = 0; k < 3; ++k, ++n) centre += t->CornerPosition(k);
        centre /= static_cast<float>(n);
        for (const CTriangle* t : group.triangles)
            if ((t->GetCentroid() - centre).Dot(t->faceNormal) <= 0.0f) return false;
        return true;
    }
};

TEST_F(MirrorTest, TheCubeItselfIsBuiltFacingOutwards) {
    MakeCube({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(FacesOutwards(*cube));
}

TEST_F(MirrorTest, TheLineSnapsToTheSelectionsEdgesTheMaximumWinning) {
    MakeCube({-2, -1, -1}, {2, 1, 1});
    driver.Switch(ID_MIRROR_VERTICAL);
    ASSERT_EQ(driver.Current(), &tool);
    driver.Move({0, 0.6f, 0});  // 4 pixels below the top edge at zoom 10
    EXPECT_FLOAT_EQ(tool.MirrorPoint.y, 1.0f);
    // −0.7 is 0.3, or 3 pixels, above the bottom edge and snaps to −1; with 4 pixels snapping and
    // 5 not, the reach lies between them.
    driver.Move({0, -0.7f, 0});
    EXPECT_FLOAT_EQ(tool.MirrorPoint.y, -1.0f);
    driver.Move({0, 1.5f, 0});  // 5 pixels off: no snap
    EXPECT_FLOAT_EQ(tool.MirrorPoint.y, 1.5f);
    EXPECT_EQ(tool.MirrorAxis, 1);
}

TEST_F(MirrorTest, WhenBothEdgesAreNearTheMaximumWins) {
    MakeCube({0, 0, 0}, {1, 0.3f, 1});
    driver.Switch(ID_MIRROR_VERTICAL);
    // The cube's y spans 0 to 0.3, so the cursor is 1 pixel from the bottom and 2 from the top,
    // yet the top, the maximum, is taken.
    driver.Move({0, 0.1f, 0});
    EXPECT_FLOAT_EQ(tool.MirrorPoint.y, 0.3f);
}

TEST_F(MirrorTest, CloneVerticalAddsAMirroredSelectedCopyFacingOutwards) {
    MakeCube({-1, 0, -1}, {1, 2, 1});
    // A selected vertex in no triangle, which the clone must neither copy nor move.
    auto* stray = new CVertex(5, 5, 5, true);  // selected, in no triangle
    driver.doc.AddVertex(stray);
    driver.doc.RebuildSelection();
    driver.Switch(ID_MIRROR_CLONE_VERTICAL);
    driver.Move({0, 2, 0});  // the top edge
    // Mirroring about y = 2 sends y to 4 − y, so the copy spans 2 to 4.
    driver.Click({0, 2, 0});

    CState& state = *driver.doc.workingState;
    ASSERT_EQ(state.groups.GetSize(), 2);
    EXPECT_EQ(state.vertices.GetSize(), 9 + 8) << "exactly the cube's corners are copied";
    const CGroup* copy = state.groups.GetAt(1);
    EXPECT_EQ(copy->name, "Cube - Mirror");
    ASSERT_EQ(copy->triangles.GetSize(), 12);
    EXPECT_EQ(driver.doc.GetBoundsMin(true).y, 2.0f);
    EXPECT_EQ(driver.doc.GetBoundsMax(true).y, 4.0f);
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 8) << "the copy is the selection";
    for (const CTriangle* t : copy->triangles) EXPECT_TRUE(t->selected);
    // A reflection alone would turn every copied face inward; this check shows that the copy still
    // faces out.
    EXPECT_TRUE(FacesOutwards(*copy));
    EXPECT_TRUE(FacesOutwards(*cube)) << "the source is untouched";
    ExpectNear(corners[0]->GetPosition(), {-1, 0, -1});
    ExpectNear(stray->GetPosition(), {5, 5, 5});
    EXPECT_EQ(driver.UndoLabel(), "Mirror");
    // One click is all the tool takes: it switches off and its button is unchecked.
    EXPECT_EQ(driver.Current(), nullptr) << "the tool turned itself off";
    EXPECT_FALSE(driver.toolSwitch.IsChecked(ID_MIRROR_CLONE_VERTICAL));
}

TEST_F(MirrorTest, HorizontalInLeftFlipsZAboutTheLineAndKeepsFacesOutwards) {
    MakeCube({0, 0, 1}, {1, 1, 3});
    // In the Left view a horizontal mode flips z, and the click at the origin puts the line at z =
    // 0, so z 1 to 3 becomes −3 to −1 in place, with no new group.
    driver.views[0].SetViewMode(VIEW_LEFT);
    driver.Switch(ID_MIRROR_HORIZONTAL);
    driver.Click({0, 0, 0});  // the line at z = 0
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 1);
    ExpectNear(driver.doc.GetBoundsMin(true), {0, 0, -3});
    ExpectNear(driver.doc.GetBoundsMax(true), {1, 1, -1});
    EXPECT_TRUE(FacesOutwards(*cube));
    EXPECT_EQ(driver.UndoLabel(), "Mirror");
}

TEST_F(MirrorTest, PartlySelectedTrianglesAreDeformedAndKeepTheirWinding) {
    MakeCube({0, 0, 0}, {1, 1, 1});
    // Only the top four corners, and no triangle, are selected.
    for (CTriangle* t : cube->triangles) t->selected = false;
    // Corners with bit 1 set, indices 2, 3, 6 and 7, are the y = 1 ones.
    for (CVertex* v : corners) v->selected = v->y > 0.5f;
    driver.doc.RebuildSelection();
    std::vector<std::array<CVertex*, 3>> before;
    for (const CTriangle* t : cube->triangles) before.push_back({t->vertices[0], t->vertices[1], t->vertices[2]});
    driver.Switch(ID_MIRROR_VERTICAL);
    // The vertical line through the origin is y = 0, so selected corners go from y 1 to −1 and the
    // rest stay.
    driver.Click({0, 0, 0});
    // Every triangle keeps its vertex order: with no whole triangle selected, nothing is rewound.
    for (int i = 0; i < cube->triangles.GetSize(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(cube->triangles.GetAt(i)->vertices[k], before[i][k]);
    EXPECT_FLOAT_EQ(corners[2]->y, -1.0f) << "the top corners flipped below the line";
    EXPECT_FLOAT_EQ(corners[0]->y, 0.0f);
}

TEST_F(MirrorTest, ACloneOfSelectedVerticesWithoutAWholeTriangleRecordsNothingAndKeepsTheSelection) {
    MakeCube({0, 0, 0}, {1, 1, 1});
    driver.doc.SelectNone();
    corners[0]->selected = corners[1]->selected = true;  // an edge: no whole triangle
    driver.doc.RebuildSelection();
    driver.doc.SaveState("Edge");
    // A clone copies only whole selected triangles; with just an edge selected, each clone mode
    // switches off with the Edge state still the last step.
    for (int mode : {ID_MIRROR_CLONE_VERTICAL, ID_MIRROR_CLONE_HORIZONTAL}) {
        driver.Switch(mode);
        driver.Click({0, 3, 0});
        EXPECT_EQ(driver.Current(), nullptr) << mode;
        EXPECT_EQ(driver.UndoLabel(), "Edge") << mode;
        EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 1) << mode;
        EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 8) << mode;
        EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 2) << mode << ": the selection stays";
        ExpectNear(corners[1]->GetPosition(), {1, 0, 0});
    }
}

TEST_F(MirrorTest, WithNothingSelectedAClickTurnsTheToolOffAndRecordsNothing) {
    MakeCube({0, 0, 0}, {1, 1, 1});
    driver.doc.SelectNone();
    driver.doc.SaveState("None");
    driver.Switch(ID_MIRROR_CLONE_HORIZONTAL);
    // With nothing selected the click still ends the tool but changes and records nothing.
    driver.Click({3, 0, 0});
    EXPECT_EQ(driver.Current(), nullptr);
    EXPECT_EQ(driver.UndoLabel(), "None");
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 1);
    ExpectNear(corners[1]->GetPosition(), {1, 0, 0});
}

TEST_F(MirrorTest, TheFreeViewsAndModifiersAreLeftToTheView) {
    MakeCube({0, 0, 0}, {1, 1, 1});
    driver.Switch(ID_MIRROR_VERTICAL);
    // A Control press is passed to the view and the tool stays active, as it does for a press in
    // view 3; the only step is Fixture.
    driver.Click({0, 3, 0}, MK_CONTROL);
    EXPECT_EQ(driver.Current(), &tool);
    driver.SetActiveView(3);
    driver.ClickAt({200, 150});
    EXPECT_EQ(driver.Current(), &tool);
    EXPECT_EQ(driver.UndoSteps(), 1);
}

TEST_F(MirrorTest, OverlayDrawsTheLineInTheActiveViewAndBothBoxesEverywhere) {
    MakeCube({0, 0, 0}, {1, 1, 1});
    driver.Switch(ID_MIRROR_CLONE_VERTICAL);
    // The cursor at y 3 puts the line there, so the mirrored box of the unit cube spans y 6 − 1 =
    // 5 to 6 − 0 = 6.
    driver.Move({0, 3, 0});
    CRecordingPainter& front = driver.Paint(0);
    const auto lines = front.Batches(EPrimitive::Lines);
    ASSERT_EQ(lines.size(), 1u);
    ExpectNear(lines[0]->points[0], {-200, 3, 0}, "2000 pixels to the left at zoom 10");
    ExpectNear(lines[0]->points[1], {200, 3, 0});
    // boxes[0], the first box drawn, uses the mirror-copy colour; boxes[1] is the mirrored one.
    const auto boxes = front.Named("BoxWire");
    ASSERT_EQ(boxes.size(), 2u);
    ExpectNear(boxes[1]->points[0], {0, 5, 0}, "the mirrored box");
    ExpectNear(boxes[1]->points[1], {1, 6, 1});
    EXPECT_EQ(boxes[0]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_MIRROR_COPY)));
    // View 3 draws both boxes but no line.
    CRecordingPainter& free = driver.Paint(3);
    EXPECT_EQ(free.Batches(EPrimitive::Lines).size(), 0u);
    EXPECT_EQ(free.Count("BoxWire"), 2);
}

}  // namespace
