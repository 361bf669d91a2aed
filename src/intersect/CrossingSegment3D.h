#pragma once

#include "model/Vector3.h"

// The segment stage of the triangle-triangle test, on its non-coplanar path.
//
// Triangle T = (a, b, c) and triangle U = (d, e, f) arrive in the test's canonical order:
// a lies on the positive side of U's plane (oriented by d -> e -> f) while b and c lie on
// the negative side or on it, or a lies on the plane while b and c lie strictly below;
// d, e, f stand in the same relation to T's plane (oriented by a -> b -> c).
// nT and nU are the plane normals exactly as the test computed them from the caller's
// vertex order. From at most three orientation values the stage decides whether the two
// triangles' stretches along the common line overlap; if so it computes the overlap's two
// ends, each where an edge leaving a or d meets the other triangle's plane.
//
// Returns 1 after writing segmentStart and then segmentEnd completely; returns 0, writing
// neither, when the stretches miss each other or when rounding (an edge all but parallel
// to the other plane) would make an end point infinite or undefined.
int CrossingSegment3D(const CVector3& a, const CVector3& b, const CVector3& c,
                      const CVector3& d, const CVector3& e, const CVector3& f,
                      const CVector3& nT, const CVector3& nU,
                      CVector3& segmentStart, CVector3& segmentEnd);

// Writes into result the point where the line through x and y meets the plane through p
// with normal n: x - lambda * (x - y), lambda = ((x - p) . n) / ((x - y) . n).
// The division is unguarded: an edge parallel to the plane gives non-finite components.
void EdgePlanePoint3D(const CVector3& x, const CVector3& y, const CVector3& p, const CVector3& n,
                      CVector3& result);
