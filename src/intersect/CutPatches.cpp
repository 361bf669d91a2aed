#include "intersect/CutPatches.h"

#include <cmath>
#include <memory>
#include <unordered_set>

#include "intersect/RetriangulatePatch.h"
#include "model/Edge.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/TexCoord.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"

namespace {

constexpr float kSameNormal = 1e-4f;
// Distance from the plane of a corner that counts as in it,
// in the working frame's units (the model is 2 to 4 units large there).
constexpr float kInPlane = 1e-5f;

bool SameNormal(const CVector3& a, const CVector3& b) {
    return std::fabs(a.Dot(b) - 1.0f) < kSameNormal;
}

// All three corners of t lie in the plane of the patch's first triangle.
bool InPatchPlane(const CTriangle* first, const CTriangle* t) {
    const CVector3 origin = first->CornerPosition(0);
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(first->faceNormal.Dot(t->CornerPosition(k) - origin)) < kInPlane)) return false;
    return true;
}

// Grows the patch from its first triangle over shared edges: the cut
// triangles of its group facing its way whose corners lie in its plane (so a
// slowly curving surface does not become one flat patch), joined to it
// through each other by edges, in the order reached. Each is tagged.
void GrowPatch(CPolygon& patch, CTriangle* first, const std::unordered_set<const CTriangle*>& cut) {
    first->tag = 1;
    patch.triangles.Add(first);
    for (int i = 0; i < patch.triangles.GetSize(); ++i) {
        const CTriangle* t = patch.triangles[i];
        for (int k = 0; k < 3; ++k) {
            const CVertex* v = t->vertices[(k + 1) % 3];
            for (CTriangle* n : t->vertices[k]->triangles)
                if (n->tag == 0 && n->group == first->group && n->HasVertex(v) && cut.count(n) != 0 &&
                    SameNormal(first->faceNormal, n->faceNormal) && InPatchPlane(first, n)) {
                    n->tag = 1;
                    patch.triangles.Add(n);
                }
        }
    }
}

// The coordinate plane a patch is projected on: the one facing its normal
// most, where the projection distorts least. (The bounds of the corners can
// favour a plane that a thin triangle stands almost upright on.)
int DominantAxis(const CVector3& normal) {
    const float x = std::fabs(normal.x), y = std::fabs(normal.y), z = std::fabs(normal.z);
    if (z >= x && z >= y) return 2;
    return y >= x ? 1 : 0;
}

template <class T>
void AddOnce(CGrowArray<T*>& list, std::unordered_set<const T*>& seen, T* item) {
    if (seen.insert(item).second) list.Add(item);
}

}  // namespace

CTexCoord TexCoordAt(const CTriangle* reference, const CVector3& position) {
    // Weights of the position seen straight on the reference's plane: a
    // patch may gather triangles a hair out of that plane, and the lengths
    // of the sub-triangles' normals (CTriangle::Barycentric) would count
    // that distance, times the size of a far sub-triangle, as area.
    const CVector3 p[3] = {reference->CornerPosition(0), reference->CornerPosition(1), reference->CornerPosition(2)};
    const CVector3 whole = (p[1] - p[0]).Cross(p[2] - p[0]);
    const double squared = static_cast<double>(whole.Dot(whole));
    if (!(squared > 0)) return reference->texCoords[0];
    auto weight = [&](const CVector3& a, const CVector3& b) {
        return static_cast<float>(static_cast<double>((a - position).Cross(b - position).Dot(whole)) / squared);
    };
    const CVector3 b(weight(p[1], p[2]), weight(p[2], p[0]), weight(p[0], p[1]));
    const CTexCoord* tc = reference->texCoords;
    return CTexCoord(tc[0].u * b.x + tc[1].u * b.y + tc[2].u * b.z, tc[0].v * b.x + tc[1].v * b.y + tc[2].v * b.z);
}

namespace {

// Re-triangulates a patch along the cut segments of its triangles; false,
// making nothing, when its triangles cannot be taken as they are.
bool RebuildPatch(const CPolygon& patch, const CTriangleCuts& cuts, const CCoplanarPartners& partners,
                  const COutputTable& outputs, const std::unordered_set<const CTriangle*>& cut,
                  SRebuiltPatches& rebuilt) {
    CTriangle* first = patch.triangles[0];
    const CVector3 normal = first->faceNormal;
    CGrowArray<CVertex*> points;
    CEdgeList constraints;
    std::unordered_set<const CEdge*> seenConstraints;
    std::vector<const CTriangle*> lyingOn;
    for (const CTriangle* t : patch.triangles)
        for (CVertex* v : t->vertices) AddNumberedPoint(points, v);
    for (const CTriangle* t : patch.triangles) {
        auto cut = cuts.find(t);
        if (cut != cuts.end()) {
            for (CEdge* e : cut->second.segments) {
                AddNumberedPoint(points, e->vertexA);
                AddNumberedPoint(points, e->vertexB);
                AddOnce(constraints, seenConstraints, e);
            }
            for (CVertex* v : cut->second.points) AddNumberedPoint(points, v);
        }
        auto on = partners.find(t);
        if (on != partners.end()) lyingOn.insert(lyingOn.end(), on->second.begin(), on->second.end());
    }
    const SOutputGroups* output = FindOutputGroups(outputs, first->group);
    if (output == nullptr) return false;
    const int before = output->outside->triangles.GetSize();
    if (!RetriangulatePatchTriangles(output->outside, first->smoothingGroup, points, constraints, normal,
                                     DominantAxis(normal), patch.triangles, &rebuilt.merged, &rebuilt.cutEdges))
        return false;
    if (!lyingOn.empty())
        for (int i = before; i < output->outside->triangles.GetSize(); ++i) {
            const CTriangle* made = output->outside->triangles[i];
            if (const int facing = FacingOnPartners(made, lyingOn)) rebuilt.facings[made] = facing;
        }
    ProjectTexCoords(points, first, output, &cut);
    // The patch's own triangles take the reference's coordinates whatever
    // normal their corners give them: a thin one along the cut, its corners
    // a hair from the plane, can have any.
    for (int i = before; i < output->outside->triangles.GetSize(); ++i) {
        CTriangle* made = output->outside->triangles[i];
        for (const CVertex* v : made->vertices) made->SetTexCoord(v, TexCoordAt(first, v->GetPosition()));
    }
    return true;
}

}  // namespace

void ProjectTexCoords(const CGrowArray<CVertex*>& points, const CTriangle* reference, const SOutputGroups* family,
                      const std::unordered_set<const CTriangle*>* keep) {
    auto inFamily = [&](const CTriangle* t) {
        return t->group == reference->group ||
               (family != nullptr && (t->group == family->outside || t->group == family->inside));
    };
    for (int i = 0; i < points.GetCount(); ++i) {
        CVertex* v = points.GetAt(i);
        const CTexCoord coord = TexCoordAt(reference, v->GetPosition());
        for (CTriangle* t : v->triangles) {
            if (!inFamily(t) || (keep != nullptr && keep->count(t) != 0)) continue;
            t->ComputeFaceNormal();
            if (SameNormal(reference->faceNormal, t->faceNormal)) t->SetTexCoord(v, coord);
        }
    }
}

void RebuildCutPatches(CGrowArray<CTriangle*>& cutTriangles, const CTriangleCuts& cuts,
                       const CCoplanarPartners& partners, const COutputTable& outputs, SRebuiltPatches& rebuilt) {
    std::unordered_set<const CTriangle*> cut;
    for (int i = 0; i < cutTriangles.GetCount(); ++i) cut.insert(cutTriangles.GetAt(i));
    const CGrowArray<CTriangle*> work(cutTriangles);
    for (int i = 0; i < work.GetCount(); ++i) {
        CTriangle* first = work.GetAt(i);
        if (first->tag != 0) continue;
        CPolygon patch;
        GrowPatch(patch, first, cut);
        if (!RebuildPatch(patch, cuts, partners, outputs, cut, rebuilt)) {
            // Not rebuilt: its triangles stay in the model rather than leave a hole.
            for (CTriangle* t : patch.triangles) {
                const int at = cutTriangles.Find(t);
                if (at >= 0) cutTriangles.RemoveAt(at, 1);
            }
        }
    }
}
