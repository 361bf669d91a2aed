#pragma once

#include "model/Vector2.h"

// Overlap of two triangles lying in one plane, given by their 2-D coordinates in that
// plane (the orientation-predicate test of Guigue and Devillers). Touching counts as
// overlapping. All arithmetic is single precision; the files of this folder are compiled
// without floating-point contraction so that every result is reproducible bit for bit.

// Twice the signed area of (a, b, c), taken about its third point:
// (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x), every step rounded to float.
// Positive when a, b, c turn counter-clockwise (x right, y up), negative clockwise,
// zero when collinear.
float Orientation2D(const CVector2& a, const CVector2& b, const CVector2& c);

// Exchanges q and r when the triangle (p, q, r) turns clockwise (orientation strictly
// below zero; a zero, negative-zero or NaN orientation leaves the order alone).
void OrderCounterClockwise2D(CVector2& p, CVector2& q, CVector2& r);

// Overlap test of two triangles, each counter-clockwise or of zero area.
// Returns 1 when the closed triangles share at least one point, 0 otherwise.
// A triangle 2 of zero area (a segment or a point) is answered correctly too.
int CcwTriTriIntersect2D(CVector2 p1, CVector2 q1, CVector2 r1, CVector2 p2, CVector2 q2, CVector2 r2);

// Overlap test of two triangles of any winding: brings each into counter-clockwise order
// and returns CcwTriTriIntersect2D of the reordered corners (1 overlap, 0 apart).
int TriTriOverlap2D(CVector2 p1, CVector2 q1, CVector2 r1, CVector2 p2, CVector2 q2, CVector2 r2);
