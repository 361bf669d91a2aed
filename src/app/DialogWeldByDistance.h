#pragma once
// "Weld By Distance": asks for the largest distance at which selected
// vertices are pulled together. Offers the distance last confirmed and
// remembers the new one only when OK is pressed.

#include <wx/dialog.h>

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

class CDialogWeldByDistance : public wxDialog {
public:
    explicit CDialogWeldByDistance(wxWindow* parent);

    // The maximum distance; read after ShowModal returned wxID_OK.
    float distance = 1.0f;

private:
    void OnOK(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    // Sets the up-down control to the edit's number (whole, 0 to 32767).
    void SyncSpinWithEdit();
    // Reads the edit into distance; false, with the standard message, when
    // the text is no number.
    bool ReadDistance();

    wxTextCtrl* m_edit = nullptr;
    wxSpinButton* m_spin = nullptr;
};
