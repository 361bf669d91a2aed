#include "document/SmoothingNormals.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "model/DistinctNormalSum.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/ShownNormal.h"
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
                    if (number >= 0)
                        listed[i]->cornerNormals[c] =
                            CornerNormalOf(NormalAt(static_cast<uint32_t>(number), index), listed[i]->faceNormal);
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
        // with the triangles' links): the sum of nothing, no direction.
        return CVector3();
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

    // One walk over the vertex's triangles: those of listed groups, sorted
    // by group.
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
            m_normals.push_back({group, AverageDirection(m_distinct.Sum())});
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

namespace {

// The corner normals of a split's groups, worked out in the split's flat
// arrays: per entry its face normal, per vertex its triangles as layout
// entries (its star) and its averaged normal per group.
class CSplitNormals {
    static constexpr size_t kVertexAhead = 16;
    static constexpr size_t kListAhead = 8;
    static constexpr size_t kStarAhead = 4;
    static constexpr size_t kTriangleAhead = 32;

public:
    explicit CSplitNormals(const SSplitLayout& layout) : m_layout(layout) {}

    bool Compute() {
        const size_t count = m_layout.triangles.size();
        // The face normals, as CTriangle::ComputeFaceNormal gives them, from
        // the positions the split read (appended, not cleared first).
        m_faceNormals.reserve(count);
        const std::vector<CVector3>& at = m_layout.positions;
        for (size_t i = 0; i < count; ++i) {
            const auto& c = m_layout.corners[i];
            m_faceNormals.push_back(CTriangle::FaceNormalOf(at[static_cast<size_t>(c[0])], at[static_cast<size_t>(c[1])],
                                                            at[static_cast<size_t>(c[2])]));
        }
        BuildStars();
        const size_t vertices = m_layout.vertices.size();
        m_start.reserve(vertices + 1);
        m_start.push_back(0);
        m_normals.reserve(vertices + vertices / 8);
        for (size_t number = 0; number < vertices; ++number) {
            if (number + kVertexAhead < vertices) PrefetchAddress(m_layout.vertices[number + kVertexAhead]);
            if (number + kListAhead < vertices)
                PrefetchAddress(m_layout.vertices[number + kListAhead]->triangles.begin());
            if (number + kStarAhead < vertices)
                for (uint32_t k = m_starStart[number + kStarAhead]; k < m_starStart[number + kStarAhead + 1]; ++k) {
                    const auto entry = static_cast<size_t>(m_stars[k]);
                    PrefetchAddress(&m_layout.triangles[entry]);
                    PrefetchAddress(&m_faceNormals[entry]);
                    PrefetchAddress(&m_layout.parts[entry]);
                }
            if (!AverageAround(number)) return false;
            m_start.push_back(static_cast<uint32_t>(m_normals.size()));
        }
        return true;
    }

    // Writes every triangle's face normal and corner normals.
    void Write() const {
        const std::vector<CTriangle*>& triangles = m_layout.triangles;
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (i + kTriangleAhead < triangles.size()) {
                PrefetchAddress(triangles[i + kTriangleAhead]->cornerNormals);
                PrefetchAddress(&triangles[i + kTriangleAhead]->faceNormal.z);
            }
            CTriangle* triangle = triangles[i];
            const int32_t part = m_layout.parts[i];
            for (int c = 0; c < 3; ++c)
                triangle->cornerNormals[c] = CornerNormalOf(
                    NormalAt(static_cast<size_t>(m_layout.corners[i][static_cast<size_t>(c)]), part), m_faceNormals[i]);
            triangle->faceNormal = m_faceNormals[i];
        }
    }

    size_t Reordered() const { return m_reordered; }

private:
    // Each vertex's star: the entries with it as a corner, ascending.
    void BuildStars() {
        const size_t count = m_layout.triangles.size();
        m_starStart.assign(m_layout.vertices.size() + 1, 0);
        for (size_t i = 0; i < count; ++i)
            for (const int32_t number : m_layout.corners[i]) ++m_starStart[static_cast<size_t>(number) + 1];
        for (size_t v = 1; v < m_starStart.size(); ++v) m_starStart[v] += m_starStart[v - 1];
        // Each entry written once below, not cleared first.
        m_stars = std::make_unique_for_overwrite<int32_t[]>(m_starStart.back());
        std::vector<uint32_t> fill(m_starStart.begin(), m_starStart.end() - 1);
        for (size_t i = 0; i < count; ++i)
            for (const int32_t number : m_layout.corners[i])
                m_stars[fill[static_cast<size_t>(number)]++] = static_cast<int32_t>(i);
    }

    // The vertex's normal per group it is a corner in; its normal that of
    // the last group. False when the vertex's own list does not hold
    // exactly the star's triangles.
    bool AverageAround(size_t number) {
        CVertex* vertex = m_layout.vertices[number];
        const int32_t* star = m_stars.get() + m_starStart[number];
        const size_t size = m_starStart[number + 1] - m_starStart[number];
        if (static_cast<size_t>(vertex->triangles.GetSize()) != size) return false;
        m_around.clear();
        // Usually the list is in the star's order.
        size_t k = 0;
        for (const CTriangle* triangle : vertex->triangles) {
            if (m_layout.triangles[static_cast<size_t>(star[k])] != triangle) break;
            m_around.push_back(star[k++]);
        }
        if (k < size) {
            ++m_reordered;
            m_around.clear();
            for (const CTriangle* triangle : vertex->triangles) {
                size_t s = 0;
                while (s < size && m_layout.triangles[static_cast<size_t>(star[s])] != triangle) ++s;
                if (s == size) return false;
                m_around.push_back(star[s]);
            }
            // Each of the star's triangles once.
            std::vector<int32_t>& sorted = m_sorted;
            sorted.assign(m_around.begin(), m_around.end());
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
        }
        // By group (the order within each does not change the sums).
        const int32_t first = m_layout.parts[static_cast<size_t>(m_around.front())];
        bool mixed = false;
        for (const int32_t entry : m_around) mixed = mixed || m_layout.parts[static_cast<size_t>(entry)] != first;
        if (mixed)
            std::stable_sort(m_around.begin(), m_around.end(), [this](int32_t a, int32_t b) {
                return m_layout.parts[static_cast<size_t>(a)] < m_layout.parts[static_cast<size_t>(b)];
            });
        for (size_t run = 0; run < m_around.size();) {
            const int32_t part = m_layout.parts[static_cast<size_t>(m_around[run])];
            m_distinct.Clear();
            for (; run < m_around.size() && m_layout.parts[static_cast<size_t>(m_around[run])] == part; ++run)
                m_distinct.Add(m_faceNormals[static_cast<size_t>(m_around[run])]);
            m_normals.push_back({part, AverageDirection(m_distinct.Sum())});
        }
        vertex->normal = m_normals.back().normal;
        return true;
    }

    CVector3 NormalAt(size_t number, int32_t part) const {
        const auto first = m_normals.begin() + static_cast<std::ptrdiff_t>(m_start[number]);
        const auto last = m_normals.begin() + static_cast<std::ptrdiff_t>(m_start[number + 1]);
        if (last - first == 1) return first->normal;
        return std::lower_bound(first, last, part, [](const SGroupNormal& n, int g) { return n.group < g; })->normal;
    }

    const SSplitLayout& m_layout;
    std::vector<CVector3> m_faceNormals;   // per entry
    std::vector<uint32_t> m_starStart;     // by number: where its star starts in m_stars
    std::unique_ptr<int32_t[]> m_stars;
    std::vector<uint32_t> m_start;         // by number: its first normal in m_normals; one more at the end
    std::vector<SGroupNormal> m_normals;   // per number, ascending by group
    std::vector<int32_t> m_around;
    std::vector<int32_t> m_sorted;
    CDistinctNormalSum m_distinct{0.0001f};
    size_t m_reordered = 0;
};

}  // namespace

bool AverageSplitNormals(const SSplitLayout& layout, size_t* reordered) {
    CSplitNormals normals(layout);
    const bool done = normals.Compute();
    if (reordered != nullptr) *reordered = normals.Reordered();
    if (!done) return false;
    normals.Write();
    return true;
}
