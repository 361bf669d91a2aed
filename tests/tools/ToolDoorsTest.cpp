// The doors tool through the tool kit: placing doors, the turn, reverse
// and paired buttons with and without a selected door, the "Paired" box
// following the selection, deleting without touching vertex bindings, and
// the outline of single and paired doors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/Settings.h"
#include "model/Vertex.h"
#include "tools/GameDataRefs.h"
#include "tools/ToolDoors.h"
#include "ToolDriver.h"

namespace {

// Index into driver.views, whose order is Front, Left, Top, 3D Rotate, so this is the Top view. In
// that view the tests pass model points as (x, 0, z).
constexpr int TOP = 2;

// Compares each component within 1e-4 and tags any failure with `what`, so a failing case names
// its angle and point.
void DoorsExpectNear(const CVector3& a, const CVector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// Each test gets a new driver, and so a new document. SetUp presses the doors button and makes the
// Top view active, so clicks land in the x-z plane.
struct DoorsTest : testing::Test {
    CToolDriver driver;
    CToolDoors tool;

    void SetUp() override {
        driver.Use(tool, TOOL_DOORS);
        driver.SetActiveView(TOP);
    }
    // The mode buttons are reached as ID_ADD_MOVE plus the mode number, so the modes must be
    // numbered in the same order as their button ids.
    void SetMode(int mode) { tool.Dialog().Click(CToolDoors::ID_ADD_MOVE + mode); }
    COwnedObjArray<CBone>& Doors() { return driver.doc.workingState->doors; }
    // Puts the door straight into the working state, bypassing the tool, so it makes no undo step
    // and selects nothing. A parentIndex of -1 means the door has no parent.
    CBone* AddDoor(float x, float z, bool paired = false) {
        auto* door = new CBone();
        door->x = x;
        door->z = z;
        door->parentIndex = -1;
        door->paired = paired;
        Doors().Add(door);
        return door;
    }
    void SelectDoorAt(float x, float z) {
        SetMode(CToolDoors::MODE_SELECT);
        driver.Click({x, 0, z});
    }
};

// The first click makes a root door. The second hangs below the door the first click left selected
// (parent 0) and then becomes the selection itself. Bones and animations stay empty, although the
// undo label says "Bone".
TEST_F(DoorsTest, ClicksPlaceDoorsHangingBelowTheSelectedOne) {
    driver.Click({0, 0, 0});
    driver.Click({10, 0, 0});
    ASSERT_EQ(Doors().GetSize(), 2);
    EXPECT_EQ(Doors()[0]->parentIndex, -1);
    EXPECT_EQ(Doors()[1]->parentIndex, 0);
    EXPECT_EQ(Doors()[1]->angle, 0.0f);
    EXPECT_FALSE(Doors()[1]->reversed || Doors()[1]->paired);
    EXPECT_EQ(tool.SelectedDoor(), 1);
    EXPECT_EQ(driver.UndoLabel(), "Create Bone");
    EXPECT_TRUE(driver.doc.workingState->bones.IsEmpty());
    EXPECT_TRUE(driver.doc.workingState->animations.IsEmpty());

    // A one-step drag in the default add/move mode moves door 1 from (10, 0) to (11, 2) and
    // records "Drag Bone".
    driver.Drag({10, 0, 0}, {11, 0, 2}, 1);
    EXPECT_EQ(Doors()[1]->x, 11.0f);
    EXPECT_EQ(Doors()[1]->z, 2.0f);
    EXPECT_EQ(driver.UndoLabel(), "Drag Bone");
}

// The angle is 30 + 4 * 90 = 390, with no reduction modulo 360. Then 390 - 90 = 300. Each click is
// its own undo step.
TEST_F(DoorsTest, FourTurnsAddAFullCircleWithoutWrapping) {
    CBone* door = AddDoor(0, 0);
    door->angle = 30;
    SelectDoorAt(0, 0);
    ASSERT_EQ(tool.SelectedDoor(), 0);
    for (int i = 0; i < 4; ++i) tool.Dialog().Click(CToolDoors::ID_PLUS_90);
    EXPECT_EQ(door->angle, 390.0f);
    EXPECT_EQ(driver.UndoLabel(), "Set door +90");
    EXPECT_EQ(driver.UndoSteps(), 4);
    tool.Dialog().Click(CToolDoors::ID_MINUS_90);
    EXPECT_EQ(door->angle, 300.0f);
    EXPECT_EQ(driver.UndoLabel(), "Set door -90");
    tool.Dialog().Click(CToolDoors::ID_REVERSE);
    EXPECT_TRUE(door->reversed);
    EXPECT_EQ(driver.UndoLabel(), "Set door reversed");
    tool.Dialog().Click(CToolDoors::ID_PAIRED);
    EXPECT_TRUE(door->paired);
    EXPECT_EQ(driver.UndoLabel(), "Set door paired");
}

// No door is selected, because AddDoor never selects one. The turn and paired buttons therefore
// leave the door and the history untouched.
TEST_F(DoorsTest, ButtonsWithoutASelectedDoor) {
    CBone* door = AddDoor(0, 0);
    tool.Dialog().Click(CToolDoors::ID_PLUS_90);
    tool.Dialog().Click(CToolDoors::ID_MINUS_90);
    tool.Dialog().Click(CToolDoors::ID_PAIRED);
    EXPECT_EQ(driver.UndoSteps(), 0);
    EXPECT_EQ(door->angle, 0.0f);
    EXPECT_FALSE(door->paired);
    EXPECT_TRUE(tool.Dialog().IsChecked(CToolDoors::ID_PAIRED)) << "the box changes only on screen";
    // "Reverse" records its step all the same.
    tool.Dialog().Click(CToolDoors::ID_REVERSE);
    EXPECT_FALSE(door->reversed);
    EXPECT_EQ(driver.UndoLabel(), "Set door reversed");
    EXPECT_EQ(driver.UndoSteps(), 1);
}

// Selecting a door copies its paired flag into the check box. Selection alone never records an
// undo step. A click on empty ground clears the selection to -1.
TEST_F(DoorsTest, SelectingADoorShowsItsPairedState) {
    AddDoor(0, 0, true);
    AddDoor(10, 0, false);
    SelectDoorAt(0, 0);
    EXPECT_TRUE(tool.Dialog().IsChecked(CToolDoors::ID_PAIRED));
    EXPECT_TRUE(Doors()[0]->selected);
    SelectDoorAt(10, 0);
    EXPECT_FALSE(tool.Dialog().IsChecked(CToolDoors::ID_PAIRED));
    EXPECT_FALSE(Doors()[0]->selected);
    SelectDoorAt(20, 20);
    EXPECT_EQ(tool.SelectedDoor(), -1);
    EXPECT_EQ(driver.UndoSteps(), 0);
}

// This builds the chain 0 <- 1 <- 2 <- 3, and one vertex is bound to each bone index 0..3.
TEST_F(DoorsTest, DeletingADoorKeepsVertexBindingsAndReindexesParents) {
    AddDoor(0, 0);
    AddDoor(5, 0)->parentIndex = 0;
    AddDoor(10, 0)->parentIndex = 1;
    AddDoor(15, 0)->parentIndex = 2;
    std::vector<CVertex*> vertices;
    for (int b = 0; b < 4; ++b) {
        vertices.push_back(new CVertex(0, 0, 0, false));
        vertices.back()->boneIndex = b;
        driver.doc.AddVertex(vertices.back());
    }
    SelectDoorAt(15, 0);  // door 3
    SetMode(CToolDoors::MODE_DELETE);
    // The click at (5, 0) hits door 1, not the selected door 3. Old door 2 becomes index 1 and
    // loses its parent. Old door 3 becomes index 2, with its parent shifted from 2 to 1, and the
    // selection follows it from 3 to 2.
    driver.Click({5, 0, 0});
    ASSERT_EQ(Doors().GetSize(), 3);
    EXPECT_EQ(Doors()[0]->parentIndex, -1);
    EXPECT_EQ(Doors()[1]->parentIndex, -1) << "its parent was deleted";
    EXPECT_EQ(Doors()[2]->parentIndex, 1);
    EXPECT_EQ(tool.SelectedDoor(), 2);
    // Vertex boneIndex values keep their old numbers even though the doors behind them shifted.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(vertices[b]->boneIndex, b);
    EXPECT_EQ(driver.UndoLabel(), "Delete Bone");
    // A click on nothing records the step as well.
    driver.Click({30, 0, 30});
    EXPECT_EQ(driver.UndoSteps(), 2);
}

// Each outline point is q + n*a + up*b + w*c for the local triple (a, b, c). Here n is the facing
// for the angle and w the width direction; for example, angle 90 gives n = -z and w = +x.
TEST_F(DoorsTest, LeafCornersStandAtQPlusXnPlusYupPlusZw) {
    struct SCase {
        float angle;
        CVector3 n, w;
    };
    const SCase cases[] = {
        {0, {1, 0, 0}, {0, 0, 1}},
        {90, {0, 0, -1}, {1, 0, 0}},
        {180, {-1, 0, 0}, {0, 0, -1}},
        {-90, {0, 0, 1}, {-1, 0, 0}},
    };
    const CVector3 q(2, 1, 3), up(0, 1, 0);
    // The leaf is 20 high and 9 wide. Points 0-4 trace the rectangle back to the hinge. Points 5-7
    // are the mid-edge and top corners. Point 8 is a tick 3 units back along n.
    const float local[9][3] = {{0, 0, 0}, {0, 20, 0}, {0, 20, 9}, {0, 0, 9}, {0, 0, 0},
                               {0, 10, 9}, {0, 20, 0}, {0, 20, 9}, {-3, 20, 9}};
    for (const SCase& c : cases)
        for (bool reversed : {false, true}) {
            CBone door;
            door.x = q.x, door.y = q.y, door.z = q.z;
            door.angle = c.angle;
            door.reversed = reversed;
            const auto outline = CToolDoors::DoorOutline(door);
            ASSERT_EQ(outline.size(), 1u);
            ASSERT_EQ(outline[0].size(), 9u);
            for (int i = 0; i < 9; ++i) {
                // Reversing only moves the tick to the front: its n offset becomes +3 instead of
                // -3.
                const float x = i == 8 && reversed ? 3.0f : local[i][0];
                DoorsExpectNear(outline[0][i], q + c.n * x + up * local[i][1] + c.w * local[i][2],
                           "angle " + std::to_string(c.angle) + " point " + std::to_string(i));
            }
            // The paired leaf meets the first at q + 9 w, and the ticks end together.
            door.paired = true;
            const auto pair = CToolDoors::DoorOutline(door);
            ASSERT_EQ(pair.size(), 2u);
            // The second leaf hinges at 18 w, its outer edge is at 9 w where it meets the first
            // leaf, and both ticks share one point.
            DoorsExpectNear(pair[1][0], q + c.w * 18, "second hinge");
            DoorsExpectNear(pair[1][2], q + up * 20 + c.w * 9, "meeting corner");
            DoorsExpectNear(pair[1][3], q + c.w * 9, "meeting foot");
            DoorsExpectNear(pair[1][8], pair[0][8], "ticks");
        }
}

// Moving the pointer first gives the overlay a hover position. The paired door draws two strips
// and the selected single door one. The selected door is drawn last, in red, with 8-pixel points.
TEST_F(DoorsTest, OverlayDrawsEachDoorInItsColour) {
    AddDoor(0, 0, true);
    AddDoor(20, 0)->selected = true;
    driver.Move({0, 0, 0});
    const CRecordingPainter& painter = driver.Paint(TOP);
    // The driver reset g_settings to defaults, so this colour is the default snap crosshair
    // colour.
    const uint32_t doorColour = static_cast<uint32_t>(g_settings.GetInt(COLOR_SNAP_CROSSHAIR));
    const std::vector<const SPaintCall*> strips = painter.Batches(EPrimitive::LineStrip);
    ASSERT_EQ(strips.size(), 3u) << "two leaves for the paired door, one for the other";
    EXPECT_EQ(strips[0]->colour, doorColour);
    EXPECT_EQ(strips[2]->colour, gamedata::Rgb(255, 80, 80));
    const std::vector<const SPaintCall*> points = painter.Batches(EPrimitive::Points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2]->pointSize, 8.0f);
    EXPECT_EQ(painter.nestingErrors, 0);
}

}  // namespace
