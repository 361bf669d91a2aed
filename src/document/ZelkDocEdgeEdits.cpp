// The Edit commands that change the triangulation or the shape of the
// selection in place: Subdivide 3, Turn Edge, Break Edge, Reverse Vertex
// Order and Flatten X/Y/Z, with the edge split and edge turn other code uses.
#include <string>
#include <vector>

#include "document/NormalsAround.h"
#include "document/TurnSharedEdge.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"

namespace {

constexpr const char* kNoSharedEdge = "Selected triangles must have one shared edge";
// New halves whose face normal is farther than this (Manhattan) from the
// split triangle's are turned round to face its way.
constexpr float kSameFacingTolerance = 0.01f;

void ShowMessage(const std::string& text) { Host().MessageBox(text, "", EMsgIcon::None, EMsgButtons::Ok); }

// The corners of two triangles around their shared edge: s0 and s1 the
// shared corners in a's corner order, ownA a's other corner, ownB b's.
struct SSharedEdge {
    CVertex* s0 = nullptr;
    CVertex* s1 = nullptr;
    CVertex* ownA = nullptr;
    CVertex* ownB = nullptr;
};

// False unless the triangles share exactly two corner vertices.
bool FindSharedEdge(const CTriangle* a, const CTriangle* b, SSharedEdge& edge) {
    int shared = 0;
    for (CVertex* corner : a->vertices) {
        if (b->HasVertex(corner)) {
            if (shared == 0) edge.s0 = corner;
            else if (shared == 1) edge.s1 = corner;
            ++shared;
        } else {
            edge.ownA = corner;
        }
    }
    for (CVertex* corner : b->vertices)
        if (!a->HasVertex(corner)) {
            edge.ownB = corner;
            break;
        }
    return shared == 2 && edge.ownA != nullptr && edge.ownB != nullptr && edge.s0 != edge.s1;
}

void TurnCorners(CTriangle* a, CTriangle* b, const SSharedEdge& edge) {
    a->ReplaceVertex(edge.s0, edge.ownB);
    b->ReplaceVertex(edge.s1, edge.ownA);
}

// A new triangle taking split's place: in split's group and smoothing group,
// facing split's way.
void AddSplitHalf(CTriangle* split, CVertex* p0, CVertex* p1, CVertex* p2, const CTexCoord& uv0,
                  const CTexCoord& uv1, const CTexCoord& uv2) {
    auto* half = new CTriangle(p0, p1, p2);
    half->texCoords[0] = uv0;
    half->texCoords[1] = uv1;
    half->texCoords[2] = uv2;
    if (split->smoothingGroup != nullptr) split->smoothingGroup->AddTriangle(half);
    split->group->AddTriangle(half);
    half->ComputeFaceNormal();
    if (!half->faceNormal.IsNear(split->faceNormal, kSameFacingTolerance)) {
        half->FlipWinding();
        half->ComputeFaceNormal();
    }
}

// Replaces t, which has a and b as corners, by (a, m, c) and (c, m, b), c
// being t's third corner; m's texture coordinate lies that fraction of the
// way from t's at a to t's at b (exactly their middle for one half).
void SplitTriangleAt(CTriangle* t, CVertex* a, CVertex* b, CVertex* m, float fraction) {
    CVertex* c = nullptr;
    for (CVertex* corner : t->vertices)
        if (corner != a && corner != b) {
            c = corner;
            break;
        }
    if (c == nullptr) return;  // a triangle on a and b only has no third corner to split towards
    t->ComputeFaceNormal();    // the halves are turned to face t's way as it stands now
    const CTexCoord uvA = *t->GetTexCoord(a);
    const CTexCoord uvB = *t->GetTexCoord(b);
    const CTexCoord uvC = *t->GetTexCoord(c);
    const CTexCoord uvM = fraction == 0.5f ? CTexCoord((uvA.u + uvB.u) * 0.5f, (uvA.v + uvB.v) * 0.5f)
                                           : CTexCoord(uvA.u + (uvB.u - uvA.u) * fraction, uvA.v + (uvB.v - uvA.v) * fraction);
    AddSplitHalf(t, a, m, c, uvA, uvM, uvC);
    AddSplitHalf(t, c, m, b, uvC, uvM, uvB);
    t->group->DeleteTriangle(t);
}

}  // namespace

void TurnSharedEdge(CTriangle* a, CTriangle* b) {
    if (!TryTurnSharedEdge(a, b)) ShowMessage(kNoSharedEdge);
}

bool TryTurnSharedEdge(CTriangle* a, CTriangle* b, int convexAxis) {
    SSharedEdge edge;
    if (!FindSharedEdge(a, b, edge)) return false;
    if (convexAxis >= 0 && convexAxis <= 2) {
        const CVector2 s0 = edge.s0->GetPosition().ProjectToAxisPlane(convexAxis);
        const CVector2 s1 = edge.s1->GetPosition().ProjectToAxisPlane(convexAxis);
        const CVector2 oa = edge.ownA->GetPosition().ProjectToAxisPlane(convexAxis);
        const CVector2 ob = edge.ownB->GetPosition().ProjectToAxisPlane(convexAxis);
        if (!IntersectSegments2D(s0.x, s0.y, s1.x, s1.y, oa.x, oa.y, ob.x, ob.y)) return false;
    }
    TurnCorners(a, b, edge);
    return true;
}

// --- Subdivide 3 -----------------------------------------------------------------

void CZelkDoc::OnEditSubdivide3() {
    if (IsSelectionEmpty(false)) return;
    std::vector<CTriangle*> parts;
    for (CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        std::vector<CTriangle*> original(group->triangles.begin(), group->triangles.end());
        for (CTriangle* t : original) {
            if (!t->selected) continue;
            CVertex* p[3] = {t->vertices[0], t->vertices[1], t->vertices[2]};
            const CVector3 centroid = (p[0]->GetPosition() + p[1]->GetPosition() + p[2]->GetPosition()) / 3.0f;
            auto* centre = new CVertex(centroid.x, centroid.y, centroid.z, true);
            AddVertex(centre);
            const CTexCoord* uv = t->texCoords;
            const CTexCoord uvCentre((uv[0].u + uv[1].u + uv[2].u) / 3.0f, (uv[0].v + uv[1].v + uv[2].v) / 3.0f);
            // Corners i and i + 1 with the centre keep t's winding.
            for (int i = 0; i < 3; ++i) {
                const int j = (i + 1) % 3;
                auto* part = new CTriangle(p[i], p[j], centre, t->cornerNormals[i], t->cornerNormals[j], t->faceNormal);
                part->texCoords[0] = uv[i];
                part->texCoords[1] = uv[j];
                part->texCoords[2] = uvCentre;
                if (t->smoothingGroup != nullptr) t->smoothingGroup->AddTriangle(part);
                group->AddTriangle(part);
                part->SetSelected(true, true);
                part->ComputeFaceNormal();
                parts.push_back(part);
            }
            group->DeleteTriangle(t);
        }
    }
    // The parts' face normals differ from the split triangle's by rounding,
    // and the new centres take part in their corners' averages.
    RecomputeNormalsAtCorners(parts);
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Subdivide 3");
}

// --- Turn Edge ---------------------------------------------------------------------

void CZelkDoc::OnEditTurnEdge() {
    CTriangle* picked[2] = {nullptr, nullptr};
    int found = 0;
    for (CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        for (CTriangle* triangle : group->triangles) {
            if (!triangle->selected) continue;
            if (found == 2) {
                ShowMessage("Too much triangles selected. Select exactly 2 triangles.");
                return;
            }
            picked[found++] = triangle;
        }
    }
    if (found < 2) {
        ShowMessage("Select exactly 2 triangles.");
        return;
    }
    CTriangle* a = picked[0];
    CTriangle* b = picked[1];
    SSharedEdge edge;
    if (!FindSharedEdge(a, b, edge)) {
        ShowMessage(kNoSharedEdge);
        return;
    }
    // The texture coordinates travel with the corners: the corner of a that
    // becomes b's own corner takes b's coordinate there, and likewise for b.
    a->CopyTexCoordFrom(b, edge.s0, edge.ownB);
    b->CopyTexCoordFrom(a, edge.s1, edge.ownA);
    TurnCorners(a, b, edge);
    for (CVertex* vertex : {edge.ownA, edge.ownB, edge.s0, edge.s1}) vertex->RecomputeNormalsAround();
    Host().RedrawViews();
    SaveState("Turn Edge");
}

// --- Break Edge ----------------------------------------------------------------------

CVertex* CZelkDoc::SplitEdge(CVertex* a, CVertex* b, const CVector3* point, float fraction) {
    CTriangle* first = a->OtherTriangleSharing(b, nullptr);
    if (first == nullptr) return nullptr;
    CTriangle* second = a->OtherTriangleSharing(b, first);

    const CVector3 at = point != nullptr ? *point : (a->GetPosition() + b->GetPosition()) * 0.5f;
    auto* middle = new CVertex(at.x, at.y, at.z, false);
    AddVertex(middle);
    SplitTriangleAt(first, a, b, middle, fraction);
    // The neighbour across the edge takes the middle point of its own
    // texture coordinates, which differ from the first triangle's on a seam.
    if (second != nullptr) SplitTriangleAt(second, a, b, middle, fraction);
    // The two triangles split may both be a hidden group's: the new vertex
    // is seen only where a visible group uses it.
    middle->visible = false;
    for (const CTriangle* half : middle->triangles) middle->visible = middle->visible || half->group->visible;
    middle->RecomputeNormalsAround();
    return middle;
}

void CZelkDoc::OnEditBreakEdge() {
    if (selectedVertices.GetSize() != 2) {
        ShowMessage("Select exactly 2 vertices.");
        return;
    }
    CVertex* a = selectedVertices.GetAt(0);
    CVertex* b = selectedVertices.GetAt(1);
    if (!a->SharesTriangleWith(b)) {
        ShowMessage("This is not an edge.");
        return;
    }
    CVertex* middle = SplitEdge(a, b, nullptr);
    SelectNone();
    middle->selected = middle->visible;
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Break Edge");
}

// --- Reverse Vertex Order ---------------------------------------------------------

void CZelkDoc::ReverseVertexOrder() {
    for (CGroup* group : workingState->groups)
        for (CTriangle* triangle : group->triangles) {
            if (!triangle->selected) continue;
            triangle->FlipWinding();
            triangle->ComputeFaceNormal();
        }
    CalculateNormals();
    Host().RedrawViews();
}

void CZelkDoc::OnEditReverseVertexOrder() {
    if (IsSelectionEmpty(false)) return;
    ReverseVertexOrder();
    SaveState("Reverse Vertex Order");
}

// --- Flatten ------------------------------------------------------------------------

namespace {
// Puts the vertices on the plane through their mean along the axis.
void FlattenAlong(const CVertexArray& vertices, int axis) {
    float sum = 0.0f;
    for (const CVertex* vertex : vertices) sum += vertex->GetPosition()[axis];
    const float level = sum / static_cast<float>(vertices.GetSize());
    for (CVertex* vertex : vertices) {
        CVector3 p = vertex->GetPosition();
        p[axis] = level;
        vertex->SetPosition(p);
    }
    for (CVertex* vertex : vertices) vertex->RecomputeNormalsAround();
}
}  // namespace

void CZelkDoc::OnEditFlattenX() {
    if (IsSelectionEmpty(true)) return;
    FlattenAlong(selectedVertices, 0);
    Host().RedrawViews();
    SaveState("Flattern X");
}

void CZelkDoc::OnEditFlattenY() {
    if (IsSelectionEmpty(true)) return;
    FlattenAlong(selectedVertices, 1);
    Host().RedrawViews();
    SaveState("Flattern Y");
}

void CZelkDoc::OnEditFlattenZ() {
    if (IsSelectionEmpty(true)) return;
    FlattenAlong(selectedVertices, 2);
    Host().RedrawViews();
    SaveState("Flattern Z");
}
