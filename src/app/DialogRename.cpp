/*
 * A dialog with a single edit. ShowModal pushes the caption and the stored text into the window
 * before running, and the text is copied back only when OK runs the transfer.
 */
#include "app/DialogRename.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

CDialogRename::CDialogRename(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Rename") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_edit = new wxTextCtrl(this, ID_NAME_EDIT, "", wxDefaultPosition, FromDIP(wxSize(220, -1)));
    column->Add(m_edit, 0, wxEXPAND | wxALL, 8);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(column);
}

int CDialogRename::ShowModal() {
    SetTitle(wxString::FromUTF8(m_caption));
    TransferDataToWindow();
    m_edit->SetFocus();
    // Selecting all lets the user type over the old name at once.
    m_edit->SelectAll();
    return wxDialog::ShowModal();
}

bool CDialogRename::TransferDataToWindow() {
    // ChangeValue sets the text without raising a text-changed event.
    m_edit->ChangeValue(wxString::FromUTF8(m_text));
    return true;
}

bool CDialogRename::TransferDataFromWindow() {
    // Called by OK only: Cancel leaves the text as the caller set it.
    m_text = m_edit->GetValue().utf8_string();
    return true;
}
