/*
 * Scans every non-null entry of the list and matches an edge by its two vertex pointers, in either
 * order.
 */
#include "document/EdgeList.h"

#include "model/Edge.h"

bool EdgeListContains(const CEdge& edge, const CObjArray<CEdge>& edges) {
    for (const CEdge* other : edges) {
        if (other == nullptr) continue;
        if ((other->vertexA == edge.vertexA && other->vertexB == edge.vertexB) ||
            (other->vertexA == edge.vertexB && other->vertexB == edge.vertexA))
            return true;
    }
    return false;
}
