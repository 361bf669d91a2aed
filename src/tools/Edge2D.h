#pragma once
// An edge between two planar points (not owned). An edge is registered in
// the edge lists of both its ends for as long as it exists: the constructor
// registers it and the destructor unregisters it, so an edge must be
// destroyed before either of its ends.

#include <cstdint>

#include "platform/Object.h"

class CEdgeVertex2D;

class CEdge2D : public CObject {
public:
    CEdgeVertex2D* first = nullptr;   // not owned
    CEdgeVertex2D* second = nullptr;  // not owned
    int32_t useCount = 2;             // lowered by the users of the edge
    uint8_t marked = 0;               // scratch flag of the users

    // Registers the new edge at both ends (CEdgeVertex2D::AddEdge).
    CEdge2D(CEdgeVertex2D* a, CEdgeVertex2D* b);
    // Removes the edge from the edge lists of both ends.
    ~CEdge2D() override;
    CEdge2D(const CEdge2D&) = delete;
    CEdge2D& operator=(const CEdge2D&) = delete;

    // Both edges join the same two point objects, in either order (identity,
    // not coordinates).
    bool IsSameEdge(const CEdge2D* other) const;
    // The second end for the first, the first for the second, else null.
    CEdgeVertex2D* OtherVertex(const CEdgeVertex2D* point) const;
};
