#pragma once

#include "model/Vector3.h"

#include <vector>

// Stateless geometry helpers shared by the mesh commands, tools, viewports, UV editor and
// intersection code. The exact comparisons and tolerances are part of each contract: callers
// rely on which borderline cases count. "Strictly" means equality does not count.

// --- planar tests ----------------------------------------------------------------------

// True when the distance from the point to the centre is at most the radius.
bool PointInCircle2D(float px, float py, float cx, float cy, float radius);

// True when the point lies within the rectangle spanned by two corners (either order), edges included.
bool PointInRect2D(float px, float py, float x1, float y1, float x2, float y2);

// True when P lies strictly inside the triangle A, B, C (either winding); points on an edge may
// count either way.
bool PointInTriangle2D(float ax, float ay, float bx, float by, float cx, float cy, float px, float py);

// True when P lies strictly inside the segment A-B. Vertical and horizontal segments are tested
// exactly; others need P strictly inside the bounding box and inverse slopes within 0.01.
bool PointStrictlyOnSegment2D(float px, float py, float ax, float ay, float bx, float by);

// Crossing of a vertical or horizontal segment S with a segment T at a point strictly inside both.
// S counts as vertical when sx1 == sx2, as horizontal when sy1 == sy2; a slanted S gives false.
bool IntersectSegmentsAxisAligned2D(float sx1, float sy1, float sx2, float sy2,
                                    float tx1, float ty1, float tx2, float ty2);

// Crossing of segments A-B and C-D at a point strictly inside both; nearly parallel segments
// (|denominator| below 0.001) and segments touching at an end point do not cross.
bool IntersectSegments2D(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);

// True when the segment crosses one of the four sides of the rectangle (x1, y1)-(x2, y2);
// a segment wholly inside gives false.
bool SegmentCrossesRect2D(float x1, float y1, float x2, float y2,
                          float sx1, float sy1, float sx2, float sy2);

// 0 when segments P1-P2 and Q1-Q2 are apart, 1 when they share one point, 2 when they share a stretch.
int ClassifySegments2D(float p1x, float p1y, float p2x, float p2y,
                       float q1x, float q1y, float q2x, float q2y);

// 1 when P lies between A and B, ends included: along y for a vertical segment (ax == bx
// exactly), else along x. 0 otherwise, also when a value is not a number.
int IsBetween(float px, float py, float ax, float ay, float bx, float by);

// -1 when P0, P1, P2 turn counter-clockwise, +1 otherwise (straight included).
int TurnSign2D(float p0x, float p0y, float p1x, float p1y, float p2x, float p2y);

// -1 when x < 0, else +1 (zero counts as positive).
int SignOfFloat(float x);

// Angle in degrees from +y towards +x, in (-180, 180]; (0, 0) gives 0.
float AngleOfVector2D(float x, float y);

float ClampFloat(float value, float low, float high);
void SwapInts(int& a, int& b);

// --- spatial functions -------------------------------------------------------------------

// True when P lies within the tolerance of the infinite line through A and B (not only the
// segment). Every comparison is strict; coincident A and B give false, as does a tolerance of 0
// or below.
bool PointNearLine3D(const CVector3& p, const CVector3& a, const CVector3& b, float tolerance);

// The box face a picking segment from start towards end crosses first in the order x, y, z:
// 0 +x, 1 +y, 2 +z, 3 -x, 4 -y, 5 -z. False when the start lies strictly inside the box or no
// face qualifies. The crossing is measured from the start, as from a camera outside the box.
bool SegmentBoxFace(const CVector3& boxMin, const CVector3& boxMax,
                    const CVector3& start, const CVector3& end, int& face);

// The axis whose axis-plane projection of the points has the largest width plus height;
// ties go to the lower axis. No points gives axis 0.
int GetBestProjectionAxis(const CVector3* points, int count);
int GetBestProjectionAxis(const std::vector<CVector3>& points);

// Pitch (into angles.y) and heading (into angles.z) in degrees of a unit direction; angles.x is
// left untouched.
void DirectionToAngles(float x, float y, float z, CVector3& angles);

// Texture coordinates of point i of n on a circle centred at (0.5, 0.5) with diameter scale.
// A count of 0 or below puts the point at angle 0.
void CircleTexCoord(int n, int i, float scale, float& u, float& v);

// Unprojects the window point (x, y), y counted downward from the top as in window events,
// at depth 0 into nearPoint and at depth 1 into farPoint, with the given column-major model-view
// and projection matrices and viewport (x, y, width, height). Returns false, leaving both points
// untouched, when the combined matrix is singular, the viewport is empty or a point lies at
// infinity.
bool ScreenToWorldRay(const double modelview[16], const double projection[16], const int viewport[4],
                      double x, double y, CVector3& nearPoint, CVector3& farPoint);

// --- grid snapping -------------------------------------------------------------------------

// The nearest multiple of step; halves go away from zero. A step of 0 leaves the value as it is.
float SnapToStep(float value, float step);
void SnapToStep2D(float& u, float& v, float step);
void SnapToStep3D(float& x, float& y, float& z, float step);
