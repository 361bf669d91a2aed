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
// untagged selected triangles that share an edge with it, in list order; a
// triangle passed over once can never become enterable later (tags are only
// ever set), so each visit only needs its own edge neighbours, sorted by
// their place in the list. Those come from the triangles around each vertex,
// gathered once in flat arrays, so no visit scans the whole group.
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
        BuildStars(corners);
        m_taken.assign(m_triangles.size(), 0);
        m_shared.assign(m_triangles.size(), 0);
    }

    int Count() const { return static_cast<int>(m_triangles.size()); }
    int Seed() const { return m_seed; }
    bool Taken(int index) const { return m_taken[static_cast<size_t>(index)] != 0; }

    // The depth-first walk from candidate start, appending to the patch.
    void Run(int start, CPolygon& patch) {
        m_pool.clear();
        m_order.clear();
        Take(start, patch);
        std::vector<SVisit> stack{Neighbours(start)};
        while (!stack.empty()) {
            SVisit& visit = stack.back();
            int entered = -1;
            while (entered < 0 && visit.next < visit.end) {
                const int candidate = m_pool[visit.next++];
                if (!Taken(candidate)) entered = candidate;
            }
            if (entered < 0) {
                // Its neighbours are the last range of the pool.
                m_pool.resize(visit.begin);
                stack.pop_back();
                continue;
            }
            Take(entered, patch);
            stack.push_back(Neighbours(entered));  // invalidates visit
        }
    }

    // The border edges of the patch the last Run gathered, as
    // CPolygon::BuildBorderEdges(true) finds them. An edge is used by another
    // patch triangle exactly when another candidate has both its ends (such
    // a candidate shares the edge, so the flood took it into this patch), so
    // the counts come from the candidates around the edge's first end, as
    // the walk counted them on its visit. Two
    // different triangles never give the same border edge; one triangle with
    // a repeated corner can, and it is listed once.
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
                if ((m_shared[static_cast<size_t>(t)] & (1u << e)) != 0) continue;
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
    struct SVisit {
        size_t begin, next, end;  // the visit's neighbours in m_pool, and the next to look at
    };

    void Take(int index, CPolygon& patch) {
        m_taken[static_cast<size_t>(index)] = 1;
        CTriangle* triangle = m_triangles[static_cast<size_t>(index)];
        if (!m_freshTags) triangle->tag = 1;
        patch.triangles.Add(triangle);
        m_order.push_back(index);
    }

    // The vertices numbered, and for each the candidates using it (once per
    // corner, in candidate order).
    void BuildStars(const std::vector<std::array<const CVertex*, 3>>& corners) {
        const size_t count = corners.size();
        m_corners.resize(count);
        // A closed mesh has about half as many vertices as triangles; the
        // index grows when there are more.
        CAddressIndex<const void*> ids(count / 2 + 1);
        std::vector<int> uses;
        uses.reserve(count / 2 + 1);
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
                    id = ids.Insert(vertex, static_cast<int>(uses.size()));
                    if (id == static_cast<int>(uses.size())) uses.push_back(0);
                    ++uses[static_cast<size_t>(id)];
                }
                m_corners[t][c] = id;
            }
        }
        m_starStart.assign(uses.size() + 1, 0);
        for (size_t v = 0; v < uses.size(); ++v) m_starStart[v + 1] = m_starStart[v] + uses[v];
        m_stars.resize(static_cast<size_t>(m_starStart.back()));
        std::vector<int> fill(m_starStart.begin(), m_starStart.end() - 1);
        for (size_t t = 0; t < count; ++t)
            for (int id : m_corners[t])
                if (id >= 0) m_stars[static_cast<size_t>(fill[static_cast<size_t>(id)]++)] = static_cast<int>(t);
    }

    bool HasVertex(int t, int id) const {
        const std::array<int, 3>& c = m_corners[static_cast<size_t>(t)];
        return c[0] == id || c[1] == id || c[2] == id;
    }

    // Appends to m_pool, sorted and once each, the other candidates that
    // have both vertices of one of t's edges (CTriangle::SharesEdgeWith).
    SVisit Neighbours(int t) {
        const size_t begin = m_pool.size();
        const std::array<int, 3>& c = m_corners[static_cast<size_t>(t)];
        for (int e = 0; e < 3; ++e) {
            const int a = c[e], b = c[(e + 1) % 3];
            if (a >= 0 || b >= 0) {
                // Every triangle with both ends is in the star of a known end.
                // The star entries with both ends (t itself once per corner
                // at the known end) are counted for the border as well.
                const int known = a >= 0 ? a : b, other = a >= 0 ? b : a;
                int users = 0;
                for (int i = m_starStart[static_cast<size_t>(known)]; i < m_starStart[static_cast<size_t>(known) + 1]; ++i) {
                    const int u = m_stars[static_cast<size_t>(i)];
                    if (!HasVertex(u, other)) continue;
                    ++users;
                    if (u != t) m_pool.push_back(u);
                }
                if (users > 1) m_shared[static_cast<size_t>(t)] |= static_cast<uint8_t>(1u << e);
            } else {
                // An edge between two empty corners: any candidate with an empty corner.
                for (int u = 0; u < Count(); ++u)
                    if (u != t && HasVertex(u, -1)) m_pool.push_back(u);
            }
        }
        // Usually a handful: sorted in place by insertion.
        const auto first = m_pool.begin() + static_cast<std::ptrdiff_t>(begin);
        if (m_pool.end() - first > 32) {
            std::sort(first, m_pool.end());
        } else {
            for (auto i = first + (first != m_pool.end() ? 1 : 0); i < m_pool.end(); ++i) {
                const int value = *i;
                auto j = i;
                for (; j > first && *(j - 1) > value; --j) *j = *(j - 1);
                *j = value;
            }
        }
        m_pool.erase(std::unique(m_pool.begin() + static_cast<std::ptrdiff_t>(begin), m_pool.end()), m_pool.end());
        return {begin, begin, m_pool.size()};
    }

    std::vector<CTriangle*> m_triangles;
    std::vector<std::array<int, 3>> m_corners;  // vertex numbers, -1 for an empty corner
    std::vector<int> m_starStart, m_stars;
    std::vector<uint8_t> m_taken;
    std::vector<uint8_t> m_shared;  // per candidate: bit e set when its edge e has more than one user
    std::vector<int> m_pool;  // the neighbours of the visits on the stack, one range each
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
