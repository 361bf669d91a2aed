#pragma once
// The modal property sheet "Options" with the pages General, Grid and
// Colors, and OK, Cancel and Apply. Apply is enabled while a page is
// modified; OK and Apply run the apply step of every page shown so far.

#include <array>

#include <wx/bookctrl.h>
#include <wx/propdlg.h>

class COptionsPage;
class COptionsPageGeneral;
class COptionsPageGrid;
class COptionsPageColors;

class COptionsSheet : public wxPropertySheetDialog {
public:
    explicit COptionsSheet(wxWindow* parent);

    COptionsPageGeneral* GetGeneralPage() const { return m_general; }
    COptionsPageGrid* GetGridPage() const { return m_grid; }
    COptionsPageColors* GetColorsPage() const { return m_colors; }

    // Makes a page (0 General, 1 Grid, 2 Colors) the current one, as a click
    // on its tab does; false when the current page keeps an edit refused.
    bool SelectPage(int index);
    // The apply step of every page shown; stops at a page that refuses an
    // edit and returns false.
    bool ApplyShownPages();
    bool IsAnyPageModified() const;

private:
    // Reads the page's controls when it was shown; false when it refuses an edit.
    bool CanLeavePage(int index) const;
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnUpdateApply(wxUpdateUIEvent& event);

    COptionsPageGeneral* m_general = nullptr;
    COptionsPageGrid* m_grid = nullptr;
    COptionsPageColors* m_colors = nullptr;
    std::array<COptionsPage*, 3> m_pages{};
};

// Edit > Options: runs the sheet modally; the pages store the settings themselves.
void RunOptionsSheet(wxWindow* parent);
