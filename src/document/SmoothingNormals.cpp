#include "document/SmoothingNormals.h"

#include <algorithm>
#include <utility>

#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/FlatPointerMap.h"

namespace {

// A corner vertex's normal in one group (the group's index in the list).
struct SGroupNormal {
    int group;
    CVector3 normal;
};

// The averaged normals of the corner vertices, per vertex sorted by group.
class CCornerNormals {
public:
    explicit CCornerNormals(const std::vector<CSmoothingGroup*>& groups) {
        for (size_t i = 0; i < groups.size(); ++i) m_groupIndex.Insert(groups[i], static_cast<int>(i));
        CollectCorners(groups);
        m_start.reserve(m_corners.size() + 1);
        m_start.push_back(0);
        for (CVertex* vertex : m_corners) {
            AverageAround(vertex);
            m_start.push_back(m_normals.size());
        }
    }

    size_t Visits() const { return m_visits; }

    // The normal of vertex in the group of the given index (the first index
    // of a group listed twice).
    CVector3 NormalIn(const CVertex* vertex, const CSmoothingGroup* group) const {
        const int index = *m_groupIndex.Find(group);
        const size_t corner = static_cast<size_t>(*m_cornerIndex.Find(vertex));
        const auto first = m_normals.begin() + static_cast<std::ptrdiff_t>(m_start[corner]);
        const auto last = m_normals.begin() + static_cast<std::ptrdiff_t>(m_start[corner + 1]);
        const auto found = std::lower_bound(first, last, index, [](const SGroupNormal& n, int g) { return n.group < g; });
        if (found != last && found->group == index) return found->normal;
        // No triangle around the vertex names the group (a list out of step
        // with the triangles' links): the sum of nothing, normalized.
        CVector3 none;
        none.Normalize();
        return none;
    }

private:
    // Every corner vertex of the groups' triangles, once.
    void CollectCorners(const std::vector<CSmoothingGroup*>& groups) {
        for (const CSmoothingGroup* group : groups)
            for (const CTriangle* triangle : group->triangles)
                for (CVertex* corner : triangle->vertices)
                    if (corner != nullptr && m_cornerIndex.Insert(corner, static_cast<int>(m_corners.size())))
                        m_corners.push_back(corner);
    }

    // One walk over the vertex's triangles: those of listed groups, stably
    // sorted by group, keep the vertex's order within each group.
    void AverageAround(const CVertex* vertex) {
        m_around.clear();
        for (const CTriangle* triangle : vertex->triangles) {
            ++m_visits;
            if (triangle->smoothingGroup == nullptr) continue;
            if (const int* index = m_groupIndex.Find(triangle->smoothingGroup)) m_around.emplace_back(*index, triangle);
        }
        std::stable_sort(m_around.begin(), m_around.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t run = 0; run < m_around.size();) {
            const int group = m_around[run].first;
            m_sum.Clear();
            for (; run < m_around.size() && m_around[run].first == group; ++run) m_sum.Add(m_around[run].second->faceNormal);
            m_normals.push_back({group, m_sum.Normalized()});
        }
    }

    CFlatPointerMap<int> m_groupIndex;
    CFlatPointerMap<int> m_cornerIndex;
    std::vector<CVertex*> m_corners;
    std::vector<size_t> m_start;  // per corner, its first normal; one more at the end
    std::vector<SGroupNormal> m_normals;
    std::vector<std::pair<int, const CTriangle*>> m_around;
    CDistinctNormalSum m_sum;
    size_t m_visits = 0;
};

}  // namespace

size_t AverageSmoothingGroupsNormals(const std::vector<CSmoothingGroup*>& groups) {
    const CCornerNormals normals(groups);
    // In list order, so a vertex keeps the normal of the last group it is a corner in.
    for (const CSmoothingGroup* group : groups)
        for (CTriangle* triangle : group->triangles)
            for (int c = 0; c < 3; ++c) {
                CVertex* corner = triangle->vertices[c];
                if (corner == nullptr) continue;
                corner->normal = normals.NormalIn(corner, group);
                triangle->cornerNormals[c] = corner->normal;
            }
    return normals.Visits();
}
