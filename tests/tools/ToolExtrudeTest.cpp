// The extrude tool and its extrusion builder, driven through the tool kit on
// small flat grids: the topology of Extrude, Leave Original and Inset, the
// welded copy of a vertex two patches share, the smoothing-group lists,
// drags along the normals and by the Linear offset with its axis locks,
// typed Bevel and Inset, the undo labels, and the patch list surviving
// commands that delete or reselect triangles between two gestures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolColours.h"
#include "tools/ToolExtrude.h"
#include "ToolDriver.h"

namespace {

struct ExtrudeToolTest : testing::Test {
    CToolDriver driver;
    CToolExtrude tool;
    CGroup* grid = nullptr;
    std::vector<std::vector<CVertex*>> v;  // v[i][j] at (i, j, 0)

    ExtrudeToolTest() {
        for (FakeView& view : driver.views) view.canWarp = false;
    }

    // An n x n grid of unit quads in the plane z = 0 facing +z, in one
    // smoothing group unless told otherwise; the listed cells selected.
    void MakeGrid(int n, const std::vector<std::pair<int, int>>& selected, bool smoothing = true) {
        CZelkDoc& doc = driver.doc;
        grid = doc.GetGroup(doc.CreateGroup("Grid"));
        CSmoothingGroup* sg = smoothing ? doc.CreateSmoothingGroupEx("Grid", true) : nullptr;
        doc.lastSmoothingGroup = nullptr;
        v.assign(n + 1, std::vector<CVertex*>(n + 1));
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                v[i][j] = new CVertex(static_cast<float>(i), static_cast<float>(j), 0, false);
                doc.AddVertex(v[i][j]);
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                auto* t0 = new CTriangle(v[i][j], v[i + 1][j], v[i + 1][j + 1]);
                auto* t1 = new CTriangle(v[i][j], v[i + 1][j + 1], v[i][j + 1]);
                for (CTriangle* t : {t0, t1}) {
                    grid->AddTriangle(t);
                    if (sg != nullptr) sg->AddTriangle(t);
                }
            }
        for (const auto& [i, j] : selected) {
            Cell(i, j, n).first->SetSelected(true, true);
            Cell(i, j, n).second->SetSelected(true, true);
        }
        doc.RebuildSelection();
        doc.CalculateNormals();
        driver.Use(tool, TOOL_EXTRUDE);
    }
    std::pair<CTriangle*, CTriangle*> Cell(int i, int j, int n) const {
        const int index = 2 * (i * n + j);
        return {grid->triangles.GetAt(index), grid->triangles.GetAt(index + 1)};
    }
    int Vertices() const { return driver.doc.workingState->vertices.GetSize(); }
    int Triangles() const { return driver.doc.GetTriangleCount(false); }
    std::vector<CVector3> Positions() const {
        std::vector<CVector3> p;
        for (const CVertex* vertex : driver.doc.workingState->vertices) p.push_back(vertex->GetPosition());
        return p;
    }
    // How often each undirected edge is used by the triangles of all groups.
    std::map<std::pair<const CVertex*, const CVertex*>, int> EdgeUses() const {
        std::map<std::pair<const CVertex*, const CVertex*>, int> uses;
        for (const CGroup* group : driver.doc.workingState->groups)
            for (const CTriangle* t : group->triangles)
                for (int c = 0; c < 3; ++c) {
                    const CVertex* a = t->vertices[c];
                    const CVertex* b = t->vertices[(c + 1) % 3];
                    ++uses[{std::min(a, b), std::max(a, b)}];
                }
        return uses;
    }
    // Each triangle in exactly the smoothing-group list its link names.
    void ExpectSmoothingListsConsistent() const {
        std::map<const CTriangle*, int> listed;
        for (const CSmoothingGroup* sg : driver.doc.workingState->smoothingGroups)
            for (const CTriangle* t : sg->triangles) {
                ++listed[t];
                EXPECT_EQ(t->smoothingGroup, sg);
            }
        for (const CGroup* group : driver.doc.workingState->groups)
            for (const CTriangle* t : group->triangles)
                EXPECT_EQ(listed[t], t->smoothingGroup != nullptr ? 1 : 0);
    }
};

TEST_F(ExtrudeToolTest, SingleQuadGainsFourVerticesAndEightWallsWithNothingMoved) {
    MakeGrid(3, {{1, 1}});
    const int vertices = Vertices(), triangles = Triangles();
    const std::vector<CVector3> before = Positions();
    tool.BuildExtrusion();
    EXPECT_EQ(Vertices(), vertices + 4);
    EXPECT_EQ(Triangles(), triangles + 8);
    const std::vector<CVector3> after = Positions();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]);
    for (size_t i = before.size(); i < after.size(); ++i) EXPECT_EQ(after[i].z, 0.0f);
    // The patch moved to the copies; the old corners stay with the neighbours.
    const auto [t0, t1] = Cell(1, 1, 3);
    for (const CVertex* corner : {v[1][1], v[2][1], v[1][2], v[2][2]}) {
        EXPECT_FALSE(corner->selected);
        EXPECT_FALSE(t0->HasVertex(corner) || t1->HasVertex(corner));
    }
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 4);
    EXPECT_EQ(tool.PatchCount(), 1);
    // By Angle: the right-angled walls split into their own groups; "Extrude sides" is gone.
    EXPECT_EQ(driver.doc.FindSmoothingGroupByName("Extrude sides"), nullptr);
    ExpectSmoothingListsConsistent();
}

TEST_F(ExtrudeToolTest, DragMovesAlongTheNormalsByPixelsOverZoom) {
    MakeGrid(3, {{1, 1}});
    const int vertices = Vertices();
    driver.Drag(CVector3(0, 0, 0), CVector3(2.5f, 0, 0), 5);  // 25 pixels at zoom 10
    EXPECT_EQ(driver.UndoLabel(), "Extrude");
    EXPECT_EQ(Vertices(), vertices + 4);
    for (const CVertex* vertex : driver.doc.selectedVertices) EXPECT_NEAR(vertex->z, 2.5f, 1e-5);
    EXPECT_EQ(v[1][1]->z, 0.0f);
    // Dragging left pushes into the surface.
    driver.Drag(CVector3(0, 0, 0), CVector3(-1, 0, 0), 2);
    for (const CVertex* vertex : driver.doc.selectedVertices) EXPECT_NEAR(vertex->z, 1.5f, 1e-5);
    // The overlay outlines the moved patch in orange.
    const CRecordingPainter& painter = driver.Paint(1);
    const auto lines = painter.Batches(EPrimitive::Lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->colour, 0x000064FAu);
    EXPECT_EQ(lines[0]->points.size(), 8u);
    for (const CVector3& p : lines[0]->points) EXPECT_NEAR(p.z, 1.5f, 1e-5);
}

TEST_F(ExtrudeToolTest, LeaveOriginalMakesAClosedShellInOneSmoothingGroupEach) {
    for (bool smoothing : {true, false}) {
        driver.doc.OnNewDocument();
        MakeGrid(2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, smoothing);  // the whole grid: one interior vertex
        tool.Dialog().Click(CToolExtrude::ID_LEAVE_ORIGINAL);
        ASSERT_EQ(tool.LeaveOriginal, true);
        const int triangles = Triangles();
        driver.Drag(CVector3(0, 0, 0), CVector3(1, 0, 0), 2);
        EXPECT_EQ(Triangles(), 2 * triangles + 8 * 2);
        EXPECT_EQ(Vertices(), 2 * 9);
        for (const auto& [edge, uses] : EdgeUses()) EXPECT_EQ(uses, 2);
        ExpectSmoothingListsConsistent();
        // The copies face the other way and smooth with their source (or with none).
        int reversed = 0;
        for (const CTriangle* t : grid->triangles) {
            if (t->selected) continue;
            if (t->faceNormal.z < -0.5f) {
                ++reversed;
                EXPECT_EQ(t->smoothingGroup != nullptr, smoothing);
                if (smoothing) {
                    EXPECT_EQ(t->smoothingGroup->name, "Grid");
                }
            }
        }
        EXPECT_EQ(reversed, triangles);
        for (const CVertex* vertex : driver.doc.selectedVertices) EXPECT_NEAR(vertex->z, 1.0f, 1e-5);
        tool.Dialog().Click(CToolExtrude::ID_LEAVE_ORIGINAL);
    }
}

TEST_F(ExtrudeToolTest, PatchesTouchingAtAVertexShareOneWeldedCopy) {
    MakeGrid(3, {{0, 0}, {1, 1}});
    const int vertices = Vertices();
    tool.BuildExtrusion();
    EXPECT_EQ(Vertices(), vertices + 7);
    int atShared = 0;
    for (const CVertex* vertex : driver.doc.selectedVertices)
        if (vertex->GetPosition() == CVector3(1, 1, 0)) ++atShared;
    EXPECT_EQ(atShared, 1);
    EXPECT_EQ(tool.PatchCount(), 2);
}

TEST_F(ExtrudeToolTest, InsetKeepsExtrudeSidesAndPushesTheBorder) {
    MakeGrid(4, {{1, 1}, {1, 2}, {2, 1}, {2, 2}});
    tool.Dialog().Click(CToolExtrude::ID_INSET);
    EXPECT_EQ(tool.Dialog().GetText(CToolExtrude::ID_APPLY), "Inset");
    tool.Dialog().SetEditText(CToolExtrude::ID_DISTANCE, "0.5");
    tool.Dialog().Click(CToolExtrude::ID_APPLY);
    EXPECT_EQ(driver.UndoLabel(), "Inset");
    const CSmoothingGroup* sides = driver.doc.FindSmoothingGroupByName("Extrude sides");
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(sides->triangles.GetSize(), 8 * 2);
    const CVector3 lo = driver.doc.GetBoundsMin(true), hi = driver.doc.GetBoundsMax(true);
    EXPECT_NEAR(lo.x, 1.5f, 1e-5);
    EXPECT_NEAR(hi.x, 2.5f, 1e-5);
    EXPECT_NEAR(lo.y, 1.5f, 1e-5);
    EXPECT_NEAR(hi.z, 0.0f, 1e-5);
    ExpectSmoothingListsConsistent();
}

TEST_F(ExtrudeToolTest, TypedBevelMovesTheBorderInwardEveryTime) {
    MakeGrid(4, {{1, 1}, {1, 2}, {2, 1}, {2, 2}});
    tool.Dialog().Click(CToolExtrude::ID_BEVEL);
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolExtrude::ID_LEAVE_ORIGINAL));
    tool.Dialog().SetEditText(CToolExtrude::ID_DISTANCE, "0.25");
    const int vertices = Vertices();
    tool.OnOK();
    EXPECT_EQ(driver.UndoLabel(), "Bevel");
    EXPECT_EQ(Vertices(), vertices);
    EXPECT_NEAR(v[1][1]->x, 1.25f, 1e-5);
    EXPECT_NEAR(v[3][3]->y, 2.75f, 1e-5);
    // A second typed Bevel still finds the patch.
    tool.Dialog().Click(CToolExtrude::ID_APPLY);
    EXPECT_EQ(driver.UndoSteps(), 2);
    EXPECT_NEAR(v[1][1]->x, 1.5f, 1e-5);
    // A Bevel drag to the right pushes outward.
    driver.Drag(CVector3(0, 0, 0), CVector3(0.5f, 0, 0), 1);
    EXPECT_EQ(driver.UndoLabel(), "Bevel");
    EXPECT_NEAR(v[1][1]->x, 1.0f, 1e-4);
}

TEST_F(ExtrudeToolTest, ClickWithoutMotionRecordsTheModesLabelAndChangesNothing) {
    MakeGrid(2, {{0, 0}});
    const std::vector<CVector3> before = Positions();
    const int triangles = Triangles();
    const char* labels[] = {"Extrude", "Bevel", "Inset"};
    const int radios[] = {CToolExtrude::ID_EXTRUDE, CToolExtrude::ID_BEVEL, CToolExtrude::ID_INSET};
    for (int mode = 0; mode < 3; ++mode) {
        tool.Dialog().Click(radios[mode]);
        driver.Click(CVector3(5, 5, 0));
        EXPECT_EQ(driver.UndoLabel(), labels[mode]);
        EXPECT_EQ(Positions(), before);
        EXPECT_EQ(Triangles(), triangles);
    }
}

TEST_F(ExtrudeToolTest, TypedAmountOfZeroMakesNothingAndRecordsNothing) {
    struct SCase {
        const char* name;
        int mode;
        int direction;
        int button;
    };
    const SCase cases[] = {
        {"Extrude by normals", CToolExtrude::ID_EXTRUDE, CToolExtrude::ID_BY_NORMALS, CToolExtrude::ID_APPLY},
        {"Extrude linear", CToolExtrude::ID_EXTRUDE, CToolExtrude::ID_LINEAR, CToolExtrude::ID_APPLY_OFFSET},
        {"Inset", CToolExtrude::ID_INSET, CToolExtrude::ID_BY_NORMALS, CToolExtrude::ID_APPLY},
        {"Bevel", CToolExtrude::ID_BEVEL, CToolExtrude::ID_BY_NORMALS, CToolExtrude::ID_APPLY},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        driver.doc.OnNewDocument();
        MakeGrid(3, {{1, 1}, {1, 2}});  // an open patch
        CToolDialog& d = tool.Dialog();
        d.Click(CToolExtrude::ID_EXTRUDE);
        d.Click(c.direction);
        d.Click(c.mode);
        for (int id : {CToolExtrude::ID_DISTANCE, CToolExtrude::ID_OFFSET_X, CToolExtrude::ID_OFFSET_Y,
                       CToolExtrude::ID_OFFSET_Z})
            d.SetEditText(id, "0");
        const std::vector<CVector3> before = Positions();
        const int triangles = Triangles();
        const int smoothingGroups = driver.doc.workingState->smoothingGroups.GetSize();

        d.Click(c.button);

        EXPECT_EQ(Positions(), before) << "vertices were added or moved";
        EXPECT_EQ(Triangles(), triangles);
        EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetSize(), smoothingGroups);
        EXPECT_EQ(driver.UndoSteps(), 0);

        // Any other amount extrudes and records its step.
        d.SetEditText(c.button == CToolExtrude::ID_APPLY_OFFSET ? CToolExtrude::ID_OFFSET_Z : CToolExtrude::ID_DISTANCE,
                      "0.25");
        d.Click(c.button);
        EXPECT_EQ(driver.UndoSteps(), 1);
        EXPECT_NE(Positions(), before);
    }
    tool.Dialog().Click(CToolExtrude::ID_EXTRUDE);
    tool.Dialog().Click(CToolExtrude::ID_BY_NORMALS);
}

TEST_F(ExtrudeToolTest, NothingSelectedRecordsNothing) {
    MakeGrid(2, {});
    driver.Drag(CVector3(0, 0, 0), CVector3(1, 0, 0), 2);
    tool.Dialog().SetEditText(CToolExtrude::ID_DISTANCE, "1");
    tool.Dialog().Click(CToolExtrude::ID_APPLY);
    EXPECT_EQ(driver.UndoSteps(), 0);
    EXPECT_EQ(Vertices(), 9);
}

TEST_F(ExtrudeToolTest, LinearLockOnTheVerticalCentreLineMovesOnlyVertically) {
    MakeGrid(3, {{1, 1}});
    tool.Dialog().Click(CToolExtrude::ID_LINEAR);
    EXPECT_TRUE(tool.Dialog().IsShown(CToolExtrude::ID_OFFSET_X));
    EXPECT_FALSE(tool.Dialog().IsShown(CToolExtrude::ID_DISTANCE));
    EXPECT_FALSE(tool.Dialog().IsShown(CToolExtrude::ID_APPLY));
    EXPECT_TRUE(tool.Dialog().IsShown(CToolExtrude::ID_APPLY_OFFSET));
    // Front view, 400 x 300: the vertical centre line is x = 200.
    driver.DragAt({201, 160}, {231, 130}, 3);
    EXPECT_TRUE(tool.AxisLocks()[0]);
    EXPECT_FALSE(tool.AxisLocks()[1]);
    EXPECT_EQ(driver.UndoLabel(), "Extrude");
    for (const CVertex* vertex : driver.doc.selectedVertices) {
        EXPECT_TRUE(vertex->x == 1.0f || vertex->x == 2.0f);
        EXPECT_EQ(vertex->z, 0.0f);
    }
    const CVector3 lo = driver.doc.GetBoundsMin(true);
    EXPECT_NEAR(lo.y, 4.0f, 1e-5);  // 3 units up from y = 1
    EXPECT_NEAR(lo.x, 1.0f, 1e-5);
    // Away from the lines both axes of the view move; a typed offset adds (X, Y, Z).
    tool.Dialog().SetEditText(CToolExtrude::ID_OFFSET_Z, "2");
    tool.Dialog().Click(CToolExtrude::ID_APPLY_OFFSET);
    EXPECT_NEAR(driver.doc.GetBoundsMin(true).z, 2.0f, 1e-5);
}

// The Linear drag's axis cross: in each axis view a double arrow and a centre
// line for the two model axes of the view's plane, in a 100 x 100 pixel
// square with a projection of its own turned like the view; a locked axis
// has its centre line in the arrow's colour. Nothing in the 3-D view, By
// Normals draws the border instead, and Bevel draws nothing.
TEST_F(ExtrudeToolTest, LinearAxisCrossInTheAxisViews) {
    MakeGrid(3, {{1, 1}});
    tool.Dialog().Click(CToolExtrude::ID_LINEAR);
    const uint32_t active = static_cast<uint32_t>(g_settings.GetInt(COLOR_ACTIVE));
    const ESettingKey colours[3] = {COLOR_X, COLOR_Y, COLOR_Z};
    auto expectCross = [&](int index, const std::array<bool, 3>& locks) {
        SCOPED_TRACE(index);
        const FakeView& view = driver.views[index];
        const CRecordingPainter& p = driver.Paint(index);
        EXPECT_EQ(p.nestingErrors, 0);
        EXPECT_EQ(p.OrthoDepth(), 0);
        EXPECT_EQ(p.MatrixDepth(), 0);
        EXPECT_EQ(p.Count("RestoreViewport"), 1);
        const auto viewport = p.Named("SetCentredViewport");
        ASSERT_EQ(viewport.size(), 1u);
        EXPECT_EQ(viewport[0]->args, (std::vector<float>{100, 100}));
        const auto ortho = p.Named("PushOrtho");
        ASSERT_EQ(ortho.size(), 1u);
        EXPECT_EQ(ortho[0]->args, (std::vector<float>{-100, 100, -100, 100, -10, 10}));
        const auto turns = p.Named("Rotate");
        ASSERT_EQ(turns.size(), 2u);
        EXPECT_EQ(turns[0]->args, (std::vector<float>{view.camera.pitch, 1, 0, 0}));
        EXPECT_EQ(turns[1]->args, (std::vector<float>{view.camera.yaw, 0, 1, 0}));
        EXPECT_EQ(p.Named("SetCulling").at(0)->args, std::vector<float>{0});
        EXPECT_EQ(p.Named("SetLineWidth").back()->args, std::vector<float>{1});

        const int viewAxis = view.GetViewAxis();
        const auto arrows = p.Batches(EPrimitive::Triangles);
        const auto lines = p.Batches(EPrimitive::Lines);
        ASSERT_EQ(arrows.size(), 2u);
        ASSERT_EQ(lines.size(), 2u);
        int k = 0;
        for (int axis = 0; axis < 3; ++axis) {
            if (axis == viewAxis) continue;
            const int across = 3 - axis - viewAxis;
            const uint32_t arrowColour = ScaledColour(static_cast<uint32_t>(g_settings.GetInt(colours[axis])), 0.8f);
            const auto& tips = arrows[k]->points;
            ASSERT_EQ(tips.size(), 6u);
            EXPECT_EQ(arrows[k]->colour, arrowColour);
            EXPECT_EQ(arrows[k]->lineWidth, 2.0f);
            EXPECT_EQ(tips[0][axis], 100.0f);
            EXPECT_EQ(tips[3][axis], -100.0f);
            EXPECT_EQ(tips[1][axis], 60.0f);
            EXPECT_EQ(tips[1][across], 7.0f);
            EXPECT_EQ(tips[5][axis], -60.0f);
            EXPECT_EQ(tips[5][across], -7.0f);
            for (const CVector3& point : tips) EXPECT_EQ(point[viewAxis], 0.0f);
            const float reach = axis == 0 ? 65.0f : 60.0f;
            ASSERT_EQ(lines[k]->points.size(), 2u);
            EXPECT_EQ(lines[k]->points[0][axis], -reach);
            EXPECT_EQ(lines[k]->points[1][axis], reach);
            EXPECT_EQ(lines[k]->colour, locks[axis] ? arrowColour : active) << axis;
            ++k;
        }
    };
    for (int index : {0, 1, 2}) expectCross(index, {false, false, false});
    EXPECT_EQ(driver.Paint(3).Count("PushOrtho"), 0);

    // Hovering on the Front view's vertical centre line locks x: its centre
    // line takes the arrow's colour, in every axis view.
    driver.MoveAt({201, 160});
    ASSERT_EQ(tool.AxisLocks(), (std::array<bool, 3>{true, false, true}));
    expectCross(0, tool.AxisLocks());
    expectCross(2, tool.AxisLocks());

    tool.Dialog().Click(CToolExtrude::ID_BY_NORMALS);
    const CRecordingPainter& normals = driver.Paint(0);
    EXPECT_EQ(normals.Count("PushOrtho"), 0);
    EXPECT_EQ(normals.Batches(EPrimitive::Lines).size(), 1u);  // the patch's border
    tool.Dialog().Click(CToolExtrude::ID_LINEAR);
    tool.Dialog().Click(CToolExtrude::ID_BEVEL);
    const CRecordingPainter& bevel = driver.Paint(0);
    EXPECT_EQ(bevel.Count("PushOrtho"), 0);
    EXPECT_EQ(bevel.Count("Batch"), 0);
}

TEST_F(ExtrudeToolTest, DialogStatesFollowTheMode) {
    MakeGrid(1, {});
    CToolDialog& d = tool.Dialog();
    EXPECT_FALSE(d.IsShown(CToolExtrude::ID_SEGMENTS));
    EXPECT_FALSE(d.IsShown(CToolExtrude::ID_OFFSET_X));
    EXPECT_TRUE(d.IsEnabled(CToolExtrude::ID_BY_ANGLE));
    d.Click(CToolExtrude::ID_AUTO_SMOOTH);
    EXPECT_FALSE(d.IsEnabled(CToolExtrude::ID_BY_ANGLE));
    EXPECT_FALSE(d.IsEnabled(CToolExtrude::ID_ANGLE));
    d.Click(CToolExtrude::ID_BEVEL);
    EXPECT_EQ(d.GetText(CToolExtrude::ID_APPLY), "Bevel");
    EXPECT_FALSE(d.IsEnabled(CToolExtrude::ID_SEGMENTS_LABEL));
    EXPECT_FALSE(d.IsEnabled(CToolExtrude::ID_AUTO_SMOOTH));
    d.Click(CToolExtrude::ID_INSET);
    EXPECT_TRUE(d.IsEnabled(CToolExtrude::ID_SEGMENTS_LABEL));
    EXPECT_FALSE(d.IsEnabled(CToolExtrude::ID_LINEAR));
}

TEST_F(ExtrudeToolTest, SmoothingKindsOfTheWalls) {
    // Single Group keeps "Extrude sides"; Auto Smooth off leaves the walls flat.
    MakeGrid(3, {{1, 1}});
    tool.Dialog().Click(CToolExtrude::ID_SINGLE_GROUP);
    tool.BuildExtrusion();
    const CSmoothingGroup* sides = driver.doc.FindSmoothingGroupByName("Extrude sides");
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(sides->triangles.GetSize(), 8);
    tool.Dialog().Click(CToolExtrude::ID_AUTO_SMOOTH);
    const int groups = driver.doc.workingState->smoothingGroups.GetSize();
    tool.BuildExtrusion();
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetSize(), groups);
    ExpectSmoothingListsConsistent();
}

TEST_F(ExtrudeToolTest, PressInAFreeViewMustHitTheSelection) {
    MakeGrid(3, {{1, 1}});
    driver.SetActiveView(3);
    FakeView& orbit = driver.views[3];
    orbit.drawBackfaces = true;
    // A press on empty space is the view's.
    driver.DragAt({5, 5}, {20, 5}, 2);
    EXPECT_EQ(driver.UndoSteps(), 0);
    const SViewPoint onPatch = driver.ToPixel(orbit, CVector3(1.5f, 1.5f, 0));
    driver.DragAt(onPatch, SViewPoint{onPatch.x + 10, onPatch.y}, 2);
    EXPECT_EQ(driver.UndoLabel(), "Extrude");
    EXPECT_GT(driver.doc.GetBoundsMin(true).z, 0.0f);
}

TEST_F(ExtrudeToolTest, DeleteOrReselectBetweenTwoDragsIsSafe) {
    MakeGrid(3, {{1, 1}, {0, 0}});
    driver.Drag(CVector3(0, 0, 0), CVector3(1, 0, 0), 2);
    driver.doc.DeleteSelection();
    driver.Paint(0);
    driver.Drag(CVector3(0, 0, 0), CVector3(1, 0, 0), 2);  // nothing selected: nothing recorded
    EXPECT_EQ(driver.UndoLabel(), "Extrude");
    driver.doc.SelectAll();
    driver.Paint(1);
    tool.Dialog().Click(CToolExtrude::ID_BEVEL);
    tool.Dialog().SetEditText(CToolExtrude::ID_DISTANCE, "0.1");
    tool.Dialog().Click(CToolExtrude::ID_APPLY);
    EXPECT_EQ(driver.UndoLabel(), "Bevel");
    driver.Undo();
    driver.Paint(0);
    driver.Drag(CVector3(0, 0, 0), CVector3(1, 0, 0), 2);
    EXPECT_EQ(driver.UndoLabel(), "Bevel");
}

// --- patches with two vertices at one place, and patches of two groups ---------------------

struct SExtrudeRun {
    const char* name;
    int mode;  // ID_EXTRUDE or ID_INSET
    bool leaveOriginal;
    const char* distance;
};

// Types the amount and applies it, as the dialog's button does.
void ApplyTyped(CToolExtrude& tool, const SExtrudeRun& run) {
    CToolDialog& d = tool.Dialog();
    d.Click(run.mode);
    d.Click(CToolExtrude::ID_BY_NORMALS);
    if (tool.LeaveOriginal != run.leaveOriginal) d.Click(CToolExtrude::ID_LEAVE_ORIGINAL);
    d.SetEditText(CToolExtrude::ID_DISTANCE, run.distance);
    d.Click(CToolExtrude::ID_APPLY);
}

int TrianglesOnOneVertexTwice(const CZelkDoc& doc) {
    int count = 0;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles) count += t->HasRepeatedVertex() ? 1 : 0;
    return count;
}

struct CoincidentPatchTest : ExtrudeToolTest, testing::WithParamInterface<SExtrudeRun> {};

// Triangles (a, b, e) and (a, e, f) with a and b two vertices at one place
// (as Flatten, Snap Together or Unweld leave them), both selected, with an
// unselected triangle (b, a, g) across the edge a-b: the copies of a and b
// weld, and no triangle may be left holding one vertex twice.
TEST_P(CoincidentPatchTest, LeavesNoTriangleOnOneVertexTwice) {
    const SExtrudeRun& run = GetParam();
    CZelkDoc& doc = driver.doc;
    grid = doc.GetGroup(doc.CreateGroup("Patch"));
    CSmoothingGroup* sg = doc.CreateSmoothingGroupEx("Patch", true);
    doc.lastSmoothingGroup = nullptr;
    auto vertex = [&doc](float x, float y) {
        auto* v = new CVertex(x, y, 0, false);
        doc.AddVertex(v);
        return v;
    };
    CVertex* a = vertex(0, 0);
    CVertex* b = vertex(0, 0);
    CVertex* e = vertex(1, 0);
    CVertex* f = vertex(0, 1);
    CVertex* g = vertex(-1, -1);
    auto* t0 = new CTriangle(a, b, e);
    auto* t1 = new CTriangle(a, e, f);
    auto* neighbour = new CTriangle(b, a, g);
    for (CTriangle* t : {t0, t1, neighbour}) {
        grid->AddTriangle(t);
        sg->AddTriangle(t);
    }
    t0->SetSelected(true, true);
    t1->SetSelected(true, true);
    doc.RebuildSelection();
    doc.CalculateNormals();
    driver.Use(tool, TOOL_EXTRUDE);
    ASSERT_EQ(TrianglesOnOneVertexTwice(doc), 0);

    ApplyTyped(tool, run);

    EXPECT_EQ(driver.UndoLabel(), run.mode == CToolExtrude::ID_INSET ? "Inset" : "Extrude");
    EXPECT_EQ(TrianglesOnOneVertexTwice(doc), 0);
    // The walls still join the patch to what stays: no edge is used more than
    // twice (three times with Leave Original, whose reversed copy stays on
    // the border beside the neighbour and the wall).
    for (const auto& [edge, uses] : EdgeUses()) EXPECT_LE(uses, run.leaveOriginal ? 3 : 2);
    for (const CVertex* v : doc.workingState->vertices) EXPECT_TRUE(std::isfinite(v->x + v->y + v->z));
    EXPECT_FALSE(doc.selectedVertices.IsEmpty());
    ExpectSmoothingListsConsistent();
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, CoincidentPatchTest,
    testing::Values(SExtrudeRun{"ExtrudeOut", CToolExtrude::ID_EXTRUDE, false, "0.25"},
                    SExtrudeRun{"ExtrudeIn", CToolExtrude::ID_EXTRUDE, false, "-0.5"},
                    SExtrudeRun{"ExtrudeLeavingTheOriginal", CToolExtrude::ID_EXTRUDE, true, "0.25"},
                    SExtrudeRun{"Inset", CToolExtrude::ID_INSET, false, "0.1"},
                    SExtrudeRun{"InsetOutward", CToolExtrude::ID_INSET, false, "-0.001"}),
    [](const testing::TestParamInfo<SExtrudeRun>& info) { return std::string(info.param.name); });

// Two unit quads side by side, sharing the edge x = 1, both selected, in one
// group or in groups "A" and "B" (the left and the right quad).
struct TwoGroupsTest : ExtrudeToolTest, testing::WithParamInterface<SExtrudeRun> {
    struct SResult {
        int triangles = 0;
        std::map<std::string, int> perGroup;
        std::vector<int> edgeUses;     // sorted
        std::vector<CVector3> corners;  // the positions of the triangles' corners, sorted
    };

    SResult Run(bool twoGroups) {
        CZelkDoc& doc = driver.doc;
        doc.OnNewDocument();
        CGroup* left = doc.GetGroup(doc.CreateGroup("A"));
        CGroup* right = twoGroups ? doc.GetGroup(doc.CreateGroup("B")) : left;
        doc.lastSmoothingGroup = nullptr;
        CVertex* p[3][2];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) {
                p[i][j] = new CVertex(static_cast<float>(i), static_cast<float>(j), 0, false);
                doc.AddVertex(p[i][j]);
            }
        for (int i = 0; i < 2; ++i) {
            CGroup* group = i == 0 ? left : right;
            for (CTriangle* t : {new CTriangle(p[i][0], p[i + 1][0], p[i + 1][1]),
                                 new CTriangle(p[i][0], p[i + 1][1], p[i][1])}) {
                group->AddTriangle(t);
                t->SetSelected(true, true);
            }
        }
        doc.RebuildSelection();
        doc.CalculateNormals();
        driver.Use(tool, TOOL_EXTRUDE);
        ApplyTyped(tool, GetParam());

        SResult result;
        result.triangles = Triangles();
        for (const CGroup* group : doc.workingState->groups) {
            result.perGroup[group->name] = group->triangles.GetSize();
            for (const CTriangle* t : group->triangles)
                for (int c = 0; c < 3; ++c) result.corners.push_back(t->CornerPosition(c));
        }
        for (const auto& [edge, uses] : EdgeUses()) result.edgeUses.push_back(uses);
        std::sort(result.edgeUses.begin(), result.edgeUses.end());
        auto before = [](const CVector3& u, const CVector3& w) {
            return std::tie(u.x, u.y, u.z) < std::tie(w.x, w.y, w.z);
        };
        std::sort(result.corners.begin(), result.corners.end(), before);
        return result;
    }
};

// The edge the two groups share lies inside the selection: it gets no wall,
// each group keeps the walls of its own border, and the result is the one
// group's, shape and all.
TEST_P(TwoGroupsTest, MeetAsOneGroupWouldWithEachGroupKeepingItsOwnWalls) {
    const SResult one = Run(false);
    const SResult two = Run(true);
    ASSERT_EQ(one.triangles, GetParam().leaveOriginal ? 20 : 16);
    EXPECT_EQ(two.triangles, one.triangles);
    EXPECT_EQ(two.edgeUses, one.edgeUses);
    EXPECT_LE(two.edgeUses.back(), 2);
    if (GetParam().leaveOriginal) EXPECT_EQ(two.edgeUses.front(), 2) << "a closed shell";
    EXPECT_EQ(two.perGroup.at("A"), one.triangles / 2);
    EXPECT_EQ(two.perGroup.at("B"), one.triangles / 2);
    ASSERT_EQ(two.corners.size(), one.corners.size());
    for (size_t i = 0; i < one.corners.size(); ++i) {
        EXPECT_NEAR(two.corners[i].x, one.corners[i].x, 1e-5);
        EXPECT_NEAR(two.corners[i].y, one.corners[i].y, 1e-5);
        EXPECT_NEAR(two.corners[i].z, one.corners[i].z, 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExtrudeAndInset, TwoGroupsTest,
    testing::Values(SExtrudeRun{"Extrude", CToolExtrude::ID_EXTRUDE, false, "1"},
                    SExtrudeRun{"ExtrudeLeavingTheOriginal", CToolExtrude::ID_EXTRUDE, true, "1"},
                    SExtrudeRun{"Inset", CToolExtrude::ID_INSET, false, "0.1"}),
    [](const testing::TestParamInfo<SExtrudeRun>& info) { return std::string(info.param.name); });

}  // namespace
