#pragma once
// The About box: the product, its libraries and their licences.

#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
public:
    static constexpr int ID_CREDITS_EDIT = 1223;
    static constexpr int ID_LICENCE_EDIT = 1224;

    explicit CAboutDlg(wxWindow* parent);
};
