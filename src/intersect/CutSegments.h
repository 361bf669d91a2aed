#pragma once
// The cut segments of the Intersect command: every selected triangle of each
// group tested against every selected triangle of every other group, in both
// orders, each crossing kept once as an edge between vertices that both
// surfaces share.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "intersect/BoxGrid.h"
#include "intersect/EdgeList.h"
#include "model/VertexArray.h"

class CTriangle;
class CZelkDoc;

// What the cut left on one triangle: the segments along which it was
// crossed, and the points where it was only touched.
struct STriangleCut {
    std::vector<CEdge*> segments;
    std::vector<CVertex*> points;
};

using CTriangleCuts = std::unordered_map<const CTriangle*, STriangleCut>;
// For a triangle, the triangles of the other group that lie in its plane and overlap it.
using CCoplanarPartners = std::unordered_map<const CTriangle*, std::vector<const CTriangle*>>;

// The selected triangles of one group in list order, with their boxes and the
// bounds of all of them.
struct SSelectedTriangles {
    std::vector<CTriangle*> triangles;
    std::vector<SBox> boxes;  // TriangleBox of each
    SBox bounds{};
};
// One entry per group of the working state, empty where none is selected.
using CSelectedByGroup = std::vector<SSelectedTriangles>;

// Turns the corner bounds of the selection into the pair search's boxes
// (TriangleBox: the test margin added) and bounds them per group.
void GiveTestMargins(CSelectedByGroup& selected);

// The working data of one run; whatever was not handed to the document is
// freed with it.
struct SIntersectRun {
    CEdgeList cutSegments;
    CVertexArray newVertices;
    CGrowArray<CTriangle*> cutTriangles;  // in the order of first recording
    CTriangleCuts cuts;                   // for every cut triangle
    CCoplanarPartners coplanarPartners;

    SIntersectRun() = default;
    SIntersectRun(const SIntersectRun&) = delete;
    SIntersectRun& operator=(const SIntersectRun&) = delete;
    ~SIntersectRun();
};

// Collects the segments along which the selected triangles of different
// groups cross (the selection flags decide, hidden groups included), in group,
// triangle and pair order. A point of the cut is one vertex for every pair
// that finds it (within kCutVertexTolerance), and a corner of a crossing
// triangle when it lies there; a segment found again (either direction) is
// kept once. A crossing shorter than that tolerance gives no segment but a
// touching point on both triangles. Each triangle of a crossing pair is
// recorded once as cut, the second first. Coplanar pairs give no segment;
// overlapping ones are recorded as partners.
// The work the search did, when asked for: triangle pairs given to the
// exact test, boxes put in grids, grid entries looked at.
struct SCutSearchWork {
    int64_t pairsTested = 0;
    int64_t boxesGridded = 0;
    int64_t gridEntriesVisited = 0;
};
void CollectCutSegments(CZelkDoc& doc, SIntersectRun& run, SCutSearchWork* work = nullptr);

// Calls visit(t1, t2) for every pair of selected triangles of two different
// groups (t1 of the earlier group) whose boxes overlap, in group, triangle and
// pair order: the pairs that can meet. Counts the search's work when asked.
void ForEachCandidatePair(const CSelectedByGroup& selected, const std::function<void(CTriangle*, CTriangle*)>& visit,
                          SCutSearchWork* work = nullptr);
// The same for the selection already collected, boxes and all (freed here:
// on a large model it is large).
void CollectCutSegments(CSelectedByGroup selected, SIntersectRun& run, SCutSearchWork* work = nullptr);


// Some cut triangle, or a triangle of its group joining it along an edge, is
// thinner (its least height) than the cut can tell two points apart: cutting
// would merge points across it. Triangles without area do not count.
bool HasTooThinCutTriangle(const SIntersectRun& run);
