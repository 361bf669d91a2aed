/*
 * Turns the panel's actions into document changes. Each handler reads the selected list rows
 * through SelectedGroupIndices, which drops rows past the current group count, and acts on those
 * groups of g_pDoc's working state. It then rebuilds the selection, redraws the views, saves a
 * state under a label or refreshes the list, as the action needs. RefreshList is the one place
 * where the list lines, the row selection and the slider are rebuilt from the model. Doc() is null
 * without a working state, and every path that uses the document either checks it or reaches it
 * only after a non-empty selection, which itself needed a document.
 */
#include "document/GroupsPanelLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

// The order is the resource box's item order. Item 0, none, is the one FindResourceItem tries
// last, and the box writes these texts into a group's resource.
const char* const CGroupsPanelLogic::RESOURCES[RESOURCE_COUNT] = {
    "none", "wood", "wood_with_nails", "clay", "brick", "roof_shingle", "roof_tile", "thatch"};

namespace {
// A prefix longer than the text never matches; otherwise each character is compared lower-cased,
// so a resource of Brick matches brick.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// A group's row counts as selected as soon as any one of its triangles is selected.
bool HoldsSelectedTriangle(const CGroup& group) {
    return std::any_of(group.triangles.begin(), group.triangles.end(),
                       [](const CTriangle* triangle) { return triangle->selected; });
}
}  // namespace

// Example: a hidden milestone group named Hall, with resource clay and two walls whose buildPart
// is index + 1, gives "[clay][2][m] Hall (h)". With no walls the count is left out rather than
// shown as [0].
std::string CGroupsPanelLogic::FormatLine(const CState& state, int index) {
    const CGroup* group = state.groups.GetAt(index);
    std::string line = "[" + group->resource + "]";
    // Walls name the group they belong to by its position plus one.
    const int walls = static_cast<int>(std::count_if(state.walls.begin(), state.walls.end(),
                                                     [index](const CWall* wall) { return wall->buildPart == index + 1; }));
    if (walls > 0) {
        char count[24];
        std::snprintf(count, sizeof(count), "[%i]", walls);
        line += count;
    }
    if (group->milestone) line += "[m]";
    line += " " + group->name;
    if (!group->visible) line += " (h)";
    return line;
}

// The search starts at item 1 and wraps round to item 0. So wood finds item 1 before
// wood_with_nails, roof finds roof_shingle (5), n finds none only after the other seven fail, and
// bricks finds nothing (-1).
int CGroupsPanelLogic::FindResourceItem(const std::string& resource) {
    for (int step = 1; step <= RESOURCE_COUNT; ++step) {
        const int item = step % RESOURCE_COUNT;
        if (StartsWithIgnoringCase(RESOURCES[item], resource)) return item;
    }
    return -1;
}

CZelkDoc* CGroupsPanelLogic::Doc() {
    return g_pDoc != nullptr && g_pDoc->workingState != nullptr ? g_pDoc : nullptr;
}

// With no document the count is 0: the list empties, no row is selected and the slider range
// becomes 0. The later loop dereferences doc only when the count is positive.
void CGroupsPanelLogic::RefreshList() {
    CZelkDoc* doc = Doc();
    std::vector<std::string> lines;
    const int count = doc != nullptr ? doc->workingState->groups.GetSize() : 0;
    for (int i = 0; i < count; ++i) lines.push_back(FormatLine(*doc->workingState, i));
    m_list.SetLines(std::move(lines));
    // The selection always shows where the selected triangles are, not what
    // was chosen in the list before.
    for (int i = 0; i < count; ++i)
        if (HoldsSelectedTriangle(*doc->workingState->groups.GetAt(i))) m_list.Select(i);
    // Position count is the slider's end, where OnSliderTrack would leave every group visible.
    m_sliderMax = count;
    m_sliderPosition = count;
}

std::vector<int> CGroupsPanelLogic::SelectedGroupIndices() const {
    std::vector<int> indices;
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return indices;
    // A list that is behind the model must not index past its groups.
    const int count = doc->workingState->groups.GetSize();
    for (int row : m_list.SelectedRows())
        if (row < count) indices.push_back(row);
    return indices;
}

std::vector<CGroup*> CGroupsPanelLogic::SelectedGroups() const {
    std::vector<CGroup*> groups;
    // Doc() cannot be null here, because a non-empty index list is returned only after a document
    // was found.
    for (int index : SelectedGroupIndices()) groups.push_back(Doc()->workingState->groups.GetAt(index));
    return groups;
}

std::vector<std::pair<CVector3, CVector3>> CGroupsPanelLogic::SelectedGroupBoxes() const {
    std::vector<std::pair<CVector3, CVector3>> boxes;
    // Each box is the group's bounds grown by 1 on every axis, so a group at a single point still
    // gets a box 2 units wide.
    const CVector3 margin(1.0f, 1.0f, 1.0f);
    for (const CGroup* group : SelectedGroups())
        boxes.emplace_back(group->GetBoundsMin(false) - margin, group->GetBoundsMax(false) + margin);
    return boxes;
}

// --- buttons -----------------------------------------------------------------

void CGroupsPanelLogic::SelectSelectedGroups(bool select, const char* label) {
    // With no selected row nothing happens, and no state is saved.
    const std::vector<CGroup*> groups = SelectedGroups();
    if (groups.empty()) return;
    for (CGroup* group : groups) group->SelectAll(select);
    // RebuildSelection follows every change of the triangles' flags, ahead of the redraw and the
    // saved state.
    Doc()->RebuildSelection();
    Host().RedrawViews();
    Doc()->SaveState(label);
}

void CGroupsPanelLogic::OnSelectGroups() { SelectSelectedGroups(true, "Select Group"); }

void CGroupsPanelLogic::OnDeselectGroups() { SelectSelectedGroups(false, "Deselect Group"); }

void CGroupsPanelLogic::OnHideGroups() {
    const std::vector<CGroup*> groups = SelectedGroups();
    if (groups.empty()) return;
    for (CGroup* group : groups) {
        group->SetVisible(false);
        // Hidden triangles are also deselected, so the selection holds nothing the views no longer
        // show.
        group->SelectAll(false);
    }
    Doc()->RebuildSelection();
    Host().RedrawViews();
    Doc()->SaveState("Hide Group");
}

void CGroupsPanelLogic::OnShowGroups() {
    const std::vector<CGroup*> groups = SelectedGroups();
    if (groups.empty()) return;
    for (CGroup* group : groups) group->SetVisible(true);
    Doc()->RebuildSelection();
    Host().RedrawViews();
    Doc()->SaveState("Unhide Group");
}

void CGroupsPanelLogic::OnRegroup() {
    if (CZelkDoc* doc = Doc()) doc->OnEditRegroup();
    // The new group is the last entry once the document has refreshed the list.
    m_list.Select(m_list.GetCount() - 1);
}

void CGroupsPanelLogic::OnIsolate() {
    if (CZelkDoc* doc = Doc()) doc->OnEditIsolate();
    // As in OnRegroup, the group the document added is taken to be the last row of the list it
    // refreshed.
    m_list.Select(m_list.GetCount() - 1);
}

void CGroupsPanelLogic::OnRenameGroups(const RenameAsker& ask) {
    CZelkDoc* doc = Doc();
    if (doc == nullptr || m_list.GetCount() == 0 || !ask) return;
    // A list always has a caret; without a recorded one it is the first row.
    const int row = std::max(m_list.GetFocusRow(), 0);
    // A caret row past the group list renames nothing.
    if (row >= doc->workingState->groups.GetSize()) return;
    CGroup* group = doc->workingState->groups.GetAt(row);
    std::optional<std::string> name = ask(group->name);
    // A cancelled dialog or an empty name leaves the group unchanged.
    if (!name || name->empty()) return;
    // The bare name stands in the list until the next refresh.
    m_list.SetLine(row, *name);
    m_list.Select(row);
    // No state is saved and the list is not refreshed here, so the row lacks its resource and
    // flags until RefreshList runs.
    group->SetName(*name);
}

void CGroupsPanelLogic::OnDeleteGroups() {
    const std::vector<int> indices = SelectedGroupIndices();
    if (indices.empty()) return;
    CZelkDoc* doc = Doc();
    // doc is not null here, because the index list was non-empty.
    doc->RemoveGroups(indices.data(), static_cast<int>(indices.size()));
    doc->SaveState("Delete Group");
}

void CGroupsPanelLogic::OnMoveGroupsUp() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    const std::vector<int> indices = SelectedGroupIndices();
    // When the top selected group is already first, the whole move is refused, so a block that
    // includes row 0 keeps its shape.
    if (!indices.empty() && indices.front() == 0) return;
    // Ascending: a block of neighbours moves up together, the top one first.
    for (int index : indices) doc->MoveGroup(index, false);
    doc->SaveState("Move Group Up");
    RefreshList();
}

void CGroupsPanelLogic::OnMoveGroupsDown() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    const std::vector<int> indices = SelectedGroupIndices();
    // Likewise, a selection that includes the last group moves nothing.
    if (!indices.empty() && indices.back() == doc->workingState->groups.GetSize() - 1) return;
    // Descending: the bottom one of a block of neighbours moves first.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) doc->MoveGroup(*it, true);
    doc->SaveState("Move Group Down");
    RefreshList();
}

void CGroupsPanelLogic::OnSortGroups() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    // Sorting reorders the groups, so the list is rebuilt from the new order, and its selection
    // follows the selected triangles rather than the old rows.
    doc->SortGroupsByName();
    doc->SaveState("Sort Groups");
    RefreshList();
}

void CGroupsPanelLogic::OnMilestoneClicked(bool checked) {
    // The box keeps the clicked value even when no group is selected. With groups selected, each
    // one takes the value and the list is rebuilt to show or drop [m].
    m_milestone = checked;
    const std::vector<CGroup*> groups = SelectedGroups();
    if (groups.empty()) return;
    for (CGroup* group : groups) group->milestone = checked;
    RefreshList();
}

void CGroupsPanelLogic::OnResourceChange(int item) {
    // An item outside the box's eight is ignored. A valid one is shown in the box even when no
    // group is selected to take it.
    if (item < 0 || item >= RESOURCE_COUNT) return;
    m_resourceItem = item;
    const std::vector<CGroup*> groups = SelectedGroups();
    if (groups.empty()) return;
    for (CGroup* group : groups) group->resource = RESOURCES[item];
    RefreshList();
}

// --- list selection and slider -------------------------------------------------

void CGroupsPanelLogic::ShowResourceOfSelection(const std::vector<CGroup*>& groups) {
    // A single group always agrees with itself, and an empty selection is treated as mixed.
    const bool sameResource =
        !groups.empty() && std::all_of(groups.begin(), groups.end(), [&](const CGroup* group) {
            return group->resource == groups.front()->resource;
        });
    if (sameResource) {
        // This can still give -1 when the shared resource text starts none of the items.
        m_resourceItem = FindResourceItem(groups.front()->resource);
        m_milestone = groups.front()->milestone;
    } else {
        // Mixed resources, or nothing selected: neither box claims a value.
        m_resourceItem = -1;
        m_milestone = false;
    }
}

void CGroupsPanelLogic::OnGroupSelChange() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    Host().RedrawViews();
    const std::vector<CGroup*> groups = SelectedGroups();
    // The boxes are set from the groups as chosen, before the selection changes anything.
    ShowResourceOfSelection(groups);
    // The selection is replaced, not added to: everything is deselected, then each chosen group is
    // shown if hidden and all its triangles are selected.
    doc->SelectNone();
    for (CGroup* group : groups) {
        if (!group->visible) group->SetVisible(true);
        group->SelectAll(true);
    }
    doc->SaveState("Select Group");
    // RefreshList reselects the rows whose groups hold selected triangles, so a chosen group with
    // no triangles loses its row.
    RefreshList();
    doc->RebuildSelection();
}

void CGroupsPanelLogic::OnSliderTrack(int position) {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    const int count = doc->workingState->groups.GetSize();
    // Example: with five groups, position 7 is clamped to 5 and shows all five, while position 2
    // shows groups 0 and 1 only. Nothing is saved while dragging.
    m_sliderPosition = std::clamp(position, 0, count);
    // Every group is hidden first, so groups past the position end hidden whatever they were
    // before.
    for (CGroup* group : doc->workingState->groups) group->SetVisible(false);
    for (int i = 0; i < m_sliderPosition; ++i) doc->workingState->groups.GetAt(i)->SetVisible(true);
    Host().RedrawViews();
}
