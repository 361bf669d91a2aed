/*
 * Keeps a list's lines with a parallel vector of selection flags of the same length, plus a focus
 * row. Every row access checks IsValidRow first, so out-of-range rows read as empty or unselected
 * and writes to them are dropped.
 */
#include "document/PanelListState.h"

#include <utility>

void CPanelListState::SetLines(std::vector<std::string> lines) {
    m_lines = std::move(lines);
    // New lines start with nothing selected.
    m_selected.assign(m_lines.size(), false);
    // A focus past the new end moves back to the last row.
    if (m_focus >= GetCount()) m_focus = GetCount() - 1;
}

std::string CPanelListState::GetLine(int row) const { return IsValidRow(row) ? m_lines[row] : std::string(); }

void CPanelListState::SetLine(int row, const std::string& text) {
    if (IsValidRow(row)) m_lines[row] = text;
}

bool CPanelListState::IsSelected(int row) const { return IsValidRow(row) && m_selected[row]; }

void CPanelListState::Select(int row, bool on) {
    if (IsValidRow(row)) m_selected[row] = on;
}

void CPanelListState::ClearSelection() { m_selected.assign(m_lines.size(), false); }

void CPanelListState::SetSelectedRows(const std::vector<int>& rows) {
    // The given rows replace the whole selection, and invalid rows are ignored.
    ClearSelection();
    for (int row : rows) Select(row, true);
}

std::vector<int> CPanelListState::SelectedRows() const {
    std::vector<int> rows;
    // Rows are returned in ascending order, whatever order they were selected in.
    for (int row = 0; row < GetCount(); ++row)
        if (m_selected[row]) rows.push_back(row);
    return rows;
}
