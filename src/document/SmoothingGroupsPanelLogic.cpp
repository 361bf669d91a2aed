/*
 * Handlers for the smoothing-groups panel, run only while the current document has a working
 * state. Each handler reads the list's selection when it starts and makes its changes through the
 * document. Most of them then rebuild the list so the rows match the model's smoothing groups
 * again. Row 0 stands for the triangles with no smoothing group, and row r from 1 up maps to
 * smoothing group r − 1.
 */
#include "document/SmoothingGroupsPanelLogic.h"

#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

// Null both when there is no document and when it has no working state, so each handler tests one
// pointer.
CZelkDoc* CSmoothingGroupsPanelLogic::Doc() {
    return g_pDoc != nullptr && g_pDoc->workingState != nullptr ? g_pDoc : nullptr;
}

void CSmoothingGroupsPanelLogic::RefreshList() {
    std::vector<std::string> lines{UNASSIGNED};
    if (CZelkDoc* doc = Doc())
        for (const CSmoothingGroup* smoothingGroup : doc->workingState->smoothingGroups)
            lines.push_back(smoothingGroup->name);
    m_list.SetLines(std::move(lines));
}

std::vector<CSmoothingGroup*> CSmoothingGroupsPanelLogic::SelectedSmoothingGroups() const {
    std::vector<CSmoothingGroup*> result;
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return result;
    const int count = doc->workingState->smoothingGroups.GetSize();
    // Row 0 is the "[unassigned]" entry whatever the groups are named; rows
    // past the list of a model that changed behind the panel are skipped.
    for (int row : m_list.SelectedRows())
        if (row >= 1 && row - 1 < count) result.push_back(doc->workingState->smoothingGroups.GetAt(row - 1));
    return result;
}

void CSmoothingGroupsPanelLogic::OnSelectBySmoothingGroup() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    // Row 0 is read before SelectNone. The unassigned pass covers only the triangles of visible
    // groups, while the triangles of selected smoothing groups are selected whatever their group's
    // visibility.
    const bool unassigned = m_list.IsSelected(0);
    const std::vector<CSmoothingGroup*> smoothingGroups = SelectedSmoothingGroups();
    doc->SelectNone();
    if (unassigned) {
        for (CGroup* group : doc->workingState->groups) {
            if (!group->visible) continue;
            for (CTriangle* triangle : group->triangles)
                if (triangle->smoothingGroup == nullptr) triangle->SetSelected(true, true);
        }
    }
    for (CSmoothingGroup* smoothingGroup : smoothingGroups)
        for (CTriangle* triangle : smoothingGroup->triangles) triangle->SetSelected(true, true);
    // The selection is rebuilt only after all triangles are marked, then recorded as one named
    // state.
    doc->RebuildSelection();
    Host().RedrawViews();
    doc->SaveState("Select By Smoothing Group");
}

void CSmoothingGroupsPanelLogic::OnRenameSmoothingGroup(const RenameAsker& ask) {
    CZelkDoc* doc = Doc();
    if (doc == nullptr || m_list.GetCount() == 0 || !ask) return;
    // A list always has a caret; without a recorded one it is the first row,
    // "[unassigned]", which has no name to change.
    const int row = m_list.GetFocusRow();
    // With three smoothing groups, rows 1 to 3 pass; a stale row 4 returns before anything is
    // asked.
    if (row < 1 || row - 1 >= doc->workingState->smoothingGroups.GetSize()) return;
    std::optional<std::string> name = ask(m_list.GetLine(row));
    // A cancel (nullopt) or an empty answer leaves both the list and the name unchanged.
    if (!name || name->empty()) return;
    // The line is edited in place rather than refreshed, so the renamed row stays selected.
    m_list.SetLine(row, *name);
    m_list.Select(row);
    doc->workingState->smoothingGroups.GetAt(row - 1)->name = *name;
}

void CSmoothingGroupsPanelLogic::OnDeleteSmoothingGroups() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    // Taken before the first removal, which refreshes (and so clears) the list.
    const std::vector<CSmoothingGroup*> doomed = SelectedSmoothingGroups();
    for (CSmoothingGroup* smoothingGroup : doomed) {
        smoothingGroup->Dissolve();
        doc->RemoveSmoothingGroup(smoothingGroup);
        // One state is recorded per removed group, so deleting three groups records three.
        doc->SaveState("Delete Smoothing Group");
    }
    Host().RedrawViews();
    RefreshList();
}

void CSmoothingGroupsPanelLogic::OnNewSmoothingGroup() {
    if (CZelkDoc* doc = Doc()) doc->OnEditNewSmoothingGroup();
    // This runs even without a document, leaving just the "[unassigned]" row.
    RefreshList();
}

void CSmoothingGroupsPanelLogic::OnRemoveSmoothing() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr || doc->IsSelectionEmpty(false)) return;
    doc->RemoveSmoothingFromSelection();
    RefreshList();
}

void CSmoothingGroupsPanelLogic::OnAutoSmooth(const AngleAsker& ask) {
    CZelkDoc* doc = Doc();
    if (doc == nullptr || doc->IsSelectionEmpty(false) || !ask) return;
    const std::optional<float> angle = ask();
    if (!angle) return;
    // The angle goes on exactly as entered; no range is checked here.
    doc->AutoSmooth(*angle);
    RefreshList();
}
