/*
 * Maintains a planar point's list of edges and searches it for an unmarked edge that leads to a
 * given point.
 */
#include "tools/EdgeVertex2D.h"

#include "tools/Edge2D.h"

void CEdgeVertex2D::AddEdge(CEdge2D* edge) {
    edges.Add(edge);
}

void CEdgeVertex2D::RemoveEdge(CEdge2D* edge) {
    edges.Remove(edge);
}

bool CEdgeVertex2D::HasOpenEdgeTo(const CEdgeVertex2D* point) const {
    for (const CEdge2D* edge : edges)
        if (edge->marked == 0 && edge->OtherVertex(this) == point) return true;
    return false;
}
