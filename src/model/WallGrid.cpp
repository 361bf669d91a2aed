#include "model/WallGrid.h"

#include <algorithm>
#include <cmath>

#include "model/Wall.h"

namespace {

bool IsFiniteWall(const CWall& wall) {
    return std::isfinite(wall.x1) && std::isfinite(wall.z1) && std::isfinite(wall.x2) && std::isfinite(wall.z2);
}

int Clamp(float cell, int count) {
    if (!(cell >= 0.0f)) return 0;  // NaN too
    if (cell >= static_cast<float>(count - 1)) return count - 1;
    return static_cast<int>(cell);
}

}  // namespace

CWallGrid::CWallGrid(const CObjArray<CWall>& walls) {
    float maxX = 0.0f, maxZ = 0.0f, largest = 0.0f;
    bool any = false;
    for (const CWall* wall : walls) {
        if (!wall->BlocksSight()) continue;
        // A wall with a coordinate that is not finite crosses nothing: the
        // crossing test's arithmetic gives no number (NaN, or infinity over
        // infinity) for its position along either segment.
        if (!IsFiniteWall(*wall)) continue;
        m_walls.push_back(wall);
        for (float x : {wall->x1, wall->x2}) {
            m_minX = any ? std::min(m_minX, x) : x;
            maxX = any ? std::max(maxX, x) : x;
            largest = std::max(largest, std::fabs(x));
        }
        for (float z : {wall->z1, wall->z2}) {
            m_minZ = any ? std::min(m_minZ, z) : z;
            maxZ = any ? std::max(maxZ, z) : z;
            largest = std::max(largest, std::fabs(z));
            any = true;
        }
    }
    m_testedInQuery.assign(m_walls.size(), 0);
    const int gridded = static_cast<int>(m_walls.size());
    if (gridded == 0) return;

    // About one cell per wall, shaped like the walls' extent.
    const float width = maxX - m_minX, height = maxZ - m_minZ;
    const float side = std::sqrt(static_cast<float>(gridded));
    const float aspect = width > 0.0f && height > 0.0f ? std::sqrt(width / height) : 1.0f;
    m_columns = width > 0.0f ? std::clamp(static_cast<int>(std::lround(side * aspect)), 1, 1024) : 1;
    m_rows = height > 0.0f ? std::clamp(static_cast<int>(std::lround(side / aspect)), 1, 1024) : 1;
    m_cellWidth = width > 0.0f ? width / static_cast<float>(m_columns) : 1.0f;
    m_cellHeight = height > 0.0f ? height / static_cast<float>(m_rows) : 1.0f;
    // Far wider than the rounding of the crossing test, far narrower than a cell.
    m_margin = 1e-4f * std::max(width, height) + 1e-5f * largest + 1e-6f;
    m_cells.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));

    for (int index = 0; index < static_cast<int>(m_walls.size()); ++index) {
        const CWall& wall = *m_walls[static_cast<size_t>(index)];
        VisitCells(CVector2(wall.x1, wall.z1), CVector2(wall.x2, wall.z2), [&](int cell) {
            m_cells[static_cast<size_t>(cell)].push_back(index);
            return false;
        });
    }
}

template <class Visit>
bool CWallGrid::VisitCells(const CVector2& p, const CVector2& q, Visit visit) const {
    if (m_cells.empty()) return false;
    // Row by row from p's end: the part of the segment inside the row band
    // (widened by the margin) gives the run of columns to visit.
    const float dz = q.y - p.y;
    const float zLow = std::min(p.y, q.y) - m_margin, zHigh = std::max(p.y, q.y) + m_margin;
    const int firstRow = Clamp((zLow - m_minZ) / m_cellHeight, m_rows);
    const int lastRow = Clamp((zHigh - m_minZ) / m_cellHeight, m_rows);
    const bool upward = dz >= 0.0f;
    for (int step = 0; step <= lastRow - firstRow; ++step) {
        const int row = upward ? firstRow + step : lastRow - step;
        float bandLow = m_minZ + static_cast<float>(row) * m_cellHeight - m_margin;
        float bandHigh = bandLow + m_cellHeight + 2.0f * m_margin;
        // The outer rows also take everything beyond the grid.
        if (row == 0) bandLow = zLow;
        if (row == m_rows - 1) bandHigh = zHigh;
        const float z0 = std::max(bandLow, std::min(p.y, q.y));
        const float z1 = std::min(bandHigh, std::max(p.y, q.y));
        float xLow = std::min(p.x, q.x), xHigh = std::max(p.x, q.x);
        if (dz != 0.0f) {
            const float t0 = std::clamp((z0 - p.y) / dz, 0.0f, 1.0f);
            const float t1 = std::clamp((z1 - p.y) / dz, 0.0f, 1.0f);
            const float xa = p.x + (q.x - p.x) * t0, xb = p.x + (q.x - p.x) * t1;
            xLow = std::max(xLow, std::min(xa, xb));
            xHigh = std::min(xHigh, std::max(xa, xb));
        }
        const int firstColumn = Clamp((xLow - m_margin - m_minX) / m_cellWidth, m_columns);
        const int lastColumn = Clamp((xHigh + m_margin - m_minX) / m_cellWidth, m_columns);
        for (int column = firstColumn; column <= lastColumn; ++column)
            if (visit(row * m_columns + column)) return true;
    }
    return false;
}

bool CWallGrid::TestWall(int wall, const CVector2& p, const CVector2& q) {
    uint32_t& tested = m_testedInQuery[static_cast<size_t>(wall)];
    if (tested == m_query) return false;
    tested = m_query;
    ++m_wallTests;
    return m_walls[static_cast<size_t>(wall)]->CrossesGroundSegment(p, q);
}

bool CWallGrid::AnyWallCrosses(const CVector2& p, const CVector2& q) {
    if (++m_query == 0) {
        // The stamp wrapped: forget every mark once.
        std::fill(m_testedInQuery.begin(), m_testedInQuery.end(), 0u);
        m_query = 1;
    }
    // Nothing crosses a segment with an end that is not finite, for the
    // same reason as above.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    return VisitCells(p, q, [&](int cell) {
        for (int wall : m_cells[static_cast<size_t>(cell)])
            if (TestWall(wall, p, q)) return true;
        return false;
    });
}
