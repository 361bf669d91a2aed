/*
 * Keeps each edge listed at both of its ends for its whole life: the constructor registers it, the
 * destructor unregisters it, and null ends are skipped.
 */
#include "tools/Edge2D.h"

#include "tools/EdgeVertex2D.h"

CEdge2D::CEdge2D(CEdgeVertex2D* a, CEdgeVertex2D* b) : first(a), second(b) {
    if (first != nullptr) first->AddEdge(this);
    if (second != nullptr) second->AddEdge(this);
}

CEdge2D::~CEdge2D() {
    if (first != nullptr) first->RemoveEdge(this);
    if (second != nullptr) second->RemoveEdge(this);
}

bool CEdge2D::IsSameEdge(const CEdge2D* other) const {
    // other is dereferenced, so it must not be null.
    return (first == other->first && second == other->second) ||
           (first == other->second && second == other->first);
}

CEdgeVertex2D* CEdge2D::OtherVertex(const CEdgeVertex2D* point) const {
    // For an edge whose two ends are the same point, the result is that point.
    if (point == first) return second;
    if (point == second) return first;
    return nullptr;
}
