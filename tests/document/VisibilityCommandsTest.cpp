// The View menu's hide / unhide / swap commands and the two display switches.
#include "DocFixtures.h"
#include "resources/CommandIds.h"

using namespace doctest;

namespace {

// Two groups of one triangle each sharing vertex `shared`, plus a loose vertex.
class VisibilityTest : public DocTest {
protected:
    // Vertices go into the list in the order shared, a1, a2, b1, b2, loose, and the vertex
    // comparisons below rely on that order. Only the loose vertex belongs to no triangle.
    // SaveState("Create") records the baseline entry that each command adds one step to, and that
    // Undo returns to.
    void SetUp() override {
        DocTest::SetUp();
        shared = AddVertexAt(doc, 0, 0, 0);
        CVertex* a1 = AddVertexAt(doc, 1, 0, 0);
        CVertex* a2 = AddVertexAt(doc, 0, 1, 0);
        CVertex* b1 = AddVertexAt(doc, -1, 0, 0);
        CVertex* b2 = AddVertexAt(doc, 0, -1, 0);
        first = doc.GetGroup(doc.CreateGroup("First"));
        second = doc.GetGroup(doc.CreateGroup("Second"));
        AddTriangle(first, shared, a1, a2);
        AddTriangle(second, shared, b1, b2);
        loose = AddVertexAt(doc, 5, 5, 5);
        // Normals are computed before SaveState so that the saved "Create" state already holds
        // them.
        doc.CalculateNormals();
        doc.SaveState("Create");
    }

    // historyIndex is the position of the current history entry, so LastLabel reads the name of
    // the step that was recorded last.
    int Steps() const { return doc.historyIndex; }
    const std::string& LastLabel() const { return doc.history.GetAt(doc.historyIndex)->name; }

    CGroup* first = nullptr;
    CGroup* second = nullptr;
    CVertex* shared = nullptr;
    CVertex* loose = nullptr;
};

// The four commands run one after another on the same document. The first, Hide Selection, runs
// with nothing selected and must still add a step. Each command must advance the history by
// exactly one.
TEST_F(VisibilityTest, EachCommandRecordsItsLabelOnce) {
    const struct {
        int id;
        const char* label;
    } commands[] = {
        {ID_VIEW_HIDE_SELECTION, "Hide Selection"},
        {ID_VIEW_HIDE_ALL, "Hide All"},
        {ID_VIEW_SWAP_HIDDEN, "Swap Hidden"},
        {ID_VIEW_UNHIDE_ALL, "Unhide All"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.label);
        int before = Steps();
        ASSERT_TRUE(doc.OnCommand(command.id));
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(LastLabel(), command.label);
        // After every step the document's selected-vertex list must equal the visible selected
        // vertices, so a vertex that is hidden drops out of it.
        EXPECT_EQ(SelectedList(doc), VisibleSelectedVertices(doc));
    }
}

// Hiding the first group's triangle hides a1 (vertices[1]), which only that group uses. It leaves
// shared visible because the still-visible second group uses it too.
TEST_F(VisibilityTest, SharedVertexStaysVisibleUntilBothGroupsAreHidden) {
    first->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    doc.OnViewHideSelection();
    EXPECT_FALSE(first->visible);
    EXPECT_TRUE(second->visible);
    EXPECT_TRUE(shared->visible);
    EXPECT_FALSE(first->GetTriangle(0)->selected);
    EXPECT_FALSE(first->GetTriangle(0)->vertices[1]->visible);

    // The shared vertex alone is selected; hiding the second group takes it
    // out of sight and out of the selected-vertex list.
    shared->selected = true;
    doc.RebuildSelection();
    ASSERT_EQ(SelectedList(doc), std::vector<CVertex*>{shared});
    // Hide All hides the second group as well, so shared has no visible user left and goes hidden.
    doc.OnViewHideAll();
    EXPECT_FALSE(second->visible);
    EXPECT_FALSE(shared->visible);
    EXPECT_TRUE(doc.selectedVertices.IsEmpty());
}

TEST_F(VisibilityTest, LooseVertexIsNeverHidden) {
    loose->selected = true;
    first->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    // Swap runs twice so the groups flip and flip back. The loose vertex must stay visible after
    // every single command, because no group owns it.
    for (int id : {ID_VIEW_HIDE_SELECTION, ID_VIEW_HIDE_ALL, ID_VIEW_SWAP_HIDDEN, ID_VIEW_SWAP_HIDDEN}) {
        doc.OnCommand(id);
        EXPECT_TRUE(loose->visible);
    }
    // Hiding deselects group triangles with their corners, never a loose vertex.
    EXPECT_TRUE(loose->selected);
    EXPECT_TRUE(doc.selectedVertices.Contains(loose));
}

// With no triangle selected, Hide Selection changes no group's visibility but still records its
// step.
TEST_F(VisibilityTest, HideSelectionWithOnlyVerticesSelectedHidesNothing) {
    shared->selected = true;
    doc.RebuildSelection();
    doc.OnViewHideSelection();
    EXPECT_TRUE(first->visible);
    EXPECT_TRUE(second->visible);
    EXPECT_EQ(LastLabel(), "Hide Selection");
}

// No RebuildSelection is called here. The stray triangle selection on an already hidden group must
// be cleared without toggling the group back into view. The first group is untouched because none
// of its triangles is selected.
TEST_F(VisibilityTest, HideSelectionDeselectsAHiddenGroupAndLeavesItHidden) {
    second->SetVisible(false);
    second->GetTriangle(0)->selected = true;  // selection by material can leave this
    doc.OnViewHideSelection();
    EXPECT_FALSE(second->visible);
    EXPECT_FALSE(second->GetTriangle(0)->selected);
    EXPECT_TRUE(first->visible);
}

TEST_F(VisibilityTest, SwapTwiceRestoresVisibilityButNotSelection) {
    first->SetVisible(false);
    second->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    std::vector<bool> vertexVisibility;
    // The snapshot follows the order of workingState->vertices, so the later comparison checks
    // each vertex position by position.
    for (CVertex* v : doc.workingState->vertices) vertexVisibility.push_back(v->visible);

    // The first swap hides the second group, and that drops its triangle's selection. The second
    // swap does not bring the selection back.
    doc.OnViewSwapHidden();
    EXPECT_TRUE(first->visible);
    EXPECT_FALSE(second->visible);
    EXPECT_TRUE(shared->visible);  // the now visible first group uses it
    doc.OnViewSwapHidden();

    EXPECT_FALSE(first->visible);
    EXPECT_TRUE(second->visible);
    std::vector<bool> after;
    for (CVertex* v : doc.workingState->vertices) after.push_back(v->visible);
    EXPECT_EQ(after, vertexVisibility);
    EXPECT_FALSE(second->GetTriangle(0)->selected);
    EXPECT_TRUE(doc.selectedVertices.IsEmpty());
}

TEST_F(VisibilityTest, UnhideAllShowsEverythingAndSelectsNothing) {
    doc.OnViewHideAll();
    doc.OnViewUnhideAll();
    EXPECT_TRUE(first->visible);
    EXPECT_TRUE(second->visible);
    for (CVertex* v : doc.workingState->vertices) EXPECT_TRUE(v->visible);
    // After Hide All and then Unhide All, the document must report an empty selection.
    EXPECT_TRUE(doc.IsSelectionEmpty(false));
}

TEST_F(VisibilityTest, UndoBringsBackHiddenGroups) {
    doc.OnViewHideAll();
    // Undo steps back to the "Create" state saved in SetUp, where every group and vertex was
    // visible.
    doc.OnEditUndo();
    for (CGroup* group : doc.workingState->groups) EXPECT_TRUE(group->visible);
    for (CVertex* v : doc.workingState->vertices) EXPECT_TRUE(v->visible);
}

// The command id is paired with a pointer to the bool member it flips. This lets one test body
// read and check either switch through doc.*toggle.flag.
struct SToggleCase {
    int id;
    bool CZelkDoc::*flag;
};

class DisplayToggleTest : public VisibilityTest, public ::testing::WithParamInterface<SToggleCase> {};

TEST_P(DisplayToggleTest, TogglesWithoutStepAndSurvivesUndoRedoNewAndOpen) {
    const SToggleCase& toggle = GetParam();
    CZelkDoc fresh;
    EXPECT_FALSE(fresh.*toggle.flag);  // off when the program starts

    // The toggle must leave the history index, the history size and the modified flag unchanged.
    // It is therefore neither an undoable step nor an edit to the model.
    int before = Steps();
    int entries = doc.history.GetSize();
    bool modified = doc.IsModified();
    ASSERT_TRUE(doc.OnCommand(toggle.id));
    EXPECT_TRUE(doc.*toggle.flag);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(doc.history.GetSize(), entries);
    EXPECT_EQ(doc.IsModified(), modified);
    SCommandUI ui;
    ASSERT_TRUE(doc.OnUpdateCommand(toggle.id, ui));
    EXPECT_TRUE(ui.checked);

    // The flag is not in the history, so neither undo nor redo resets it. Save, New and Open keep
    // it as well.
    doc.OnEditUndo();
    EXPECT_TRUE(doc.*toggle.flag);
    doc.OnEditRedo();
    EXPECT_TRUE(doc.*toggle.flag);
    const std::string path = TempPath("toggle.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.*toggle.flag);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(doc.*toggle.flag);

    // A second run turns the flag off again, so the command flips the value rather than setting
    // it. The update handler then reports it unchecked.
    doc.OnCommand(toggle.id);
    EXPECT_FALSE(doc.*toggle.flag);
    doc.OnUpdateCommand(toggle.id, ui);
    EXPECT_FALSE(ui.checked);
}

INSTANTIATE_TEST_SUITE_P(Toggles, DisplayToggleTest,
                         ::testing::Values(SToggleCase{ID_VIEW_GHOST_MODE, &CZelkDoc::ghostMode},
                                           SToggleCase{ID_VIEW_FILTER_TEXTURES, &CZelkDoc::filterTextures}));

}  // namespace
