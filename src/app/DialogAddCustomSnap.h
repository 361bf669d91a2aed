#pragma once
// "Add": asks for one new custom snap value, offering 1 each time it opens.

#include <wx/dialog.h>

class wxTextCtrl;

class CDialogAddCustomSnap : public wxDialog {
public:
    explicit CDialogAddCustomSnap(wxWindow* parent);

    // The value; read after ShowModal returned wxID_OK.
    float value = 1.0f;

    wxTextCtrl* GetEdit() const { return m_edit; }
    // OK: reads the edit; false (with "Please enter a number.", the dialog
    // staying open) when the text is no number.
    bool ReadValue();

private:
    void OnOK(wxCommandEvent& event);

    wxTextCtrl* m_edit = nullptr;
};
