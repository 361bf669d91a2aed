#pragma once
// Rebuilding the cut triangles of the Intersect command patch by patch: a
// patch is a set of cut triangles of one plane joined by shared edges. Its
// triangles and the loop vertices in its plane are re-triangulated so that the
// new triangles follow the cut, and its points get texture coordinates from
// the patch's first triangle.

#include <unordered_set>
#include <utility>
#include <vector>

#include "intersect/CoplanarPieces.h"
#include "intersect/CutSegments.h"
#include "intersect/IntersectOutput.h"

class CTriangle;
class CTexCoord;

// The texture coordinate the reference triangle gives the position (its
// plane's interpolation, beyond the corners too).
CTexCoord TexCoordAt(const CTriangle* reference, const CVector3& position);

// What rebuilding the patches leaves for the steps after it.
struct SRebuiltPatches {
    // (point, the point that stands for it): points that fell on another
    // one in some patch's plane.
    std::vector<std::pair<CVertex*, CVertex*>> merged;
    // New triangles that lie on the other group's surface, with their facing.
    CFacings facings;
    // Edges of the new triangles along which the cut runs (each at least
    // once), as pairs of their ends.
    std::vector<std::pair<CVertex*, CVertex*>> cutEdges;
};

// Replaces the cut triangles, patch by patch, by new triangles in the outside
// groups of the table. A patch holds triangles of one group in one plane,
// joined by edges; it is re-triangulated from its own triangles, so any
// outline (concave, round a hole) is rebuilt whole, with the cut segments and
// touching points of its triangles (cuts) as edges and corners. The cut
// triangles' tags must be clear; they are left set on the rebuilt ones. A
// patch whose triangles overlap along an edge is not rebuilt: its triangles
// are taken out of cutTriangles so that they stay in the model.
void RebuildCutPatches(CGrowArray<CTriangle*>& cutTriangles, const CTriangleCuts& cuts,
                       const CCoplanarPartners& partners, const COutputTable& outputs, SRebuiltPatches& rebuilt);

// Gives every point the texture coordinate interpolated from the reference
// triangle, at every triangle of the point that faces the reference's way and
// belongs to the reference's group or to one of the family's output groups
// (a triangle of another group keeps its own coordinates), but those in keep:
// the cut triangles, which are the references of the patches still to come.
void ProjectTexCoords(const CGrowArray<CVertex*>& points, const CTriangle* reference,
                      const SOutputGroups* family = nullptr,
                      const std::unordered_set<const CTriangle*>* keep = nullptr);
