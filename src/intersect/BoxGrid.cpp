#include "intersect/BoxGrid.h"

#include <algorithm>
#include <cmath>

#include "model/Triangle.h"

namespace {

// Cells per axis grow with the cube root of the count: about two boxes a cell.
constexpr int kMaxCellsPerAxis = 64;

bool Overlaps(const SBox& a, const SBox& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (a.max[axis] < b.min[axis] || b.max[axis] < a.min[axis]) return false;
    return true;
}

}  // namespace

SBox TriangleBox(const CTriangle* triangle) {
    SBox box{triangle->CornerPosition(0), triangle->CornerPosition(0)};
    for (int corner = 1; corner < 3; ++corner) {
        const CVector3 p = triangle->CornerPosition(corner);
        for (int axis = 0; axis < 3; ++axis) {
            box.min[axis] = std::min(box.min[axis], p[axis]);
            box.max[axis] = std::max(box.max[axis], p[axis]);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float size = std::max(std::fabs(box.min[axis]), std::fabs(box.max[axis]));
        const float margin = 1e-3f + 1e-5f * size;
        box.min[axis] -= margin;
        box.max[axis] += margin;
    }
    return box;
}

CBoxGrid::CBoxGrid(std::vector<SBox> boxes) : m_boxes(std::move(boxes)), m_stamp(m_boxes.size(), 0) {
    if (m_boxes.empty()) {
        m_grid.resize(1);
        return;
    }
    SBox bounds = m_boxes[0];
    for (const SBox& b : m_boxes)
        for (int axis = 0; axis < 3; ++axis) {
            bounds.min[axis] = std::min(bounds.min[axis], b.min[axis]);
            bounds.max[axis] = std::max(bounds.max[axis], b.max[axis]);
        }
    const int perAxis = std::clamp(static_cast<int>(std::cbrt(static_cast<double>(m_boxes.size())) * 1.3), 1,
                                   kMaxCellsPerAxis);
    m_origin = bounds.min;
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = bounds.max[axis] - bounds.min[axis];
        m_cells[axis] = extent > 0.0f ? perAxis : 1;
        m_cellSize[axis] = extent > 0.0f ? extent / static_cast<float>(m_cells[axis]) : 1.0f;
    }
    m_grid.resize(static_cast<size_t>(m_cells[0]) * m_cells[1] * m_cells[2]);
    for (int i = 0; i < static_cast<int>(m_boxes.size()); ++i) {
        int first[3], last[3];
        for (int axis = 0; axis < 3; ++axis) CellRange(axis, m_boxes[i].min[axis], m_boxes[i].max[axis], first[axis], last[axis]);
        for (int z = first[2]; z <= last[2]; ++z)
            for (int y = first[1]; y <= last[1]; ++y)
                for (int x = first[0]; x <= last[0]; ++x) m_grid[CellIndex(x, y, z)].push_back(i);
    }
}

void CBoxGrid::CellRange(int axis, float lo, float hi, int& first, int& last) const {
    const auto cell = [&](float value) {
        const double c = std::floor((static_cast<double>(value) - m_origin[axis]) / m_cellSize[axis]);
        // A value that is not a number has no cell; the first one keeps the index valid.
        if (std::isnan(c)) return 0;
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(m_cells[axis] - 1)));
    };
    first = cell(lo);
    last = cell(hi);
}

const std::vector<int>& CBoxGrid::Query(const SBox& query) {
    m_result.clear();
    if (m_boxes.empty()) return m_result;
    if (++m_query == 0) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0u);
        m_query = 1;
    }
    int first[3], last[3];
    for (int axis = 0; axis < 3; ++axis) CellRange(axis, query.min[axis], query.max[axis], first[axis], last[axis]);
    for (int z = first[2]; z <= last[2]; ++z)
        for (int y = first[1]; y <= last[1]; ++y)
            for (int x = first[0]; x <= last[0]; ++x)
                for (int i : m_grid[CellIndex(x, y, z)]) {
                    if (m_stamp[i] == m_query) continue;
                    m_stamp[i] = m_query;
                    if (Overlaps(m_boxes[i], query)) m_result.push_back(i);
                }
    std::sort(m_result.begin(), m_result.end());
    return m_result;
}
