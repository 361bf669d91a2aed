// Geometric questions asked of one triangle: segment and plane crossings,
// barycentric weights, area, side tests and the turn in an axis plane.
// Signs follow SignOfFloat: zero counts as positive.

#include <cmath>

#include "model/Geometry.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"

namespace {
// pi / 2 rounded to single precision: a start at exactly this angle from the
// normal lies in the plane and counts as behind.
constexpr double kRightAngle = 1.5707963705062866;
// Added to the distance of a hit from behind so the front face wins a tie.
constexpr float kBacksidePenalty = 0.0001f;

// The crossing of the edge from a (signed distance da) to b (distance db).
CVector3 EdgeCrossing(const CVector3& a, const CVector3& b, float da, float db) {
    const float t = -da / (db - da);
    return a + (b - a) * t;
}

// Turn from d0 to d1 in degrees, wrapped into [-180, 180].
float WrappedTurn(const CVector2& d0, const CVector2& d1) {
    float g = AngleOfVector2D(d1.x, d1.y) - AngleOfVector2D(d0.x, d0.y);
    if (g > 180.0f) g -= 360.0f;
    if (g < -180.0f) g += 360.0f;
    return g;
}
}  // namespace

bool CTriangle::SegmentIntersect(const CVector3& start, const CVector3& end, float& distance,
                                 bool allowBackside, CVector3* hit) const {
    const CVector3 p0 = CornerPosition(0);
    const CVector3 p1 = CornerPosition(1);
    const CVector3 p2 = CornerPosition(2);
    const CVector3& n = faceNormal;

    const float dS = (start - p0).Dot(n);
    const float dE = (end - p0).Dot(n);
    if (SignOfFloat(dE) == SignOfFloat(dS)) return false;

    const double cosine = std::fmax(-1.0, std::fmin(1.0, static_cast<double>((start - p0).Normalized().Dot(n))));
    const bool back = std::acos(cosine) >= kRightAngle;
    if (back && !allowBackside) return false;

    const float t = -dS / (dE - dS);
    const CVector3 x = start + (end - start) * t;
    // Strictly inside: a point on an edge or corner is outside.
    if ((p1 - p0).Cross(x - p0).Dot(n) <= 0.0f) return false;
    if ((p2 - p1).Cross(x - p1).Dot(n) <= 0.0f) return false;
    if ((p0 - p2).Cross(x - p2).Dot(n) <= 0.0f) return false;

    distance = (start - x).Length();
    if (back) distance += kBacksidePenalty;
    if (hit != nullptr) *hit = x;
    return true;
}

bool CTriangle::PlaneCut(const CVector3& p, const CVector3& q, const CVector3& r, CVector3* first,
                         CVector3* second) const {
    const CVector3 n = (p - q).Cross(p - r).Normalized();
    const CVector3 c0 = CornerPosition(0);
    const CVector3 c1 = CornerPosition(1);
    const CVector3 c2 = CornerPosition(2);
    const float d0 = (c0 - p).Dot(n);
    const float d1 = (c1 - p).Dot(n);
    const float d2 = (c2 - p).Dot(n);
    const int s0 = SignOfFloat(d0);
    const int s1 = SignOfFloat(d1);
    const int s2 = SignOfFloat(d2);

    if (s1 == s0) {
        if (s2 == s0) return false;
        if (first != nullptr) *first = EdgeCrossing(c2, c0, d2, d0);
        if (second != nullptr) *second = EdgeCrossing(c2, c1, d2, d1);
        return true;
    }
    if (first != nullptr) *first = EdgeCrossing(c0, c1, d0, d1);
    if (second != nullptr)
        *second = s2 != s1 ? EdgeCrossing(c1, c2, d1, d2) : EdgeCrossing(c2, c0, d2, d0);
    return true;
}

CVector3 CTriangle::GetCentroid() const {
    const CVector3 c0 = CornerPosition(0), c1 = CornerPosition(1), c2 = CornerPosition(2);
    return CVector3((c0.x + c1.x + c2.x) / 3.0f, (c0.y + c1.y + c2.y) / 3.0f, (c0.z + c1.z + c2.z) / 3.0f);
}

CVector3 CTriangle::Barycentric(const CVector3& point) const {
    const CVector3 p0 = CornerPosition(0);
    const CVector3 p1 = CornerPosition(1);
    const CVector3 p2 = CornerPosition(2);
    const CVector3 whole = (p0 - p1).Cross(p0 - p2);
    const float size = whole.Length();
    // Area of the sub-triangle opposite a corner, signed by its orientation.
    auto weight = [&](const CVector3& a, const CVector3& b) {
        const CVector3 c = (a - point).Cross(b - point);
        return static_cast<float>(SignOfFloat(c.Dot(whole))) * c.Length() / size;
    };
    return CVector3(weight(p1, p2), weight(p2, p0), weight(p0, p1));
}

float CTriangle::Area() const {
    const CVector3 p0 = CornerPosition(0);
    return (CornerPosition(1) - p0).Cross(CornerPosition(2) - p0).Length() * 0.5f;
}

bool CTriangle::IsPointInPlane(const CVertex& vertex) const {
    const CVector3 p0 = CornerPosition(0);
    return (p0 - CornerPosition(1)).Cross(p0 - CornerPosition(2)).Dot(p0 - vertex.GetPosition()) == 0.0f;
}

bool CTriangle::IsPointInFront(const CVertex& vertex, float threshold) const {
    return IsPointInFront(vertex.GetPosition(), threshold);
}

bool CTriangle::IsPointInFront(const CVector3& point, float threshold) const {
    // The normal is left unnormalized: the test scales with the area.
    const CVector3 p0 = CornerPosition(0);
    const CVector3 n = (p0 - CornerPosition(1)).Cross(p0 - CornerPosition(2));
    return n.Dot((point - p0).Normalized()) > threshold;
}

bool CTriangle::TurnsPositiveInAxisPlane(int axis) const {
    const CVector2 q0 = CornerPosition(0).ProjectToAxisPlane(axis);
    const CVector2 q1 = CornerPosition(1).ProjectToAxisPlane(axis);
    const CVector2 q2 = CornerPosition(2).ProjectToAxisPlane(axis);
    return WrappedTurn(q1 - q0, q2 - q1) > 0.0f;
}

void CTriangle::MakeCounterClockwise(int axis) {
    if (!TurnsPositiveInAxisPlane(axis)) FlipWinding();
}

int CTriangle::GetBestProjectionAxis() const {
    CVertexArray corners;
    for (CVertex* corner : vertices) corners.Add(corner);
    return ::GetBestProjectionAxis(corners);
}
