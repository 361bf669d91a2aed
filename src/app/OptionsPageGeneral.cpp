/*
 * Builds the General page from tables: switch check boxes from kChecks, integer edits from kEdits
 * and five radio buttons for the model counter kind. Every control change runs OnControlChanged,
 * which reads all controls back into the working copy, marks the page modified and enables the
 * autosave interval only while automatic restore is checked. WriteControls fills the controls from
 * the copy under m_writing so those handlers ignore it; WriteBack saves the copy to g_settings and
 * refreshes views, counts and tooltips.
 */
#include "app/OptionsPageGeneral.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "app/MainFrame.h"
#include "document/OptionsLogic.h"
#include "document/Settings.h"
#include "platform/HostServices.h"

namespace {
enum {
    IDC_AUTO_RESTORE = 1003,
    IDC_AUTOSAVE_INTERVAL = 1264,
    IDC_AUTOSAVE_EACH = 1265,
    IDC_AUTOSAVE_ACTIONS = 1266,
    IDC_MAX_UNDO = 1224,
    IDC_MAX_UNDO_UV = 1225,
    IDC_SEPARATE_DIRS = 1004,
    IDC_CLIP_ROTATION = 1008,
    IDC_TOOLTIPS = 1006,
    IDC_AXIS_HELPER = 1007,
    IDC_VIEWPORT_CAPTION = 1013,
    IDC_RAS_AUTO_UPDATE = 1009,
    IDC_MATERIAL_RENAME = 1010,
    IDC_ANTI_ALIAS = 1011,
    IDC_HIDE_CURSOR = 1012,
    IDC_STATS_TOTAL = 1181,
};

// In the order of the template's tab stops, which is the order the page reads them.
const COptionsPage::SSwitchCheck kChecks[] = {
    {IDC_AUTO_RESTORE, AUTO_RESTORE, "Enable Automatic Restore"},
    {IDC_SEPARATE_DIRS, REMEMBER_SEPARATE_DIRS, "Remember directory for each action separately"},
    {IDC_CLIP_ROTATION, CLIP_ROTATION, "Clip rotation in 3D"},
    {IDC_TOOLTIPS, SHOW_TOOLTIPS, "Show ToolTips"},
    {IDC_AXIS_HELPER, SHOW_AXIS_HELPER, "Show axis helper in the corner of viewport"},
    {IDC_VIEWPORT_CAPTION, SHOW_VIEWPORT_CAPTION, "Show viewport caption"},
    {IDC_RAS_AUTO_UPDATE, RAS_AUTO_UPDATE, "Auto update selection center"},
    {IDC_MATERIAL_RENAME, MATERIAL_RENAME, "Show Rename window when creating a new material"},
    {IDC_ANTI_ALIAS, ANTI_ALIAS_LINES, "Anti-alias lines"},
    {IDC_HIDE_CURSOR, HIDE_CURSOR, "Hide cursor while dragging"},
};

// Ties an integer edit to the setting it holds; the edit's text is parsed by
// options::ExchangeInteger on every read.
struct SEdit {
    int control;
    ESettingKey key;
};
const SEdit kEdits[] = {
    {IDC_AUTOSAVE_INTERVAL, AUTOSAVE_INTERVAL},
    {IDC_MAX_UNDO, MAX_UNDO_LEVELS},
    {IDC_MAX_UNDO_UV, MAX_UNDO_LEVELS_UV},
};

// The index in this array is the MODEL_STATS_TYPE value and the offset of the radio button's
// control number from IDC_STATS_TOTAL.
const char* const kStatsTypes[5] = {"Total", "Total Visible", "Selected", "Total / Selected",
                                    "Total Visible / Selected"};
}  // namespace

COptionsPageGeneral::COptionsPageGeneral(wxWindow* parent) : COptionsPage(parent, "General") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto addCheck = [this](wxSizer* sizer, const SSwitchCheck& check) {
        AddSwitchCheck(sizer, check, [this] { OnControlChanged(); });
    };
    auto addEdit = [this](wxSizer* sizer, int control) {
        auto* edit = new wxTextCtrl(this, control, "", wxDefaultPosition, wxSize(60, -1));
        m_edits[control] = edit;
        sizer->Add(edit, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnControlChanged(); });
    };

    // Only the first switch, which enables the autosave row below it, comes before the edits;
    // kChecks[1] onward are added after the undo grid.
    addCheck(top, kChecks[0]);
    auto* autosave = new wxBoxSizer(wxHORIZONTAL);
    m_autosaveBefore = new wxStaticText(this, IDC_AUTOSAVE_EACH, "Autosave each");
    autosave->Add(m_autosaveBefore, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
    addEdit(autosave, IDC_AUTOSAVE_INTERVAL);
    m_autosaveAfter = new wxStaticText(this, IDC_AUTOSAVE_ACTIONS, "actions");
    autosave->Add(m_autosaveAfter, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(autosave);

    // Two columns, so each label sits beside its edit.
    auto* undo = new wxFlexGridSizer(2, 0, 0);
    undo->Add(new wxStaticText(this, wxID_ANY, "Max. Undo levels:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    addEdit(undo, IDC_MAX_UNDO);
    undo->Add(new wxStaticText(this, wxID_ANY, "Max. UV Editor Undo levels:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    addEdit(undo, IDC_MAX_UNDO_UV);
    top->Add(undo);

    for (size_t i = 1; i < std::size(kChecks); ++i) addCheck(top, kChecks[i]);

    auto* counter = new wxStaticBoxSizer(wxVERTICAL, this, "Vertex/Triangle Counter:");
    for (int type = 0; type < 5; ++type) {
        m_statsTypes[type] = new wxRadioButton(counter->GetStaticBox(), IDC_STATS_TOTAL + type, kStatsTypes[type],
                                               wxDefaultPosition, wxDefaultSize, type == 0 ? wxRB_GROUP : 0);
        counter->Add(m_statsTypes[type], 0, wxALL, 2);
        m_statsTypes[type]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnControlChanged(); });
    }
    top->Add(counter, 0, wxEXPAND | wxALL, 3);
    SetSizer(top);
}

wxTextCtrl* COptionsPageGeneral::GetEdit(int control) const {
    auto found = m_edits.find(control);
    return found != m_edits.end() ? found->second : nullptr;
}

wxRadioButton* COptionsPageGeneral::GetRadio(int statsType) const {
    return statsType >= 0 && statsType < 5 ? m_statsTypes[statsType] : nullptr;
}

void COptionsPageGeneral::OnFirstShow() {
    m_copy.CopyFrom(g_settings);
    WriteControls();
    // Apply starts enabled on this page.
    SetModified();
    UpdateEnabledStates();
}

void COptionsPageGeneral::WriteControls() {
    m_writing = true;
    ShowSwitches(kChecks, m_copy);
    // ChangeValue sets the text without sending wxEVT_TEXT, so filling the edits does not start a
    // read-back.
    for (const SEdit& edit : kEdits) m_edits[edit.control]->ChangeValue(std::to_string(m_copy.GetInt(edit.key)));
    const int type = m_copy.GetInt(MODEL_STATS_TYPE);
    // A stored type outside 0-4 changes no radio button.
    if (type >= 0 && type < 5) m_statsTypes[type]->SetValue(true);
    m_writing = false;
}

bool COptionsPageGeneral::ReadControls() {
    ReadSwitches(kChecks, m_copy);
    for (const SEdit& edit : kEdits) {
        // Edits are parsed in kEdits order; at the first refused one its message is shown, the
        // edit gets focus and the rest are skipped, while the switches and earlier edits are
        // already in the copy.
        options::SIntegerField field = options::ExchangeInteger(m_edits[edit.control]->GetValue().ToStdString());
        if (!field.value) {
            options::ShowFieldMessage(field.message);
            m_edits[edit.control]->SetFocus();
            return false;
        }
        m_copy.SetInt(edit.key, *field.value);
    }
    // The checked button's index becomes the counter kind; if none is checked the copy keeps its
    // value.
    for (int type = 0; type < 5; ++type)
        if (m_statsTypes[type]->GetValue()) m_copy.SetInt(MODEL_STATS_TYPE, type);
    return true;
}

void COptionsPageGeneral::UpdateEnabledStates() {
    const bool restore = m_checks[IDC_AUTO_RESTORE]->GetValue();
    m_edits[IDC_AUTOSAVE_INTERVAL]->Enable(restore);
    m_autosaveBefore->Enable(restore);
    m_autosaveAfter->Enable(restore);
}

void COptionsPageGeneral::OnControlChanged() {
    // Events that arrive while controls are being filled, or before the first show, are ignored,
    // so construction and WriteControls do not mark the page modified.
    if (m_writing || !WasShown()) return;
    ReadControls();
    SetModified();
    UpdateEnabledStates();
}

void COptionsPageGeneral::WriteBack() {
    m_copy.ApplyAndSave(g_settings);
    Host().RedrawViews();
    // The counter kind may have changed, so the model counts are recalculated; the tooltip switch
    // is applied only when the main frame exists.
    Host().UpdateModelCounts();
    if (g_pMainFrame != nullptr) g_pMainFrame->ApplyTooltipSetting();
}
