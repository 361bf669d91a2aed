#pragma once
// An edge between two vertices (not owned). A patch (CPolygon) keeps its
// border as a list of edges, with the end positions copied when the edge
// becomes a border edge so that pushing the border can read where the ends
// were before any of them moved. The clip tool also uses an edge alone to cut
// it with a plane. Temporary: never stored.

#include "model/Vector3.h"
#include "platform/Object.h"

class CPolygon;
class CVertex;

class CEdge : public CObject {
public:
    CVector3 posA;                 // copy of vertexA's position for a border edge, else (0, 0, 0)
    CVector3 posB;                 // likewise for vertexB
    CVertex* vertexA = nullptr;    // not owned
    CVertex* vertexB = nullptr;    // not owned
    bool chained = false;          // scratch of CPolygon::OrderBorderLoop

    CEdge(CVertex* a, CVertex* b) : vertexA(a), vertexB(b) {}
    CEdge(const CEdge&) = delete;
    CEdge& operator=(const CEdge&) = delete;

    // At most one of the patch's triangles has both ends as corners.
    bool IsBorderOf(const CPolygon& patch) const;
    // Where the edge (live vertex positions) crosses the plane through P, Q, R.
    // False when both ends lie on the same side; a distance of 0 counts as
    // the positive side.
    bool CrossingWithPlane(const CVector3& p, const CVector3& q, const CVector3& r,
                           CVector3& point) const;
};
