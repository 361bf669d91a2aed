#pragma once
// A uniform grid over the ground plane (x, z) of the sight-blocking walls, so
// the node links need not test every wall for every pair of nodes. Each wall
// is listed in every cell its ground segment passes (with a small margin), and
// a query tests only the walls of the cells its own segment passes: a wall
// that meets the segment shares a cell with it, so the answer is the one the
// walk over all walls gives.

#include <cstdint>
#include <vector>

#include "model/Vector2.h"
#include "platform/ObArray.h"

class CWall;

class CWallGrid {
public:
    // Indexes the walls that block sight; fences are not passed here.
    explicit CWallGrid(const CObjArray<CWall>& walls);

    // Whether some sight-blocking wall meets the ground segment p-q
    // (CWall::CrossesGroundSegment), as the walk over all walls says.
    bool AnyWallCrosses(const CVector2& p, const CVector2& q);

    // Wall-segment tests made so far (the work the grid saves is counted here).
    int64_t WallTests() const { return m_wallTests; }

private:
    // Calls visit(cell index) for every cell the segment p-q passes, widened
    // by the margin, starting at p's end; stops when visit returns true and
    // returns whether it did.
    template <class Visit>
    bool VisitCells(const CVector2& p, const CVector2& q, Visit visit) const;
    bool TestWall(int wall, const CVector2& p, const CVector2& q);

    std::vector<const CWall*> m_walls;  // sight-blocking, finite
    std::vector<std::vector<int>> m_cells;
    std::vector<uint32_t> m_testedInQuery;
    uint32_t m_query = 0;
    int64_t m_wallTests = 0;
    float m_minX = 0.0f, m_minZ = 0.0f;
    float m_cellWidth = 1.0f, m_cellHeight = 1.0f;
    float m_margin = 0.0f;
    int m_columns = 0, m_rows = 0;
};
