#pragma once
// Pieces that lie on the other group's surface. Where two surfaces lie on each
// other (boxes sharing a face, a box standing on another) the inside test of a
// piece's centroid has no answer; such a piece is sorted by its facing
// against the triangles of the other group it lies on.

#include <unordered_map>
#include <vector>

#include "intersect/CutSegments.h"

class CTriangle;

// How a triangle lies against the other group's surface: on none of its
// triangles (0), on one facing the same way (+1) or the other way (-1).
using CFacings = std::unordered_map<const CTriangle*, int>;

// The facing of t against the first of the partners its centroid lies on
// (in its plane, inside or on its edges), 0 when it lies on none.
int FacingOnPartners(const CTriangle* t, const std::vector<const CTriangle*>& partners);

// Adds the facing of every triangle that was not cut but overlaps triangles of
// the other group in its plane and lies on one of them.
void AddUncutFacings(const SIntersectRun& run, CFacings& facings);
