#pragma once
// Cut segments and intersection loops of the Intersect command. The command
// finds every point of a cut several times (once per triangle pair and pair
// order), so the lookups here keep its vertices and segments free of
// duplicates; the segments are then chained into loops, and each loop is
// simplified into the closed list of edges that the re-triangulation follows.
// Positions are compared by the sum of the absolute coordinate differences.

#include "model/GrowArray.h"

class CEdge;
class CVertex;
class CVertexArray;

using CEdgeList = CGrowArray<CEdge*>;
using CLoopList = CGrowArray<CEdgeList>;

// Nearness of vertices and of linked segment ends.
constexpr float kLoopVertexTolerance = 0.001f;
// Nearness of the ends of equal segments.
constexpr float kLoopEdgeTolerance = 1e-4f;

// The first vertex of the list within 0.001 of the vertex, its index written
// through index (when not null); null and -1 when there is none.
CVertex* FindVertex(const CGrowArray<CVertex*>& list, const CVertex* vertex, int* index);

// The first segment of the list joining the same two places as the edge, in
// either direction, each end within 1e-4; null when there is none.
CEdge* FindEdge(const CEdgeList& list, const CEdge* edge);

// Chains the segments into loops of at least 3 segments each (each segment's
// first end within 0.001 of the previous one's second end) and appends them to
// loops. A segment that links by its second end is reversed in place, so the
// caller's segments stay reversed; the list's count and order do not change.
// Chains of 1 or 2 segments go back to the end of the work for at most 3
// retries; false when the retries run out, true otherwise (including when 2
// or fewer segments are left over, which then join no loop). Loops found
// before giving up stay in loops.
bool SplitIntoLoops(CEdgeList& segments, CLoopList& loops);

// The loop's vertices (the first end of each segment) less those on a
// straight line between their neighbours (bent by a sine of at most 1e-4),
// closed into a polygon of new edges: vertex 0 to 1, ..., the last back to 0. A straight run that lost at
// least 3 vertices and whose ends lie more than 20 apart keeps one new vertex
// halfway, appended to newVertices. Dropped vertices keep their tag set (the
// caller clears them). Returns false, adding nothing to edges, when no vertex
// is left. The caller owns and deletes the new edges.
bool SimplifyLoop(const CEdgeList& loop, CVertexArray& newVertices, CEdgeList& edges);
