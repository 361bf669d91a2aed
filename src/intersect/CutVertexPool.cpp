#include "intersect/CutVertexPool.h"

#include <cmath>
#include <tuple>
#include <utility>

#include "model/Vertex.h"

CCutVertexPool::SCell CCutVertexPool::CellOf(const CVector3& position) const {
    return {static_cast<int64_t>(std::floor(position.x / m_tolerance)),
            static_cast<int64_t>(std::floor(position.y / m_tolerance)),
            static_cast<int64_t>(std::floor(position.z / m_tolerance))};
}

CVertex* CCutVertexPool::Find(const CVector3& position) const {
    // Within the tolerance on every axis: in the position's cell or a neighbour.
    const SCell centre = CellOf(position);
    CVertex* best = nullptr;
    size_t bestOrder = 0;
    for (int64_t dz = -1; dz <= 1; ++dz)
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                auto it = m_cells.find({centre.x + dx, centre.y + dy, centre.z + dz});
                if (it == m_cells.end()) continue;
                for (CVertex* v : it->second) {
                    if (!v->GetPosition().IsNear(position, m_tolerance)) continue;
                    const size_t order = m_order.at(v);
                    if (best == nullptr || order < bestOrder) best = v, bestOrder = order;
                }
            }
    return best;
}

void CCutVertexPool::Add(CVertex* vertex) {
    m_order.emplace(vertex, m_order.size());
    m_cells[CellOf(vertex->GetPosition())].push_back(vertex);
}

bool CutPointLiesOnEdge(const CVector3& p, CVector3 u, CVector3 v) {
    if (std::tie(v.x, v.y, v.z) < std::tie(u.x, u.y, u.z)) std::swap(u, v);
    const CVector3 d = v - u;
    const float lengthSquared = d.LengthSquared();
    if (!(lengthSquared > 0)) return false;
    const float along = (p - u).Dot(d) / lengthSquared;
    if (!(along > 0 && along < 1)) return false;
    return (u + d * along).IsNear(p, kCutVertexTolerance);
}
