#pragma once
// Constrained re-triangulation of one flat patch of the Intersect command.
// The patch's points are projected on a coordinate plane; the patch's border
// is triangulated, the other points are added inside it, the constraint
// edges (the pieces of the intersection loops) are made edges, and the rest
// is made Delaunay (CPlanarTriangulation). The new triangles cover exactly
// the border's area and face the patch's way.

#include <vector>

#include "intersect/IntersectLoops.h"
#include "model/Vector3.h"
#include "platform/ObArray.h"

class CGroup;
class CSmoothingGroup;
class CTriangle;
class CVertex;
class CVertexArray;

// Fills group (and smoothing group) with new triangles on the given points
// (at least 3), following the constraint edges, each facing the normal.
// axis (0, 1 or 2) names the projection plane; border is the patch's outline
// (vertices among the points) in that plane. Points outside the border, and
// constraints with an end that is no point (nor within 0.001 of one), are
// left out. Makes nothing when the border is not a simple polygon. Two calls
// on equal input make the same triangles in the same order. Shows no message.
void RetriangulatePatch(CGroup* group, CSmoothingGroup* smoothingGroup, const CGrowArray<CVertex*>& points,
                        const CEdgeList& constraints, const CVector3& normal, int axis,
                        const CVertexArray& border);

// The same, starting from the patch's own triangles instead of its border:
// the patch may have any outline, holes included. The points must hold
// every corner of the patch's triangles. False, making nothing, when the
// triangles overlap along an edge.
bool RetriangulatePatchTriangles(CGroup* group, CSmoothingGroup* smoothingGroup, const CGrowArray<CVertex*>& points,
                                 const CEdgeList& constraints, const CVector3& normal, int axis,
                                 const CObjArray<CTriangle>& patch);
