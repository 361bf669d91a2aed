#pragma once
// A triangle of three planar points (not owned), in the order in which it
// was cut or made. The ear clipping of outlines and the Delaunay
// re-triangulation of the Intersect command both produce these.

#include <cstdint>
#include <memory>

#include "platform/Object.h"

class CEdge2D;
class CEdgeVertex2D;
class CGroup;
class CSmoothingGroup;

class CTriangle2D : public CObject {
public:
    CEdgeVertex2D* corners[3] = {nullptr, nullptr, nullptr};  // not owned
    uint8_t marked = 0;  // scratch flag of the users

    CTriangle2D(CEdgeVertex2D* c0, CEdgeVertex2D* c1, CEdgeVertex2D* c2);
    // Frees only the triangle, never its corners.
    ~CTriangle2D() override = default;
    CTriangle2D(const CTriangle2D&) = delete;
    CTriangle2D& operator=(const CTriangle2D&) = delete;

    // Half the absolute cross product of the two edges from corner 0.
    float Area() const;
    // A new edge, registered at both ends: 0 gives corners 0-1, 1 gives 1-2,
    // any other index 2-0.
    std::unique_ptr<CEdge2D> GetEdge(int index) const;
    // Some corner has exactly the point's x and y (coordinates, not identity).
    bool HasVertex(const CEdgeVertex2D* point) const;
    // The in-circle determinant of the corners relative to the point, in
    // double precision, is at most 0: for corners running clockwise (x right,
    // y up) the point lies inside or on the circumcircle.
    bool IsInCircumcircle(const CEdgeVertex2D* point) const;
    // PointInTriangle2D of the corners and the point.
    bool ContainsPoint(float x, float y) const;
    // Adds a model triangle on the corners' model vertices to the group and
    // (when given) the smoothing group, counter-clockwise as seen along the
    // axis, turned round when the view looks along the axis' positive side
    // (sign > 0) and once more for the z axis.
    void CreateTriangle(CGroup* group, CSmoothingGroup* smoothingGroup, int axis, int axisSign) const;
};
