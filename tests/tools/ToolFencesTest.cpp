// The fences tool through the tool kit in the Top view: fence chains with
// end snapping and Escape, shared corners, deleting, the companion drawing
// of walls and fences, and that fences never touch walls or node links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Settings.h"
#include "model/Node.h"
#include "model/Wall.h"
#include "tools/GameDataRefs.h"
#include "tools/ToolFences.h"
#include "ToolDriver.h"

namespace {

// Index of the view SetUp makes active; the overlay test paints the same index, so presses and
// drawing go through one view.
constexpr int TOP = 2;

CVector3 Start(const CWall* wall) { return CVector3(wall->x1, wall->y1, wall->z1); }
CVector3 End(const CWall* wall) { return CVector3(wall->x2, wall->y2, wall->z2); }

// Each test gets a fresh driver and tool; SetUp hands the tool over before choosing the view, so
// every press reaches the fences tool in the Top view.
struct FencesTest : testing::Test {
    CToolDriver driver;
    CToolFences tool;

    void SetUp() override {
        driver.Use(tool, TOOL_FENCES);
        driver.SetActiveView(TOP);
    }
    // Mode buttons sit at ID_ADD_FENCE plus the mode number, so this presses the dialog button for
    // that mode as a user would.
    void SetMode(int mode) { tool.Dialog().Click(CToolFences::ID_ADD_FENCE + mode); }
    COwnedObjArray<CWall>& Fences() { return driver.doc.workingState->fences; }
    // Seeds a fence straight into the working state with no history entry, so UndoSteps and Labels
    // afterwards count only what the tool itself records.
    CWall* AddFence(CVector3 a, CVector3 b) {
        auto* fence = new CWall();
        fence->x1 = a.x, fence->y1 = a.y, fence->z1 = a.z;
        fence->x2 = b.x, fence->y2 = b.y, fence->z2 = b.z;
        Fences().Add(fence);
        return fence;
    }
    // Reads history names from entry 1 through historyIndex, so entry 0 is skipped and redo
    // entries past the index are ignored.
    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (int i = 1; i <= driver.doc.historyIndex; ++i) labels.push_back(driver.doc.history.GetAt(i)->name);
        return labels;
    }
};

TEST_F(FencesTest, ChainIsDrawnClickByClickAndEscapeDropsTheUnfinishedSegment) {
    CWall* existing = AddFence({10, 0, 0}, {10, 0, 10});
    // Start on an existing end: the segment begins exactly there.
    driver.Click({10.1f, 0, 9.8f});
    ASSERT_EQ(Fences().GetSize(), 2);
    EXPECT_EQ(Start(Fences()[1]), End(existing));
    // Snapping end, then the next segment starts at the click point.
    driver.Click({9.8f, 0, 0.2f});
    // The second click snaps onto the existing fence's start, but the next segment begins at the
    // raw click point (9.8, 0, 0.2), not the snapped one.
    EXPECT_EQ(End(Fences()[1]), Start(existing));
    ASSERT_EQ(Fences().GetSize(), 3);
    EXPECT_NEAR(Fences()[2]->x1, 9.8f, 1e-5);
    EXPECT_NEAR(Fences()[2]->z1, 0.2f, 1e-5);
    driver.Click({0, 0, 0});
    ASSERT_EQ(Fences().GetSize(), 4);
    // Three clicks give four fences but only two records, because the fence still in progress is
    // not recorded.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Create Fence", "Create Fence"}));
    for (const CWall* fence : Fences()) EXPECT_EQ(fence->buildPart, -1);

    // Escape drops only the unfinished fourth fence, and both recorded steps stay.
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(Fences().GetSize(), 3);
    EXPECT_EQ(tool.Fences().InProgress(), nullptr);
    EXPECT_EQ(driver.UndoSteps(), 2);
    EXPECT_EQ(driver.doc.workingState->walls.GetSize(), 0);
}

TEST_F(FencesTest, SharedCornerMovesTogetherAndAnEmptyPressRecordsNothing) {
    CWall* a = AddFence({0, 0, 0}, {4, 1, 4});
    CWall* b = AddFence({4, 1, 4}, {8, 0, 0});
    SetMode(CToolFences::MODE_MOVE_FENCE);
    // A press far from any end drags nothing and must record nothing.
    driver.Drag({20, 0, 20}, {21, 0, 21}, 1);
    EXPECT_EQ(driver.UndoSteps(), 0);
    driver.Drag({4, 0, 4}, {3, 0, 6}, 1);
    // x and z follow the cursor to (3, 6) while y keeps 1, though the drag points have y 0.
    EXPECT_EQ(End(a), CVector3(3, 1, 6));
    EXPECT_EQ(Start(b), CVector3(3, 1, 6));
    EXPECT_EQ(Start(a), CVector3(0, 0, 0));
    EXPECT_EQ(Labels(), std::vector<std::string>{"Drag Fence Node"});
}

TEST_F(FencesTest, AtMost128EndsAreGathered) {
    // The 70 fences put 140 ends within 0.1 of the origin, more than the 128 the gather keeps.
    for (int i = 0; i < 70; ++i) AddFence({0, 0, 0}, {0.1f, 0, 0});
    SetMode(CToolFences::MODE_MOVE_FENCE);
    driver.Move({0, 0, 0});
    EXPECT_EQ(tool.Fences().GatheredEnds().size(), 128u);
    driver.Drag({0, 0, 0}, {0, 0, 2}, 1);
    int moved = 0;
    // Counts ends, not fences, so the 12 ends left out of the gather must not move for the sum to
    // be 128.
    for (const CWall* fence : Fences()) moved += (fence->z1 == 2 ? 1 : 0) + (fence->z2 == 2 ? 1 : 0);
    EXPECT_EQ(moved, 128);
    EXPECT_EQ(driver.UndoSteps(), 1);
}

TEST_F(FencesTest, DeleteFenceTakesTheSegmentUnderTheCursor) {
    AddFence({0, 0, 0}, {10, 0, 0});
    CWall* keep = AddFence({0, 0, 4}, {10, 0, 4});
    SetMode(CToolFences::MODE_DELETE_FENCE);
    // (5, 0, 2) is 2 from both fences, at z 0 and z 4, and hits neither, so nothing is deleted or
    // recorded.
    driver.Click({5, 0, 2});
    EXPECT_EQ(driver.UndoSteps(), 0);
    driver.Click({5, 0, -0.2f});
    ASSERT_EQ(Fences().GetSize(), 1);
    EXPECT_EQ(Fences()[0], keep);
    EXPECT_EQ(Labels(), std::vector<std::string>{"Delete Fence"});
}

TEST_F(FencesTest, FencesNeverBlockNodeLinks) {
    for (float x : {0.0f, 10.0f}) {
        auto* node = new CNode();
        node->x = x;
        driver.doc.workingState->nodes.Add(node);
    }
    // The fence from (5, 0, -5) to (5, 0, 5) crosses between the nodes at x 0 and x 10, yet node 0
    // keeps its two links.
    driver.Click({5, 0, -5});
    driver.Click({5, 0, 5});
    EXPECT_EQ(driver.doc.workingState->nodes[0]->links.GetSize(), 2);
}

TEST_F(FencesTest, FreeViewsAndModifiersAreLeftToTheView) {
    driver.SetActiveView(3);
    driver.ClickAt({100, 100});
    driver.SetActiveView(TOP);
    driver.Click({1, 0, 1}, MK_CONTROL);
    EXPECT_EQ(Fences().GetSize(), 0);
}

TEST_F(FencesTest, OverlayDrawsSegmentsMarksAndTheHoveredFence) {
    AddFence({0, 0, 0}, {6, 0, 0});
    SetMode(CToolFences::MODE_DELETE_FENCE);
    driver.Move({3, 0, 0.2f});
    ASSERT_NE(tool.Fences().Hovered(), nullptr);
    const CRecordingPainter& painter = driver.Paint(TOP);
    const std::vector<const SPaintCall*> lines = painter.Batches(EPrimitive::Lines);
    // Two line batches: first the fences in a fixed colour, then the hovered fence again, at width
    // 2, in the vertex-outline colour.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->colour, gamedata::Rgb(51, 26, 255));
    EXPECT_EQ(lines[1]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_OUTLINE_VERTEX)));
    EXPECT_EQ(lines[1]->lineWidth, 2.0f);
    // The last width set is 1, so the width is put back after the wide pass.
    EXPECT_EQ(painter.Named("SetLineWidth").back()->args[0], 1.0f);

    // In Move Fence mode the first gathered end is marked.
    SetMode(CToolFences::MODE_MOVE_FENCE);
    driver.Move({6, 0, 0});
    const CRecordingPainter& again = driver.Paint(TOP);
    const std::vector<const SPaintCall*> points = again.Batches(EPrimitive::Points);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points[0]->points, std::vector<CVector3>{CVector3(6, 0, 0)});
    EXPECT_EQ(points[0]->pointSize, 8.0f);
    EXPECT_EQ(points[1]->points.size(), 2u);
}

TEST_F(FencesTest, UndoForgetsTheFenceInProgressWithoutTouchingRestoredFences) {
    // Each click ends one segment and opens the next, so three clicks leave two recorded fences
    // and one in progress.
    driver.Click({0, 0, 0});
    driver.Click({4, 0, 0});
    driver.Click({4, 0, 4});
    ASSERT_EQ(Fences().GetSize(), 3);
    driver.Undo();
    ASSERT_EQ(Fences().GetSize(), 1);
    EXPECT_EQ(End(Fences()[0]), CVector3(4, 0, 0));
    EXPECT_EQ(tool.Fences().InProgress(), nullptr);
    // Paint, Move and Escape after the undo must find nothing in progress and leave the restored
    // fence alone.
    driver.Paint(TOP);
    driver.Move({1, 0, 1});
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(Fences().GetSize(), 1);
}

}  // namespace
