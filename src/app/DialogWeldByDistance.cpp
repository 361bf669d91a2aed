/*
 * Edits the weld distance with a text field and an up-down control kept in step. Typing a number
 * moves the spin button to its whole part, clamped to 0 to 32767. Clicking the arrows writes that
 * whole number into the edit. The dialog starts from the stored distance and stores a new one only
 * when OK finds a valid number.
 */
#include "app/DialogWeldByDistance.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "document/WeldDistance.h"

namespace {
// Control ids of the dialog's template.
enum { IDC_WELD_DISTANCE = 1243, IDC_WELD_DISTANCE_SPIN = 1244 };
constexpr int kSpinMaximum = 32767;

// The distance as the edit shows it: up to six significant digits, C locale.
std::string FormatDistance(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    // Six significant digits: 0.001 shows as 0.001, and 1234567 shows as 1.23457e+06. A failed
    // conversion shows 0.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

// A whole text that is one number (spaces around it allowed, C locale).
bool ParseDistance(const std::string& text, float& value) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // The trimmed text must be consumed in full, so "1.5" and " +2 " pass while "1.5x" and an
    // all-space text fail.
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}
}  // namespace

CDialogWeldByDistance::CDialogWeldByDistance(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Weld By Distance") {
    distance = ReadWeldDistance();

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Max. Distance:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_edit = new wxTextCtrl(this, IDC_WELD_DISTANCE, FormatDistance(distance));
    row->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL);
    // The up-down control steps the edit's value in whole numbers, 0 to 32767.
    m_spin = new wxSpinButton(this, IDC_WELD_DISTANCE_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_spin->SetRange(0, kSpinMaximum);
    row->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxALL | wxEXPAND, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_BUTTON, &CDialogWeldByDistance::OnOK, this, wxID_OK);
    m_spin->Bind(wxEVT_SPIN, &CDialogWeldByDistance::OnSpin, this);
    m_edit->Bind(wxEVT_TEXT, &CDialogWeldByDistance::OnTextChanged, this);
    // Run once after binding, so the spin button starts at the edit's value.
    SyncSpinWithEdit();
    m_edit->SetFocus();
    m_edit->SelectAll();
}

void CDialogWeldByDistance::SyncSpinWithEdit() {
    float value = 0.0f;
    // A NaN is skipped; any other value is clamped and then truncated, so 12.7 moves the spin to
    // 12, -3 to 0 and 1e9 to 32767.
    if (!ParseDistance(m_edit->GetValue().ToStdString(), value) || std::isnan(value)) return;
    const float clamped = std::clamp(value, 0.0f, static_cast<float>(kSpinMaximum));
    m_spin->SetValue(static_cast<int>(clamped));
}

void CDialogWeldByDistance::OnTextChanged(wxCommandEvent& event) {
    SyncSpinWithEdit();
    // Skip lets the text event reach other handlers as well.
    event.Skip();
}

void CDialogWeldByDistance::OnSpin(wxSpinEvent& event) {
    // ChangeValue raises no text event, so this does not loop back into SyncSpinWithEdit.
    m_edit->ChangeValue(std::to_string(event.GetPosition()));
    m_edit->SelectAll();
}

bool CDialogWeldByDistance::ReadDistance() {
    float value = 0.0f;
    if (!ParseDistance(m_edit->GetValue().ToStdString(), value)) {
        wxMessageBox("Please enter a number.", wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                     wxOK | wxICON_EXCLAMATION, this);
        m_edit->SetFocus();
        m_edit->SelectAll();
        return false;
    }
    distance = value;
    return true;
}

void CDialogWeldByDistance::OnOK(wxCommandEvent& event) {
    (void)event;
    if (!ReadDistance()) return;  // the dialog stays open
    // The distance is stored only here, so Cancel leaves the stored value as it was.
    WriteWeldDistance(distance);
    EndModal(wxID_OK);
}
