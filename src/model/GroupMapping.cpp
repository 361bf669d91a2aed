// Texture mapping of a whole group: the planar, cylindrical and spherical
// projections, normalising into the unit square, and the two unwrappers.

#include "model/Group.h"

#include <algorithm>
#include <cmath>

#include "model/Geometry.h"
#include "model/QuaternionRotation.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"

namespace {
// Cylindrical triangles whose corner angles differ by more than this straddle
// the seam.
constexpr float kCylinderSeam = 180.1f;
constexpr float kSphereSeam = 180.0f;
// A corner this close to the axis has no meaningful angle.
constexpr float kPoleRadius = 0.001f;
// The spherical v is the polar angle in radians divided by this (so it lies
// in [0, pi / 180]); the mapping tool rescales it to its range.
constexpr float kSphereVDivisor = 180.0f;

// value / extent, or 0 when the extent is 0: every corner then sits at the
// lower bound, so it maps to the lower edge of the texture.
float FitToExtent(float offset, float extent) { return extent == 0.0f ? 0.0f : offset / extent; }

// The corner angles a_k in degrees [0, 360) around the axis, seen from the centre.
void CornerAngles(const CTriangle* triangle, const CVector3& centre, int axis, float angles[3]) {
    const CVector2 middle = centre.ProjectToAxisPlane(axis);
    for (int k = 0; k < 3; ++k) {
        const CVector2 p = triangle->CornerPosition(k).ProjectToAxisPlane(axis) - middle;
        angles[k] = AngleOfVector2D(p.x, p.y) + 180.0f;
    }
}

// u from the angles; a triangle straddling the seam moves its low-angle
// corners up by one so that it does not span the whole texture.
void AngleUs(const float angles[3], float seam, float u[3]) {
    const bool straddles = std::fabs(angles[0] - angles[1]) > seam || std::fabs(angles[1] - angles[2]) > seam ||
                           std::fabs(angles[0] - angles[2]) > seam;
    for (int k = 0; k < 3; ++k) {
        u[k] = angles[k] / 360.0f;
        if (straddles && angles[k] <= 180.0f) u[k] += 1.0f;
    }
}

// A corner on the axis takes the mean u of the other two, corner 0 first.
void FixPoles(const CTriangle* triangle, int axis, float u[3]) {
    for (int k = 0; k < 3; ++k) {
        if (triangle->CornerPosition(k).ProjectToAxisPlane(axis).Length() > kPoleRadius) continue;
        u[k] = (u[(k + 1) % 3] + u[(k + 2) % 3]) / 2.0f;
    }
}

CVector3 AxisUnit(int axis) {
    CVector3 e;
    e[axis] = 1.0f;
    return e;
}
}  // namespace

void CGroup::MapPlanar(int axis, bool onlyTagged) {
    const CVector2 hi = GetBoundsMax(onlyTagged).ProjectToAxisPlane(axis);
    const CVector2 lo = GetBoundsMin(onlyTagged).ProjectToAxisPlane(axis);
    const float width = hi.x - lo.x;
    const float height = hi.y - lo.y;
    for (CTriangle* triangle : triangles) {
        if (onlyTagged && triangle->tag == 0) continue;
        for (int k = 0; k < 3; ++k) {
            const CVector2 p = triangle->CornerPosition(k).ProjectToAxisPlane(axis);
            triangle->texCoords[k].u = FitToExtent(p.x - lo.x, width);
            triangle->texCoords[k].v = FitToExtent(p.y - lo.y, height);
        }
        triangle->tag = 0;
    }
}

void CGroup::MapCylindrical(const CVector3& centre, int axis, float height) {
    for (CTriangle* triangle : triangles) {
        float angles[3];
        float u[3];
        CornerAngles(triangle, centre, axis, angles);
        AngleUs(angles, kCylinderSeam, u);
        FixPoles(triangle, axis, u);
        for (int k = 0; k < 3; ++k) {
            const float along = triangle->CornerPosition(k)[axis] - centre[axis];
            // A band of no height puts every corner on the texture's middle line.
            triangle->texCoords[k].u = u[k];
            triangle->texCoords[k].v = height == 0.0f ? 0.5f : along / height + 0.5f;
        }
    }
}

void CGroup::MapSpherical(const CVector3& centre, int axis) {
    const CVector3 e = AxisUnit(axis);
    for (CTriangle* triangle : triangles) {
        float angles[3];
        float u[3];
        CornerAngles(triangle, centre, axis, angles);
        AngleUs(angles, kSphereSeam, u);
        FixPoles(triangle, axis, u);
        for (int k = 0; k < 3; ++k) {
            // Clamped so that a corner exactly on the axis gives 0 or pi, not NaN.
            const float cosine = ClampFloat(triangle->CornerPosition(k).Normalized().Dot(e), -1.0f, 1.0f);
            triangle->texCoords[k].u = u[k];
            triangle->texCoords[k].v = std::fabs(std::acos(cosine)) / kSphereVDivisor;
        }
    }
}

void CGroup::NormalizeUVs() {
    if (triangles.IsEmpty()) return;
    const CTexCoord& first = triangles[0]->texCoords[0];
    float uMin = first.u, uMax = first.u, vMin = first.v, vMax = first.v;
    for (const CTriangle* triangle : triangles)
        for (const CTexCoord& coord : triangle->texCoords) {
            uMin = std::min(uMin, coord.u);
            uMax = std::max(uMax, coord.u);
            vMin = std::min(vMin, coord.v);
            vMax = std::max(vMax, coord.v);
        }
    const float extent = std::max(std::fabs(uMax - uMin), std::fabs(vMax - vMin));
    // All coordinates equal: keep the scale, so they all move to (0, 0).
    const float s = extent == 0.0f ? 1.0f : 1.0f / extent;
    for (CTriangle* triangle : triangles)
        for (CTexCoord& coord : triangle->texCoords) {
            coord.u = s * coord.u - s * uMin;
            coord.v = s * coord.v - s * vMin;
        }
}

void CGroup::RotateFaceNormals(const CQuaternion& q) {
    for (CTriangle* triangle : triangles)
        triangle->faceNormal = RotateByQuaternion(q, triangle->faceNormal).Normalized();
}

namespace {
// The first triangle from index start on that is not yet laid out, or null.
CTriangle* FirstNotDone(const CObjArray<CTriangle>& list, int start) {
    for (int i = std::max(start, 0); i < list.GetSize(); ++i)
        if (!list[i]->selected) return list[i];
    return nullptr;
}

// The axis that turns normal n onto +x: n x (1, 0, 0), or the y axis when n
// lies along x.
CVector3 AxisTowardsX(const CVector3& n) {
    const CVector3 axis = n.Cross(CVector3(1, 0, 0)).Normalized();
    return axis.IsZero() ? CVector3(0, 1, 0) : axis;
}

// Turns the group's face normals and the vertices about the origin so that
// the seed triangle faces +x; returns the axis used.
CVector3 TurnSeedTowardsX(CGroup& group, CVertexArray& vertices, const CTriangle* seed) {
    const CVector3 n = seed->faceNormal;
    const CVector3 axis = AxisTowardsX(n);
    const CQuaternion q = QuaternionFromAxisAngle(axis, std::acos(ClampFloat(n.x, -1.0f, 1.0f)));
    group.RotateFaceNormals(q);
    for (CVertex* vertex : vertices) vertex->SetPosition(RotateByQuaternion(q, vertex->GetPosition()));
    return axis;
}
}  // namespace

void CGroup::Flatten(CVertexArray& vertices, float maxAngle) {
    while (CTriangle* seed = FirstNotDone(triangles, 0)) {
        TurnSeedTowardsX(*this, vertices, seed);
        seed->FlattenPatch(vertices, maxAngle, CVector3());
    }
}

void CGroup::Unfold(CVertexArray& vertices, int seed) {
    // The first pass starts at the seed; when nothing from there on is left
    // the unwrap ends, otherwise later passes start from the first triangle.
    int start = seed;
    while (CTriangle* first = FirstNotDone(triangles, start)) {
        const CVector3 hinge = TurnSeedTowardsX(*this, vertices, first);
        first->UnfoldFrom(vertices, hinge, CVector3());
        start = 0;
    }
}
