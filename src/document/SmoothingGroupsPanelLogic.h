#pragma once
// The smoothing-groups panel without its window: the list "[unassigned]"
// (the triangles without a smoothing group) followed by the working model's
// smoothing groups (row i + 1 is smoothing group i), and the handlers of its
// buttons. It keeps no model data: RefreshList rebuilds the list from the
// current document (g_pDoc). The wx view (app/SmoothingGroupsPanel) mirrors
// this state into its controls.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/PanelListState.h"

class CSmoothingGroup;
class CZelkDoc;

class CSmoothingGroupsPanelLogic {
public:
    static constexpr const char* UNASSIGNED = "[unassigned]";

    using RenameAsker = std::function<std::optional<std::string>(const std::string& current)>;
    // Asks for Auto Smooth's largest angle in degrees; nullopt when cancelled.
    using AngleAsker = std::function<std::optional<float>()>;

    CPanelListState& List() { return m_list; }
    const CPanelListState& List() const { return m_list; }

    // "[unassigned]" and every smoothing group's name; nothing selected.
    void RefreshList();

    // --- handlers (the selection is taken from the list when each starts) --
    void OnSelectBySmoothingGroup();
    void OnRenameSmoothingGroup(const RenameAsker& ask);
    void OnDeleteSmoothingGroups();
    void OnNewSmoothingGroup();
    void OnRemoveSmoothing();
    // Nothing without a selection (and then nothing is asked).
    void OnAutoSmooth(const AngleAsker& ask);

private:
    static CZelkDoc* Doc();
    // The smoothing groups of the selected rows (row 0 stands for none).
    std::vector<CSmoothingGroup*> SelectedSmoothingGroups() const;

    CPanelListState m_list;
};
