/*
 * Shows a CPanelListState in the report list and reads the user's selection back into one.
 * ShowState rebuilds the rows only when their texts differ, then brings each row's selection and
 * the caret into line with the state. m_showing stays set throughout, so event handlers can tell
 * these changes from the user's.
 */
#include "app/PanelListCtrl.h"

#include <algorithm>

#include "document/PanelListState.h"

CPanelListCtrl::CPanelListCtrl(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_NO_HEADER) {
    AppendColumn("", wxLIST_FORMAT_LEFT, FromDIP(160));
    Bind(wxEVT_SIZE, &CPanelListCtrl::OnSize, this);
}

void CPanelListCtrl::OnSize(wxSizeEvent& event) {
    // Skipped so the list's default size handling still runs.
    event.Skip();
    // The one column fills the list, so long lines are cut at its edge.
    const int width = GetClientSize().x;
    if (width > 0) SetColumnWidth(0, width);
}

void CPanelListCtrl::ShowState(const CPanelListState& state) {
    m_showing = true;
    const int count = state.GetCount();
    // If the count is equal and every row's text matches, the items are kept, so the scroll
    // position is not disturbed.
    bool sameLines = GetItemCount() == count;
    for (int row = 0; sameLines && row < count; ++row)
        sameLines = GetItemText(row).utf8_string() == state.Lines()[row];
    if (!sameLines) {
        const long top = GetItemCount() > 0 ? GetTopItem() : 0;
        Freeze();
        DeleteAllItems();
        for (int row = 0; row < count; ++row) InsertItem(row, wxString::FromUTF8(state.Lines()[row]));
        // Back to the old top row: first its page's end, then the row itself.
        if (count > 0 && top > 0) {
            // For example, with top 10, 20 rows per page and 100 lines, row 29 is made visible
            // first and then row 10, leaving row 10 at the top. The max with 1 covers a page count
            // of zero.
            const long last = std::min<long>(count - 1, top + std::max(GetCountPerPage(), 1) - 1);
            EnsureVisible(last);
            EnsureVisible(std::min<long>(top, count - 1));
        }
        Thaw();
    }
    for (int row = 0; row < count; ++row) {
        const long wanted = state.IsSelected(row) ? wxLIST_STATE_SELECTED : 0;
        // Only rows whose selection differs are changed, which keeps the selection events sent to
        // a minimum.
        if ((GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) != wanted)
            SetItemState(row, wanted, wxLIST_STATE_SELECTED);
    }
    const int focus = state.GetFocusRow();
    // A negative or out-of-range caret row from the state is ignored.
    if (focus >= 0 && focus < count && FocusedRow() != focus) SetItemState(focus, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    m_showing = false;
}

long CPanelListCtrl::FocusedRow() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); }

std::vector<int> CPanelListCtrl::GetSelectedRows() const {
    std::vector<int> rows;
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int>(row));
    return rows;
}

void CPanelListCtrl::ReadSelection(CPanelListState& state) const {
    state.SetSelectedRows(GetSelectedRows());
    state.SetFocusRow(static_cast<int>(FocusedRow()));
}
