#pragma once
// A point of a projection plane that stands for a model vertex, with the
// planar edges that end at it. Outlines drawn in an axis view and the patches
// of the Intersect command are triangulated on such points. Working data of
// one editing action: never stored, no undo state.

#include "platform/ObArray.h"
#include "platform/Object.h"

class CEdge2D;
class CVertex;

class CEdgeVertex2D : public CObject {
public:
    float x = 0.0f;                 // first plane coordinate
    float y = 0.0f;                 // second plane coordinate
    CVertex* vertex = nullptr;      // the model vertex it stands for; not owned
    CObjArray<CEdge2D> edges;       // edges ending here; not owned

    // x and y are left 0: the creator sets them to the vertex's projection.
    explicit CEdgeVertex2D(CVertex* modelVertex) : vertex(modelVertex) {}
    // Frees the edge list only; the edges outlive it only if the caller made
    // sure none of them still points here.
    ~CEdgeVertex2D() override = default;
    CEdgeVertex2D(const CEdgeVertex2D&) = delete;
    CEdgeVertex2D& operator=(const CEdgeVertex2D&) = delete;

    void AddEdge(CEdge2D* edge);
    // Removes the first occurrence of the edge without deleting it; nothing
    // happens when it is not listed.
    void RemoveEdge(CEdge2D* edge);
    // Some unmarked edge of this point ends at the given point (identity).
    bool HasOpenEdgeTo(const CEdgeVertex2D* point) const;
};
