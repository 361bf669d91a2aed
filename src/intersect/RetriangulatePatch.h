#pragma once
// Constrained re-triangulation of one flat patch of the Intersect command.
// The patch's points are projected on a coordinate plane; the patch's own
// triangles are the start, the other points are added inside them, the
// constraint edges (the pieces of the intersection loops) are made edges,
// and the rest is made Delaunay (CPlanarTriangulation). The new triangles
// cover exactly the patch's area and face the patch's way.

#include <utility>
#include <vector>

#include "intersect/EdgeList.h"
#include "model/Vector3.h"
#include "model/Vertex.h"
#include "platform/ObArray.h"

class CGroup;
class CSmoothingGroup;
class CTriangle;

// The vertex's place in points, read from its scratch listIndex (the scheme
// of NumberedPositionIn): -1 when points does not hold it at that number.
// Numbering a list in one pass replaces a map from vertex to place.
inline int NumberedPointIn(const CGrowArray<CVertex*>& points, const CVertex* vertex) {
    const int32_t index = vertex->listIndex;
    return index >= 0 && index < points.GetCount() && points.GetAt(index) == vertex ? index : -1;
}

// Appends the vertex to points unless it is there, numbering it.
inline void AddNumberedPoint(CGrowArray<CVertex*>& points, CVertex* vertex) {
    if (NumberedPointIn(points, vertex) >= 0) return;
    vertex->listIndex = points.GetCount();
    points.Add(vertex);
}

// Fills group (and smoothing group) with new triangles on the given points,
// starting from the patch's own triangles (any outline, holes included; the
// points must hold every corner of them), following the constraint edges,
// each facing the normal. axis (0, 1 or 2) names the projection plane.
// Constraints with an end that is no point are left out. A point that lies
// on an edge of the patch's triangles within the cut's vertex tolerance
// splits that edge, even when found a hair off it. A point that falls
// on another one in the plane is made that one, and the pair (point, the one
// standing for it) is appended to merged when given, so that the caller can
// make every other user of the point agree. The edges of the new triangles
// that follow the constraints are appended to cutEdges when given (where a
// constraint could not be made, every edge between two of their ends, since
// the cut may pass along any of them). Two calls on equal input make the
// same triangles in the same order. False, making nothing, when the
// triangles overlap along an edge. Shows no message. Numbers the points in
// their scratch listIndex.
bool RetriangulatePatchTriangles(CGroup* group, CSmoothingGroup* smoothingGroup, const CGrowArray<CVertex*>& points,
                                 const CEdgeList& constraints, const CVector3& normal, int axis,
                                 const CObjArray<CTriangle>& patch,
                                 std::vector<std::pair<CVertex*, CVertex*>>* merged = nullptr,
                                 std::vector<std::pair<CVertex*, CVertex*>>* cutEdges = nullptr);
