/*
 * Asks for one angle through a spin control bounded to 0 to 180 degrees. The standard OK and
 * Cancel buttons rely on wx's transfer hooks to copy maxAngle into the control and back.
 */
#include "app/DialogAutoSmooth.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

// Control ids of the dialog's template.
enum { IDC_AUTO_SMOOTH_SPIN = 1215, IDC_AUTO_SMOOTH_ANGLE = 1216 };

CDialogAutoSmooth::CDialogAutoSmooth(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Auto Smooth") {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Max. Angle:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // The spin control is the edit and its up-down control in one, limited to 0..180.
    m_angle = new wxSpinCtrl(this, IDC_AUTO_SMOOTH_ANGLE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, 0, 180, maxAngle);
    row->Add(m_angle, 1, wxALIGN_CENTER_VERTICAL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxALL | wxEXPAND, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(top);
    CentreOnParent();
}

// wx calls this when the dialog is initialised for showing, so a maxAngle set after construction
// still appears in the control.
bool CDialogAutoSmooth::TransferDataToWindow() {
    m_angle->SetValue(maxAngle);
    return true;
}

bool CDialogAutoSmooth::TransferDataFromWindow() {
    // Runs on OK only, and the spin control's range keeps the value read here within 0 to 180.
    maxAngle = m_angle->GetValue();
    return true;
}
