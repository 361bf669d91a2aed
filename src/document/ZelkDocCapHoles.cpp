// Closing openings: Cap Holes fills the holes whose border vertices are all
// selected; TriangulatePolygon cuts a planar outline of existing vertices
// into triangles by ear cutting (the shape tools cap their shapes with it).
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {

CVector2 Projected(const CVertexArray& polygon, int index, int axis) {
    return polygon.GetAt(index)->GetPosition().ProjectToAxisPlane(axis);
}

// The planar texture coordinate of a projected point within the outline's
// bounds. A side of zero extent (an outline seen edge-on) maps to 0 rather
// than dividing by zero.
float FitToBounds(float value, float minimum, float extent) {
    return extent != 0.0f ? (value - minimum) / extent : 0.0f;
}

struct SOutlineBounds {
    CVector2 min;
    CVector2 max;
};

// The corner of the hole's outline to cut off next: the sharpest one.
// Cutting a corner joins its two neighbours along the outline; where the
// mesh already joins them (a hole that is the outline of an open patch, with
// the patch's own diagonal), that edge would be used by four triangles, so
// the sharpest corner whose neighbours are not yet joined goes first.
int CornerToCut(const CVertexArray& loop) {
    const int n = loop.GetSize();
    if (n > 3) {
        const int fresh = loop.SharpestVertex([&loop, n](int m) {
            return !loop.GetAt((m + n - 1) % n)->SharesTriangleWith(loop.GetAt((m + 1) % n));
        });
        if (fresh >= 0) return fresh;
    }
    return loop.SharpestVertex();
}

// Walks the selected border starting at start and fills the hole it closes.
// Only selected vertices may be on the way; every vertex taken in gets its
// tag set (and is listed in visited).
void FillHoleFrom(CVertex* start, CGroup* cap, std::vector<CVertex*>& visited) {
    CVertexArray loop;
    const CVertex* previous = nullptr;
    CVertex* current = start;
    for (;;) {
        CVertex* next = current->FindBorderNeighbour(previous);
        if (next == nullptr) return;
        if (loop.Contains(next) != nullptr) {
            // The walk came round: cut the sharpest corner off until two are left.
            if (loop.GetSize() >= 3) {
                while (loop.GetSize() > 2) {
                    const int n = loop.GetSize();
                    const int corner = CornerToCut(loop);
                    loop.GetAt(corner)->MakeFillTriangle(cap, loop.GetAt((corner + n - 1) % n),
                                                         loop.GetAt((corner + 1) % n));
                    loop.RemoveAt(corner);
                }
            }
            return;
        }
        // The hole is not wholly selected, or runs through hidden geometry
        // (a hidden vertex may keep its selected flag).
        if (!next->selected || !next->visible) return;
        loop.Add(next);
        next->tag = 1;
        visited.push_back(next);
        previous = current;
        current = next;
    }
}

}  // namespace

bool CZelkDoc::IsDiagonalClear(const CVector2& a, const CVector2& b, const CVertexArray& polygon, int axis) const {
    for (int i = 0; i + 1 < polygon.GetSize(); ++i) {
        const CVector2 e0 = Projected(polygon, i, axis);
        const CVector2 e1 = Projected(polygon, i + 1, axis);
        if (IntersectSegments2D(a.x, a.y, b.x, b.y, e0.x, e0.y, e1.x, e1.y)) return false;
    }
    return true;
}

bool CZelkDoc::IsPolygonVertexInTriangle(const CVertexArray& polygon, int axis, const CVector2& a,
                                         const CVector2& b, const CVector2& c) const {
    for (int i = 0; i < polygon.GetSize(); ++i) {
        const CVector2 p = Projected(polygon, i, axis);
        if (p == a || p == b || p == c) continue;
        if (PointInTriangle2D(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y)) return true;
    }
    return false;
}

void CZelkDoc::TriangulatePolygon(CVertexArray& polygon, int axis, CGroup* group, bool reversed, int tag) {
    // Fewer than four entries (a closed triangle is A, B, C, A) leave nothing to cut.
    if (polygon.GetSize() < 4 || group == nullptr) return;
    const CVertexArray outline = polygon;  // the diagonals are tested against the outline as passed
    const float w = static_cast<float>(polygon.PolygonWinding(axis));
    SOutlineBounds bounds{outline.MinCorner().ProjectToAxisPlane(axis), outline.MaxCorner().ProjectToAxisPlane(axis)};
    const float width = bounds.max.x - bounds.min.x;
    const float height = bounds.max.y - bounds.min.y;

    // Whether the corner triangle i, j, k may be cut off: its diagonal i-k
    // crosses no outline edge and no entry lies inside it.
    auto isEar = [&](int i, int j, int k) {
        const CVector2 pi = Projected(polygon, i, axis);
        const CVector2 pj = Projected(polygon, j, axis);
        const CVector2 pk = Projected(polygon, k, axis);
        return IsDiagonalClear(pi, pk, outline, axis) && !IsPolygonVertexInTriangle(polygon, axis, pi, pj, pk);
    };

    while (polygon.GetSize() > 3) {
        const int count = polygon.GetSize();
        float best = 0.0f;
        int chosen = -1;
        // The sharpest convex corner wins; ties go to the later corner.
        for (int l = 0; l + 2 < count; ++l) {
            const float turn = polygon.TurnAngle(l, l + 1, l + 2, axis);
            if (w * turn > 0.0f && w * turn >= w * best && isEar(l, l + 1, l + 2)) {
                chosen = l;
                best = turn;
            }
        }
        // The corner at the first entry, which the closing repeat hides from the pass above.
        const float closing = polygon.TurnAngle(count - 2, 0, 1, axis);
        if (w * closing > 0.0f && w * closing > w * best && isEar(count - 2, 0, 1)) chosen = count - 2;

        if (chosen < 0) {
            Host().MessageBox("Could not triangulate", "", EMsgIcon::None, EMsgButtons::Ok);
            return;
        }

        CVertex* corners[3];
        if (chosen == count - 2) {
            corners[0] = polygon.GetAt(count - 2);
            corners[1] = polygon.GetAt(reversed ? 1 : 0);
            corners[2] = polygon.GetAt(reversed ? 0 : 1);
            polygon.RemoveAt(0);
            polygon.SetAt(polygon.GetSize() - 1, polygon.GetAt(0));  // still closed
        } else {
            corners[0] = polygon.GetAt(chosen);
            corners[1] = polygon.GetAt(reversed ? chosen + 2 : chosen + 1);
            corners[2] = polygon.GetAt(reversed ? chosen + 1 : chosen + 2);
            polygon.RemoveAt(chosen + 1);
        }

        auto* triangle = new CTriangle(corners[0], corners[1], corners[2]);
        triangle->tag = static_cast<uint8_t>(tag);
        for (int c = 0; c < 3; ++c) {
            const CVector2 p = corners[c]->GetPosition().ProjectToAxisPlane(axis);
            triangle->texCoords[c].u = FitToBounds(p.x, bounds.min.x, width);
            triangle->texCoords[c].v = FitToBounds(p.y, bounds.min.y, height);
        }
        group->AddTriangle(triangle);
    }
}

void CZelkDoc::OnEditCapHoles() {
    CGroup* cap = GetGroup(CreateGroup("Cap"));

    // Marks left by an earlier operation would hide a start vertex.
    for (CVertex* vertex : selectedVertices) vertex->tag = 0;
    std::vector<CVertex*> visited;
    for (CVertex* start : selectedVertices) {
        if (start->tag != 0) continue;
        start->tag = 1;
        visited.push_back(start);
        FillHoleFrom(start, cap, visited);
    }
    for (CVertex* vertex : selectedVertices) vertex->tag = 0;
    for (CVertex* vertex : visited) vertex->tag = 0;  // also any hidden selected vertex walked over

    CSmoothingGroup* smoothingGroup = CreateSmoothingGroupEx("Cap", false);
    cap->AddTrianglesToSmoothingGroup(smoothingGroup);
    cap->ComputeFaceNormals();
    AverageSmoothingGroupNormals(smoothingGroup);

    SelectNone();
    cap->SelectAll(true);
    RebuildSelection();
    Host().RefreshPanels(PANEL_GROUPS);
    Host().RedrawViews();
    SaveState("Cap Holes");
}
