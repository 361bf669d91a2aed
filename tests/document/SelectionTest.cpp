// The Edit menu's selection commands and the selected-vertex list.
#include "DocFixtures.h"

using namespace doctest;

namespace {

// Two cubes (the second hidden-able), a loose vertex and a partial selection.
class SelectionTest : public DocTest {
protected:
    // Calls the base SetUp before adding geometry, puts the second cube 3 units along x and the
    // loose vertex at (9, 9, 9), then saves "Create" so every test starts with a history entry to
    // step from.
    void SetUp() override {
        DocTest::SetUp();
        first = AddCube(doc, "First");
        second = AddCube(doc, "Second", 3, 0, 0);
        loose = AddVertexAt(doc, 9, 9, 9);
        doc.SaveState("Create");
    }
    // Filled by SetUp. The working list holds 17 vertices in all and the cubes hold 24 triangles,
    // 12 each, which are the counts the invert test checks against.
    CGroup* first = nullptr;
    CGroup* second = nullptr;
    CVertex* loose = nullptr;
};

// Pairs the id handed to OnCommand with the name that the resulting history step must carry.
struct SCommandCase {
    int id;
    const char* label;
};

const SCommandCase kSelectionCommands[] = {
    {165, "Select All"},
    {166, "Invert Selection"},
    {32957, "Invert Local Selection"},
    {167, "Select None"},
};

// Runs 4 starts times 4 commands, 16 runs in one fixture. An ASSERT failure returns from the whole
// test body, so a command that OnCommand rejects also ends every later run.
TEST_F(SelectionTest, EachCommandKeepsListEqualToVisibleSelectedVerticesAndRecordsItsStep) {
    // Starting points: nothing selected, one triangle with its corners, a
    // lone vertex, and a hidden group with stale flags.
    for (int start = 0; start < 4; ++start) {
        for (const SCommandCase& command : kSelectionCommands) {
            SCOPED_TRACE(std::string(command.label) + " from start " + std::to_string(start));
            // State carries over between runs, so each run first clears the selection and makes
            // every group and vertex visible again before building its start.
            doc.SelectNone();
            second->SetVisible(true);
            for (CVertex* v : doc.workingState->vertices) v->visible = true;
            if (start == 1) first->GetTriangle(2)->SetSelected(true, true);
            // Sets only a vertex flag, with no triangle selected.
            if (start == 2) doc.workingState->vertices.GetAt(5)->selected = true;
            if (start == 3) {
                // Hides the second cube first, then flags one of its triangles directly, bypassing
                // SetSelected so none of its corners is touched.
                second->SetVisible(false);
                second->GetTriangle(0)->selected = true;  // stale flag on hidden geometry
                first->GetTriangle(0)->SetSelected(true, true);
            }
            // Some flags above were set directly, so the list is rebuilt to match them before the
            // command runs.
            doc.RebuildSelection();
            // Captured after the start is built, so only the command's own step is measured.
            int entries = doc.history.GetSize();
            int index = doc.historyIndex;
            ASSERT_TRUE(doc.OnCommand(command.id));
            EXPECT_EQ(SelectedList(doc), VisibleSelectedVertices(doc));
            // The index must rise by exactly one, while the list may grow by at most one, so a
            // command that also drops entries still passes.
            EXPECT_EQ(doc.historyIndex, index + 1);
            EXPECT_LE(doc.history.GetSize(), entries + 1);
            EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, command.label);
            // Hidden geometry keeps its flags whatever the command did.
            if (start == 3) {
                EXPECT_TRUE(second->GetTriangle(0)->selected);
                for (CTriangle* t : second->triangles) {
                    if (t == second->GetTriangle(0)) continue;
                    EXPECT_FALSE(t->selected);
                }
            }
        }
    }
}

TEST_F(SelectionTest, SelectNoneWithNothingSelectedStillRecordsTheStep) {
    // Counted before the call, because the step must add at least one redraw even though no flag
    // changes.
    int redraws = host->redraws;
    doc.OnEditSelectNone();
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Select None");
    for (CVertex* v : doc.workingState->vertices) EXPECT_FALSE(v->selected);
    EXPECT_GT(host->redraws, redraws);  // from the step itself
}

// Hides every group and the vertices of its triangles. The loose vertex belongs to no group and
// stays visible.
TEST_F(SelectionTest, SelectAllWithEveryGroupHiddenSelectsOnlyLooseVertices) {
    for (CGroup* g : doc.workingState->groups) {
        g->SetVisible(false);
        for (CTriangle* t : g->triangles)
            for (CVertex* v : t->vertices) v->visible = false;
    }
    doc.SelectAll();
    // ASSERT so that GetAt(0) is reached only when the list holds exactly one entry.
    ASSERT_EQ(doc.selectedVertices.GetSize(), 1);
    EXPECT_EQ(doc.selectedVertices.GetAt(0), loose);
    for (CGroup* g : doc.workingState->groups)
        for (CTriangle* t : g->triangles) EXPECT_FALSE(t->selected);
    // With true the answer follows the selected vertices, here the loose one. Compare
    // IsSelectionEmptyIgnoresTrianglesOfHiddenGroups.
    EXPECT_FALSE(doc.IsSelectionEmpty(true));
}

TEST_F(SelectionTest, InvertFlipsVerticesAndTrianglesIndependently) {
    // A corner of triangle 0 is selected without its triangle, so vertex flags and triangle flags
    // start out of step.
    CVertex* alone = first->GetTriangle(0)->vertices[0];
    alone->selected = true;
    doc.RebuildSelection();
    doc.InvertSelection();
    EXPECT_FALSE(alone->selected);
    EXPECT_TRUE(loose->selected);
    // Every triangle selected now, including those whose corner is not.
    EXPECT_TRUE(first->GetTriangle(0)->selected);
    // Worked counts: no triangle was selected, so all 24 flip on. Of the 17 vertices, the one that
    // was selected flips off, leaving 16.
    EXPECT_EQ(doc.GetSelectedTriangleCount(), 24);
    EXPECT_EQ(doc.selectedVertices.GetSize(), 16);
}

TEST_F(SelectionTest, InvertLocalSelectionTouchesOnlyGroupsWithSelectedTriangles) {
    // One triangle of ten... here one of twelve: the other eleven end selected
    // with their corners, the chosen one deselected except shared corners.
    first->GetTriangle(0)->SetSelected(true, true);
    // The second cube gets a vertex flag but no selected triangle, so it is not a group that
    // Invert Local acts on.
    second->triangles.GetAt(0)->vertices[0]->selected = true;  // vertex only
    doc.RebuildSelection();
    doc.OnEditInvertLocalSelection();
    EXPECT_FALSE(first->GetTriangle(0)->selected);
    for (int i = 1; i < 12; ++i) EXPECT_TRUE(first->GetTriangle(i)->selected);
    // Every corner of the first cube is used by a selected triangle.
    for (CTriangle* t : first->triangles)
        for (CVertex* v : t->vertices) EXPECT_TRUE(v->selected);
    // The second cube had no selected triangle: untouched.
    for (CTriangle* t : second->triangles) EXPECT_FALSE(t->selected);
    EXPECT_TRUE(second->triangles.GetAt(0)->vertices[0]->selected);
    EXPECT_EQ(SelectedList(doc), VisibleSelectedVertices(doc));
}

TEST_F(SelectionTest, InvertLocalSelectionOfAWholeGroupDeselectsItAll) {
    // Selects every triangle of the first cube, so inverting within that cube leaves no triangle
    // selected and no selected triangle to keep a corner selected.
    first->SelectAll(true);
    doc.RebuildSelection();
    doc.OnEditInvertLocalSelection();
    for (CTriangle* t : first->triangles) {
        EXPECT_FALSE(t->selected);
        for (CVertex* v : t->vertices) EXPECT_FALSE(v->selected);
    }
    // With false a visible selected triangle counts, so this also shows that no triangle flag is
    // left.
    EXPECT_TRUE(doc.IsSelectionEmpty(false));
}

TEST_F(SelectionTest, InvertLocalSelectionWithOnlyVerticesChangesNothing) {
    // Only vertex flags are set, on the loose vertex and on one cube corner, so no group has a
    // selected triangle.
    loose->selected = true;
    first->GetTriangle(0)->vertices[1]->selected = true;
    doc.RebuildSelection();
    std::vector<CVertex*> before = SelectedList(doc);
    doc.OnEditInvertLocalSelection();
    EXPECT_EQ(SelectedList(doc), before);
    EXPECT_EQ(doc.GetSelectedTriangleCount(), 0);
    // A step is still recorded under the command's name, although nothing changed.
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Invert Local Selection");
}

TEST_F(SelectionTest, PivotsFollowOnlyWithAutoUpdate) {
    // g_settings is the global settings record. With this switch off, SelectAll must not ask the
    // host to update pivots.
    g_settings.SetInt(RAS_AUTO_UPDATE, 0);
    int pivots = host->pivotUpdates;
    doc.SelectAll();
    EXPECT_EQ(host->pivotUpdates, pivots);
    g_settings.SetInt(RAS_AUTO_UPDATE, 1);
    doc.SelectNone();
    EXPECT_GT(host->pivotUpdates, pivots);
    // The groups panel bit must be among the panels refreshed.
    EXPECT_NE(host->refreshedPanels & PANEL_GROUPS, 0u);
}

TEST_F(SelectionTest, IsSelectionEmptyIgnoresTrianglesOfHiddenGroups) {
    second->SetVisible(false);
    second->GetTriangle(0)->selected = true;
    doc.RebuildSelection();
    EXPECT_TRUE(doc.IsSelectionEmpty(false));
    // Set without RebuildSelection, so the triangle is selected but its corners are not. With
    // false the selection now counts as non-empty; with true it is still empty.
    first->GetTriangle(0)->selected = true;
    EXPECT_FALSE(doc.IsSelectionEmpty(false));
    EXPECT_TRUE(doc.IsSelectionEmpty(true));
}

}  // namespace
