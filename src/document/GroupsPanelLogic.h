#pragma once
// The groups panel without its window: the list of the working model's
// groups (row i is group i), the resource box, the milestone box and the
// build-up slider, and the handlers of its buttons. It keeps no model data:
// RefreshList rebuilds the list from the current document (g_pDoc), and
// every handler works on the groups at the rows selected in the list.
// The wx view (app/GroupsPanel) mirrors this state into its controls.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/PanelListState.h"
#include "model/Vector3.h"

class CGroup;
class CState;
class CZelkDoc;

class CGroupsPanelLogic {
public:
    // The items of the resource box, in order.
    static constexpr int RESOURCE_COUNT = 8;
    static const char* const RESOURCES[RESOURCE_COUNT];

    // Asks for a new name, starting from the current one; nullopt when the
    // user cancelled (the rename dialog in the running program).
    using RenameAsker = std::function<std::optional<std::string>(const std::string& current)>;

    // The list line of group index of state: "[resource]", "[walls]" when
    // walls are assigned to it, "[m]" for a milestone, " " and the name,
    // " (h)" when hidden.
    static std::string FormatLine(const CState& state, int index);
    // The resource item whose text begins with resource (case-insensitive),
    // searching from the second item round to the first; -1 when none does.
    static int FindResourceItem(const std::string& resource);

    CPanelListState& List() { return m_list; }
    const CPanelListState& List() const { return m_list; }
    // The resource box's selected item (-1: none) and the milestone box.
    int GetResourceItem() const { return m_resourceItem; }
    bool IsMilestoneChecked() const { return m_milestone; }
    // The slider's range is 0..GetSliderMax().
    int GetSliderMax() const { return m_sliderMax; }
    int GetSliderPosition() const { return m_sliderPosition; }

    // Rebuilds the lines; the rows of the groups that hold selected
    // triangles become the selection; the slider goes to its end.
    void RefreshList();
    // The boxes the views mark around the selected groups: each group's
    // bounds grown by 1 on every side, in list order.
    std::vector<std::pair<CVector3, CVector3>> SelectedGroupBoxes() const;

    // --- handlers (the selection is taken from the list when each starts) --
    void OnSelectGroups();
    void OnDeselectGroups();
    void OnHideGroups();
    void OnShowGroups();
    void OnRegroup();
    void OnIsolate();
    void OnRenameGroups(const RenameAsker& ask);
    void OnDeleteGroups();
    void OnMoveGroupsUp();
    void OnMoveGroupsDown();
    void OnSortGroups();
    void OnMilestoneClicked(bool checked);
    void OnResourceChange(int item);
    // The user changed the list's selection.
    void OnGroupSelChange();
    // The slider's thumb is being dragged to position: only groups
    // 0..position-1 stay visible.
    void OnSliderTrack(int position);

private:
    // The current document with a working state, or null.
    static CZelkDoc* Doc();
    // The groups at the selected rows, in ascending row order; rows past
    // the end of the group list are left out.
    std::vector<CGroup*> SelectedGroups() const;
    std::vector<int> SelectedGroupIndices() const;
    // Select or deselect the selected groups' triangles and record label.
    void SelectSelectedGroups(bool select, const char* label);
    // The resource and milestone boxes after a change of the list selection.
    void ShowResourceOfSelection(const std::vector<CGroup*>& groups);

    CPanelListState m_list;
    int m_resourceItem = -1;
    bool m_milestone = false;
    int m_sliderMax = 0;
    int m_sliderPosition = 0;
};
