/*
 * Builds the Grid page: switch check boxes and three integer edits from tables, interleaved so
 * each edit follows the switch that enables it, plus a list of custom snap values with Add and
 * Delete. Control changes read everything back into the working copy and update which dependent
 * controls are enabled. The snap values live in m_snapValues, are sorted and redisplayed after
 * each change, and their smallest value goes to the main frame straight away. WriteBack saves the
 * copy and redraws the views.
 */
#include "app/OptionsPageGrid.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "app/DialogAddCustomSnap.h"
#include "app/MainFrame.h"
#include "document/OptionsLogic.h"
#include "document/Settings.h"
#include "platform/HostServices.h"

namespace {
enum {
    IDC_GRID_ORTHO = 1245,
    IDC_GRID_ORTHO_CENTER_LINES = 1247,
    IDC_GRID_PERSPECTIVE = 1248,
    IDC_GRID_PERSPECTIVE_CENTER_LINES = 1251,
    IDC_GRID_PERSPECTIVE_AXES = 1252,
    IDC_GRID_SNAP_CROSSHAIR = 1256,
    IDC_GRID_ORTHO_INTERVAL = 1257,
    IDC_GRID_PERSPECTIVE_SIZE = 1258,
    IDC_GRID_PERSPECTIVE_DIVS = 1259,
    IDC_LABEL_INTERVAL = 1260,
    IDC_LABEL_SIZE = 1261,
    IDC_LABEL_DIVS = 1262,
    IDC_SNAP_LIST = 1253,
    IDC_SNAP_ADD = 1161,
    IDC_SNAP_DELETE = 1162,
};

const COptionsPage::SSwitchCheck kOptionsPageGridChecks[] = {
    {IDC_GRID_ORTHO, GRID_ORTHO, "Show grid in orthographic views"},
    {IDC_GRID_ORTHO_CENTER_LINES, GRID_ORTHO_CENTER_LINES, "Show center lines"},
    {IDC_GRID_PERSPECTIVE, GRID_PERSPECTIVE, "Show grid in perspective views"},
    {IDC_GRID_PERSPECTIVE_CENTER_LINES, GRID_PERSPECTIVE_CENTER_LINES, "Show center lines"},
    {IDC_GRID_PERSPECTIVE_AXES, GRID_PERSPECTIVE_AXES, "Show axes"},
    {IDC_GRID_SNAP_CROSSHAIR, GRID_SNAP_CROSSHAIR, "Show crosshair when Snap To Grid is enabled"},
};

// One integer edit with its label; the label's own control number lets UpdateEnabledStates grey it
// together with the edit.
struct SOptionsPageGridEdit {
    int control;
    int label;
    ESettingKey key;
    const char* text;
};
const SOptionsPageGridEdit kOptionsPageGridEdits[] = {
    {IDC_GRID_ORTHO_INTERVAL, IDC_LABEL_INTERVAL, GRID_ORTHO_INTERVAL, "Interval:"},
    {IDC_GRID_PERSPECTIVE_SIZE, IDC_LABEL_SIZE, GRID_PERSPECTIVE_SIZE, "Grid size:"},
    {IDC_GRID_PERSPECTIVE_DIVS, IDC_LABEL_DIVS, GRID_PERSPECTIVE_DIVS, "Grid divs:"},
};
}  // namespace

COptionsPageGrid::COptionsPageGrid(wxWindow* parent) : COptionsPage(parent, "Grid") {
    auto addCheck = [this](wxSizer* sizer, const SSwitchCheck& check) {
        AddSwitchCheck(sizer, check, [this] { OnControlChanged(); });
    };
    auto addEdit = [this](wxSizer* sizer, const SOptionsPageGridEdit& edit) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* label = new wxStaticText(this, edit.label, edit.text);
        m_labels[edit.label] = label;
        // The 20-pixel margins on both sides indent the label and its edit under the preceding
        // check box.
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 20);
        auto* text = new wxTextCtrl(this, edit.control, "", wxDefaultPosition, wxSize(60, -1));
        m_edits[edit.control] = text;
        row->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        sizer->Add(row, 0, wxALL, 3);
        text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnControlChanged(); });
    };

    auto* top = new wxBoxSizer(wxVERTICAL);
    // Order on the page: the orthographic switch, its interval and its center lines, then the
    // perspective switch, its size and divs, its center lines and axes, and last the crosshair
    // switch.
    addCheck(top, kOptionsPageGridChecks[0]);
    addEdit(top, kOptionsPageGridEdits[0]);
    addCheck(top, kOptionsPageGridChecks[1]);
    addCheck(top, kOptionsPageGridChecks[2]);
    addEdit(top, kOptionsPageGridEdits[1]);
    addEdit(top, kOptionsPageGridEdits[2]);
    addCheck(top, kOptionsPageGridChecks[3]);
    addCheck(top, kOptionsPageGridChecks[4]);
    addCheck(top, kOptionsPageGridChecks[5]);

    top->Add(new wxStaticText(this, wxID_ANY, "Snap To Grid custom values:"), 0, wxALL, 3);
    auto* snap = new wxBoxSizer(wxHORIZONTAL);
    // A 120 by 120 list that grows with the page, since the snap row takes the page's spare
    // height.
    m_snapList = new wxListBox(this, IDC_SNAP_LIST, wxDefaultPosition, wxSize(120, 120));
    snap->Add(m_snapList, 1, wxEXPAND | wxALL, 3);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_add = new wxButton(this, IDC_SNAP_ADD, "Add");
    m_delete = new wxButton(this, IDC_SNAP_DELETE, "Delete");
    buttons->Add(m_add, 0, wxALL, 3);
    buttons->Add(m_delete, 0, wxALL, 3);
    snap->Add(buttons);
    top->Add(snap, 1, wxEXPAND);
    SetSizer(top);

    m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
}

wxTextCtrl* COptionsPageGrid::GetEdit(int control) const {
    auto found = m_edits.find(control);
    return found != m_edits.end() ? found->second : nullptr;
}

void COptionsPageGrid::OnFirstShow() {
    m_copy.CopyFrom(g_settings);
    UpdateEnabledStates();
    WriteControls();
    FillSnapList();
}

void COptionsPageGrid::WriteControls() {
    m_writing = true;
    ShowSwitches(kOptionsPageGridChecks, m_copy);
    // ChangeValue sends no wxEVT_TEXT and m_writing covers the check boxes, so filling the
    // controls triggers no read-back.
    for (const SOptionsPageGridEdit& edit : kOptionsPageGridEdits) m_edits[edit.control]->ChangeValue(std::to_string(m_copy.GetInt(edit.key)));
    m_writing = false;
    // Enabled states are recomputed after m_writing is cleared, from the check boxes just set.
    UpdateEnabledStates();
}

bool COptionsPageGrid::ReadControls() {
    ReadSwitches(kOptionsPageGridChecks, m_copy);
    for (const SOptionsPageGridEdit& edit : kOptionsPageGridEdits) {
        // Edits are read in table order, and the first refused one stops the read with its message
        // and focus, leaving the switches and earlier edits already in the copy.
        options::SIntegerField field = options::ExchangeInteger(m_edits[edit.control]->GetValue().ToStdString());
        if (!field.value) {
            options::ShowFieldMessage(field.message);
            m_edits[edit.control]->SetFocus();
            return false;
        }
        m_copy.SetInt(edit.key, *field.value);
    }
    return true;
}

void COptionsPageGrid::UpdateEnabledStates() {
    const bool ortho = m_checks[IDC_GRID_ORTHO]->GetValue();
    m_checks[IDC_GRID_ORTHO_CENTER_LINES]->Enable(ortho);
    m_edits[IDC_GRID_ORTHO_INTERVAL]->Enable(ortho);
    m_labels[IDC_LABEL_INTERVAL]->Enable(ortho);
    const bool perspective = m_checks[IDC_GRID_PERSPECTIVE]->GetValue();
    m_checks[IDC_GRID_PERSPECTIVE_CENTER_LINES]->Enable(perspective);
    m_checks[IDC_GRID_PERSPECTIVE_AXES]->Enable(perspective);
    m_edits[IDC_GRID_PERSPECTIVE_SIZE]->Enable(perspective);
    m_labels[IDC_LABEL_SIZE]->Enable(perspective);
    m_edits[IDC_GRID_PERSPECTIVE_DIVS]->Enable(perspective);
    m_labels[IDC_LABEL_DIVS]->Enable(perspective);
    // Delete follows m_snapValues.CanDelete, not the list's selection.
    m_delete->Enable(m_snapValues.CanDelete());
}

void COptionsPageGrid::FillSnapList() {
    m_snapList->Clear();
    // Sorting before filling keeps list line i equal to m_snapValues.Value(i), which OnDelete
    // relies on when it passes the selected line.
    m_snapValues.Sort();
    for (int i = 0; i < m_snapValues.Count(); ++i)
        m_snapList->Append(wxString::FromUTF8(options::FormatFloat(m_snapValues.Value(i))));
    // With values present the first line is selected; an empty list has no selection.
    if (m_snapValues.Count() > 0) m_snapList->SetSelection(0);
    UpdateEnabledStates();
    // The frame snaps to the smallest value at once, even if the sheet is cancelled.
    if (std::optional<float> smallest = m_snapValues.Smallest(); smallest && g_pMainFrame != nullptr)
        g_pMainFrame->SetSnapStep(*smallest);
}

void COptionsPageGrid::OnControlChanged() {
    // Ignores events from WriteControls and from before the first show.
    if (m_writing || !WasShown()) return;
    ReadControls();
    SetModified();
    UpdateEnabledStates();
}

void COptionsPageGrid::OnAdd() {
    // The dialog is the value source: cancelling yields no value, and RunAdd receives that as the
    // asker's result.
    AddWith([this]() -> std::optional<float> {
        CDialogAddCustomSnap dialog(this);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.value;
    });
}

void COptionsPageGrid::AddWith(const std::function<std::optional<float>()>& askValue) {
    // When RunAdd returns false, the list and the modified flag stay as they are.
    if (!m_snapValues.RunAdd(askValue)) return;
    FillSnapList();
    SetModified();
}

void COptionsPageGrid::OnDelete() {
    const int selected = m_snapList->GetSelection();
    // No selection or a refused delete changes nothing; otherwise the list is rebuilt, which also
    // sends the new smallest value to the frame.
    if (selected == wxNOT_FOUND || !m_snapValues.Delete(selected)) return;
    FillSnapList();
    SetModified();
}

void COptionsPageGrid::WriteBack() {
    m_copy.ApplyAndSave(g_settings);
    Host().RedrawViews();
}
