#include "app/OptionsPage.h"

COptionsPage::COptionsPage(wxWindow* parent, const wxString& title) : wxPanel(parent, wxID_ANY), m_title(title) {}

void COptionsPage::ShowFirstTime() {
    if (m_shown) return;
    m_shown = true;
    OnFirstShow();
}

bool COptionsPage::Apply() {
    if (!m_shown) return true;
    if (!ReadControls()) return false;
    WriteBack();
    m_modified = false;
    return true;
}
