#pragma once

#include "model/Vector3.h"

// Overlap of two triangles that lie in one plane: both are projected onto the coordinate
// plane across which triangle 1 is widest (perpendicular to the largest-magnitude
// component of its normal n1) and tested in 2-D by TriTriOverlap2D.
// n1 and n2 are the normals as the triangle-triangle test stores them (not normalised);
// n2 is accepted for symmetry with the caller and not used. Returns 1 on overlap
// (touching included), 0 otherwise.
int CoplanarTriTri(CVector3 p1, CVector3 q1, CVector3 r1, CVector3 p2, CVector3 q2, CVector3 r2,
                   CVector3 n1, CVector3 n2);
