#pragma once
// Triangles gathered into regions joined by shared edges. The neighbours are
// found in small arrays of vertex numbers made in one pass over the
// triangles: a walk over each corner's triangle list would visit every
// neighbour's triangle object, which on a large model costs a cache miss each.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CTriangle;
class CVertex;

// Decides whether the triangles of indices a and b, which share the edge u-v,
// lie in one region.
using CEdgeJoin = std::function<bool(int a, int b, const CVertex* u, const CVertex* v)>;

// The regions of the triangles: each a list of indices into triangles, in
// increasing order; regions ordered by their first index. Two triangles
// sharing an edge (the same two vertex objects) are in one region when join
// says so; join is asked once for each such pair, a < b, but for pairs both
// below joinedBelow, which always lie in one region (join is not asked: on a
// large model these are most of the pairs).
std::vector<std::vector<int>> EdgeRegions(const std::vector<CTriangle*>& triangles, const CEdgeJoin& join,
                                          size_t joinedBelow = 0);

// EdgeRegions in two steps, for a caller that picks the triangles in a pass
// of its own: Add numbers a triangle's corners while the caller has it at
// hand, Regions then gathers the triangles added, by their order of adding.
// Meanwhile the corners hold their numbers in their scratch listIndex, given
// back by Regions (or when the builder goes, if Regions was not asked).
class CEdgeRegionsBuilder {
public:
    explicit CEdgeRegionsBuilder(size_t expected = 0);
    ~CEdgeRegionsBuilder();
    CEdgeRegionsBuilder(const CEdgeRegionsBuilder&) = delete;
    CEdgeRegionsBuilder& operator=(const CEdgeRegionsBuilder&) = delete;

    void Add(const CTriangle* triangle);
    // byPlace: an edge that no other triangle added shares by its two
    // vertex objects is also paired by place (CPlaceSeams): with the edges
    // of others on the same two places or, where a vertex lies on a
    // neighbour's edge, on one line and lying on it along a length. join is
    // asked of such a pair with the edge's ends as the later triangle holds them.
    std::vector<std::vector<int>> Regions(const CEdgeJoin& join, size_t joinedBelow = 0, bool byPlace = false);

private:
    void GiveBackNumbers();

    std::vector<int> m_corners;      // three vertex numbers per triangle added
    std::vector<CVertex*> m_vertices;  // by number
    std::vector<int32_t> m_saved;      // by number: the vertex's listIndex before
};
