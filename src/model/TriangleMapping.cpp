// The per-patch steps of the texture unwrappers: project one nearly flat
// patch along its mean normal, or unfold a flat patch and its neighbours
// about their shared edges.

#include "model/Triangle.h"

#include <cmath>

#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/QuaternionRotation.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"
#include "platform/HostServices.h"

namespace {
// A turn that leaves the normal's x below this went the wrong way round.
constexpr float kFacesX = 0.99f;
constexpr float kPi = 3.1415927f;
// Neighbours tilted beyond a right angle (plus a margin) are measured from
// the opposite direction: folding them back is the shorter turn.
constexpr float kBeyondRightAngle = 1.5807963705062866f;

float SafeAcos(float cosine) { return std::acos(ClampFloat(cosine, -1.0f, 1.0f)); }

void RotateVertices(CVertexArray& vertices, const CQuaternion& q, const CVector3& centre) {
    for (CVertex* vertex : vertices) vertex->SetPosition(RotateAboutPoint(q, vertex->GetPosition(), centre));
}

// The angle (radians, sign included) about axis that turns n onto +x.
float AngleTowardsX(const CVector3& n, const CVector3& axis) {
    const float t = SafeAcos(n.x);
    if (RotateByQuaternion(QuaternionFromAxisAngle(axis, t), n).x < kFacesX) return -t;
    return t;
}

void StepProgress(const CPolygon& patch) {
    for (int i = 0; i < patch.triangles.GetSize(); ++i) Host().ProgressStep();
}

// How far a neighbour is from lying flat: its tilt from +x, or from -x when
// it is turned past a right angle.
float FlatnessKey(const CTriangle* triangle) {
    float a = SafeAcos(triangle->faceNormal.x);
    if (std::fabs(a) > kBeyondRightAngle) a -= kPi;
    return std::fabs(a);
}

// The not yet laid out triangle of the group next to the patch that is
// nearest to flat; of equal ones the later in list order. Null when none.
CTriangle* NearestFlatNeighbour(const CGroup& group, const CPolygon& patch) {
    CTriangle* best = nullptr;
    float bestKey = kPi;
    for (CTriangle* candidate : group.triangles) {
        if (candidate->selected || !patch.SharesEdgeWithAny(candidate)) continue;
        const float key = FlatnessKey(candidate);
        if (key <= bestKey) {
            best = candidate;
            bestKey = key;
        }
    }
    return best;
}
}  // namespace

void CTriangle::FlattenPatch(CVertexArray& vertices, float maxAngle, const CVector3& centre) {
    std::unique_ptr<CPolygon> patch = NewCoplanarPolygon(true, maxAngle);
    patch->Select(true);
    StepProgress(*patch);

    CVector3 mean;
    for (const CTriangle* triangle : patch->triangles) mean += triangle->faceNormal;
    mean.Normalize();
    // A patch facing exactly -x has no turning axis of its own: turn it half
    // way round the y axis, as the seed turn of Flatten does.
    CVector3 axis = mean.Cross(CVector3(1, 0, 0)).Normalized();
    if (axis.IsZero()) axis = CVector3(0, 1, 0);
    const float t = AngleTowardsX(mean, axis);

    RotateVertices(vertices, QuaternionFromAxisAngle(axis, t), centre);
    patch->ProjectUVsAlongX();
    RotateVertices(vertices, QuaternionFromAxisAngle(axis, -t), centre);
}

void CTriangle::UnfoldFrom(CVertexArray& vertices, const CVector3& hingeAxis, const CVector3& hingePoint) {
    std::unique_ptr<CPolygon> patch = NewCoplanarPolygon(true, 0.0f);
    patch->Select(true);
    StepProgress(*patch);

    // Turn the patch about its hinge edge until it faces +x, and lay it out.
    const float t = AngleTowardsX(faceNormal, hingeAxis);
    const CQuaternion turn = QuaternionFromAxisAngle(hingeAxis, t);
    if (group != nullptr) group->RotateFaceNormals(turn);
    RotateVertices(vertices, turn, hingePoint);
    patch->ProjectUVsAlongX();

    // Unfold the neighbours while this patch's turn still holds, so each is
    // laid out edge to edge with it.
    if (group != nullptr)
        while (CTriangle* next = NearestFlatNeighbour(*group, *patch)) {
            std::unique_ptr<CEdge> shared = patch->FindEdgeSharedWith(next);
            if (shared == nullptr) break;
            const CVector3 a = shared->vertexA->GetPosition();
            const CVector3 hinge = (a - shared->vertexB->GetPosition()).Normalized();
            next->UnfoldFrom(vertices, hinge, a);
        }

    const CQuaternion back = QuaternionFromAxisAngle(hingeAxis, -t);
    RotateVertices(vertices, back, hingePoint);
    if (group != nullptr) group->RotateFaceNormals(back);
}
