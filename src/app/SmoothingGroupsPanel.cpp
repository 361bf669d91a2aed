/*
 * Builds the panel's list and its row of buttons, and sends every button to
 * CSmoothingGroupsPanelLogic in one order: the list's selection is read into the logic's list, the
 * logic's handler runs, then the list shows the logic's list again. Rename and Auto Smooth keep
 * that order but give the logic a callback that asks the user, so the logic itself opens no
 * window.
 */
#include "app/SmoothingGroupsPanel.h"

#include <wx/anybutton.h>
#include <wx/sizer.h>

#include "app/DialogAutoSmooth.h"
#include "app/PanelListCtrl.h"
#include "app/RenameAsker.h"

CSmoothingGroupsPanel::CSmoothingGroupsPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(180, 240))), m_buttons(this) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_list = new CPanelListCtrl(this);
    column->Add(m_list, 1, wxEXPAND | wxALL, 4);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_buttons.AddIcon(ID_SELECT_BY, 252, "Select By", "sel by",
                               [this] { Run(&CSmoothingGroupsPanelLogic::OnSelectBySmoothingGroup); }),
             1, wxRIGHT, 2);
    row->Add(m_buttons.AddIcon(ID_RENAME, 242, "Rename", "ren", [this] { OnRename(); }), 1, wxRIGHT, 2);
    row->Add(m_buttons.AddIcon(ID_DELETE, 244, "Delete", "del",
                               [this] { Run(&CSmoothingGroupsPanelLogic::OnDeleteSmoothingGroups); }),
             1);
    // Present but hidden: the same work runs from the Edit menu and the toolbar.
    wxAnyButton* hidden[] = {
        m_buttons.AddText(ID_NEW, "new", [this] { Run(&CSmoothingGroupsPanelLogic::OnNewSmoothingGroup); }),
        m_buttons.AddText(ID_REMOVE_SMOOTHING, "no", [this] { Run(&CSmoothingGroupsPanelLogic::OnRemoveSmoothing); }),
        m_buttons.AddText(ID_AUTO_SMOOTH, "auto", [this] { OnAutoSmooth(); }),
    };
    // Hidden rather than left out, so each still exists with its control number and its command;
    // since they are never added to a sizer, they take no room in the row.
    for (wxAnyButton* button : hidden) button->Hide();
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(column);
}

void CSmoothingGroupsPanel::RefreshList() {
    m_logic.RefreshList();
    m_list->ShowState(m_logic.List());
}

// The selection is read first so the handler works on what the user has selected now; the list is
// shown again afterwards because the handler may change the logic's list.
void CSmoothingGroupsPanel::Run(void (CSmoothingGroupsPanelLogic::*handler)()) {
    m_list->ReadSelection(m_logic.List());
    (m_logic.*handler)();
    m_list->ShowState(m_logic.List());
}

void CSmoothingGroupsPanel::OnRename() {
    m_list->ReadSelection(m_logic.List());
    m_logic.OnRenameSmoothingGroup([this](const std::string& current) { return AskForNewName(this, current); });
    m_list->ShowState(m_logic.List());
}

void CSmoothingGroupsPanel::OnAutoSmooth() {
    m_list->ReadSelection(m_logic.List());
    // A cancelled dialog returns no angle (nullopt), and that is the answer the logic gets; the
    // dialog's maxAngle is narrowed to float.
    m_logic.OnAutoSmooth([this]() -> std::optional<float> {
        CDialogAutoSmooth dialog(wxGetTopLevelParent(this));
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return static_cast<float>(dialog.maxAngle);
    });
    m_list->ShowState(m_logic.List());
}
