#pragma once
// What a panel's list shows: its lines, which of them are selected and the
// caret row (the entry with the keyboard focus, which need not be selected).
// The panels' logic classes keep one and their views mirror it; it holds no
// model data, only what the list control shows.

#include <string>
#include <vector>

class CPanelListState {
public:
    // New lines: nothing selected; the caret stays where it was when that
    // row still exists, else it goes to the last row (or none).
    void SetLines(std::vector<std::string> lines);
    const std::vector<std::string>& Lines() const { return m_lines; }
    int GetCount() const { return static_cast<int>(m_lines.size()); }
    bool IsValidRow(int row) const { return row >= 0 && row < GetCount(); }
    // The text of a row; empty for a row outside the list.
    std::string GetLine(int row) const;
    void SetLine(int row, const std::string& text);

    bool IsSelected(int row) const;
    // Selects or deselects one row; rows outside the list are ignored.
    void Select(int row, bool on = true);
    void ClearSelection();
    // Exactly these rows become selected (rows outside the list are dropped).
    void SetSelectedRows(const std::vector<int>& rows);
    // The selected rows in ascending order.
    std::vector<int> SelectedRows() const;

    // The caret row, -1 when the list has none.
    int GetFocusRow() const { return m_focus; }
    void SetFocusRow(int row) { m_focus = IsValidRow(row) ? row : -1; }

private:
    std::vector<std::string> m_lines;
    std::vector<bool> m_selected;
    int m_focus = -1;
};
