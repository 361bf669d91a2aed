// The smoothing-groups panel's logic: the list, select by, rename, delete,
// Remove Smoothing and Auto Smooth.
#include "document/SmoothingGroupsPanelLogic.h"

#include "PanelFixtures.h"

using doctest::AddCube;
using doctest::AddSquare;

namespace {

// Tests the panel logic against PanelTest's document. SetUp makes the panel rebuild its list
// whenever the host is asked to refresh the smoothing-groups panel, so document edits reach the
// list.
class SmoothingGroupsPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Only the PANEL_SMOOTHING_GROUPS bit triggers RefreshList; other panel bits are ignored
        // here.
        refreshingHost.onRefresh = [this](unsigned panels) {
            if (panels & PANEL_SMOOTHING_GROUPS) panel.RefreshList();
        };
    }

    // A smoothing group of that name holding all of group's triangles.
    CSmoothingGroup* Smooth(CGroup* group, const std::string& name) {
        // CreateSmoothingGroup returns the new group's index into smoothingGroups. Normals are
        // recalculated after the triangles are added, so later corner-versus-face comparisons
        // start from smoothed values.
        CSmoothingGroup* smoothingGroup = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup(name));
        for (CTriangle* triangle : group->triangles) smoothingGroup->AddTriangle(triangle);
        doc.CalculateNormals();
        return smoothingGroup;
    }
    std::vector<std::string> SmoothingGroupNames() const {
        std::vector<std::string> names;
        for (const CSmoothingGroup* smoothingGroup : doc.workingState->smoothingGroups)
            names.push_back(smoothingGroup->name);
        return names;
    }
    // Records the selection as a history step, so step counts taken afterwards measure only the
    // panel command.
    void SelectEverything() {
        doc.SelectAll();
        doc.SaveState("Select All");
    }

    // Row 0 of its list is "[unassigned]", and the rows after it follow the order of
    // smoothingGroups, as the expected lines in these tests show.
    CSmoothingGroupsPanelLogic panel;
};

TEST_F(SmoothingGroupsPanelTest, ListStartsWithUnassignedAndSelectsNothing) {
    CGroup* a = AddSquare(doc, "A");
    Smooth(a, "Round");
    // Rows selected before RefreshList must be cleared by it.
    panel.List().SetSelectedRows({0, 1});
    panel.RefreshList();
    EXPECT_EQ(panel.List().Lines(), (std::vector<std::string>{"[unassigned]", "Round"}));
    EXPECT_TRUE(panel.List().SelectedRows().empty());
}

TEST_F(SmoothingGroupsPanelTest, DeletingAAndBOfThreeDeletesExactlyThoseWithAStepEach) {
    CGroup* groups[3] = {AddSquare(doc, "a"), AddSquare(doc, "b", 2.0f), AddSquare(doc, "c", 4.0f)};
    Smooth(groups[0], "A");
    Smooth(groups[1], "B");
    CSmoothingGroup* c = Smooth(groups[2], "C");
    doc.SaveState("set-up");
    panel.RefreshList();
    const int steps = HistorySize();

    // "[unassigned]" is selected too and must survive.
    panel.List().SetSelectedRows({0, 1, 2});
    panel.OnDeleteSmoothingGroups();

    EXPECT_EQ(SmoothingGroupNames(), std::vector<std::string>{"C"});
    EXPECT_EQ(HistorySize(), steps + 2);
    EXPECT_EQ(doc.history.GetAt(steps)->name, "Delete Smoothing Group");
    EXPECT_EQ(LastLabel(), "Delete Smoothing Group");
    EXPECT_EQ(panel.List().Lines(), (std::vector<std::string>{"[unassigned]", "C"}));
    for (CGroup* group : {groups[0], groups[1]})
        for (const CTriangle* triangle : group->triangles) {
            EXPECT_EQ(triangle->smoothingGroup, nullptr);
            // A deleted group leaves its triangles unlinked and flat, with each corner normal
            // equal to the face normal.
            EXPECT_TRUE(triangle->cornerNormals[1] == triangle->faceNormal);
        }
    EXPECT_EQ(groups[2]->triangles.GetAt(0)->smoothingGroup, c);
}

TEST_F(SmoothingGroupsPanelTest, UnassignedIsNeverRenamedOrDeleted) {
    CGroup* a = AddSquare(doc, "A");
    Smooth(a, "Round");
    panel.RefreshList();
    int asked = 0;
    auto ask = [&](const std::string& current) -> std::optional<std::string> {
        ++asked;
        EXPECT_EQ(current, "Round");
        return std::string("Soft");
    };
    // Focus on row 0, or on no row (-1), must not call ask at all.
    for (int focus : {0, -1}) {
        panel.List().SetFocusRow(focus);
        panel.OnRenameSmoothingGroup(ask);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(panel.List().GetLine(0), "[unassigned]");

    panel.List().SetFocusRow(1);
    panel.OnRenameSmoothingGroup(ask);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(SmoothingGroupNames(), std::vector<std::string>{"Soft"});
    EXPECT_EQ(panel.List().GetLine(1), "Soft");
    EXPECT_TRUE(panel.List().IsSelected(1));

    // A group renamed "[unassigned]" is still a group: row 0 alone is the entry.
    panel.OnRenameSmoothingGroup([](const std::string&) { return std::optional<std::string>("[unassigned]"); });
    const int steps = HistorySize();
    panel.List().SetSelectedRows({0});
    panel.OnDeleteSmoothingGroups();
    EXPECT_EQ(SmoothingGroupNames().size(), 1u);
    EXPECT_EQ(HistorySize(), steps);
    panel.List().SetSelectedRows({1});
    panel.OnDeleteSmoothingGroups();
    EXPECT_TRUE(SmoothingGroupNames().empty());
}

TEST_F(SmoothingGroupsPanelTest, SelectByTakesUnassignedOfVisibleGroupsAndWholeSmoothingGroups) {
    CGroup* plain = AddSquare(doc, "plain");
    CGroup* round = AddSquare(doc, "round", 2.0f);
    CGroup* other = AddSquare(doc, "other", 4.0f);
    CGroup* hidden = AddSquare(doc, "hidden", 6.0f);
    Smooth(round, "R");
    Smooth(other, "O");
    hidden->SetVisible(false);
    other->SelectAll(true);
    doc.RebuildSelection();
    panel.RefreshList();

    // Rows 0 and 1 stand for the unassigned triangles of visible groups and for the whole group R.
    panel.List().SetSelectedRows({0, 1});
    panel.OnSelectBySmoothingGroup();
    EXPECT_EQ(LastLabel(), "Select By Smoothing Group");
    // plain is unassigned and visible and round is in R, so each gives 2 triangles. other was
    // selected before and ends with none, so the command replaces the selection. hidden is
    // unassigned but hidden. The 8 vertices are the corners of the two selected squares.
    EXPECT_EQ(SelectedTriangles(plain), 2);
    EXPECT_EQ(SelectedTriangles(round), 2);
    EXPECT_EQ(SelectedTriangles(other), 0);
    EXPECT_EQ(SelectedTriangles(hidden), 0);
    EXPECT_EQ(doc.selectedVertices.GetSize(), 8);
}

TEST_F(SmoothingGroupsPanelTest, RemoveSmoothingDropsTheEmptiedGroup) {
    CGroup* cube = AddCube(doc, "cube");
    Smooth(cube, "Round");
    SelectEverything();
    panel.RefreshList();
    // With every triangle selected, the group is emptied and dropped, and its triangles go flat.
    panel.OnRemoveSmoothing();
    EXPECT_TRUE(SmoothingGroupNames().empty());
    EXPECT_EQ(panel.List().Lines(), std::vector<std::string>{"[unassigned]"});
    EXPECT_EQ(LastLabel(), "Remove Smoothing");
    for (const CTriangle* triangle : cube->triangles) EXPECT_TRUE(triangle->cornerNormals[0] == triangle->faceNormal);
}

TEST_F(SmoothingGroupsPanelTest, AutoSmoothAsksOnlyWithASelectionAndCancelChangesNothing) {
    AddCube(doc, "cube");
    doc.SaveState("cube");
    int asked = 0;
    auto cancel = [&]() -> std::optional<float> {
        ++asked;
        return std::nullopt;
    };
    // There is no selection yet, so the callback must not be asked.
    panel.OnAutoSmooth(cancel);
    EXPECT_EQ(asked, 0);

    SelectEverything();
    const int steps = HistorySize();
    // Cancelled with a selection: the callback is asked once, yet no step, group or link is made.
    panel.OnAutoSmooth(cancel);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(HistorySize(), steps);
    EXPECT_TRUE(SmoothingGroupNames().empty());
    EXPECT_EQ(doc.GetGroup(0)->triangles.GetAt(0)->smoothingGroup, nullptr);

    // Confirmed at 45 degrees: the cube's six faces become six groups.
    panel.OnAutoSmooth([] { return std::optional<float>(45.0f); });
    EXPECT_EQ(LastLabel(), "Auto Smooth");
    EXPECT_EQ(SmoothingGroupNames().size(), 6u);
    EXPECT_EQ(panel.List().GetCount(), 7);
}

}  // namespace
