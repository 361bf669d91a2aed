#pragma once
// The "Smoothing Groups" panel of the main frame: the wx view of
// CSmoothingGroupsPanelLogic.

#include <wx/panel.h>

#include "app/PanelButtons.h"
#include "document/SmoothingGroupsPanelLogic.h"

class CPanelListCtrl;
class wxAnyButton;

class CSmoothingGroupsPanel : public wxPanel {
public:
    // Control numbers of the panel's template.
    enum {
        ID_RENAME = 1147,
        ID_SELECT_BY = 1148,
        ID_DELETE = 1149,
        ID_NEW = 1150,
        ID_LIST = 1151,
        ID_REMOVE_SMOOTHING = 1152,
        ID_AUTO_SMOOTH = 1153,
    };

    explicit CSmoothingGroupsPanel(wxWindow* parent);

    // Rebuilds the list from the document (called through the frame after
    // every change of the smoothing groups).
    void RefreshList();
    void ApplyTooltips(bool show) { m_buttons.ApplyTooltips(show); }

    CSmoothingGroupsPanelLogic& Logic() { return m_logic; }
    CPanelListCtrl* GetList() const { return m_list; }
    wxAnyButton* GetButton(int control) const { return m_buttons.Get(control); }

private:
    void Run(void (CSmoothingGroupsPanelLogic::*handler)());
    void OnRename();
    void OnAutoSmooth();

    CSmoothingGroupsPanelLogic m_logic;
    CPanelButtons m_buttons;
    CPanelListCtrl* m_list = nullptr;
};
