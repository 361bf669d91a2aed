// The polygon tool's outline checks and its ear clipping: no outline may
// cross itself or a drawn edge, and closed outlines are cut into triangles
// at their sharpest free convex corners. Every test works in the plane of
// ProjectionAxis().

#include "model/Geometry.h"
#include "model/Vertex.h"
#include "tools/Edge2D.h"
#include "tools/EdgeVertex2D.h"
#include "tools/PolyLine2D.h"
#include "tools/ToolTriangle.h"
#include "tools/ViewServices.h"

namespace {
CVector2 Planar(const CVertex* vertex, int axis) { return vertex->GetPosition().ProjectToAxisPlane(axis); }

bool Crosses(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d) {
    return IntersectSegments2D(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
}

bool StrictlyOn(const CVector2& p, const CVector2& a, const CVector2& b) {
    return PointStrictlyOnSegment2D(p.x, p.y, a.x, a.y, b.x, b.y);
}

CVector2 PlanarOf(const CEdgeVertex2D* point) { return CVector2(point->x, point->y); }

// The three points lie on one line.
bool IsFlat(const CVector2& a, const CVector2& b, const CVector2& c) {
    const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
    return cross == 0.0;
}
}  // namespace

int CToolTriangle::ProjectionAxis() const {
    if (Mode == MODE_SURFACE) return SurfaceAxis;
    if (Mode == MODE_POLYGON && m_clipAxis >= 0) return m_clipAxis;
    if (DrawView != nullptr) return DrawView->GetViewAxis();
    CViewServices* view = ActiveView();
    return view != nullptr ? view->GetViewAxis() : 2;
}

bool CToolTriangle::IsPointInvalid(const CVector3& point) const {
    const int axis = ProjectionAxis();
    const int n = Outline.GetSize();
    const CVector2 p = point.ProjectToAxisPlane(axis);
    // A place already taken by a later outline point.
    for (int i = 1; i < n; ++i)
        if (Outline[i]->GetPosition() == point) return true;
    // On a side of the outline (the first side may be closed onto).
    for (int i = 2; i < n; ++i)
        if (StrictlyOn(p, Planar(Outline[i - 1], axis), Planar(Outline[i], axis))) return true;
    // The segment from the draw view's cursor to the last point runs over an earlier point.
    if (Mode != MODE_SURFACE && n > 2 && DrawView != nullptr) {
        const CVector2 cursor = DrawView->GetCursorPoint().ProjectToAxisPlane(axis);
        const CVector2 last = Planar(Outline[n - 1], axis);
        for (int i = 1; i <= n - 3; ++i)
            if (StrictlyOn(Planar(Outline[i], axis), cursor, last)) return true;
    }
    if (Mode == MODE_COMPLEX || Mode == MODE_SURFACE) {
        if (Mode == MODE_SURFACE && OutlineClosed) return true;
        for (const CEdge2D* edge : OpenEdges)
            if (StrictlyOn(p, PlanarOf(edge->first), PlanarOf(edge->second))) return true;
        for (const CPolyLine2D* polyline : Polylines)
            if (polyline->fill == 0 && polyline->ContainsPoint(p.x, p.y)) return true;
        if (!Polylines.IsEmpty() && IsOutsideOuterPolyline(p.x, p.y)) return true;
    }
    if (n > 0 && SnapTarget == nullptr && !IsSegmentFree(p, Planar(Outline[n - 1], axis))) return true;
    return false;
}

bool CToolTriangle::IsSegmentFree(const CVector2& a, const CVector2& b) const {
    const int axis = ProjectionAxis();
    for (int i = 1; i < Outline.GetSize(); ++i) {
        const CVector2 p = Planar(Outline[i - 1], axis), q = Planar(Outline[i], axis);
        if (Crosses(p, q, a, b)) return false;
        if (q != a && q != b && StrictlyOn(q, a, b)) return false;
    }
    if (Mode == MODE_COMPLEX || Mode == MODE_SURFACE) {
        for (const CEdgeVertex2D* point : EdgeVertices)
            if (StrictlyOn(PlanarOf(point), a, b)) return false;
        for (const CEdge2D* edge : OpenEdges)
            if (Crosses(PlanarOf(edge->first), PlanarOf(edge->second), a, b)) return false;
        for (const CEdge2D* edge : FinishedEdges)
            if (Crosses(PlanarOf(edge->first), PlanarOf(edge->second), a, b)) return false;
    }
    return true;
}

bool CToolTriangle::IsEarEmpty(const CVector2& a, const CVector2& b, const CVector2& c) const {
    const int axis = ProjectionAxis();
    for (const CVertex* vertex : Outline) {
        const CVector2 p = Planar(vertex, axis);
        if (p == a || p == b || p == c) continue;
        if (PointInTriangle2D(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y)) return false;
    }
    return true;
}

bool CToolTriangle::IsOutsideOuterPolyline(float x, float y) const {
    return Polylines.IsEmpty() || !Polylines[0]->ContainsPoint(x, y);
}

bool CToolTriangle::ClipEars(CVertexArray& outline, int axis,
                             const std::function<void(CVertex*, CVertex*, CVertex*)>& onEar) {
    if (outline.GetSize() <= 3) return true;
    const float w = static_cast<float>(outline.PolygonWinding(axis));
    // An ear qualifies when it turns with the outline, is strictly sharper
    // than the best so far, its diagonal is free and it holds no point.
    auto qualifies = [&](int i, int j, int k, float bestTurn, float& turn) {
        turn = outline.TurnAngle(i, j, k, axis);
        if (!(w * turn > 0.0f && w * turn > w * bestTurn)) return false;
        const CVector2 a = Planar(outline[i], axis), b = Planar(outline[j], axis), c = Planar(outline[k], axis);
        // A corner where the outline doubles back on itself would make a
        // triangle without area.
        if (IsFlat(a, b, c)) return false;
        return IsSegmentFree(a, c) && IsEarEmpty(a, b, c);
    };
    while (outline.GetSize() > 3) {
        const int n = outline.GetSize();
        int best = -1;
        float bestTurn = 0.0f;
        for (int i = 0; i + 2 < n; ++i) {
            float turn = 0.0f;
            if (qualifies(i, i + 1, i + 2, bestTurn, turn)) {
                best = i;
                bestTurn = turn;
            }
        }
        float turn = 0.0f;
        if (qualifies(n - 2, 0, 1, bestTurn, turn)) best = n - 2;
        if (best < 0) return false;
        if (best == n - 2) {
            CVertex* p = outline[n - 2];
            CVertex* q = outline[0];
            CVertex* r = outline[1];
            outline.RemoveAt(0);
            outline.SetAt(outline.GetSize() - 1, outline[0]);
            onEar(p, q, r);
        } else {
            CVertex* p = outline[best];
            CVertex* q = outline[best + 1];
            CVertex* r = outline[best + 2];
            outline.RemoveAt(best + 1);
            onEar(p, q, r);
        }
    }
    return true;
}
