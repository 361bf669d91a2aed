#pragma once
// Lists of edges between vertices, as Extrude Edges collects them: an edge
// is known by its two vertices whichever way round it runs.

#include "platform/ObArray.h"

class CEdge;

// True when an edge of the list joins the same two vertices as edge, in
// either order.
bool EdgeListContains(const CEdge& edge, const CObjArray<CEdge>& edges);
