#pragma once
// An outline drawn point by point in an axis view, with its triangulation by
// ear clipping. A closed outline of n corners holds n + 1 points: the last
// stands at the place of the first, for the same model vertex. The points
// belong to the drawing tool; the triangles belong to the polyline.

#include <cstdint>

#include "platform/ObArray.h"
#include "platform/Object.h"

class CEdgeVertex2D;
class CGroup;
class CSmoothingGroup;
class CTriangle2D;

class CPolyLine2D : public CObject {
public:
    uint8_t fill = 0;                       // 1 bounds a filled area, 0 a hole
    COwnedObjArray<CTriangle2D> triangles;  // Triangulate's result, in cutting order
    CObjArray<CEdgeVertex2D> points;        // the outline in drawing order; not owned
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;  // set by Triangulate

    CPolyLine2D() = default;
    // Deletes the triangles, never the points.
    ~CPolyLine2D() override = default;
    CPolyLine2D(const CPolyLine2D&) = delete;
    CPolyLine2D& operator=(const CPolyLine2D&) = delete;

    // Ear clipping of the closed outline, always cutting the sharpest convex
    // corner whose triangle holds no other point and whose diagonal crosses no
    // side. Appends to the triangles (a second call appends again), keeps the
    // outline's orientation and leaves the points as they were. When no ear is
    // left it shows "Could not triangulate" and keeps what it cut. Fewer than
    // 4 points give nothing. Sets the bounds in every case.
    void Triangulate();
    // CTriangle2D::CreateTriangle for each triangle, in list order.
    void CreateTriangles(CGroup* group, CSmoothingGroup* smoothingGroup, int axis, int axisSign) const;
    // True at a point of the outline; false outside or on the bounds' border;
    // inside them, true when some triangle contains it. Needs Triangulate.
    bool ContainsPoint(float x, float y) const;
    // Some point of the outline lies exactly at (x, y).
    bool HasVertexAt(float x, float y) const;
    // One line strip through the points' model vertices (PolyLine2DDraw.cpp,
    // GUI build); colour and width are the caller's.
    void Draw() const;
    // Merges the last point into the first: its edges are re-pointed to the
    // first point (use counts lowered by one when asked) and it is deleted.
    void CloseLoop(bool lowerCounts);

    // --- steps of Triangulate, on points by index
    // Turn at j coming from i and going to k, in degrees within [-180, 180].
    float TurnAngle(int i, int j, int k) const;
    // +1 when the turns of the closed outline add up to more than 0, else -1.
    int Winding() const;
    // No side of the outline crosses the segment a-b.
    bool IsDiagonalClear(float ax, float ay, float bx, float by) const;
    // Some point not at a corner of the triangle a, b, c lies inside it.
    bool AnyPointInside(float ax, float ay, float bx, float by, float cx, float cy) const;

private:
    // The index i of the ear to cut next (n - 2 for the first corner), -1 for none.
    int ChooseEar(int winding) const;
    void CutEar(int chosen);
    void ComputeBounds();
};
