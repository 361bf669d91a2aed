/*
 * Shows one edit holding the current value, formatted by options::FormatFloat. The OK button's
 * default handling is replaced by a check that the text parses as a number.
 */
#include "app/DialogAddCustomSnap.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/OptionsLogic.h"

namespace {
enum { IDC_SNAP_VALUE = 1263 };
}  // namespace

CDialogAddCustomSnap::CDialogAddCustomSnap(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Add") {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Value:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_edit = new wxTextCtrl(this, IDC_SNAP_VALUE, wxString::FromUTF8(options::FormatFloat(value)));
    row->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxALL | wxEXPAND, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(top);
    CentreOnParent();
    // Because wxID_OK is handled here without Skip, the default OK handler never closes the
    // dialog; it ends only when ReadValue succeeds.
    Bind(wxEVT_BUTTON, &CDialogAddCustomSnap::OnOK, this, wxID_OK);
    m_edit->SetFocus();
    m_edit->SelectAll();
}

bool CDialogAddCustomSnap::ReadValue() {
    std::optional<float> number = options::ParseNumber(m_edit->GetValue().ToStdString());
    if (!number) {
        options::ShowFieldMessage(options::MSG_ENTER_NUMBER);
        m_edit->SetFocus();
        m_edit->SelectAll();
        return false;
    }
    // value changes only on a valid number; a failed read leaves the previous value in place.
    value = *number;
    return true;
}

void CDialogAddCustomSnap::OnOK(wxCommandEvent&) {
    if (ReadValue()) EndModal(wxID_OK);
}
