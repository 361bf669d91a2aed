/*
 * Keeps the split as two fractions and derives pixel sizes from them on each ApplyLayout, so a
 * resize keeps the proportions. Drags change the pixel sizes directly, and those sizes become
 * fractions only when ReadFractions is called. Maximizing saves the fractions, sets them to 1 or 0
 * and thins the bar, and RestoreLayout brings the saved fractions back. The pane and bar
 * rectangles come from the stored pixel sizes.
 */
#include "app/SplitterLayout.h"

#include <algorithm>

namespace {
// A bar moved to leave less than 5 % to the second part gives the first all of it.
float SnapFraction(float fraction) { return fraction > 0.95f ? 1.0f : fraction; }
}  // namespace

// Each part is rounded down on its own, so the two can add up to one less than total: total 101 at
// 0.5 gives 50 and 50. ApplyLayout uses only the first.
void CSplitterLayout::IdealSizes(int total, float fraction, int& first, int& second) {
    first = static_cast<int>(static_cast<float>(total) * fraction);
    second = static_cast<int>(total * (1.0 - static_cast<double>(fraction)));
}

void CSplitterLayout::ReadFractions() {
    // A zero-sized splitter (not laid out yet, or minimized) has no proportions to read.
    if (m_width > 0) columnFraction = SnapFraction(static_cast<float>(m_column0) / static_cast<float>(m_width));
    if (m_height > 0) rowFraction = SnapFraction(static_cast<float>(m_row0) / static_cast<float>(m_height));
}

// The second part gets what the first part and the bar leave. When nothing is left for it, the
// first part takes everything and there is no bar: total 400, bar 5 and ideal 398 would leave -3,
// so the parts become 400 and 0. An ideal of 0 or less hides the first part and gives the second
// the whole total.
void CSplitterLayout::LayAxis(int total, int firstIdeal, int& first, int& second) const {
    first = std::clamp(firstIdeal, 0, std::max(total, 0));
    if (first <= 0) {
        first = 0;
        second = std::max(total, 0);
        return;
    }
    second = total - first - barSize;
    if (second <= 0) {
        first = total;
        second = 0;
    }
}

void CSplitterLayout::ApplyLayout(int width, int height) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    int ideal0 = 0, ideal1 = 0;
    IdealSizes(m_width, columnFraction, ideal0, ideal1);
    LayAxis(m_width, ideal0, m_column0, m_column1);
    IdealSizes(m_height, rowFraction, ideal0, ideal1);
    LayAxis(m_height, ideal0, m_row0, m_row1);
}

void CSplitterLayout::MaximizePane(int row, int column) {
    // Read first so the fractions saved below include any drag made since the last ApplyLayout.
    ReadFractions();
    if (maximized) {
        RestoreLayout();
        ApplyLayout(m_width, m_height);
        return;
    }
    savedColumnFraction = columnFraction;
    savedRowFraction = rowFraction;
    // Maximizing column 0 gives it a fraction of 1, so it takes the whole width; column 1 gets 0,
    // which LayAxis turns into a hidden first column and a full second one.
    columnFraction = column == 0 ? 1.0f : 0.0f;
    rowFraction = row == 0 ? 1.0f : 0.0f;
    maximized = true;
    barSize = MAXIMIZED_BAR_SIZE;
    ApplyLayout(m_width, m_height);
}

void CSplitterLayout::RestoreLayout() {
    barSize = NORMAL_BAR_SIZE;
    columnFraction = savedColumnFraction;
    rowFraction = savedRowFraction;
    maximized = false;
    ApplyLayout(m_width, m_height);
}

void CSplitterLayout::ResetLayout() {
    if (maximized) return;
    columnFraction = rowFraction = savedColumnFraction = savedRowFraction = 0.5f;
    maximized = false;
    ApplyLayout(m_width, m_height);
}

bool CSplitterLayout::IsMaximized() {
    ReadFractions();
    return maximized;
}

void CSplitterLayout::DragColumnTo(int column0Width) {
    if (maximized) return;
    LayAxis(m_width, column0Width, m_column0, m_column1);
}

void CSplitterLayout::DragRowTo(int row0Height) {
    if (maximized) return;
    LayAxis(m_height, row0Height, m_row0, m_row1);
}

SSplitterRect CSplitterLayout::PaneRect(int row, int column) const {
    SSplitterRect rect;
    bool secondColumn = column != 0, secondRow = row != 0;
    rect.width = secondColumn ? m_column1 : m_column0;
    rect.height = secondRow ? m_row1 : m_row0;
    // The second column and row sit against the far edge, so the bar is whatever lies between the
    // two parts.
    rect.x = secondColumn ? m_width - m_column1 : 0;
    rect.y = secondRow ? m_height - m_row1 : 0;
    if (rect.IsEmpty()) rect.width = rect.height = 0;
    return rect;
}

SSplitterRect CSplitterLayout::ColumnBarRect() const {
    SSplitterRect rect;
    if (m_column0 <= 0 || m_column1 <= 0) return rect;
    rect.x = m_column0;
    // Normally barSize wide; the rectangle stays empty when either column is hidden, so no bar can
    // be hit then.
    rect.width = m_width - m_column0 - m_column1;
    rect.height = m_height;
    return rect;
}

SSplitterRect CSplitterLayout::RowBarRect() const {
    SSplitterRect rect;
    if (m_row0 <= 0 || m_row1 <= 0) return rect;
    rect.y = m_row0;
    rect.height = m_height - m_row0 - m_row1;
    rect.width = m_width;
    return rect;
}
