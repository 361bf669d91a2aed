#include "document/SmoothingNormals.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "model/DistinctNormalSum.h"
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
//
// The corner vertices are numbered through their scratch listIndex, as the
// list of corners is gathered, instead of through a table keyed by address:
// a vertex's number is believed only where the list holds that vertex at
// that number, so whatever the field held before cannot mislead, and each
// vertex gets its value back once its normals are made. Each listed
// triangle's corners are noted by number as they are met, so the pass that
// writes the corner normals reads the triangles and these notes alone and
// touches no vertex.
class CCornerNormals {
    static constexpr size_t kTriangleAhead = 32;
    static constexpr size_t kCornerAhead = 12;
    static constexpr size_t kVertexAhead = 12;
    static constexpr size_t kListAhead = 6;
    static constexpr size_t kAroundAhead = 3;

public:
    explicit CCornerNormals(const std::vector<CSmoothingGroup*>& groups) {
        m_groupIndex.Reserve(groups.size());
        m_listedAt.reserve(groups.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            m_groupIndex.Insert(groups[i], static_cast<int>(i));
            m_listedAt.push_back(*m_groupIndex.Find(groups[i]));
        }
        CollectCorners(groups);
        m_start.reserve(m_corners.size() + 1);
        m_start.push_back(0);
        for (size_t number = 0; number < m_corners.size(); ++number) {
            PrefetchAround(number);
            CVertex* vertex = m_corners[number];
            AverageAround(vertex);
            m_start.push_back(static_cast<uint32_t>(m_normals.size()));
            // The vertex keeps the normal of the last listed group it is a
            // corner in, and gets its scratch field back.
            vertex->normal = NormalAt(static_cast<uint32_t>(number), m_lastGroup[number]);
            vertex->listIndex = m_savedNumbers[number];
        }
    }

    size_t Visits() const { return m_visits; }
    size_t NearnessChecks() const { return m_distinct.Checks(); }

    // Writes the corner normals of every listed group's triangles, in list
    // order (a triangle listed twice keeps what the later listing gives).
    void WriteCornerNormals(const std::vector<CSmoothingGroup*>& groups) const {
        size_t next = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const int index = m_listedAt[g];
            const std::vector<CTriangle*>& listed = groups[g]->triangles.Items();
            for (size_t i = 0; i < listed.size(); ++i) {
                if (i + kTriangleAhead < listed.size()) PrefetchAddress(listed[i + kTriangleAhead]->cornerNormals);
                for (int c = 0; c < 3; ++c) {
                    const int32_t number = m_cornerNumbers[next++];
                    if (number >= 0) listed[i]->cornerNormals[c] = NormalAt(static_cast<uint32_t>(number), index);
                }
            }
        }
    }

private:
    // The normal of the vertex of the number in the group of the given
    // index (the first index of a group listed twice).
    CVector3 NormalAt(uint32_t number, int index) const {
        const auto first = m_normals.begin() + static_cast<std::ptrdiff_t>(m_start[number]);
        const auto last = m_normals.begin() + static_cast<std::ptrdiff_t>(m_start[number + 1]);
        // Usually the vertex lies in one group only.
        if (last - first == 1) {
            if (first->group == index) return first->normal;
        } else {
            const auto found =
                std::lower_bound(first, last, index, [](const SGroupNormal& n, int g) { return n.group < g; });
            if (found != last && found->group == index) return found->normal;
        }
        // No triangle around the vertex names the group (a list out of step
        // with the triangles' links): the sum of nothing, normalized.
        CVector3 none;
        none.Normalize();
        return none;
    }

    // Every corner vertex of the groups' triangles, once, numbered in the
    // order met; per listed corner its vertex's number (-1 for none), and
    // per vertex the group of its last listed corner.
    void CollectCorners(const std::vector<CSmoothingGroup*>& groups) {
        size_t corners = 0;
        for (const CSmoothingGroup* group : groups) corners += 3 * group->triangles.Items().size();
        m_cornerNumbers.reserve(corners);
        for (size_t g = 0; g < groups.size(); ++g) {
            const int index = m_listedAt[g];
            const std::vector<CTriangle*>& listed = groups[g]->triangles.Items();
            for (size_t i = 0; i < listed.size(); ++i) {
                // The list may be spread over more memory than the caches
                // hold: the triangles are fetched well ahead, their corners
                // a little ahead.
                if (i + kTriangleAhead < listed.size() && listed[i + kTriangleAhead] != nullptr)
                    PrefetchAddress(listed[i + kTriangleAhead]->vertices);
                if (i + kCornerAhead < listed.size() && listed[i + kCornerAhead] != nullptr)
                    for (const CVertex* corner : listed[i + kCornerAhead]->vertices)
                        if (corner != nullptr) PrefetchAddress(corner);
                for (CVertex* corner : listed[i]->vertices) {
                    const int32_t number = NumberOrAdd(corner);
                    m_cornerNumbers.push_back(number);
                    if (number >= 0) m_lastGroup[static_cast<size_t>(number)] = index;
                }
            }
        }
    }

    int32_t NumberOrAdd(CVertex* vertex) {
        if (vertex == nullptr) return -1;
        const int32_t known = NumberedPositionIn(m_corners, vertex);
        if (known >= 0) return known;
        const auto number = static_cast<int32_t>(m_corners.size());
        m_corners.push_back(vertex);
        m_savedNumbers.push_back(vertex->listIndex);
        m_lastGroup.push_back(-1);
        vertex->listIndex = number;
        return number;
    }

    // Fetches ahead what averaging around the vertices after this number
    // reads: the vertex objects farthest ahead, then their triangle lists,
    // then the triangles on them.
    void PrefetchAround(size_t number) const {
        const size_t count = m_corners.size();
        if (number + kVertexAhead < count) PrefetchAddress(m_corners[number + kVertexAhead]);
        if (number + kListAhead < count) PrefetchAddress(m_corners[number + kListAhead]->triangles.begin());
        if (number + kAroundAhead < count)
            for (const CTriangle* triangle : m_corners[number + kAroundAhead]->triangles) {
                PrefetchAddress(&triangle->smoothingGroup);
                PrefetchAddress(&triangle->faceNormal);
            }
    }

    // The index of a triangle's smoothing group in the list, -1 when none
    // or not listed. Neighbouring triangles mostly share their group: the
    // last answer is kept.
    int IndexOf(const CSmoothingGroup* group) {
        if (group != m_lastAsked) {
            m_lastAsked = group;
            const int* index = group != nullptr ? m_groupIndex.Find(group) : nullptr;
            m_lastAnswer = index != nullptr ? *index : -1;
        }
        return m_lastAnswer;
    }

    // One walk over the vertex's triangles: those of listed groups, stably
    // sorted by group, keep the vertex's order within each group.
    void AverageAround(const CVertex* vertex) {
        m_around.clear();
        bool mixed = false;
        for (const CTriangle* triangle : vertex->triangles) {
            ++m_visits;
            const int index = IndexOf(triangle->smoothingGroup);
            if (index < 0) continue;
            mixed = mixed || (!m_around.empty() && m_around.front().first != index);
            m_around.emplace_back(index, triangle);
        }
        if (mixed)
            std::stable_sort(m_around.begin(), m_around.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t run = 0; run < m_around.size();) {
            const int group = m_around[run].first;
            m_distinct.Clear();
            for (; run < m_around.size() && m_around[run].first == group; ++run)
                m_distinct.Add(m_around[run].second->faceNormal);
            CVector3 sum = m_distinct.Sum();
            sum.Normalize();
            m_normals.push_back({group, sum});
        }
    }

    CFlatPointerMap<int> m_groupIndex;
    std::vector<int> m_listedAt;           // per list position: the group's first index
    std::vector<CVertex*> m_corners;       // by number
    std::vector<int32_t> m_savedNumbers;   // by number: the vertex's listIndex before
    std::vector<int> m_lastGroup;          // by number: the index of its last listed corner's group
    std::vector<int32_t> m_cornerNumbers;  // per listed corner, in list order
    std::vector<uint32_t> m_start;         // by number, its first normal; one more at the end
    std::vector<SGroupNormal> m_normals;
    std::vector<std::pair<int, const CTriangle*>> m_around;
    const CSmoothingGroup* m_lastAsked = nullptr;
    int m_lastAnswer = -1;
    CDistinctNormalSum m_distinct{0.0001f};
    size_t m_visits = 0;
};

}  // namespace

size_t AverageSmoothingGroupsNormals(const std::vector<CSmoothingGroup*>& groups, size_t* nearnessChecks) {
    const CCornerNormals normals(groups);
    if (nearnessChecks != nullptr) *nearnessChecks = normals.NearnessChecks();
    normals.WriteCornerNormals(groups);
    return normals.Visits();
}
