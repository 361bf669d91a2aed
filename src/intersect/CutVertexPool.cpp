/*
 * Vertices are filed in cubic cells twice the tolerance wide, keyed by floored coordinates. Add
 * puts each vertex at the head of its cell's chain. Find scans the cells within reach of a
 * position and returns the earliest-added vertex near enough. CutPointLiesOnEdge tests a point
 * against an edge with its ends put in a fixed order first.
 */
#include "intersect/CutVertexPool.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "model/Vertex.h"

int64_t CCutVertexPool::CellCoordinate(double value) const {
    // Far out (or not a number) every value shares the outermost cell, which
    // keeps the conversion defined; the distance test still decides.
    constexpr double kFarthest = 1e18;
    // With tolerance 2e-5 the cell is 4e-5, so a value of 1e-4 gives floor(2.5) = 2.
    const double cell = std::floor(value / m_cellSize);
    if (!(cell > -kFarthest)) return static_cast<int64_t>(-kFarthest);
    return static_cast<int64_t>(std::min(cell, kFarthest));
}

CVertex* CCutVertexPool::Find(const CVector3& position) const {
    if (m_entries.empty()) return nullptr;
    // The cells within the tolerance on every axis, reached a little wider to
    // cover the rounding of the distance test.
    const double reach = 1.001 * static_cast<double>(m_tolerance);
    int64_t first[3], last[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double p = position[axis];
        first[axis] = CellCoordinate(p - reach);
        last[axis] = CellCoordinate(p + reach);
    }
    // Chains run newest first and cells come in grid order, so the lowest entry index found is the
    // earliest-added match.
    int best = -1;
    for (int64_t z = first[2]; z <= last[2]; ++z)
        for (int64_t y = first[1]; y <= last[1]; ++y)
            for (int64_t x = first[0]; x <= last[0]; ++x) {
                auto it = m_lastInCell.find({x, y, z});
                if (it == m_lastInCell.end()) continue;
                for (int e = it->second; e >= 0; e = m_entries[static_cast<size_t>(e)].next) {
                    const CVertex* v = m_entries[static_cast<size_t>(e)].vertex;
                    if ((best < 0 || e < best) && v->GetPosition().IsNear(position, m_tolerance)) best = e;
                }
            }
    return best < 0 ? nullptr : m_entries[static_cast<size_t>(best)].vertex;
}

void CCutVertexPool::Add(CVertex* vertex) {
    const int entry = static_cast<int>(m_entries.size());
    const CVector3 p = vertex->GetPosition();
    // A new cell takes this entry as its head, ending at -1. Otherwise the entry links to the old
    // head and then becomes the head.
    auto [it, added] = m_lastInCell.try_emplace({CellCoordinate(p.x), CellCoordinate(p.y), CellCoordinate(p.z)}, entry);
    m_entries.push_back({vertex, added ? -1 : it->second});
    it->second = entry;
}

bool CutPointLiesOnEdge(const CVector3& p, CVector3 u, CVector3 v) {
    // Sorting the ends lexicographically makes both triangles along an edge compute the same
    // floats.
    if (std::tie(v.x, v.y, v.z) < std::tie(u.x, u.y, u.z)) std::swap(u, v);
    const CVector3 d = v - u;
    const float lengthSquared = d.LengthSquared();
    if (!(lengthSquared > 0)) return false;
    const float along = (p - u).Dot(d) / lengthSquared;
    // Only points strictly between the ends count; a NaN also fails here.
    if (!(along > 0 && along < 1)) return false;
    return (u + d * along).IsNear(p, kCutVertexTolerance);
}
