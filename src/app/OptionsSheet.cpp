#include "app/OptionsSheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>

#include "app/OptionsPageColors.h"
#include "app/OptionsPageGeneral.h"
#include "app/OptionsPageGrid.h"

COptionsSheet::COptionsSheet(wxWindow* parent) {
    Create(parent, wxID_ANY, "Options");
    CreateButtons(wxOK | wxCANCEL | wxAPPLY);
    wxBookCtrlBase* book = GetBookCtrl();
    m_general = new COptionsPageGeneral(book);
    m_grid = new COptionsPageGrid(book);
    m_colors = new COptionsPageColors(book);
    m_pages = {m_general, m_grid, m_colors};
    for (COptionsPage* page : m_pages) book->AddPage(page, page->GetTitle());
    LayoutDialog();
    // The first page is shown with the sheet; the others copy their values
    // when their tab is first chosen.
    m_general->ShowFirstTime();

    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &COptionsSheet::OnPageChanging, this);
    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &COptionsSheet::OnPageChanged, this);
    Bind(wxEVT_BUTTON, &COptionsSheet::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &COptionsSheet::OnApply, this, wxID_APPLY);
    Bind(wxEVT_UPDATE_UI, &COptionsSheet::OnUpdateApply, this, wxID_APPLY);
}

bool COptionsSheet::SelectPage(int index) {
    wxBookCtrlBase* book = GetBookCtrl();
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return false;
    const int current = book->GetSelection();
    if (current == index) return true;
    if (!CanLeavePage(current)) return false;
    // Without events: the book's own veto does not undo a programmatic change.
    book->ChangeSelection(static_cast<size_t>(index));
    m_pages[static_cast<size_t>(index)]->ShowFirstTime();
    return true;
}

bool COptionsSheet::CanLeavePage(int index) const {
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return true;
    COptionsPage* page = m_pages[static_cast<size_t>(index)];
    return !page->WasShown() || page->ReadControls();
}

bool COptionsSheet::ApplyShownPages() {
    for (COptionsPage* page : m_pages)
        if (!page->Apply()) return false;
    return true;
}

bool COptionsSheet::IsAnyPageModified() const {
    for (const COptionsPage* page : m_pages)
        if (page->IsModified()) return true;
    return false;
}

void COptionsSheet::OnPageChanging(wxBookCtrlEvent& event) {
    // A page is left only with edits it accepts, as the class library's
    // sheet validates the page on leaving it.
    if (!CanLeavePage(event.GetOldSelection())) {
        event.Veto();
        return;
    }
    event.Skip();
}

void COptionsSheet::OnPageChanged(wxBookCtrlEvent& event) {
    const int index = event.GetSelection();
    if (index >= 0 && index < static_cast<int>(m_pages.size())) m_pages[static_cast<size_t>(index)]->ShowFirstTime();
    event.Skip();
}

void COptionsSheet::OnOK(wxCommandEvent&) {
    if (!ApplyShownPages()) return;  // the sheet stays open on a refused edit
    EndModal(wxID_OK);
}

void COptionsSheet::OnApply(wxCommandEvent&) { ApplyShownPages(); }

void COptionsSheet::OnUpdateApply(wxUpdateUIEvent& event) { event.Enable(IsAnyPageModified()); }

void RunOptionsSheet(wxWindow* parent) {
    COptionsSheet sheet(parent);
    sheet.ShowModal();
}
