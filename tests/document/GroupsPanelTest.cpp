// The groups panel's logic: list lines, the list selection following the
// model, the buttons, the resource and milestone boxes and the slider.
#include "document/GroupsPanelLogic.h"

#include "PanelFixtures.h"

using doctest::AddCube;
using doctest::AddSquare;

namespace {

// Fixture: a panel over the fixture's document, with the host's refresh hook wired to the panel so
// the list follows the model after each command.
class GroupsPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The hook runs the panel's refresh only when the refresh mask has the groups bit set;
        // clearing it (as the last test does) lets the list fall behind the model.
        refreshingHost.onRefresh = [this](unsigned panels) {
            if (panels & PANEL_GROUPS) panel.RefreshList();
        };
    }

    // Groups named by the letters, one square each, side by side.
    void AddGroups(const std::string& names) {
        // Each square starts 2 units after the previous one, so "ABC" puts A at x 0, B at 2 and C
        // at 4, with a gap between neighbours.
        float x = 0.0f;
        for (char name : names) {
            AddSquare(doc, std::string(1, name), x);
            x += 2.0f;
        }
        // The set-up is saved as a history step before the tests take HistorySize, and the list is
        // refreshed so its rows match the new groups.
        doc.SaveState("set-up");
        panel.RefreshList();
    }
    // Concatenates the group names in model order, e.g. "BCAD" after a move; a renamed group adds
    // its whole name, as in "ABarnC".
    std::string Order() const {
        std::string order;
        for (const CGroup* group : doc.workingState->groups) order += group->name;
        return order;
    }
    // What the user does by clicking rows of the list.
    void ClickRows(const std::vector<int>& rows) {
        // Setting rows alone does not run the selection handler (tests that only call
        // SetSelectedRows rely on that), so the click calls OnGroupSelChange itself.
        panel.List().SetSelectedRows(rows);
        panel.OnGroupSelChange();
    }
    // Adds a wall with only its build part set; the list counts a wall for the row whose index is
    // one less than the build part.
    void AddWall(int buildPart) {
        auto* wall = new CWall();
        wall->buildPart = buildPart;
        doc.workingState->walls.Add(wall);
    }

    CGroupsPanelLogic panel;
};

// A line reads "[resource][walls][m] name (h)": a zero wall count, no milestone or a visible group
// each drop their part, and an empty name leaves the trailing space.
TEST_F(GroupsPanelTest, LinesShowResourceWallsMilestoneNameAndHidden) {
    struct SCase {
        const char* resource;
        int walls;
        bool milestone;
        bool hidden;
        const char* name;
        const char* line;
    };
    const SCase cases[] = {
        {"none", 0, false, false, "Group 1", "[none] Group 1"},
        {"wood", 3, true, true, "House", "[wood][3][m] House (h)"},
        {"brick", 0, true, false, "Roof", "[brick][m] Roof"},
        {"clay", 1, false, true, "Wall", "[clay][1] Wall (h)"},
        {"thatch", 12, false, false, "", "[thatch][12] "},
    };
    for (const SCase& c : cases) {
        // Each case starts from a new document, so the list holds exactly the two groups added
        // below.
        doc.OnNewDocument();
        AddSquare(doc, "first");
        CGroup* group = AddSquare(doc, c.name, 2.0f);
        group->resource = c.resource;
        group->milestone = c.milestone;
        if (c.hidden) group->SetVisible(false);
        // Build parts count from 1: walls of group 1 say 2; others are not counted.
        for (int n = 0; n < c.walls; ++n) AddWall(2);
        // Row 0 gets one wall, and build part 3 matches no row, so it shows nowhere.
        AddWall(1);
        AddWall(3);
        panel.RefreshList();
        ASSERT_EQ(panel.List().GetCount(), 2);
        EXPECT_EQ(panel.List().GetLine(1), c.line);
        EXPECT_EQ(panel.List().GetLine(0), "[none][1] first");
    }
}

// A refresh replaces the hand-set rows {0, 2} with the groups that hold selected triangles: row 1
// has one and row 3 all of them.
TEST_F(GroupsPanelTest, RefreshSelectsTheGroupsHoldingSelectedTrianglesAndResetsTheSlider) {
    AddGroups("ABCD");
    panel.OnSliderTrack(1);
    EXPECT_EQ(panel.GetSliderPosition(), 1);
    doc.GetGroup(1)->triangles.GetAt(0)->SetSelected(true, true);
    doc.GetGroup(3)->SelectAll(true);
    panel.List().SetSelectedRows({0, 2});
    panel.RefreshList();
    EXPECT_EQ(panel.List().SelectedRows(), (std::vector<int>{1, 3}));
    // The slider's maximum is the group count, and a refresh moves its position back from 1 to
    // that maximum of 4.
    EXPECT_EQ(panel.GetSliderMax(), 4);
    EXPECT_EQ(panel.GetSliderPosition(), 4);
}

TEST_F(GroupsPanelTest, ClickingAHiddenGroupShowsAndSelectsItInOneStep) {
    AddGroups("ABC");
    doc.GetGroup(0)->SelectAll(true);
    CGroup* hidden = doc.GetGroup(2);
    hidden->resource = "roof_tile";
    hidden->milestone = true;
    hidden->SetVisible(false);
    // Syncs the document's selection with group A's selected triangles before the click.
    doc.RebuildSelection();
    const int steps = HistorySize();

    // One click shows C, selects its 2 triangles and 4 vertices, drops A's selection and records a
    // single "Select Group" step.
    ClickRows({2});

    EXPECT_TRUE(hidden->visible);
    EXPECT_EQ(SelectedTriangles(hidden), 2);
    EXPECT_EQ(SelectedTriangles(doc.GetGroup(0)), 0);
    EXPECT_EQ(doc.selectedVertices.GetSize(), 4);
    EXPECT_EQ(HistorySize(), steps + 1);
    EXPECT_EQ(LastLabel(), "Select Group");
    EXPECT_EQ(panel.List().SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(panel.List().GetLine(2), "[roof_tile][m] C");
    EXPECT_EQ(panel.GetResourceItem(), 6);
    EXPECT_TRUE(panel.IsMilestoneChecked());
}

// With several rows selected, differing resources set the resource box to -1 and leave the
// milestone box unchecked.
TEST_F(GroupsPanelTest, MixedResourcesClearTheBoxesAndAChoiceSetsAllSelected) {
    AddGroups("ABC");
    doc.GetGroup(0)->resource = "wood";
    doc.GetGroup(0)->milestone = true;
    doc.GetGroup(1)->resource = "brick";
    ClickRows({0});
    EXPECT_EQ(panel.GetResourceItem(), 1);
    EXPECT_TRUE(panel.IsMilestoneChecked());

    ClickRows({0, 1});
    EXPECT_EQ(panel.GetResourceItem(), -1);
    EXPECT_FALSE(panel.IsMilestoneChecked());

    const int steps = HistorySize();
    // Item 3 is written as "clay" to the selected groups only; C keeps "none", and B's list line
    // is refreshed to match.
    panel.OnResourceChange(3);
    EXPECT_EQ(doc.GetGroup(0)->resource, "clay");
    EXPECT_EQ(doc.GetGroup(1)->resource, "clay");
    EXPECT_EQ(doc.GetGroup(2)->resource, "none");
    EXPECT_EQ(panel.List().GetLine(1), "[clay] B");
    panel.OnMilestoneClicked(true);
    EXPECT_TRUE(doc.GetGroup(1)->milestone);
    EXPECT_FALSE(doc.GetGroup(2)->milestone);
    EXPECT_EQ(HistorySize(), steps);  // neither box records a step

    // Same resources show it with the first group's milestone flag.
    ClickRows({1, 0});
    EXPECT_EQ(panel.GetResourceItem(), 3);
    EXPECT_TRUE(panel.IsMilestoneChecked());
    // An empty selection leaves both boxes without a value.
    ClickRows({});
    EXPECT_EQ(panel.GetResourceItem(), -1);
    EXPECT_FALSE(panel.IsMilestoneChecked());
    EXPECT_TRUE(doc.IsSelectionEmpty(false));
}

// "none" matches item 0; any other text is matched case-insensitively as a prefix from item 1 on,
// so "" matches item 1 and "stone" finds nothing (-1).
TEST_F(GroupsPanelTest, ResourceSearchIsACaseInsensitivePrefixFromTheSecondItem) {
    struct SCase {
        const char* resource;
        int item;
    };
    const SCase cases[] = {{"none", 0}, {"wood", 1}, {"Wood_With", 2}, {"ROOF", 5},
                           {"thatch", 7}, {"stone", -1}, {"", 1}};
    for (const SCase& c : cases) EXPECT_EQ(CGroupsPanelLogic::FindResourceItem(c.resource), c.item) << c.resource;
}

// Each selected group swaps with its neighbour: {1, 2} up gives BCAD, {1, 3} up gives BADC. If any
// selected group is at the edge, nothing moves and no step is recorded.
TEST_F(GroupsPanelTest, UpAndDownMoveNeighboursTogether) {
    struct SCase {
        std::vector<int> rows;
        bool down;
        const char* order;
        bool recorded;
    };
    const SCase cases[] = {
        {{1, 2}, false, "BCAD", true},
        {{0, 1}, true, "CABD", true},
        {{1, 3}, false, "BADC", true},
        {{0, 2}, false, "ABCD", false},  // group 0 cannot go up: nothing happens
        {{2, 3}, true, "ABCD", false},   // the last group cannot go down
        {{}, false, "ABCD", true},       // nothing selected: a step that changes nothing
    };
    for (const SCase& c : cases) {
        doc.OnNewDocument();
        AddGroups("ABCD");
        const int steps = HistorySize();
        panel.List().SetSelectedRows(c.rows);
        if (c.down) panel.OnMoveGroupsDown();
        else panel.OnMoveGroupsUp();
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(HistorySize(), steps + (c.recorded ? 1 : 0)) << c.order;
        if (c.recorded) {
            EXPECT_EQ(LastLabel(), c.down ? "Move Group Down" : "Move Group Up");
        }
        // The first line must name the new first group, which shows the list was refreshed after
        // the move.
        EXPECT_EQ(panel.List().GetLine(0), "[none] " + std::string(1, c.order[0]));
    }
}

TEST_F(GroupsPanelTest, SelectHideShowAndDeleteWorkOnTheSelectedRows) {
    AddGroups("ABC");
    panel.List().SetSelectedRows({0, 2});
    panel.OnSelectGroups();
    EXPECT_EQ(LastLabel(), "Select Group");
    EXPECT_EQ(SelectedTriangles(doc.GetGroup(0)), 2);
    EXPECT_EQ(SelectedTriangles(doc.GetGroup(1)), 0);
    EXPECT_EQ(panel.List().SelectedRows(), (std::vector<int>{0, 2}));

    panel.List().SetSelectedRows({2});
    panel.OnHideGroups();
    EXPECT_EQ(LastLabel(), "Hide Group");
    EXPECT_FALSE(doc.GetGroup(2)->visible);
    // Hiding a group also drops the selection of its triangles.
    EXPECT_EQ(SelectedTriangles(doc.GetGroup(2)), 0);
    EXPECT_EQ(panel.List().GetLine(2), "[none] C (h)");

    panel.List().SetSelectedRows({2});
    panel.OnShowGroups();
    EXPECT_EQ(LastLabel(), "Unhide Group");
    EXPECT_TRUE(doc.GetGroup(2)->visible);

    panel.List().SetSelectedRows({0, 1});
    panel.OnDeleteGroups();
    EXPECT_EQ(LastLabel(), "Delete Group");
    EXPECT_EQ(Order(), "C");
    EXPECT_EQ(panel.List().Lines(), std::vector<std::string>{"[none] C"});

    const int steps = HistorySize();
    // With no row selected, none of the five handlers records a step.
    panel.List().ClearSelection();
    for (auto handler : {&CGroupsPanelLogic::OnSelectGroups, &CGroupsPanelLogic::OnDeselectGroups,
                         &CGroupsPanelLogic::OnHideGroups, &CGroupsPanelLogic::OnShowGroups,
                         &CGroupsPanelLogic::OnDeleteGroups})
        (panel.*handler)();
    EXPECT_EQ(HistorySize(), steps);
}

// Regroup appends a new group named "Group ..." and adds its row to the list selection; Isolate
// likewise selects the new last row.
TEST_F(GroupsPanelTest, RegroupAndIsolateAddTheNewGroupToTheListSelection) {
    AddGroups("ABC");
    doc.GetGroup(0)->triangles.GetAt(0)->SetSelected(true, true);
    doc.RebuildSelection();
    panel.OnRegroup();
    ASSERT_EQ(panel.List().GetCount(), 4);
    EXPECT_EQ(doc.GetGroup(3)->name.rfind("Group ", 0), 0u);
    EXPECT_TRUE(panel.List().IsSelected(3));

    panel.OnIsolate();
    EXPECT_TRUE(panel.List().IsSelected(panel.List().GetCount() - 1));
}

TEST_F(GroupsPanelTest, RenameChangesOnlyTheCaretEntryWithoutAStep) {
    AddGroups("ABC");
    panel.List().SetSelectedRows({0, 2});
    // The focused row is 1 while rows 0 and 2 are selected, so only B is renamed.
    panel.List().SetFocusRow(1);
    const int steps = HistorySize();
    std::string asked;
    // The callback gets the current name and returns the new one; an empty string or no value
    // leaves the name unchanged.
    panel.OnRenameGroups([&](const std::string& current) -> std::optional<std::string> {
        asked = current;
        return std::string("Barn");
    });
    EXPECT_EQ(asked, "B");
    EXPECT_EQ(Order(), "ABarnC");
    EXPECT_EQ(panel.List().GetLine(1), "Barn");  // the bare name until the next refresh
    // The renamed row joins the selection, while its line holds the bare name until RefreshList
    // rebuilds it.
    EXPECT_EQ(panel.List().SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(HistorySize(), steps);

    for (std::optional<std::string> answer : {std::optional<std::string>(""), std::optional<std::string>()}) {
        panel.OnRenameGroups([&](const std::string&) { return answer; });
        EXPECT_EQ(Order(), "ABarnC");
    }
    panel.RefreshList();
    EXPECT_EQ(panel.List().GetLine(1), "[none] Barn");
}

TEST_F(GroupsPanelTest, SliderHidesAllAtZeroAndARefreshDoesNotShowThemAgain) {
    AddGroups("ABC");
    // Position n keeps the first n groups visible: 2 shows A and B and hides C; 0 hides every
    // group, and neither move records a step.
    panel.OnSliderTrack(2);
    EXPECT_TRUE(doc.GetGroup(1)->visible);
    EXPECT_FALSE(doc.GetGroup(2)->visible);
    const int steps = HistorySize();
    panel.OnSliderTrack(0);
    for (const CGroup* group : doc.workingState->groups) EXPECT_FALSE(group->visible);
    EXPECT_EQ(HistorySize(), steps);
    panel.RefreshList();
    // The refresh resets the position to the maximum of 3 but does not make the groups visible
    // again.
    EXPECT_EQ(panel.GetSliderPosition(), 3);
    for (const CGroup* group : doc.workingState->groups) EXPECT_FALSE(group->visible);
}

TEST_F(GroupsPanelTest, BoxesOfSelectedRowsSkipRowsPastTheGroupList) {
    AddGroups("AB");
    panel.List().SetSelectedRows({1});
    auto boxes = panel.SelectedGroupBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first.x, 1.0f);  // square from x 2 to 3, grown by 1
    EXPECT_EQ(boxes[0].second.x, 4.0f);
    EXPECT_EQ(boxes[0].first.z, -1.0f);

    // A list that is behind the model (group removed without a refresh).
    refreshingHost.onRefresh = nullptr;
    panel.List().SetSelectedRows({0, 1});
    doc.RemoveGroupAt(1);
    EXPECT_EQ(panel.SelectedGroupBoxes().size(), 1u);
    panel.OnMoveGroupsDown();  // row 1 is gone: nothing to move, no exception
    panel.OnDeleteGroups();
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
}

}  // namespace
