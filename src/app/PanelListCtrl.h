#pragma once
// The list of the groups and smoothing-groups panels: a one-column report
// list with several rows selectable and a caret row, which shows a
// CPanelListState and reads the user's selection and caret back into one.

#include <vector>

#include <wx/listctrl.h>

class CPanelListState;

class CPanelListCtrl : public wxListCtrl {
public:
    explicit CPanelListCtrl(wxWindow* parent);

    // Shows the state's lines, selection and caret, keeping the top visible
    // row where it was. The selection events this causes are marked by
    // IsShowingState.
    void ShowState(const CPanelListState& state);
    // The user's selection and caret into state (its lines stay).
    void ReadSelection(CPanelListState& state) const;
    bool IsShowingState() const { return m_showing; }

    // The selected rows, ascending.
    std::vector<int> GetSelectedRows() const;
    // The caret row, -1 when none.
    long FocusedRow() const;

private:
    void OnSize(wxSizeEvent& event);

    bool m_showing = false;
};
