/*
 * Builds a uniform grid over a fixed list of boxes and answers which boxes overlap a query box.
 * The constructor finds the bounds of all boxes, picks the cell counts, then lists each box under
 * every cell it covers in one flat array, in two passes: count, then place. Query maps the query
 * box to a cell range and tests the boxes listed there. Repeats are dropped by stamping each box
 * with the query number, and the result comes back in ascending index order. Query reuses one
 * result vector, so the returned reference changes on the next call.
 */
#include "intersect/BoxGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Cells per axis grow with the cube root of the count: about two boxes a cell.
constexpr int kMaxCellsPerAxis = 64;

}  // namespace

CBoxGrid::CBoxGrid(std::vector<SBox> boxes) : m_boxes(std::move(boxes)), m_stamp(m_boxes.size(), 0) {
    if (m_boxes.empty()) {
        m_cellStart.assign(2, 0);
        return;
    }
    SBox bounds = m_boxes[0];
    for (const SBox& b : m_boxes) GrowBounds(bounds, b);
    // For example, 1000 boxes give cbrt 10 times 1.3, which is 13 cells per axis; 8 boxes give
    // 2.6, truncated to 2.
    const int perAxis = std::clamp(static_cast<int>(std::cbrt(static_cast<double>(m_boxes.size())) * 1.3), 1,
                                   kMaxCellsPerAxis);
    m_origin = bounds.min;
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = bounds.max[axis] - bounds.min[axis];
        // An axis on which every box has the same coordinate gets one cell and a unit scale, so
        // nothing divides by a zero extent.
        m_cells[axis] = extent > 0.0f ? perAxis : 1;
        m_cellScale[axis] = extent > 0.0f ? static_cast<float>(m_cells[axis]) / extent : 1.0f;
    }
    // Each cell's boxes in one array: counted, then placed in index order.
    m_cellStart.assign(static_cast<size_t>(m_cells[0]) * m_cells[1] * m_cells[2] + 1, 0);
    // Counts are stored one slot ahead; the running sum below then makes m_cellStart[c] the first
    // slot of cell c. For example, counts 2, 0, 3 give starts 0, 2, 2, 5.
    ForEachCell([&](int cell, int) { ++m_cellStart[static_cast<size_t>(cell) + 1]; });
    for (size_t c = 1; c < m_cellStart.size(); ++c) m_cellStart[c] += m_cellStart[c - 1];
    m_cellItems.resize(static_cast<size_t>(m_cellStart.back()));
    // These are the next free slots per cell. Boxes are placed in ascending index order, so each
    // cell's list ascends, which the single-cell path of Query relies on.
    std::vector<int> filled(m_cellStart.begin(), m_cellStart.end() - 1);
    ForEachCell([&](int cell, int i) { m_cellItems[static_cast<size_t>(filled[static_cast<size_t>(cell)]++)] = i; });
}

template <class Visit>
void CBoxGrid::ForEachCell(Visit visit) const {
    for (int i = 0; i < static_cast<int>(m_boxes.size()); ++i) {
        int first[3], last[3];
        for (int axis = 0; axis < 3; ++axis) CellRange(axis, m_boxes[i].min[axis], m_boxes[i].max[axis], first[axis], last[axis]);
        for (int z = first[2]; z <= last[2]; ++z)
            for (int y = first[1]; y <= last[1]; ++y)
                for (int x = first[0]; x <= last[0]; ++x) visit(CellIndex(x, y, z), i);
    }
}

// m_visited counts every entry looked at, repeats included.
const std::vector<int>& CBoxGrid::Query(const SBox& query) {
    m_result.clear();
    if (m_boxes.empty()) return m_result;
    // When the query number wraps to 0, all stamps are cleared, so that an old stamp cannot equal
    // a new query number.
    if (++m_query == 0) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0u);
        m_query = 1;
    }
    int first[3], last[3];
    for (int axis = 0; axis < 3; ++axis) CellRange(axis, query.min[axis], query.max[axis], first[axis], last[axis]);
    // A box is listed at most once per cell, so this path needs neither stamps nor a sort.
    if (first[0] == last[0] && first[1] == last[1] && first[2] == last[2]) {
        // One cell: its boxes are listed once each, in index order.
        const int cell = CellIndex(first[0], first[1], first[2]);
        const int end = m_cellStart[static_cast<size_t>(cell) + 1];
        for (int k = m_cellStart[static_cast<size_t>(cell)]; k < end; ++k) {
            const int i = m_cellItems[static_cast<size_t>(k)];
            ++m_visited;
            if (BoxesOverlap(m_boxes[static_cast<size_t>(i)], query)) m_result.push_back(i);
        }
        return m_result;
    }
    for (int z = first[2]; z <= last[2]; ++z)
        for (int y = first[1]; y <= last[1]; ++y)
            for (int x = first[0]; x <= last[0]; ++x) {
                const int cell = CellIndex(x, y, z);
                const int end = m_cellStart[static_cast<size_t>(cell) + 1];
                for (int k = m_cellStart[static_cast<size_t>(cell)]; k < end; ++k) {
                    const int i = m_cellItems[static_cast<size_t>(k)];
                    ++m_visited;
                    // A box covering several cells is listed in each of them; the stamp skips it
                    // after its first test in this query.
                    if (m_stamp[static_cast<size_t>(i)] == m_query) continue;
                    m_stamp[static_cast<size_t>(i)] = m_query;
                    if (BoxesOverlap(m_boxes[static_cast<size_t>(i)], query)) m_result.push_back(i);
                }
            }
    // Cells are visited in z, y, x order, which mixes the indices, so they are sorted here.
    std::sort(m_result.begin(), m_result.end());
    return m_result;
}
