#pragma once
// Rebuilding the cut triangles of the Intersect command patch by patch: a
// patch is a set of cut triangles of one plane joined by shared edges. Its
// triangles and the loop vertices in its plane are re-triangulated so that the
// new triangles follow the cut, and its points get texture coordinates from
// the patch's first triangle.

#include "intersect/IntersectLoops.h"
#include "intersect/IntersectOutput.h"

class CTriangle;

// Replaces the cut triangles, patch by patch, by new triangles in the outside
// groups of the table. The cut triangles' tags must be clear; they are left
// set on the rebuilt ones. A patch is re-triangulated from its own triangles,
// so any outline (concave, round a hole) is rebuilt whole; a patch whose
// triangles overlap along an edge is not rebuilt: its triangles are taken
// out of cutTriangles so that they stay in the model.
void RebuildCutPatches(CGrowArray<CTriangle*>& cutTriangles, const CLoopList& loopEdgeLists,
                       const COutputTable& outputs);

// Gives every point the texture coordinate interpolated from the reference
// triangle, at every triangle of the point that faces the reference's way.
void ProjectTexCoords(const CGrowArray<CVertex*>& points, const CTriangle* reference);
