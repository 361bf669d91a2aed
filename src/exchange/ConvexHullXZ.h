#pragma once
// The outline of a point set seen from above: the corners of its convex hull
// in the plane of x (first coordinate) and z (second), by Graham's scan. y is
// kept in the points but plays no part.

#include "model/GrowArray.h"
#include "model/Vector3.h"

// The ordering of the scan about pivot: a before b when b lies clockwise of
// a as seen from the pivot (x to the right, z upward); on one ray the nearer
// first. Computed in double from the differences to the pivot, so the
// ordering is consistent for any finite points.
struct ComparePolarAngle {
    CVector3 pivot;
    bool operator()(const CVector3& a, const CVector3& b) const;
};

// Replaces points by their hull: it starts at the point of smallest z (then
// smallest x), runs clockwise and has no three consecutive points on one
// line. When fewer than three points remain after dropping all but the
// farthest point of each ray from the pivot, those points are the result.
// The points must be finite in x and z.
void ComputeConvexHullXZ(CGrowArray<CVector3>& points);
