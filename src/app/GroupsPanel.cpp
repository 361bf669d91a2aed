/*
 * Builds the groups panel's controls and routes every user action through one cycle: the list's
 * selection is read into the logic's list, a CGroupsPanelLogic handler runs, and ShowState copies
 * the logic's state back into the list, resource box, milestone box and slider. Icon and text
 * buttons are described by tables of member-function pointers, so each button only names its
 * handler. List selection events are folded into one deferred call per burst. The panel also
 * registers itself with CViewRenderer as the drawer of selected group boxes, and the file-level
 * pointer records which panel holds that registration.
 */
#include "app/GroupsPanel.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "app/PanelListCtrl.h"
#include "app/RenameAsker.h"
#include "view/ViewRenderer.h"

namespace {
// The panel whose marks the views draw (the program has one).
CGroupsPanel* g_boxesDrawer = nullptr;
}  // namespace

// The panel's initial size is what the main frame hands the docking manager as its best size.
CGroupsPanel::CGroupsPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(180, 300))), m_buttons(this) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_list = new CPanelListCtrl(this);
    column->Add(m_list, 1, wxEXPAND | wxALL, 4);
    CreateButtons(column);

    auto* resourceRow = new wxBoxSizer(wxHORIZONTAL);
    resourceRow->Add(new wxStaticText(this, wxID_ANY, "Resource:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    wxArrayString items;
    for (const char* resource : CGroupsPanelLogic::RESOURCES) items.Add(resource);
    m_resource = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
    resourceRow->Add(m_resource, 1);
    column->Add(resourceRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    m_milestone = new wxCheckBox(this, wxID_ANY, "Milestone");
    column->Add(m_milestone, 0, wxALL, 4);
    // The range 0..1 is provisional; ShowState replaces it with the logic's range on the first
    // refresh.
    m_slider = new wxSlider(this, wxID_ANY, 0, 0, 1, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    column->Add(m_slider, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(column);

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CGroupsPanel::OnListSelectionEvent, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CGroupsPanel::OnListSelectionEvent, this);
    // The selection is read before the handler so the logic acts on the rows the user sees, not on
    // a stale copy.
    m_resource->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_list->ReadSelection(m_logic.List());
        m_logic.OnResourceChange(m_resource->GetSelection());
        ShowState();
    });
    m_milestone->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_list->ReadSelection(m_logic.List());
        m_logic.OnMilestoneClicked(m_milestone->IsChecked());
        ShowState();
    });
    // Only dragging the thumb changes which groups show.
    m_slider->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) { m_logic.OnSliderTrack(event.GetPosition()); });

    // A later panel's registration replaces this one; g_boxesDrawer tells the destructor whether
    // this panel still owns it.
    CViewRenderer::SetSelectedGroupBoxesDrawer([this] { DrawSelectedGroupBoxes(); });
    g_boxesDrawer = this;
}

CGroupsPanel::~CGroupsPanel() {
    // A panel going away after a newer one took over leaves the newer one's marks.
    if (g_boxesDrawer != this) return;
    CViewRenderer::SetSelectedGroupBoxesDrawer(nullptr);
    g_boxesDrawer = nullptr;
}

void CGroupsPanel::CreateButtons(wxSizer* column) {
    struct SIconButton {
        int control;
        int icon;
        const char* tooltip;
        const char* label;
        // A null handler marks Rename, which needs the panel to ask for names and so goes through
        // OnRename.
        void (CGroupsPanelLogic::*handler)();
    };
    const SIconButton iconButtons[] = {
        {ID_SELECT, 231, "Select", "sel", &CGroupsPanelLogic::OnSelectGroups},
        {ID_DESELECT, 247, "Deselect", "desel", &CGroupsPanelLogic::OnDeselectGroups},
        {ID_HIDE, 248, "Hide", "hide", &CGroupsPanelLogic::OnHideGroups},
        {ID_SHOW, 249, "Unhide", "show", &CGroupsPanelLogic::OnShowGroups},
        {ID_REGROUP, 251, "Regroup", "regr", &CGroupsPanelLogic::OnRegroup},
        {ID_ISOLATE, 250, "Isolate", "isol", &CGroupsPanelLogic::OnIsolate},
        {ID_RENAME, 242, "Rename", "ren", nullptr},
        {ID_DELETE, 244, "Delete", "del", &CGroupsPanelLogic::OnDeleteGroups},
    };
    // Four columns with 2-pixel gaps: the eight icon buttons form two rows of four.
    auto* grid = new wxGridSizer(4, 2, 2);
    for (const SIconButton& b : iconButtons) {
        // The pointer is copied into the lambda because b refers into a local array that is gone
        // once CreateButtons returns.
        auto handler = b.handler;
        wxAnyButton* button = m_buttons.AddIcon(b.control, b.icon, b.tooltip, b.label, [this, handler] {
            if (handler != nullptr) Run(handler);
            else OnRename();
        });
        grid->Add(button, 0, wxEXPAND);
    }
    column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    struct STextButton {
        int control;
        const char* label;
        void (CGroupsPanelLogic::*handler)();
    };
    const STextButton textButtons[] = {
        {ID_UP, "up", &CGroupsPanelLogic::OnMoveGroupsUp},
        {ID_DOWN, "down", &CGroupsPanelLogic::OnMoveGroupsDown},
        {ID_SORT, "sort", &CGroupsPanelLogic::OnSortGroups},
    };
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (const STextButton& b : textButtons) {
        auto handler = b.handler;
        row->Add(m_buttons.AddText(b.control, b.label, [this, handler] { Run(handler); }), 1, wxRIGHT, 2);
    }
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
}

void CGroupsPanel::RefreshList() {
    m_logic.RefreshList();
    ShowState();
}

void CGroupsPanel::Run(void (CGroupsPanelLogic::*handler)()) {
    m_list->ReadSelection(m_logic.List());
    (m_logic.*handler)();
    ShowState();
}

void CGroupsPanel::OnRename() {
    m_list->ReadSelection(m_logic.List());
    // The logic calls back with each group's current name and gets back what the user typed.
    m_logic.OnRenameGroups([this](const std::string& current) { return AskForNewName(this, current); });
    ShowState();
}

void CGroupsPanel::ShowState() {
    m_list->ShowState(m_logic.List());
    const int item = m_logic.GetResourceItem();
    // The choice is touched only when it differs from the logic's item.
    if (m_resource->GetSelection() != item) m_resource->SetSelection(item);
    m_milestone->SetValue(m_logic.IsMilestoneChecked());
    const int maximum = m_logic.GetSliderMax();
    // Example: an empty list gives a maximum of 0, so the range becomes 0..1 and the position the
    // logic reports is shown within it.
    if (m_slider->GetMax() != maximum || m_slider->GetMin() != 0) {
        // A range of 0..0 is not every toolkit's; an empty list keeps 0..1 at 0.
        m_slider->SetRange(0, std::max(maximum, 1));
    }
    m_slider->SetValue(m_logic.GetSliderPosition());
}

void CGroupsPanel::OnListSelectionEvent(wxListEvent& event) {
    // Skip lets the list's own handling of the event go on.
    event.Skip();
    // Events raised while ShowState rewrites the selection are ignored. Selecting five rows raises
    // five events but schedules only one HandleSelectionChange.
    if (m_list->IsShowingState() || m_selectionChangePending) return;
    m_selectionChangePending = true;
    CallAfter(&CGroupsPanel::HandleSelectionChange);
}

void CGroupsPanel::HandleSelectionChange() {
    // The flag is cleared first so selection events raised during this handling can schedule a new
    // call.
    m_selectionChangePending = false;
    m_list->ReadSelection(m_logic.List());
    m_logic.OnGroupSelChange();
    ShowState();
}
