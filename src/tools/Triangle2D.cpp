/*
 * Geometry on a triangle of three planar points: area, edges, a coordinate match, the in-circle
 * test used for Delaunay flips, point containment and emission as a model triangle.
 */
#include "tools/Triangle2D.h"

#include <cmath>

#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "tools/Edge2D.h"
#include "tools/EdgeVertex2D.h"

CTriangle2D::CTriangle2D(CEdgeVertex2D* c0, CEdgeVertex2D* c1, CEdgeVertex2D* c2)
    : corners{c0, c1, c2} {}

float CTriangle2D::Area() const {
    const float ux = corners[1]->x - corners[0]->x, uy = corners[1]->y - corners[0]->y;
    const float vx = corners[2]->x - corners[0]->x, vy = corners[2]->y - corners[0]->y;
    const float cross = ux * vy - uy * vx;
    // sqrt(cross²) is the absolute cross product: corners (0,0), (2,0), (0,3) give cross 6 and
    // area 3.
    return std::sqrt(cross * cross) * 0.5f;
}

std::unique_ptr<CEdge2D> CTriangle2D::GetEdge(int index) const {
    if (index == 0) return std::make_unique<CEdge2D>(corners[0], corners[1]);
    if (index == 1) return std::make_unique<CEdge2D>(corners[1], corners[2]);
    return std::make_unique<CEdge2D>(corners[2], corners[0]);
}

bool CTriangle2D::HasVertex(const CEdgeVertex2D* point) const {
    for (const CEdgeVertex2D* corner : corners)
        if (corner->x == point->x && corner->y == point->y) return true;
    return false;
}

bool CTriangle2D::IsInCircumcircle(const CEdgeVertex2D* point) const {
    double row[3][3];
    for (int k = 0; k < 3; ++k) {
        // Differences are formed in double, so the squares and products in the determinant keep
        // more precision than float.
        const double dx = static_cast<double>(corners[k]->x) - point->x;
        const double dy = static_cast<double>(corners[k]->y) - point->y;
        row[k][0] = dx;
        row[k][1] = dy;
        row[k][2] = dx * dx + dy * dy;
    }
    const double det = row[0][0] * (row[1][1] * row[2][2] - row[2][1] * row[1][2]) -
                       row[1][0] * (row[0][1] * row[2][2] - row[2][1] * row[0][2]) +
                       row[2][0] * (row[0][1] * row[1][2] - row[1][1] * row[0][2]);
    // A determinant of exactly 0, a point on the circle, counts as inside.
    return det <= 0.0;
}

bool CTriangle2D::ContainsPoint(float x, float y) const {
    return PointInTriangle2D(corners[0]->x, corners[0]->y, corners[1]->x, corners[1]->y,
                             corners[2]->x, corners[2]->y, x, y);
}

void CTriangle2D::CreateTriangle(CGroup* group, CSmoothingGroup* smoothingGroup, int axis,
                                 int axisSign) const {
    auto* triangle = new CTriangle(corners[0]->vertex, corners[1]->vertex, corners[2]->vertex);
    triangle->MakeCounterClockwise(axis);
    // For the z axis with a positive sign both flips apply and cancel, leaving the
    // counter-clockwise winding.
    if (axisSign > 0) triangle->FlipWinding();
    if (axis == 2) triangle->FlipWinding();
    group->AddTriangle(triangle);
    if (smoothingGroup != nullptr) smoothingGroup->AddTriangle(triangle);
}
