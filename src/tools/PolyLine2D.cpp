/*
 * Triangulates a closed outline by ear clipping on the point list itself. Winding fixes the
 * orientation once. Then ChooseEar and CutEar repeat: each round picks the sharpest convex corner
 * whose diagonal crosses no side and whose triangle holds no other point, stores that triangle and
 * drops the corner's point. The loop stops at three points or when no ear is left. Triangulate
 * saves the point list beforehand and puts it back afterwards, then sets the bounds that
 * ContainsPoint uses together with the triangles. CloseLoop merges the duplicate closing point
 * into the first one.
 */
#include "tools/PolyLine2D.h"

#include <algorithm>
#include <vector>

#include "model/Geometry.h"
#include "platform/HostServices.h"
#include "tools/Edge2D.h"
#include "tools/EdgeVertex2D.h"
#include "tools/Triangle2D.h"

float CPolyLine2D::TurnAngle(int i, int j, int k) const {
    const CEdgeVertex2D* pi = points[i];
    const CEdgeVertex2D* pj = points[j];
    const CEdgeVertex2D* pk = points[k];
    // The difference of the two directions is wrapped into [-180, 180]; for example, 350 - 10 =
    // 340 becomes -20.
    float d = AngleOfVector2D(pk->x - pj->x, pk->y - pj->y) - AngleOfVector2D(pj->x - pi->x, pj->y - pi->y);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

int CPolyLine2D::Winding() const {
    const int n = points.GetSize();
    float sum = 0.0f;
    // Sums the turns at corners 1 to n - 2. The turn at point 0 follows, with n - 2 as its
    // predecessor because point n - 1 repeats point 0.
    for (int i = 2; i < n; ++i) sum += TurnAngle(i - 2, i - 1, i);
    sum += TurnAngle(n - 2, 0, 1);
    // A sum of exactly 0 counts as -1.
    return sum > 0.0f ? 1 : -1;
}

bool CPolyLine2D::IsDiagonalClear(float ax, float ay, float bx, float by) const {
    for (int m = 1; m < points.GetSize(); ++m) {
        const CEdgeVertex2D* p = points[m];
        const CEdgeVertex2D* q = points[m - 1];
        if (IntersectSegments2D(ax, ay, bx, by, p->x, p->y, q->x, q->y)) return false;
    }
    return true;
}

namespace {

// P lies exactly on the segment A-C, strictly between its ends.
bool PointExactlyOnDiagonal(float px, float py, float ax, float ay, float cx, float cy) {
    // The cross product must be exactly zero (collinear); there is no tolerance.
    if ((cx - ax) * (py - ay) - (cy - ay) * (px - ax) != 0.0f) return false;
    const bool insideX = std::min(ax, cx) < px && px < std::max(ax, cx);
    const bool insideY = std::min(ay, cy) < py && py < std::max(ay, cy);
    // For a vertical or horizontal diagonal one of the strict ranges is always empty, so only the
    // other one is tested.
    return ax == cx ? insideY : (ay == cy ? insideX : insideX && insideY);
}

}  // namespace

bool CPolyLine2D::AnyPointInside(float ax, float ay, float bx, float by, float cx, float cy) const {
    for (const CEdgeVertex2D* p : points) {
        // Corners are matched by coordinates, so the closing duplicate, and any point at the same
        // place as a corner, is skipped.
        const bool atCorner = (p->x == ax && p->y == ay) || (p->x == bx && p->y == by) ||
                              (p->x == cx && p->y == cy);
        if (atCorner) continue;
        // A point on the diagonal counts too: a reflex corner touching it would
        // leave the rest of the outline folded over the cut.
        if (PointInTriangle2D(ax, ay, bx, by, cx, cy, p->x, p->y) ||
            PointExactlyOnDiagonal(p->x, p->y, ax, ay, cx, cy))
            return true;
    }
    return false;
}

int CPolyLine2D::ChooseEar(int winding) const {
    const int n = points.GetSize();
    const float w = static_cast<float>(winding);
    // best starts at 0, so only turns in the winding direction, that is convex corners, can
    // qualify.
    float best = 0.0f;
    int chosen = -1;
    // Among equal turns the later triple wins; the first corner needs a strictly larger one.
    for (int i = 0; i <= n - 3; ++i) {
        const float v = TurnAngle(i, i + 1, i + 2);
        const CEdgeVertex2D* a = points[i];
        const CEdgeVertex2D* b = points[i + 1];
        const CEdgeVertex2D* c = points[i + 2];
        // Multiplying by w compares turn sizes in the winding direction. With >=, a later triple
        // of equal turn replaces an earlier one.
        if (w * v > 0.0f && w * v >= w * best && IsDiagonalClear(a->x, a->y, c->x, c->y) &&
            !AnyPointInside(a->x, a->y, b->x, b->y, c->x, c->y)) {
            best = v;
            chosen = i;
        }
    }
    // The first corner is formed from n - 2, 0 and 1, because point n - 1 repeats point 0.
    const float v = TurnAngle(n - 2, 0, 1);
    const CEdgeVertex2D* a = points[n - 2];
    const CEdgeVertex2D* b = points[0];
    const CEdgeVertex2D* c = points[1];
    // Strict >, so the first corner only wins with a sharper turn than every other ear.
    if (w * v > 0.0f && w * v > w * best && IsDiagonalClear(a->x, a->y, c->x, c->y) &&
        !AnyPointInside(a->x, a->y, b->x, b->y, c->x, c->y))
        chosen = n - 2;
    return chosen;
}

void CPolyLine2D::CutEar(int chosen) {
    const int n = points.GetSize();
    // [A, B, C, D, A] gives triangle D, A, B. Removing A leaves [B, C, D, A], and the last slot is
    // then set to B to keep the outline closed: [B, C, D, B].
    if (chosen == n - 2) {
        // The first corner: the outline stays closed on its new first point.
        triangles.Add(new CTriangle2D(points[n - 2], points[0], points[1]));
        points.RemoveAt(0);
        points.SetAt(points.GetSize() - 1, points[0]);
        return;
    }
    triangles.Add(new CTriangle2D(points[chosen], points[chosen + 1], points[chosen + 2]));
    // [A, B, C, D, A] with chosen 0 gives triangle A, B, C and leaves [A, C, D, A].
    points.RemoveAt(chosen + 1);
}

void CPolyLine2D::Triangulate() {
    if (points.IsEmpty()) return;
    // Cutting removes points, so the outline is copied here and put back below.
    const std::vector<CEdgeVertex2D*> outline = points.Items();
    if (points.GetSize() >= 4) {
        const int winding = Winding();
        while (true) {
            const int chosen = ChooseEar(winding);
            if (chosen < 0) {
                // The loop stops on failure; the triangles cut so far stay in the list.
                Host().MessageBox("Could not triangulate", "", EMsgIcon::Error, EMsgButtons::Ok);
                break;
            }
            CutEar(chosen);
            if (points.GetSize() <= 3) break;
        }
    }
    points.Items() = outline;
    ComputeBounds();
}

void CPolyLine2D::ComputeBounds() {
    // Reached only with at least one point, since Triangulate returns early on an empty list.
    minX = maxX = points[0]->x;
    minY = maxY = points[0]->y;
    for (const CEdgeVertex2D* p : points) {
        minX = std::min(minX, p->x);
        maxX = std::max(maxX, p->x);
        minY = std::min(minY, p->y);
        maxY = std::max(maxY, p->y);
    }
}

void CPolyLine2D::CreateTriangles(CGroup* group, CSmoothingGroup* smoothingGroup, int axis,
                                  int axisSign) const {
    for (const CTriangle2D* triangle : triangles)
        triangle->CreateTriangle(group, smoothingGroup, axis, axisSign);
}

bool CPolyLine2D::HasVertexAt(float x, float y) const {
    for (const CEdgeVertex2D* p : points)
        if (p->x == x && p->y == y) return true;
    return false;
}

bool CPolyLine2D::ContainsPoint(float x, float y) const {
    if (HasVertexAt(x, y)) return true;
    // The bounds test is strict, so points on the bounding box border are outside unless they are
    // outline points.
    if (!(minX < x && x < maxX && minY < y && y < maxY)) return false;
    for (const CTriangle2D* triangle : triangles)
        if (triangle->ContainsPoint(x, y)) return true;
    return false;
}

void CPolyLine2D::CloseLoop(bool lowerCounts) {
    // With fewer than 2 points there is nothing to merge.
    if (points.GetSize() < 2) return;
    CEdgeVertex2D* firstPoint = points[0];
    CEdgeVertex2D* lastPoint = points[points.GetSize() - 1];
    // When the last entry is already the first object, dropping that entry closes the loop.
    if (lastPoint == firstPoint) {
        points.RemoveAt(points.GetSize() - 1);
        return;
    }
    // Copy: re-pointing an edge moves it between the two points' lists.
    const std::vector<CEdge2D*> edges = lastPoint->edges.Items();
    for (CEdge2D* edge : edges) {
        if (lowerCounts) --edge->useCount;
        if (edge->first == lastPoint) edge->first = firstPoint;
        if (edge->second == lastPoint) edge->second = firstPoint;
        firstPoint->AddEdge(edge);
    }
    // Cleared after every edge was re-pointed, so no edge refers to lastPoint when it is deleted.
    lastPoint->edges.RemoveAll();
    points.RemoveAt(points.GetSize() - 1);
    delete lastPoint;
}
