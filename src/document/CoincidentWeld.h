#pragma once
// The weld that closes an import: every set of vertices of the working
// model at exactly one position (PositionKey.h) becomes one vertex.

class CZelkDoc;

// Welds the vertices at each exact position into the last of them in list
// order, which keeps its own fields (bone index among them); every corner of
// the others moves to it and they are deleted. The survivors keep their
// order; vertices with a NaN coordinate are never welded. A triangle with
// two corners at one position ends with that vertex at both. Vertex
// visibility and the selection list are brought up to date. Linear in the
// number of vertices and corners.
//
// The first keptVertices vertices of the list (the model as it was before an
// import) stay as they are, in their places: none of them is welded away,
// and a later vertex at the position of one of them welds into the last
// such kept vertex. Data kept per vertex by list position (an animation's
// skin positions) so still lines up with them.
void WeldAllCoincidentVertices(CZelkDoc& doc, int keptVertices = 0);
