#pragma once
// Constrained re-triangulation of one flat patch of the Intersect command.
// The patch's points are projected on a coordinate plane and triangulated by
// Delaunay insertion inside a large super triangle; triangles whose centroid
// lies outside the patch's border are dropped; the triangles crossed by a
// constraint edge (a piece of an intersection loop) have their shared edges
// turned so the cut shows as edges; every new triangle faces the patch's way.
// All planar objects live only during the call.

#include <vector>

#include "intersect/IntersectLoops.h"
#include "model/Vector3.h"

class CEdgeVertex2D;
class CGroup;
class CSmoothingGroup;
class CTriangle2D;
class CVertex;
class CVertexArray;

// Fills group (and smoothing group) with new triangles on the given points
// (at least 3), following the constraint edges, each facing the normal.
// axis (0, 1 or 2) names the projection plane; border is the patch's outline
// in that plane. Two calls on equal input make the same triangles in the same
// order. Shows no message.
void RetriangulatePatch(CGroup* group, CSmoothingGroup* smoothingGroup, const CGrowArray<CVertex*>& points,
                        const CEdgeList& constraints, const CVector3& normal, int axis,
                        const CVertexArray& border);

// Bowyer-Watson insertion of every point, in order, into the triangles (which
// start as the super triangle a, b, c, running clockwise); at the end the
// triangles on a super corner are destroyed. Triangles stay clockwise.
void DelaunayInsert(const std::vector<CEdgeVertex2D*>& points, std::vector<CTriangle2D*>& triangles,
                    const CEdgeVertex2D* a, const CEdgeVertex2D* b, const CEdgeVertex2D* c);

// The border filter: a triangle whose centroid lies outside the border is
// destroyed.
class CBorderFilter {
public:
    CBorderFilter(const CVertexArray& border, int axis) : m_border(border), m_axis(axis) {}
    // True, after destroying the triangle, when its centroid is outside.
    bool IsOutsideBorder(CTriangle2D* triangle) const;

private:
    const CVertexArray& m_border;
    int m_axis;
};
