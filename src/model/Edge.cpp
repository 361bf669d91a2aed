/*
 * Edge tests: IsBorderOf counts the patch triangles sharing both ends, and CrossingWithPlane cuts
 * the live segment with a plane.
 */
#include "model/Edge.h"

#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

bool CEdge::IsBorderOf(const CPolygon& patch) const {
    int users = 0;
    for (const CTriangle* triangle : patch.triangles)
        if (triangle->HasVertices(vertexA, vertexB) && ++users > 1) return false;
    return true;
}

bool CEdge::CrossingWithPlane(const CVector3& p, const CVector3& q, const CVector3& r,
                              CVector3& point) const {
    const CVector3 n = (p - q).Cross(p - r).Normalized();
    const CVector3 a = vertexA->GetPosition();
    const CVector3 b = vertexB->GetPosition();
    const float dA = (a - p).Dot(n);
    const float dB = (b - p).Dot(n);
    // Zero counts as positive, so an end lying in the plane sides with the front.
    if ((dA < 0.0f) == (dB < 0.0f)) return false;
    // The signs differ, so dB - dA is never zero and t lies in [0, 1]; dA = -1, dB = 3 gives t =
    // 0.25.
    const float t = -dA / (dB - dA);
    point = a + (b - a) * t;
    return true;
}
