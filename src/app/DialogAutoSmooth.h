#pragma once
// "Auto Smooth": asks for the largest angle between neighbouring triangles
// that still share smooth normals.

#include <wx/dialog.h>

class wxSpinCtrl;

class CDialogAutoSmooth : public wxDialog {
public:
    explicit CDialogAutoSmooth(wxWindow* parent);

    // The maximum angle in degrees; 45 when the dialog is made, read after OK.
    int maxAngle = 45;

    bool TransferDataFromWindow() override;
    bool TransferDataToWindow() override;

private:
    wxSpinCtrl* m_angle = nullptr;
};
