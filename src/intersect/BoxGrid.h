#pragma once
// A uniform grid over axis-aligned boxes, to find the boxes that may meet a
// query box without testing them all. The Intersect command uses it to skip
// triangle pairs that lie apart; the exact tests then run on what it returns,
// in index order, so the results are those of testing everything.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/Triangle.h"
#include "model/Vector3.h"
#include "model/Vertex.h"

struct SBox {
    CVector3 min;
    CVector3 max;
};

// The triangle's corner bounds. Inline, as the two below: the pair search
// takes the box of every selected triangle.
inline SBox CornerBox(const CTriangle* triangle) {
    const CVertex* a = triangle->vertices[0];
    const CVertex* b = triangle->vertices[1];
    const CVertex* c = triangle->vertices[2];
    return {{std::min(std::min(a->x, b->x), c->x), std::min(std::min(a->y, b->y), c->y),
             std::min(std::min(a->z, b->z), c->z)},
            {std::max(std::max(a->x, b->x), c->x), std::max(std::max(a->y, b->y), c->y),
             std::max(std::max(a->z, b->z), c->z)}};
}

// The box grown by a margin that covers rounding in the exact tests.
inline SBox WithTestMargin(SBox box) {
    for (int axis = 0; axis < 3; ++axis) {
        const float size = std::max(std::fabs(box.min[axis]), std::fabs(box.max[axis]));
        const float margin = 1e-3f + 1e-5f * size;
        box.min[axis] -= margin;
        box.max[axis] += margin;
    }
    return box;
}

// The box grown outward by the exact cut's grid step (2^-40 in the working
// frame), more than the cut moves a corner when it puts it on the grid (half
// a step), and a few float steps of the bound, more than the rounding of the
// sum takes back: triangles whose corners on the grid meet have boxes that
// overlap.
inline SBox WithCutMargin(SBox box) {
    constexpr float kGridStep = 1.0f / 1099511627776.0f;   // 2^-40
    constexpr float kFloatSteps = 1.0f / 1048576.0f;        // 2^-20: eight float steps
    for (int axis = 0; axis < 3; ++axis) {
        const float size = std::max(std::fabs(box.min[axis]), std::fabs(box.max[axis]));
        const float margin = kGridStep + kFloatSteps * size;
        box.min[axis] -= margin;
        box.max[axis] += margin;
    }
    return box;
}

// The triangle's corner bounds with the test margin.
inline SBox TriangleBox(const CTriangle* triangle) { return WithTestMargin(CornerBox(triangle)); }

// The boxes overlap, faces touching included.
inline bool BoxesOverlap(const SBox& a, const SBox& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (a.max[axis] < b.min[axis] || b.max[axis] < a.min[axis]) return false;
    return true;
}

// Grows bounds to hold the box.
inline void GrowBounds(SBox& bounds, const SBox& box) {
    for (int axis = 0; axis < 3; ++axis) {
        bounds.min[axis] = std::min(bounds.min[axis], box.min[axis]);
        bounds.max[axis] = std::max(bounds.max[axis], box.max[axis]);
    }
}

class CBoxGrid {
public:
    explicit CBoxGrid(std::vector<SBox> boxes);

    // Indices (ascending, each once) of the boxes that overlap the query box,
    // faces touching included.
    const std::vector<int>& Query(const SBox& query);

    int GetCount() const { return static_cast<int>(m_boxes.size()); }
    // The grid entries that queries have looked at so far: the work they did.
    int64_t GetEntriesVisited() const { return m_visited; }

private:
    int CellIndex(int x, int y, int z) const { return (z * m_cells[1] + y) * m_cells[0] + x; }
    // The cell range along an axis that the interval [lo, hi] covers, clamped.
    void CellRange(int axis, float lo, float hi, int& first, int& last) const {
        first = Cell(axis, lo);
        last = Cell(axis, hi);
    }
    // Any mapping that never decreases puts overlapping boxes in common cells.
    int Cell(int axis, float value) const {
        // Truncated: the floor wherever the cell is not clamped below.
        const float c = (value - m_origin[axis]) * m_cellScale[axis];
        // A value that is not a number has no cell; the first one keeps the index valid.
        if (!(c > 0.0f)) return 0;
        return c < static_cast<float>(m_cells[axis] - 1) ? static_cast<int>(c) : m_cells[axis] - 1;
    }
    // Calls visit(cell, box index) for every cell each box covers.
    template <class Visit>
    void ForEachCell(Visit visit) const;

    std::vector<SBox> m_boxes;
    CVector3 m_origin;
    float m_cellScale[3] = {1, 1, 1};  // cells per unit
    int m_cells[3] = {1, 1, 1};
    // The boxes of cell c are m_cellItems[m_cellStart[c] .. m_cellStart[c + 1]).
    std::vector<int> m_cellStart;
    std::vector<int> m_cellItems;
    std::vector<unsigned> m_stamp;  // query number that last returned each box
    unsigned m_query = 0;
    std::vector<int> m_result;
    int64_t m_visited = 0;
};
