#pragma once
// The cut segments of the Intersect command: every selected triangle of each
// group tested against every selected triangle of every other group, in both
// orders, each crossing kept once as an edge between shared new vertices.

#include "intersect/IntersectLoops.h"
#include "model/VertexArray.h"

class CTriangle;
class CZelkDoc;

// The working data of one run; whatever was not handed to the document is
// freed with it.
struct SIntersectRun {
    CEdgeList cutSegments;
    CVertexArray newVertices;
    CGrowArray<CTriangle*> cutTriangles;  // in the order of first recording
    CLoopList loops;
    CLoopList loopEdgeLists;

    SIntersectRun() = default;
    SIntersectRun(const SIntersectRun&) = delete;
    SIntersectRun& operator=(const SIntersectRun&) = delete;
    ~SIntersectRun();
};

// Collects the segments along which the selected triangles of different
// groups cross (the selection flags decide, hidden groups included), in group,
// triangle and pair order. Coplanar pairs give nothing; a segment shorter
// than 0.001 (summed over the axes) gives no segment but still records its
// pair's triangles as cut. Ends of segments on the same first triangle within
// 0.001 share one vertex; a segment found again (either direction) is kept
// once; each triangle of a recorded pair is recorded once, the second first.
void CollectCutSegments(CZelkDoc& doc, SIntersectRun& run);
