/*
 * Holds the state every Options page shares: a first-show flag that gates both OnFirstShow and
 * Apply, a modified flag, and switch check boxes kept in m_checks by control number so a page can
 * show and read its switches from a table.
 */
#include "app/OptionsPage.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>

COptionsPage::COptionsPage(wxWindow* parent, const wxString& title) : wxPanel(parent, wxID_ANY), m_title(title) {}

void COptionsPage::ShowFirstTime() {
    // m_shown is set before OnFirstShow runs, so a call made from inside it does nothing.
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

wxCheckBox* COptionsPage::GetCheck(int control) const {
    auto found = m_checks.find(control);
    return found != m_checks.end() ? found->second : nullptr;
}

void COptionsPage::AddSwitchCheck(wxSizer* sizer, const SSwitchCheck& check, const std::function<void()>& onChange) {
    auto* box = new wxCheckBox(this, check.control, check.text);
    m_checks[check.control] = box;
    sizer->Add(box, 0, wxALL, 3);
    box->Bind(wxEVT_CHECKBOX, [onChange](wxCommandEvent&) { onChange(); });
}

void COptionsPage::ShowSwitches(std::span<const SSwitchCheck> checks, const COptionsBlock& copy) {
    // at() requires each control to have been added by AddSwitchCheck first; any nonzero setting
    // shows as checked, and ReadSwitches stores exactly 1 or 0.
    for (const SSwitchCheck& check : checks) m_checks.at(check.control)->SetValue(copy.GetInt(check.key) != 0);
}

void COptionsPage::ReadSwitches(std::span<const SSwitchCheck> checks, COptionsBlock& copy) const {
    for (const SSwitchCheck& check : checks) copy.SetInt(check.key, m_checks.at(check.control)->GetValue() ? 1 : 0);
}
