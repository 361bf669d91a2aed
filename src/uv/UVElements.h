#pragma once
// The UV editor's element bookkeeping on its working copy, each in about
// linear time in the number of triangles and vertices (the copy of a large
// selection can hold 100,000 triangles in 50,000 elements).

#include "model/Polygon.h"
#include "model/VertexArray.h"
#include "platform/ObArray.h"

class CGroup;

using CUVElementList = COwnedObjArray<CPolygon>;

// Appends one element per flood (CTriangle::CollectUVElement) started from
// each triangle of the group, in order, whose tag is 0. The triangles stay
// tagged; the caller clears them.
void FloodUVElements(CGroup& group, CUVElementList& elements);

// The same as CPolygon::SplitSeamVertices on each element in turn: every
// element gets vertices of its own (outside triangles move to copies
// appended to the array), and vertices whose triangles disagree on their
// texture coordinate are split. Same vertices in the same order. Uses the
// triangles' tags and leaves them 0.
void SplitElementSeams(CUVElementList& elements, CVertexArray& vertices);

// The same as CPolygon::BuildBorderEdges(true) on every element. Uses the
// triangles' tags and leaves them 0.
void BuildElementBorders(CUVElementList& elements);

// Sets the tag of every vertex at exactly the position of a selected vertex.
void MarkSharedVertices(CVertexArray& vertices);

// Joins every selected vertex into the first selected vertex at exactly the
// same position (array order): its corners take the survivor's texture
// coordinate and move to the survivor; the joined vertices are deleted.
void WeldSelectedVertices(CVertexArray& vertices);

// Gives every corner of each selected vertex a new unselected vertex at
// its position (appended in order) and deletes the selected vertices.
void UnweldSelectedVertices(CVertexArray& vertices);

