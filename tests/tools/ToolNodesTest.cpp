// The nodes tool through the tool kit, mostly in the Top view: wall chains
// with end snapping, Escape, shared corners, build parts, nodes and their
// links, the guard that leaves free views and Shift/Ctrl to the camera,
// pointers after undo, and the overlay's wall colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/Node.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/Wall.h"
#include "tools/GameDataRefs.h"
#include "tools/ToolFences.h"
#include "tools/ToolNodes.h"
#include "ToolDriver.h"

namespace {

constexpr int NodesTOP = 2;

CVector3 NodesStart(const CWall* wall) { return CVector3(wall->x1, wall->y1, wall->z1); }
CVector3 NodesEnd(const CWall* wall) { return CVector3(wall->x2, wall->y2, wall->z2); }

struct NodesTest : testing::Test {
    CToolDriver driver;
    CToolNodes tool;

    void SetUp() override {
        driver.Use(tool, TOOL_NODES);
        driver.SetActiveView(NodesTOP);
    }
    void SetMode(int mode) { tool.Dialog().Click(CToolNodes::ID_ADD_NODE + mode); }
    COwnedObjArray<CWall>& Walls() { return driver.doc.workingState->walls; }
    COwnedObjArray<CNode>& Nodes() { return driver.doc.workingState->nodes; }
    CWall* AddWall(CVector3 a, CVector3 b, int buildPart = -1) {
        auto* wall = new CWall();
        wall->x1 = a.x, wall->y1 = a.y, wall->z1 = a.z;
        wall->x2 = b.x, wall->y2 = b.y, wall->z2 = b.z;
        wall->buildPart = buildPart;
        Walls().Add(wall);
        return wall;
    }
    CNode* AddNode(CVector3 p) {
        auto* node = new CNode();
        node->x = p.x, node->y = p.y, node->z = p.z;
        Nodes().Add(node);
        return node;
    }
    // The undo labels recorded so far, oldest first.
    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (int i = 1; i <= driver.doc.historyIndex; ++i) labels.push_back(driver.doc.history.GetAt(i)->name);
        return labels;
    }
};

TEST_F(NodesTest, ThreeClicksGiveTwoFinishedWallsAndOneInProgress) {
    SetMode(CToolNodes::MODE_ADD_WALL);
    driver.Click({0, 0, 0});
    driver.Click({5, 0, 0});
    driver.Click({5, 0, 5});
    ASSERT_EQ(Walls().GetSize(), 3);
    EXPECT_EQ(NodesStart(Walls()[0]), CVector3(0, 0, 0));
    EXPECT_EQ(NodesEnd(Walls()[0]), CVector3(5, 0, 0));
    EXPECT_EQ(NodesStart(Walls()[1]), CVector3(5, 0, 0));
    EXPECT_EQ(NodesEnd(Walls()[1]), CVector3(5, 0, 5));
    EXPECT_EQ(NodesStart(Walls()[2]), CVector3(5, 0, 5));
    EXPECT_EQ(tool.Walls().InProgress(), Walls()[2]);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Create Wall", "Create Wall"}));
    // The snapshot of each step holds the finished walls only.
    EXPECT_EQ(driver.doc.history.GetAt(2)->walls.GetSize(), 2);

    // The end of the wall in progress follows the cursor.
    driver.Move({8, 0, 5});
    EXPECT_EQ(NodesEnd(Walls()[2]), CVector3(8, 0, 5));

    // Escape drops only the unfinished wall.
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(Walls().GetSize(), 2);
    EXPECT_EQ(tool.Walls().InProgress(), nullptr);
    EXPECT_EQ(driver.UndoSteps(), 2);
}

TEST_F(NodesTest, WallsSnapToExistingEndsButTheNextWallStartsAtTheClick) {
    CWall* existing = AddWall({10, 0, 0}, {10, 0, 10});
    SetMode(CToolNodes::MODE_ADD_WALL);
    // A wall started on an existing end begins exactly there.
    driver.Click({10.2f, 0, 10.1f});
    ASSERT_EQ(Walls().GetSize(), 2);
    EXPECT_EQ(NodesStart(Walls()[1]), NodesEnd(existing));

    // Its end snaps to the other end of the existing wall ...
    driver.Move({10.3f, 0, -0.2f});
    EXPECT_EQ(tool.Walls().SnapEnd().wall, existing);
    EXPECT_EQ(NodesEnd(Walls()[1]), NodesStart(existing));
    // ... but the next wall of the chain starts at the click point.
    driver.Click({10.3f, 0, -0.2f});
    ASSERT_EQ(Walls().GetSize(), 3);
    EXPECT_EQ(NodesEnd(Walls()[1]), NodesStart(existing));
    EXPECT_NEAR(Walls()[2]->x1, 10.3f, 1e-5);
    EXPECT_NEAR(Walls()[2]->z1, -0.2f, 1e-5);

    // Outside the radius nothing snaps (5 pixels = 0.5 units at zoom 10).
    driver.Move({10.6f, 0, 0});
    EXPECT_FALSE(tool.Walls().SnapEnd());
}

TEST_F(NodesTest, CornerSharedByThreeWallsMovesTogetherInOneStep) {
    CWall* a = AddWall({0, 0, 0}, {5, 2, 0});
    CWall* b = AddWall({5, 2, 0}, {5, 0, 5});
    CWall* c = AddWall({10, 0, 0}, {5, 2, 0});
    SetMode(CToolNodes::MODE_MOVE_WALL);
    driver.Move({5, 0, 0});
    EXPECT_EQ(tool.Walls().GatheredEnds().size(), 3u);
    driver.Drag({5, 0, 0}, {6, 0, 1}, 1);
    // The view axis (y in the Top view) is left out of the drag.
    EXPECT_EQ(NodesEnd(a), CVector3(6, 2, 1));
    EXPECT_EQ(NodesStart(b), CVector3(6, 2, 1));
    EXPECT_EQ(NodesEnd(c), CVector3(6, 2, 1));
    EXPECT_EQ(NodesStart(a), CVector3(0, 0, 0));
    EXPECT_EQ(NodesEnd(b), CVector3(5, 0, 5));
    EXPECT_EQ(Labels(), std::vector<std::string>{"Drag Wall Node"});

    // A press with no end under the cursor starts nothing.
    driver.Drag({20, 0, 20}, {21, 0, 21});
    EXPECT_EQ(driver.UndoSteps(), 1);
}

TEST_F(NodesTest, PickingIgnoresHeightAndAPressOnANodeRecordsADrag) {
    CNode* node = AddNode({1, 7, 0});
    driver.SetActiveView(0);  // Front: the cursor's height differs from the node's
    driver.Click({1, 3, 0});
    EXPECT_EQ(Nodes().GetSize(), 1);
    EXPECT_EQ(Labels(), std::vector<std::string>{"Drag Node"});
    EXPECT_EQ(node->y, 7.0f);

    // A drag moves it within the view plane (x and y in the Front view).
    driver.Drag({1, 3, 0}, {2, 4, 0}, 1);
    EXPECT_EQ(CVector3(node->x, node->y, node->z), CVector3(2, 8, 0));
    EXPECT_EQ(driver.UndoLabel(), "Drag Node");

    // Elsewhere a click creates a node at the cursor point.
    driver.Click({-4, 2, 0});
    ASSERT_EQ(Nodes().GetSize(), 2);
    EXPECT_EQ(CVector3(Nodes()[1]->x, Nodes()[1]->y, Nodes()[1]->z), CVector3(-4, 2, 0));
    EXPECT_EQ(driver.UndoLabel(), "Create Node");
}

TEST_F(NodesTest, FreeViewsAndShiftOrCtrlAreLeftToTheCamera) {
    driver.SetActiveView(3);
    driver.ClickAt({200, 150});
    driver.SetActiveView(NodesTOP);
    driver.Click({1, 0, 1}, MK_SHIFT);
    driver.Click({1, 0, 1}, MK_CONTROL);
    EXPECT_EQ(Nodes().GetSize(), 0);
    EXPECT_EQ(driver.UndoSteps(), 0);
    // A Shift drag in the Top view moves the camera.
    driver.Drag({0, 0, 0}, {3, 0, 0}, 3, MK_SHIFT);
    EXPECT_GE(driver.views[NodesTOP].Count("Navigate"), 1);
}

TEST_F(NodesTest, DeleteNodeTakesItOutOfItsNeighboursLinks) {
    CNode* a = AddNode({0, 0, 0});
    CNode* b = AddNode({5, 0, 0});
    CNode* c = AddNode({0, 0, 5});
    driver.doc.RebuildNodeLinks();
    ASSERT_TRUE(a->links.Contains(b) && c->links.Contains(b));
    SetMode(CToolNodes::MODE_DELETE_NODE);
    driver.Click({20, 0, 20});
    EXPECT_EQ(driver.UndoSteps(), 0) << "nothing under the cursor";
    driver.Click({5.2f, 0, 0.2f});
    ASSERT_EQ(Nodes().GetSize(), 2);
    EXPECT_FALSE(a->links.Contains(b));
    EXPECT_FALSE(c->links.Contains(b));
    EXPECT_TRUE(a->links.Contains(c));
    EXPECT_EQ(tool.HoveredNode(), nullptr);
    EXPECT_EQ(Labels(), std::vector<std::string>{"Delete Node"});
    driver.Paint(NodesTOP);
}

TEST_F(NodesTest, NewWallsCutTheLinksBetweenNodes) {
    CNode* a = AddNode({0, 0, 0});
    CNode* b = AddNode({10, 0, 0});
    driver.doc.RebuildNodeLinks();
    ASSERT_TRUE(a->links.Contains(b));
    SetMode(CToolNodes::MODE_ADD_WALL);
    driver.Click({5, 0, -5});
    driver.Click({5, 0, 5});
    EXPECT_FALSE(a->links.Contains(b));
    EXPECT_TRUE(a->links.Contains(a));
    // Moving the wall away gives the sight back.
    SetMode(CToolNodes::MODE_MOVE_WALL);
    driver.Drag({5, 0, -5}, {5, 0, 3}, 1);
    EXPECT_TRUE(a->links.Contains(b));
}

TEST_F(NodesTest, DeleteWallRemovesTheHoveredWallOnly) {
    AddWall({0, 0, 0}, {10, 0, 0});
    CWall* keep = AddWall({0, 0, 5}, {10, 0, 5});
    SetMode(CToolNodes::MODE_DELETE_WALL);
    driver.Click({5, 0, 2.5f});
    EXPECT_EQ(driver.UndoSteps(), 0);
    driver.Click({5, 0, 0.3f});
    ASSERT_EQ(Walls().GetSize(), 1);
    EXPECT_EQ(Walls()[0], keep);
    EXPECT_EQ(Labels(), std::vector<std::string>{"Delete Wall"});
}

TEST_F(NodesTest, DeletingTheWallInProgressForgetsIt) {
    SetMode(CToolNodes::MODE_ADD_WALL);
    driver.Click({0, 0, 0});
    driver.Move({6, 0, 0});
    SetMode(CToolNodes::MODE_DELETE_WALL);
    driver.Click({3, 0, 0});
    EXPECT_EQ(Walls().GetSize(), 0);
    EXPECT_EQ(tool.Walls().InProgress(), nullptr);
    SetMode(CToolNodes::MODE_ADD_WALL);
    driver.Move({1, 0, 1});
    driver.Paint(NodesTOP);
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(Walls().GetSize(), 0);
}

// Groups A, B, C with one triangle each.
struct BuildPartTest : NodesTest {
    std::vector<CTriangle*> triangles;
    void SetUp() override {
        NodesTest::SetUp();
        for (const char* name : {"A", "B", "C"}) {
            CGroup* group = driver.doc.GetGroup(driver.doc.CreateGroup(name));
            CVertex* v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = new CVertex(static_cast<float>(k), 0, static_cast<float>(k % 2), false);
                driver.doc.AddVertex(v[k]);
            }
            auto* triangle = new CTriangle(v[0], v[1], v[2]);
            group->AddTriangle(triangle);
            triangles.push_back(triangle);
        }
    }
};

TEST_F(BuildPartTest, AssignGivesTheLastGroupWithASelectedTriangle) {
    CWall* wall = AddWall({0, 0, 10}, {10, 0, 10});
    SetMode(CToolNodes::MODE_ASSIGN_BUILDPART);
    driver.Click({5, 0, 10});
    EXPECT_EQ(wall->buildPart, -1) << "no selected triangle";
    EXPECT_EQ(driver.UndoSteps(), 0);

    triangles[0]->selected = true;
    triangles[1]->selected = true;
    driver.doc.GetGroup(1)->visible = false;  // hidden groups count
    const int refreshes = driver.host.panelRefreshes;
    driver.Click({5, 0, 10});
    EXPECT_EQ(wall->buildPart, 2);
    EXPECT_EQ(driver.UndoLabel(), "Assign Wall Buildpart");
    EXPECT_GT(driver.host.panelRefreshes, refreshes);
    EXPECT_TRUE(driver.host.refreshedPanels & PANEL_GROUPS);

    SetMode(CToolNodes::MODE_ASSIGN_BUILDPART_0);
    driver.Click({5, 0, 10});
    EXPECT_EQ(wall->buildPart, 0);
    SetMode(CToolNodes::MODE_ASSIGN_BUILDPART_MINUS_1);
    driver.Click({5, 0, 10});
    EXPECT_EQ(wall->buildPart, -1);
    driver.Click({5, 0, 20});  // nothing under the cursor
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Assign Wall Buildpart", "Assign Wall Buildpart",
                                                  "Assign Wall Buildpart"}));
}

TEST_F(BuildPartTest, WallsAreColouredByBuildPart) {
    triangles[1]->selected = true;  // group B (build part 2)
    struct SCase {
        int buildPart;
        uint32_t colour;
        float width;
    };
    const SCase cases[] = {
        {-1, gamedata::Rgb(128, 255, 128), 1}, {0, gamedata::Rgb(255, 204, 179), 1},
        {-2, gamedata::Rgb(255, 204, 179), 1}, {-3, gamedata::Rgb(255, 204, 179), 1},
        {1, gamedata::Rgb(255, 26, 230), 1},   {2, gamedata::Rgb(255, 128, 128), 2},
        {9, gamedata::Rgb(255, 26, 230), 1},  // no such group
    };
    for (int i = 0; i < 7; ++i) AddWall({static_cast<float>(i), 0, 0}, {static_cast<float>(i), 0, 3}, cases[i].buildPart);
    SetMode(CToolNodes::MODE_DELETE_WALL);
    driver.Move({6, 0, 1.5f});  // hovers the last wall
    const CRecordingPainter& painter = driver.Paint(NodesTOP);
    EXPECT_EQ(painter.nestingErrors, 0);
    EXPECT_EQ(painter.strayVertices, 0);
    std::vector<const SPaintCall*> lines;
    for (const SPaintCall* batch : painter.Batches(EPrimitive::Lines))
        if (batch->points.size() == 2 && batch->points[1].z == 3) lines.push_back(batch);
    ASSERT_EQ(lines.size(), 8u) << "seven walls and the hovered one again";
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lines[i]->colour, cases[i].colour) << cases[i].buildPart;
        EXPECT_EQ(lines[i]->lineWidth, cases[i].width) << cases[i].buildPart;
    }
    EXPECT_EQ(lines[7]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_OUTLINE_VERTEX)));
    EXPECT_EQ(lines[7]->lineWidth, 3.0f);
    // The ends in the colour of the last wall line, and the width set back.
    const std::vector<const SPaintCall*> points = painter.Batches(EPrimitive::Points);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back()->points.size(), 14u);
    EXPECT_EQ(points.back()->colour, cases[6].colour);
    ASSERT_FALSE(painter.Named("SetLineWidth").empty());
    EXPECT_EQ(painter.Named("SetLineWidth").back()->args[0], 1.0f);
}

TEST_F(NodesTest, UndoWhileDrawingForgetsEveryStalePointer) {
    AddNode({0, 0, 8});
    SetMode(CToolNodes::MODE_ADD_WALL);
    driver.Click({0, 0, 0});
    driver.Click({5, 0, 0});
    driver.Click({5, 0, 5});
    driver.Move({5.1f, 0, 0.1f});  // snaps to an end of the first wall
    ASSERT_TRUE(tool.Walls().SnapEnd());
    driver.Undo();
    // The state after the first "Create Wall": one wall, restored exactly
    // (its object may well sit where the deleted wall in progress was).
    ASSERT_EQ(Walls().GetSize(), 1);
    EXPECT_EQ(NodesEnd(Walls()[0]), CVector3(5, 0, 0));
    EXPECT_EQ(tool.Walls().InProgress(), nullptr);
    EXPECT_FALSE(tool.Walls().SnapEnd());
    EXPECT_EQ(tool.Walls().Hovered(), nullptr);
    EXPECT_EQ(tool.HoveredNode(), nullptr);
    driver.Paint(NodesTOP);
    driver.Click({0, 0, 3});
    EXPECT_EQ(Walls().GetSize(), 2);

    // A wall in progress kept across a change of mode and tool, then an
    // undo while another tool is current: the pointer is dropped when the
    // tool comes back.
    SetMode(CToolNodes::MODE_MOVE_WALL);
    CToolFences fences;
    driver.Use(fences, TOOL_FENCES);
    EXPECT_EQ(Walls().GetSize(), 2) << "kept outside Add Wall";
    driver.Undo();
    driver.Use(tool, TOOL_NODES);
    EXPECT_EQ(tool.Walls().InProgress(), nullptr);
    SetMode(CToolNodes::MODE_ADD_WALL);
    driver.Move({2, 0, 2});
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(Walls().GetSize(), 0);
}

TEST_F(NodesTest, NodeDragEndsWhenTheStateIsReplaced) {
    AddNode({0, 0, 0});
    driver.doc.SaveState("Node");
    driver.Move({0, 0, 0});
    driver.Press({0, 0, 0});
    driver.Move({1, 0, 0});
    EXPECT_TRUE(tool.IsDraggingNode());
    driver.Undo();
    EXPECT_FALSE(tool.IsDraggingNode());
    EXPECT_EQ(tool.HoveredNode(), nullptr);
    driver.Move({2, 0, 0});
    driver.Release({2, 0, 0});
    EXPECT_EQ(driver.UndoSteps(), 0);
}

TEST_F(NodesTest, OverlayDrawsNodesLinksAndTheHoveredNode) {
    AddNode({0, 0, 0});
    AddNode({4, 0, 0});
    driver.doc.RebuildNodeLinks();
    driver.Move({4, 0, 0});
    const CRecordingPainter& painter = driver.Paint(NodesTOP);
    const uint32_t nodeColour = static_cast<uint32_t>(g_settings.GetInt(COLOR_VERTEX_MOVE));
    const std::vector<const SPaintCall*> points = painter.Batches(EPrimitive::Points);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points[0]->points.size(), 2u);
    EXPECT_EQ(points[0]->colour, nodeColour);
    EXPECT_EQ(points[0]->pointSize, 5.0f);
    EXPECT_EQ(points[1]->points, std::vector<CVector3>{CVector3(4, 0, 0)});
    EXPECT_EQ(points[1]->pointSize, 8.0f);
    const std::vector<const SPaintCall*> lines = painter.Batches(EPrimitive::Lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0]->points.size(), 8u) << "each node sees itself and the other";
    EXPECT_EQ(lines[0]->colour, nodeColour);
}

}  // namespace
