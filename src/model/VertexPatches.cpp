// The vertex's share of the patch operations.

#include "model/Triangle.h"
#include "model/Vertex.h"

void CVertex::SelectCoplanarPatches(bool select) {
    for (int i = 0; i < triangles.GetSize(); ++i) triangles[i]->SelectCoplanarPatch(select);
}
