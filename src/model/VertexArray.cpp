/*
 * Answers questions about a non-owning list of vertices: membership and exact-position lookup,
 * tagging, positional bounds, and texture-coordinate bounds of the selected vertices. It also does
 * outline geometry on vertices taken in list order, each projected onto an axis plane: turn angles
 * that add up to a winding sign, the sharpest corner of a ring, and an inside test by ray parity.
 * The best-projection-axis overload copies the positions and hands them to the point-list form.
 */
#include "model/VertexArray.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/Geometry.h"
#include "model/Triangle.h"

namespace {
// The texture coordinate of a vertex as the UV bounds read it: at its first
// triangle. Null for a vertex without triangles, which has none to offer.
const CTexCoord* FirstTexCoord(const CVertex* vertex) {
    if (vertex->triangles.IsEmpty()) return nullptr;
    return vertex->triangles.GetAt(0)->GetTexCoord(vertex);
}

// The first counted vertex overwrites bounds rather than being compared with it, so the caller's
// starting value never takes part in the result; later vertices fold in through pick, axis by
// axis.
template <class Pick>
void SelectedUVBounds(const CVertexArray& vertices, CVector2& bounds, Pick pick) {
    bool any = false;
    for (const CVertex* vertex : vertices) {
        if (!vertex->selected) continue;
        const CTexCoord* coord = FirstTexCoord(vertex);
        if (coord == nullptr) continue;
        if (!any) {
            bounds = CVector2(coord->u, coord->v);
            any = true;
            continue;
        }
        bounds.x = pick(bounds.x, coord->u);
        bounds.y = pick(bounds.y, coord->v);
    }
}

// Angle in radians at point m between the directions to a and b.
float CornerAngle(const CVector3& a, const CVector3& m, const CVector3& b) {
    const float cosine = (a - m).Normalized().Dot((b - m).Normalized());
    // Rounding can push the dot product of two unit vectors slightly past ±1, and acos would then
    // return NaN.
    return std::acos(ClampFloat(cosine, -1.0f, 1.0f));
}
}  // namespace

CVertex* CVertexArray::Contains(const CVertex* vertex) const {
    const int index = Find(vertex);
    // Find gives a negative index for an absent vertex.
    return index >= 0 ? GetAt(index) : nullptr;
}

CVertex* CVertexArray::FindByPosition(float x, float y, float z) const {
    for (CVertex* vertex : *this)
        if (vertex->x == x && vertex->y == y && vertex->z == z) return vertex;
    return nullptr;
}

void CVertexArray::SetTags(uint8_t value) {
    for (CVertex* vertex : *this) vertex->tag = value;
}

CVector3 CVertexArray::MaxCorner() const {
    // The first vertex seeds the corner, so all axes start from real data rather than from zero.
    CVector3 corner = GetAt(0)->GetPosition();
    for (const CVertex* vertex : *this)
        for (int axis = 0; axis < 3; ++axis) corner[axis] = std::max(corner[axis], vertex->GetPosition()[axis]);
    return corner;
}

CVector3 CVertexArray::MinCorner() const {
    CVector3 corner = GetAt(0)->GetPosition();
    for (const CVertex* vertex : *this)
        for (int axis = 0; axis < 3; ++axis) corner[axis] = std::min(corner[axis], vertex->GetPosition()[axis]);
    return corner;
}

void CVertexArray::GetSelectedUVMax(CVector2& bounds) const {
    SelectedUVBounds(*this, bounds, [](float a, float b) { return std::max(a, b); });
}

void CVertexArray::GetSelectedUVMin(CVector2& bounds) const {
    SelectedUVBounds(*this, bounds, [](float a, float b) { return std::min(a, b); });
}

float CVertexArray::TurnAngle(int i, int j, int k, int axis) const {
    const CVector2 pi = GetAt(i)->GetPosition().ProjectToAxisPlane(axis);
    const CVector2 pj = GetAt(j)->GetPosition().ProjectToAxisPlane(axis);
    const CVector2 pk = GetAt(k)->GetPosition().ProjectToAxisPlane(axis);
    const CVector2 in = pj - pi;
    const CVector2 out = pk - pj;
    float d = AngleOfVector2D(out.x, out.y) - AngleOfVector2D(in.x, in.y);
    // Wraps the heading difference into range: out at 170 and in at -170 gives 340, which becomes
    // -20.
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

int CVertexArray::TriangleWinding(int axis) const {
    // For a triangle the three turns add up to about +360 or -360, so only the sign matters.
    const float sum = TurnAngle(0, 1, 2, axis) + TurnAngle(1, 2, 0, axis) + TurnAngle(2, 0, 1, axis);
    return sum > 0.0f ? 1 : -1;
}

int CVertexArray::PolygonWinding(int axis) const {
    const int n = GetSize();
    float sum = 0.0f;
    // With n = 5 (four distinct points plus the repeat), this loop adds the turns at points 1, 2
    // and 3.
    for (int i = 2; i <= n - 1; ++i) sum += TurnAngle(i - 2, i - 1, i, axis);
    // Point n - 1 repeats point 0: the turn at 0 comes from point n - 2.
    sum += TurnAngle(n - 2, 0, 1, axis);
    return sum > 0.0f ? 1 : -1;
}

int CVertexArray::SharpestVertex(const std::function<bool(int)>& accepted) const {
    const int n = GetSize();
    int sharpest = -1;
    float smallest = 0.0f;
    for (int m = 0; m < n; ++m) {
        if (accepted && !accepted(m)) continue;
        // Adding n before taking the remainder keeps the index from going negative: the
        // predecessor of 0 is n - 1.
        const CVector3 before = GetAt((m + n - 1) % n)->GetPosition();
        const CVector3 after = GetAt((m + 1) % n)->GetPosition();
        const float angle = CornerAngle(before, GetAt(m)->GetPosition(), after);
        if (sharpest < 0 || angle < smallest) {
            sharpest = m;
            smallest = angle;
        }
    }
    // Without a filter an empty ring still yields 0, never -1.
    return accepted ? sharpest : std::max(sharpest, 0);
}

bool CVertexArray::PointInPolygon(float x, float y, int axis) const {
    const int n = GetSize();
    int crossings = 0;
    for (int d = 0; d < n; ++d) {
        const CVector2 a = GetAt(d)->GetPosition().ProjectToAxisPlane(axis);
        const CVector2 b = GetAt((d + 1) % n)->GetPosition().ProjectToAxisPlane(axis);
        // Counts the edges that a rightward horizontal ray from (x, y), ending at x = 9999,
        // crosses.
        if (IntersectSegments2D(x, y, 9999.0f, y, a.x, a.y, b.x, b.y)) ++crossings;
    }
    return crossings % 2 == 1;
}

int GetBestProjectionAxis(const CVertexArray& vertices) {
    std::vector<CVector3> points;
    // Copies the positions so that the point-list overload does the work.
    points.reserve(static_cast<size_t>(vertices.GetSize()));
    for (const CVertex* vertex : vertices) points.push_back(vertex->GetPosition());
    return GetBestProjectionAxis(points);
}
