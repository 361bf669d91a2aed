#include "intersect/EdgeRegions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "intersect/PlaceSeams.h"

#include "model/Triangle.h"
#include "model/TriangleWalk.h"
#include "model/Vertex.h"

namespace {

// Union-find over indices, by path halving; the smaller index is the root.
class CUnion {
public:
    explicit CUnion(size_t count) : m_parent(count) {
        for (size_t i = 0; i < count; ++i) m_parent[i] = static_cast<int>(i);
    }
    int Root(int i) {
        while (m_parent[static_cast<size_t>(i)] != i) {
            const int up = m_parent[static_cast<size_t>(m_parent[static_cast<size_t>(i)])];
            m_parent[static_cast<size_t>(i)] = up;
            i = up;
        }
        return i;
    }
    // Joins b's set to the set of root a; returns the joined set's root.
    int JoinRoot(int a, int b) {
        b = Root(b);
        if (a == b) return a;
        m_parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        return std::min(a, b);
    }

private:
    std::vector<int> m_parent;
};

}  // namespace

std::vector<std::vector<int>> EdgeRegions(const std::vector<CTriangle*>& triangles, const CEdgeJoin& join,
                                          size_t joinedBelow) {
    CEdgeRegionsBuilder builder(triangles.size());
    ForEachTriangleAndCornersFetchingAhead(triangles, [&](const CTriangle* t) { builder.Add(t); });
    return builder.Regions(join, joinedBelow);
}

// The corners as dense vertex numbers, and per vertex number the triangles
// having it: the walk below reads only these small arrays. The numbers are
// kept in the vertices' scratch listIndex meanwhile (the triangles mostly
// meet their vertices in the order they were made, where a table of
// addresses would be read at random).
CEdgeRegionsBuilder::CEdgeRegionsBuilder(size_t expected) { m_corners.reserve(3 * expected); }

CEdgeRegionsBuilder::~CEdgeRegionsBuilder() { GiveBackNumbers(); }

void CEdgeRegionsBuilder::Add(const CTriangle* t) {
    for (int k = 0; k < 3; ++k) {
        CVertex* v = t->vertices[k];
        int32_t number = NumberedPositionIn(m_vertices, v);
        if (number < 0) {
            number = static_cast<int32_t>(m_vertices.size());
            m_vertices.push_back(v);
            m_saved.push_back(v->listIndex);
            v->listIndex = number;
        }
        m_corners.push_back(number);
    }
}

void CEdgeRegionsBuilder::GiveBackNumbers() {
    constexpr size_t kVertexLead = 16;
    for (size_t n = 0; n < m_saved.size(); ++n) {
        if (n + kVertexLead < m_saved.size()) __builtin_prefetch(m_vertices[n + kVertexLead]);
        m_vertices[n]->listIndex = m_saved[n];
    }
    m_saved.clear();
}

std::vector<std::vector<int>> CEdgeRegionsBuilder::Regions(const CEdgeJoin& join, size_t joinedBelow, bool byPlace) {
    GiveBackNumbers();
    const std::vector<int>& corners = m_corners;
    const std::vector<CVertex*>& vertices = m_vertices;
    const size_t count = corners.size() / 3;
    // Per vertex number, where its triangles start in having and where they
    // end, side by side: the walk below reads both for each corner.
    struct SRange {
        int start = 0, end = 0;
    };
    std::vector<SRange> range(vertices.size() + 1);
    for (const int c : corners) ++range[static_cast<size_t>(c) + 1].start;
    for (size_t n = 1; n < range.size(); ++n) range[n].start += range[n - 1].start;
    for (SRange& r : range) r.end = r.start;
    // Every entry is written before it is read: no need to clear it first.
    const std::unique_ptr<int[]> havingList(new int[corners.size()]);
    int* const having = havingList.get();
    for (size_t i = 0; i < corners.size(); ++i) {
        SRange& r = range[static_cast<size_t>(corners[i])];
        // A triangle with a corner twice is listed at that vertex once.
        if (r.end > r.start && having[r.end - 1] == static_cast<int>(i / 3)) continue;
        having[r.end++] = static_cast<int>(i / 3);
    }

    CUnion regions(count);
    // Per triangle, a bit for each edge another triangle shares by vertex
    // objects (kept only when pairing by place).
    std::vector<uint8_t> shared(byPlace ? count : 0, 0);
    // The triangles having an edge are those of one end's list that have the
    // other end as a corner, read from the list's top down to just above the
    // triangle asking (each pair sharing the edge once: from the triangle of
    // lower index; each list holds its triangles in ascending order), each
    // triangle's corners compared with the other end: they lie close by, as
    // neighbours were mostly made together, and the compares take no turns
    // that are hard to foresee.
    // The root of the asking triangle's set, found at its first join and kept
    // through the joins it makes (no other join happens meanwhile).
    int selfRoot = -1;
    // Triangle j > i shares edge k of triangle i, from u to v as i has it.
    auto found = [&](size_t i, int k, int j, int u, int v) {
        const int* c = corners.data() + static_cast<size_t>(j) * 3;
        if (byPlace) {
            shared[i] |= static_cast<uint8_t>(1 << k);
            for (int n = 0; n < 3; ++n)
                if ((c[n] == u && c[(n + 1) % 3] == v) || (c[n] == v && c[(n + 1) % 3] == u))
                    shared[static_cast<size_t>(j)] |= static_cast<uint8_t>(1 << n);
        }
        if (static_cast<size_t>(j) >= joinedBelow &&
            !join(static_cast<int>(i), j, vertices[static_cast<size_t>(u)], vertices[static_cast<size_t>(v)]))
            return;
        if (selfRoot < 0) selfRoot = regions.Root(static_cast<int>(i));
        selfRoot = regions.JoinRoot(selfRoot, j);
    };
    // Edge k of triangle i alone, by the shorter of its ends' lists.
    auto edgeByShorterList = [&](size_t i, int k) {
        const int a = corners[i * 3 + static_cast<size_t>(k)], b = corners[i * 3 + static_cast<size_t>((k + 1) % 3)];
        if (a == b) return;
        const int self = static_cast<int>(i);
        const SRange ra = range[static_cast<size_t>(a)], rb = range[static_cast<size_t>(b)];
        const int* at = having + ra.start;
        const int* end = having + ra.end;
        int other = b;
        if (rb.end - rb.start < end - at) {
            at = having + rb.start;
            end = having + rb.end;
            other = a;
        }
        for (const int* p = end; p > at && p[-1] > self;) {
            const int j = *--p;
            const int* c = corners.data() + static_cast<size_t>(j) * 3;
            if ((c[0] != other) & (c[1] != other) & (c[2] != other)) continue;
            found(i, k, j, a, b);
        }
    };
    // A list longer than this is not read for two edges at once: its
    // other end's may be much shorter (a corner that many triangles share).
    constexpr int kReadWhole = 32;
    for (size_t i = 0; i < count; ++i) {
        selfRoot = -1;
        const int self = static_cast<int>(i);
        const int a = corners[i * 3], b = corners[i * 3 + 1], c = corners[i * 3 + 2];
        if (a == b || b == c || c == a) {
            for (int k = 0; k < 3; ++k) edgeByShorterList(i, k);
            continue;
        }
        // The list of a tells both edges from a (a-b, edge 0, and c-a, edge
        // 2), that of b the third: two lists read where three would be.
        const SRange ra = range[static_cast<size_t>(a)];
        if (ra.end - ra.start > kReadWhole) {
            edgeByShorterList(i, 0);
            edgeByShorterList(i, 2);
        } else {
            for (const int* p = having + ra.end; p > having + ra.start && p[-1] > self;) {
                const int j = *--p;
                const int* cj = corners.data() + static_cast<size_t>(j) * 3;
                const bool hasB = (cj[0] == b) | (cj[1] == b) | (cj[2] == b);
                const bool hasC = (cj[0] == c) | (cj[1] == c) | (cj[2] == c);
                if (hasB) found(i, 0, j, a, b);
                if (hasC) found(i, 2, j, c, a);
            }
        }
        edgeByShorterList(i, 1);
    }

    if (byPlace) {
        std::vector<SPlaceEdge> loose;
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) {
                const int a = corners[i * 3 + k], b = corners[i * 3 + (k + 1) % 3];
                if (a == b || (shared[i] & (1 << k)) != 0) continue;
                loose.push_back({vertices[static_cast<size_t>(a)], vertices[static_cast<size_t>(b)], static_cast<int>(i), 0, 1});
            }
        if (!loose.empty()) {
            // Each pair of triangles once, however many of their edges lie on each other.
            std::set<std::pair<int, int>> asked;
            CPlaceSeams(loose).ForEachOverlap([&](size_t x, size_t y) {
                int low = loose[x].owner, high = loose[y].owner;
                const SPlaceEdge& later = low > high ? loose[x] : loose[y];
                if (low > high) std::swap(low, high);
                if (low == high || !asked.insert({low, high}).second) return;
                if (static_cast<size_t>(high) >= joinedBelow && !join(low, high, later.from, later.to)) return;
                regions.JoinRoot(regions.Root(low), high);
            });
        }
    }

    std::vector<std::vector<int>> result;
    std::vector<int> regionOf(count, -1);
    for (size_t i = 0; i < count; ++i) {
        int& region = regionOf[static_cast<size_t>(regions.Root(static_cast<int>(i)))];
        if (region < 0) {
            region = static_cast<int>(result.size());
            result.emplace_back();
        }
        result[static_cast<size_t>(region)].push_back(static_cast<int>(i));
    }
    return result;
}
