#pragma once
// The "Groups" panel of the main frame: the wx view of CGroupsPanelLogic.
// It shows the logic's list, resource box, milestone box and slider, passes
// the user's choices to the logic's handlers and shows the result.

#include <wx/panel.h>

#include "app/PanelButtons.h"
#include "document/GroupsPanelLogic.h"

class CPanelListCtrl;
class wxAnyButton;
class wxCheckBox;
class wxChoice;
class wxSlider;
class wxListEvent;

class CGroupsPanel : public wxPanel {
public:
    // Control numbers of the panel's template.
    enum {
        ID_LIST = 1035,
        ID_SELECT = 1042,
        ID_DESELECT = 1043,
        ID_HIDE = 1044,
        ID_SHOW = 1045,
        ID_REGROUP = 1046,
        ID_RENAME = 1047,
        ID_DOWN = 1048,
        ID_DELETE = 1049,
        ID_ISOLATE = 1050,
        ID_UP = 1051,
        ID_SORT = 1378,
        ID_RESOURCE = 1270,
        ID_MILESTONE = 1003,
        ID_SLIDER = 1274,
    };

    explicit CGroupsPanel(wxWindow* parent);
    ~CGroupsPanel() override;

    // Rebuilds the list from the document (called through the frame after
    // every change of the groups).
    void RefreshList();
    // The views call this while they paint: corner marks around the groups
    // selected in the list, only while the panel is shown (GroupsPanelDraw.cpp).
    void DrawSelectedGroupBoxes() const;
    void ApplyTooltips(bool show) { m_buttons.ApplyTooltips(show); }

    CGroupsPanelLogic& Logic() { return m_logic; }
    CPanelListCtrl* GetList() const { return m_list; }
    wxAnyButton* GetButton(int control) const { return m_buttons.Get(control); }
    wxChoice* GetResourceBox() const { return m_resource; }
    wxCheckBox* GetMilestoneBox() const { return m_milestone; }
    wxSlider* GetSlider() const { return m_slider; }

private:
    void CreateButtons(wxSizer* column);
    // Runs a handler on the selection and caret the user sees, then shows
    // the logic's state again.
    void Run(void (CGroupsPanelLogic::*handler)());
    void OnRename();
    // Shows the logic's state in the controls.
    void ShowState();
    // List selection events come one per row; they are handled once, after
    // the user's action is complete.
    void OnListSelectionEvent(wxListEvent& event);
    void HandleSelectionChange();

    CGroupsPanelLogic m_logic;
    CPanelButtons m_buttons;
    CPanelListCtrl* m_list = nullptr;
    wxChoice* m_resource = nullptr;
    wxCheckBox* m_milestone = nullptr;
    wxSlider* m_slider = nullptr;
    bool m_selectionChangePending = false;
};
