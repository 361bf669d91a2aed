// The floods that collect patches of triangles. Each keeps its own stack of
// visits instead of recursing, so a large patch cannot exhaust the call
// stack; a visit resumes its scan where it left off after a deeper visit
// returns, so the triangles are reached in the same order as a depth-first
// recursion would reach them.

#include "model/Triangle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "model/AddressIndex.h"
#include "model/Edge.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/Vertex.h"

namespace {
// Normals equal within this Manhattan distance count as one direction.
constexpr float kSameNormalTolerance = 0.001f;

void Take(CPolygon& patch, CTriangle* triangle) {
    patch.triangles.Add(triangle);
    triangle->tag = 1;
}

// A visit that scans its group's triangle list in order.
struct SGroupScan {
    CTriangle* triangle;
    int next;  // index of the group triangle to look at next
};

// Depth-first over the group's list: decide (tri being visited, candidate)
// says whether to enter the candidate; it may tag candidates it rejects.
template <class Decide>
void FloodOverGroup(CTriangle* start, CPolygon& patch, Decide decide) {
    Take(patch, start);
    if (start->group == nullptr) return;
    const CObjArray<CTriangle>& list = start->group->triangles;
    std::vector<SGroupScan> stack{{start, 0}};
    while (!stack.empty()) {
        SGroupScan& visit = stack.back();
        CTriangle* entered = nullptr;
        while (visit.next < list.GetSize()) {
            CTriangle* candidate = list[visit.next++];
            if (candidate->tag != 0) continue;
            if (decide(visit.triangle, candidate)) {
                entered = candidate;
                break;
            }
        }
        if (entered == nullptr) {
            stack.pop_back();
            continue;
        }
        Take(patch, entered);
        stack.push_back({entered, 0});  // invalidates visit
    }
}
}  // namespace

std::unique_ptr<CEdge> CTriangle::GetEdge(int index) const {
    if (index == 0) return std::make_unique<CEdge>(vertices[0], vertices[1]);
    if (index == 1) return std::make_unique<CEdge>(vertices[1], vertices[2]);
    return std::make_unique<CEdge>(vertices[2], vertices[0]);
}

void CTriangle::CollectCoplanarPatch(CPolygon& patch, float tolerance, const CVector3& reference) {
    FloodOverGroup(this, patch, [&](const CTriangle* visiting, CTriangle* candidate) {
        bool matches;
        if (tolerance == 0.0f) {
            // Compared with the neighbour it is reached from, so a gently
            // curving strip of near-equal normals is followed.
            matches = candidate->faceNormal.IsNear(visiting->faceNormal, kSameNormalTolerance);
        } else {
            // Clamped: a normal equal to the reference can give a dot product
            // just above 1, whose acos is NaN and would reject it.
            const float cosine = ClampFloat(candidate->faceNormal.Dot(reference), -1.0f, 1.0f);
            matches = std::acos(cosine) < tolerance;
        }
        if (!matches) {
            candidate->tag = 1;  // excluded for good, whichever side reaches it later
            return false;
        }
        return visiting->SharesEdgeWith(candidate);
    });
}

namespace {
// The selected-patch flood over one group in linear time. The depth-first
// walk over the group's list enters, from the triangle being visited, the
// first untagged selected triangle in list order that shares an edge with
// it. A triangle passed over once can never become enterable later (tags are
// only ever set), and whether a triangle is enterable does not depend on the
// visit asking, so the next triangle to enter across one of a visit's edges
// is simply the first untaken entry of that edge's list. Each edge (each
// pair of vertices used as one) gets one list of the triangles on it, in
// list order, and one cursor shared by every visit, which only ever moves
// forward: a visit is its triangle alone, and k triangles on one edge cost
// k entries and k cursor steps, not k lists of k.
class CSelectedFlood {
public:
    // The group's untagged selected triangles (and the seed, wherever it is)
    // become the candidates; its other untagged triangles are tagged, as the
    // scan over the whole list would tag them. With freshTags the tags found
    // are ignored and cleared instead, and the walk writes none: the same
    // patches as clearing the group's tags, flooding and clearing them again,
    // in one pass over the triangles.
    CSelectedFlood(const CGroup& group, CTriangle* seed, bool freshTags) : m_freshTags(freshTags) {
        const CObjArray<CTriangle>& list = group.triangles;
        const int size = list.GetSize();
        m_triangles.reserve(static_cast<size_t>(size));
        std::vector<std::array<const CVertex*, 3>> corners;
        corners.reserve(static_cast<size_t>(size));
        // One pass over the triangle objects, fetched a few ahead: on large
        // groups they do not stay in the cache between passes.
        constexpr int kAhead = 6;
        for (int i = 0; i < size; ++i) {
            if (i + kAhead < size) {
                const char* ahead = reinterpret_cast<const char*>(list[i + kAhead]);
                for (size_t offset = 0; offset < sizeof(CTriangle); offset += 64) __builtin_prefetch(ahead + offset);
                __builtin_prefetch(ahead + sizeof(CTriangle) - 1);
            }
            CTriangle* triangle = list[i];
            bool candidate;
            if (freshTags) {
                if (triangle->tag != 0) triangle->tag = 0;
                candidate = triangle->selected || triangle == seed;
            } else {
                candidate = triangle == seed || (triangle->selected && triangle->tag == 0);
                if (!candidate && triangle->tag == 0) triangle->tag = 1;
            }
            if (!candidate) continue;
            if (triangle == seed) m_seed = static_cast<int>(m_triangles.size());
            m_triangles.push_back(triangle);
            corners.push_back({triangle->vertices[0], triangle->vertices[1], triangle->vertices[2]});
        }
        if (seed != nullptr && m_seed < 0) {
            m_seed = static_cast<int>(m_triangles.size());
            m_triangles.push_back(seed);
            corners.push_back({seed->vertices[0], seed->vertices[1], seed->vertices[2]});
        }
        NumberVertices(corners);
        BuildLists();
        m_taken.assign(m_triangles.size(), 0);
    }

    int Count() const { return static_cast<int>(m_triangles.size()); }
    int Seed() const { return m_seed; }
    bool Taken(int index) const { return m_taken[static_cast<size_t>(index)] != 0; }

    // The depth-first walk from candidate start, appending to the patch.
    void Run(int start, CPolygon& patch) {
        m_order.clear();
        Take(start, patch);
        std::vector<int> stack{start};
        while (!stack.empty()) {
            const int entered = NextNeighbour(stack.back());
            if (entered < 0) {
                stack.pop_back();
                continue;
            }
            Take(entered, patch);
            stack.push_back(entered);
        }
    }

    // The border edges of the patch the last Run gathered, as
    // CPolygon::BuildBorderEdges(true) finds them. An edge is used by another
    // patch triangle exactly when another candidate has both its ends (such
    // a candidate shares the edge, so the flood took it into this patch).
    // Two different triangles never give the same border edge; one triangle
    // with a repeated corner can, and it is listed once.
    void BuildBorder(CPolygon& patch) const {
        patch.edges.DeleteAll();
        for (size_t place = 0; place < m_order.size(); ++place) {
            const int t = m_order[place];
            const std::array<int, 3>& c = m_corners[static_cast<size_t>(t)];
            if (c[0] < 0 || c[1] < 0 || c[2] < 0) {
                // An empty corner: the general builder.
                patch.BuildBorderEdges(true);
                return;
            }
            CTriangle* triangle = m_triangles[static_cast<size_t>(t)];
            int listed[3][2];
            int count = 0;
            for (int e = 0; e < 3; ++e) {
                const int a = c[e], b = c[(e + 1) % 3];
                if (EdgeShared(t, e)) continue;
                bool again = false;
                for (int k = 0; k < count; ++k)
                    if ((listed[k][0] == a && listed[k][1] == b) || (listed[k][0] == b && listed[k][1] == a)) again = true;
                if (again) continue;
                listed[count][0] = a;
                listed[count][1] = b;
                ++count;
                std::unique_ptr<CEdge> edge = triangle->GetEdge(e);
                edge->posA = edge->vertexA->GetPosition();
                edge->posB = edge->vertexB->GetPosition();
                patch.edges.Add(edge.release());
            }
        }
    }

private:
    void Take(int index, CPolygon& patch) {
        m_taken[static_cast<size_t>(index)] = 1;
        CTriangle* triangle = m_triangles[static_cast<size_t>(index)];
        if (!m_freshTags) triangle->tag = 1;
        patch.triangles.Add(triangle);
        m_order.push_back(index);
    }

    // The vertices numbered (an empty corner is -1 in m_corners and the
    // number m_vertexCount in the lists).
    void NumberVertices(const std::vector<std::array<const CVertex*, 3>>& corners) {
        const size_t count = corners.size();
        m_corners.resize(count);
        // A closed mesh has about half as many vertices as triangles; the
        // index grows when there are more.
        CAddressIndex<const void*> ids(count / 2 + 1);
        int next = 0;
        // The slots are spread over the index: each is asked for a few
        // triangles before it is needed.
        constexpr size_t kAhead = 8;
        for (size_t t = 0; t < count; ++t) {
            if (t + kAhead < count)
                for (const CVertex* ahead : corners[t + kAhead])
                    if (ahead != nullptr) ids.Prefetch(ahead);
            for (int c = 0; c < 3; ++c) {
                const CVertex* vertex = corners[t][static_cast<size_t>(c)];
                int id = -1;
                if (vertex != nullptr) {
                    id = ids.Insert(vertex, next);
                    if (id == next) ++next;
                }
                m_corners[t][c] = id;
            }
        }
        m_vertexCount = next;
    }

    int ListNumber(int id) const { return id >= 0 ? id : m_vertexCount; }

    // One list per vertex (the candidates using it, for an edge from a
    // vertex to itself) and one per edge (the candidates holding both ends:
    // any two corners of a triangle make one of its edges), each candidate
    // once and in candidate order, and per candidate and edge the list that
    // edge reaches. The edges are found by counting: grouped by their lower
    // end, then told apart by their upper end within the group.
    void BuildLists() {
        const size_t count = m_corners.size();
        const int vertexLists = m_vertexCount + 1;
        m_reach.resize(count);
        // Edges by their lower end: (candidate, corner, upper end).
        std::vector<int> lowStart(static_cast<size_t>(vertexLists) + 1, 0);
        for (size_t t = 0; t < count; ++t)
            for (int e = 0; e < 3; ++e) {
                const int a = ListNumber(m_corners[t][e]), b = ListNumber(m_corners[t][(e + 1) % 3]);
                if (a != b) ++lowStart[static_cast<size_t>(std::min(a, b)) + 1];
            }
        for (size_t v = 0; v < static_cast<size_t>(vertexLists); ++v) lowStart[v + 1] += lowStart[v];
        struct SEdgeUse {
            int triangle, corner, high;
        };
        std::vector<SEdgeUse> byLow(static_cast<size_t>(lowStart.back()));
        {
            std::vector<int> fill(lowStart.begin(), lowStart.end() - 1);
            for (size_t t = 0; t < count; ++t)
                for (int e = 0; e < 3; ++e) {
                    const int a = ListNumber(m_corners[t][e]), b = ListNumber(m_corners[t][(e + 1) % 3]);
                    if (a == b) {
                        m_reach[t][e] = a;
                        continue;
                    }
                    byLow[static_cast<size_t>(fill[static_cast<size_t>(std::min(a, b))]++)] = {static_cast<int>(t), e, std::max(a, b)};
                }
        }
        // Within the uses of one lower end, one list per upper end: the
        // stamp says which lower end last numbered an upper end's list.
        int lists = vertexLists;
        {
            std::vector<int> stamp(static_cast<size_t>(vertexLists), -1), listOf(static_cast<size_t>(vertexLists), 0);
            for (int low = 0; low < vertexLists; ++low)
                for (int i = lowStart[static_cast<size_t>(low)]; i < lowStart[static_cast<size_t>(low) + 1]; ++i) {
                    const SEdgeUse& use = byLow[static_cast<size_t>(i)];
                    if (stamp[static_cast<size_t>(use.high)] != low) {
                        stamp[static_cast<size_t>(use.high)] = low;
                        listOf[static_cast<size_t>(use.high)] = lists++;
                    }
                    m_reach[static_cast<size_t>(use.triangle)][use.corner] = listOf[static_cast<size_t>(use.high)];
                }
        }
        // The lists' entries, each candidate once per list it is in.
        m_listStart.assign(static_cast<size_t>(lists) + 1, 0);
        auto forEachList = [&](size_t t, auto&& visit) {
            int seen[6];
            int n = 0;
            auto once = [&](int list) {
                for (int k = 0; k < n; ++k)
                    if (seen[k] == list) return;
                seen[n++] = list;
                visit(list);
            };
            for (int c = 0; c < 3; ++c) once(ListNumber(m_corners[t][c]));
            for (int e = 0; e < 3; ++e) once(m_reach[t][e]);
        };
        for (size_t t = 0; t < count; ++t) forEachList(t, [&](int list) { ++m_listStart[static_cast<size_t>(list) + 1]; });
        for (size_t l = 0; l < static_cast<size_t>(lists); ++l) m_listStart[l + 1] += m_listStart[l];
        m_entries.resize(static_cast<size_t>(m_listStart.back()));
        m_cursor.assign(m_listStart.begin(), m_listStart.end() - 1);
        for (size_t t = 0; t < count; ++t)
            forEachList(t, [&](int list) { m_entries[static_cast<size_t>(m_cursor[static_cast<size_t>(list)]++)] = static_cast<int>(t); });
        m_cursor.assign(m_listStart.begin(), m_listStart.end() - 1);
    }

    // The first untaken candidate of the list, or -1; the list's cursor moves past the taken ones for good.
    int FirstUntaken(int list) {
        int& at = m_cursor[static_cast<size_t>(list)];
        const int end = m_listStart[static_cast<size_t>(list) + 1];
        while (at < end && Taken(m_entries[static_cast<size_t>(at)])) ++at;
        return at < end ? m_entries[static_cast<size_t>(at)] : -1;
    }

    // The lowest untaken candidate sharing an edge with t
    // (CTriangle::SharesEdgeWith), or -1 when none is left.
    int NextNeighbour(int t) {
        int best = -1;
        for (int e = 0; e < 3; ++e) {
            const int first = FirstUntaken(m_reach[static_cast<size_t>(t)][e]);
            if (first >= 0 && (best < 0 || first < best)) best = first;
        }
        return best;
    }

    // Whether t's edge e (both ends known) has another user: another
    // candidate on it, or t itself twice through a repeated corner.
    bool EdgeShared(int t, int e) const {
        const std::array<int, 3>& c = m_corners[static_cast<size_t>(t)];
        const int a = c[e], b = c[(e + 1) % 3];
        if (a == b) return true;
        const int list = m_reach[static_cast<size_t>(t)][e];
        if (m_listStart[static_cast<size_t>(list) + 1] - m_listStart[static_cast<size_t>(list)] > 1) return true;
        return (c[0] == a) + (c[1] == a) + (c[2] == a) > 1;
    }

    std::vector<CTriangle*> m_triangles;
    std::vector<std::array<int, 3>> m_corners;  // vertex numbers, -1 for an empty corner
    int m_vertexCount = 0;
    std::vector<std::array<int, 3>> m_reach;  // per candidate and edge, the list of the triangles across it
    std::vector<int> m_listStart, m_entries;  // the lists, flat
    std::vector<int> m_cursor;  // per list, where its first untaken entry may be
    std::vector<uint8_t> m_taken;
    std::vector<int> m_order;  // the candidates the last Run took, in order
    int m_seed = -1;
    bool m_freshTags = false;
};
}  // namespace

void CTriangle::CollectSelectedPatch(CPolygon& patch) {
    if (group == nullptr) {
        Take(patch, this);
        return;
    }
    CSelectedFlood flood(*group, this, false);
    flood.Run(flood.Seed(), patch);
}

void CTriangle::CollectSelectedPatches(const CGroup& group, std::vector<std::unique_ptr<CPolygon>>& patches,
                                       bool withBorders, bool freshTags) {
    CSelectedFlood flood(group, nullptr, freshTags);
    for (int i = 0; i < flood.Count(); ++i) {
        if (flood.Taken(i)) continue;
        auto patch = std::make_unique<CPolygon>();
        flood.Run(i, *patch);
        if (withBorders) flood.BuildBorder(*patch);
        patches.push_back(std::move(patch));
    }
}

void CTriangle::CollectUVElement(CPolygon& patch) {
    // A visit walks its corners' triangle lists, corner by corner.
    struct SCornerScan {
        CTriangle* triangle;
        int corner;
        int next;  // index in that corner's triangle list
    };
    Take(patch, this);
    std::vector<SCornerScan> stack{{this, 0, 0}};
    while (!stack.empty()) {
        SCornerScan& visit = stack.back();
        CTriangle* entered = nullptr;
        while (entered == nullptr && visit.corner < 3) {
            const CVertex* corner = visit.triangle->vertices[visit.corner];
            if (corner == nullptr || visit.next >= corner->triangles.GetSize()) {
                ++visit.corner;
                visit.next = 0;
                continue;
            }
            CTriangle* candidate = corner->triangles[visit.next++];
            if (candidate->tag == 0 && visit.triangle->SharesEdgeWith(candidate) &&
                visit.triangle->SharesTexCoordEdgeWith(candidate))
                entered = candidate;
        }
        if (entered == nullptr) {
            stack.pop_back();
            continue;
        }
        Take(patch, entered);
        stack.push_back({entered, 0, 0});  // invalidates visit
    }
}

std::unique_ptr<CPolygon> CTriangle::NewCoplanarPolygon(bool resetTags, float tolerance) {
    auto patch = std::make_unique<CPolygon>();
    CollectCoplanarPatch(*patch, tolerance, faceNormal);
    if (resetTags && group != nullptr)
        for (CTriangle* triangle : group->triangles) triangle->tag = 0;
    return patch;
}

void CTriangle::SelectCoplanarPatch(bool select) {
    if (!visible) return;
    NewCoplanarPolygon(true, 0.0f)->Select(select);
}
