#pragma once

#include "model/Vector3.h"

// Triangle-triangle intersection test (Guigue and Devillers, 2003, in the variant that
// also returns the segment of intersection).
//
// Triangle 1 is (p1, q1, r1), triangle 2 is (p2, q2, r2). The outputs belong to the caller:
// - coplanar: set to 1 when the triangles are found to lie in one plane (or a triangle of
//   zero area leaves no plane to test against); never cleared, so clear it before the call.
// - segmentStart, segmentEnd: written, both, only when the triangles cross without lying
//   in one plane; they are then the ends of the segment common to both triangles.
//
// Returns 1 when the triangles meet (touching included), 0 otherwise. In the coplanar case
// the answer is the coplanar overlap test's and no segment is written. The end points are
// always finite: a pair whose end points rounding would make non-finite returns 0 and
// leaves them untouched. Pure: no state, no allocation.
int TriTriIntersect3D(CVector3 p1, CVector3 q1, CVector3 r1, CVector3 p2, CVector3 q2, CVector3 r2,
                      int* coplanar, CVector3* segmentStart, CVector3* segmentEnd);
