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
constexpr float kSamePlaneDistance = 0.1f;
// Distance from the plane of a corner or a loop vertex that counts as in it,
// in the working frame's units (the model is 2 to 4 units large there).
constexpr float kInPlane = 1e-5f;
constexpr float kSameEdgeEnds = 1e-4f;

bool SameNormal(const CVector3& a, const CVector3& b) {
    return std::fabs(a.Dot(b) - 1.0f) < kSameNormal;
}

CVector3 Centroid(const CTriangle* t) {
    return (t->CornerPosition(0) + t->CornerPosition(1) + t->CornerPosition(2)) / 3.0f;
}

// Both triangles lie in one plane: the same facing and plane offsets within 0.1.
bool InSamePlane(const CTriangle* t, const CTriangle* last) {
    return SameNormal(t->faceNormal, last->faceNormal) &&
           std::fabs(last->faceNormal.Dot(Centroid(last)) - t->faceNormal.Dot(Centroid(t))) < kSamePlaneDistance;
}

// The segments a0-a1 and b0-b1 join the same two places, in either direction.
bool SamePlaces(const CVector3& a0, const CVector3& a1, const CVector3& b0, const CVector3& b1, float tolerance) {
    return (b0.IsNear(a0, tolerance) && b1.IsNear(a1, tolerance)) ||
           (b1.IsNear(a0, tolerance) && b0.IsNear(a1, tolerance));
}

// Some edge of some patch triangle joins the same two places as an edge of t
// (edge k of a triangle runs from corner k to corner k + 1).
bool TouchesPatch(const CPolygon& patch, const CTriangle* t) {
    const CVector3 q[3] = {t->CornerPosition(0), t->CornerPosition(1), t->CornerPosition(2)};
    for (const CTriangle* member : patch.triangles) {
        const CVector3 p[3] = {member->CornerPosition(0), member->CornerPosition(1), member->CornerPosition(2)};
        for (int k = 0; k < 3; ++k)
            for (int m = 0; m < 3; ++m)
                if (SamePlaces(p[k], p[(k + 1) % 3], q[m], q[(m + 1) % 3], kSameEdgeEnds)) return true;
    }
    return false;
}

// Takes from the work list the triangles that lie in the plane of the chain of
// candidates, each compared with the one taken last.
CGrowArray<CTriangle*> TakeCandidates(CGrowArray<CTriangle*>& work) {
    CGrowArray<CTriangle*> candidates;
    int i = 0;
    while (i < work.GetCount()) {
        CTriangle* t = work.GetAt(i);
        if (t->tag != 0) {
            work.RemoveAt(i, 1);
            continue;
        }
        // A patch holds the triangles of one group: each keeps its group's
        // material, smoothing group and texture coordinates.
        if (candidates.GetCount() == 0 ||
            (t->group == candidates.GetAt(0)->group && InSamePlane(t, *candidates.GetLast()))) {
            t->tag = 1;
            candidates.Add(t);
            work.RemoveAt(i, 1);
            continue;
        }
        ++i;
    }
    return candidates;
}

// All three corners of t lie in the plane of the patch's first triangle.
bool InPatchPlane(const CTriangle* first, const CTriangle* t) {
    const CVector3 origin = first->CornerPosition(0);
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(first->faceNormal.Dot(t->CornerPosition(k) - origin)) < kInPlane)) return false;
    return true;
}

// Grows the patch from its first triangle over shared edges, pass after pass
// until a pass adds nothing (the patch may wind round in any order); only
// triangles whose corners lie in the first one's plane join, so a slowly
// curving surface does not become one flat patch. Candidates that do not
// join go back to the end of the work list.
void GrowPatch(CPolygon& patch, CGrowArray<CTriangle*>& candidates, CGrowArray<CTriangle*>& work) {
    patch.triangles.Add(candidates.GetAt(0));
    candidates.RemoveAt(0, 1);
    for (bool grown = true; grown;) {
        grown = false;
        int j = 0;
        while (j < candidates.GetCount()) {
            CTriangle* t = candidates.GetAt(j);
            if (InPatchPlane(patch.triangles[0], t) && TouchesPatch(patch, t) && !patch.ContainsTriangle(t)) {
                patch.triangles.Add(t);
                candidates.RemoveAt(j, 1);
                grown = true;
            } else {
                ++j;
            }
        }
    }
    for (int j = 0; j < candidates.GetCount(); ++j) {
        candidates.GetAt(j)->tag = 0;
        work.Add(candidates.GetAt(j));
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

// Re-triangulates a patch along the cut segments of its triangles; false,
// making nothing, when its triangles cannot be taken as they are.
bool RebuildPatch(const CPolygon& patch, const CTriangleCuts& cuts, const CCoplanarPartners& partners,
                  const COutputTable& outputs, SRebuiltPatches& rebuilt) {
    CTriangle* first = patch.triangles[0];
    const CVector3 normal = first->faceNormal;
    CGrowArray<CVertex*> points;
    std::unordered_set<const CVertex*> seenPoints;
    CEdgeList constraints;
    std::unordered_set<const CEdge*> seenConstraints;
    std::vector<const CTriangle*> lyingOn;
    for (const CTriangle* t : patch.triangles)
        for (CVertex* v : t->vertices) AddOnce(points, seenPoints, v);
    for (const CTriangle* t : patch.triangles) {
        auto cut = cuts.find(t);
        if (cut != cuts.end()) {
            for (CEdge* e : cut->second.segments) {
                AddOnce(points, seenPoints, e->vertexA);
                AddOnce(points, seenPoints, e->vertexB);
                AddOnce(constraints, seenConstraints, e);
            }
            for (CVertex* v : cut->second.points) AddOnce(points, seenPoints, v);
        }
        auto on = partners.find(t);
        if (on != partners.end()) lyingOn.insert(lyingOn.end(), on->second.begin(), on->second.end());
    }
    const SOutputGroups* output = FindOutputGroups(outputs, first->group);
    if (output == nullptr) return false;
    const int before = output->outside->triangles.GetSize();
    if (!RetriangulatePatchTriangles(output->outside, first->smoothingGroup, points, constraints, normal,
                                     DominantAxis(normal), patch.triangles, &rebuilt.merged))
        return false;
    if (!lyingOn.empty())
        for (int i = before; i < output->outside->triangles.GetSize(); ++i) {
            const CTriangle* made = output->outside->triangles[i];
            if (const int facing = FacingOnPartners(made, lyingOn)) rebuilt.facings[made] = facing;
        }
    ProjectTexCoords(points, first, output);
    return true;
}

}  // namespace

void ProjectTexCoords(const CGrowArray<CVertex*>& points, const CTriangle* reference, const SOutputGroups* family) {
    auto inFamily = [&](const CTriangle* t) {
        return t->group == reference->group ||
               (family != nullptr && (t->group == family->outside || t->group == family->inside));
    };
    const CTexCoord* tc = reference->texCoords;
    for (int i = 0; i < points.GetCount(); ++i) {
        CVertex* v = points.GetAt(i);
        const CVector3 b = reference->Barycentric(v->GetPosition());
        const CTexCoord coord(tc[0].u * b.x + tc[1].u * b.y + tc[2].u * b.z,
                              tc[0].v * b.x + tc[1].v * b.y + tc[2].v * b.z);
        for (CTriangle* t : v->triangles) {
            if (!inFamily(t)) continue;
            t->ComputeFaceNormal();
            if (SameNormal(reference->faceNormal, t->faceNormal)) t->SetTexCoord(v, coord);
        }
    }
}

void RebuildCutPatches(CGrowArray<CTriangle*>& cutTriangles, const CTriangleCuts& cuts,
                       const CCoplanarPartners& partners, const COutputTable& outputs, SRebuiltPatches& rebuilt) {
    CGrowArray<CTriangle*> work(cutTriangles);
    while (work.GetCount() > 0) {
        CGrowArray<CTriangle*> candidates = TakeCandidates(work);
        if (candidates.GetCount() == 0) break;
        CPolygon patch;
        GrowPatch(patch, candidates, work);
        if (!RebuildPatch(patch, cuts, partners, outputs, rebuilt)) {
            // Not rebuilt: its triangles stay in the model rather than leave a hole.
            for (CTriangle* t : patch.triangles) {
                const int at = cutTriangles.Find(t);
                if (at >= 0) cutTriangles.RemoveAt(at, 1);
            }
        }
    }
}
