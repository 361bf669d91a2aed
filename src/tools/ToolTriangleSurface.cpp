// The On Surface mode of the polygon tool: an outline drawn in a free view
// on existing flat triangles. The tool tags (and selects) the coplanar
// triangles the outline crosses or encloses; on closing, the enclosed area
// becomes a new group (Fill) or a hole (Hole), and the tagged triangles are
// replaced by a triangulation of the patch round the outline that keeps the
// surface's group, smoothing group and texture coordinates. Two-sided
// surfaces (a back face under every front face) get the same cut.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Edge.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Edge2D.h"
#include "tools/EdgeVertex2D.h"
#include "tools/PolyLine2D.h"
#include "tools/ToolTriangle.h"
#include "tools/Triangle2D.h"
#include "tools/ViewServices.h"

namespace {
// The starting best distance: a hit counts only when it is closer than this.
constexpr float kTriangleSurfaceNoHit = 9999.0f;
// Face normals within this of each other (as a dot product off 1) face alike.
constexpr float kFacing = 0.0001f;
// While drawing, a hit triangle may differ a little more from the current one.
constexpr float kHitFacing = 0.001f;
// Plane offsets closer than this lie in one plane.
constexpr float kPlaneOffset = 0.1f;

// The centroid's distance from the origin along the face normal, which places the triangle's
// plane.
float PlaneOffset(const CTriangle* t) { return t->GetCentroid().Dot(t->faceNormal); }

bool FacesLike(const CTriangle* t, const CTriangle* s, float tolerance = kFacing) {
    return std::fabs(t->faceNormal.Dot(s->faceNormal) - 1.0f) < tolerance;
}

bool FacesAgainst(const CTriangle* t, const CTriangle* s) {
    return std::fabs(t->faceNormal.Dot(s->faceNormal) + 1.0f) < kFacing;
}

// Same facing and plane offsets within kPlaneOffset: offsets 2.0 and 2.05 lie in one plane.
bool InPlaneOf(const CTriangle* t, const CTriangle* s) {
    return FacesLike(t, s) && std::fabs(PlaneOffset(t) - PlaneOffset(s)) < kPlaneOffset;
}

// A back face has the opposite normal, so its offset has the opposite sign: 2.0 and -1.95 sum to
// 0.05 and count as the back plane.
bool InBackPlaneOf(const CTriangle* t, const CTriangle* s) {
    return FacesAgainst(t, s) && std::fabs(PlaneOffset(t) + PlaneOffset(s)) < kPlaneOffset;
}

CVector2 TriangleSurfacePlanar(const CVertex* vertex, int axis) { return vertex->GetPosition().ProjectToAxisPlane(axis); }
}  // namespace

// --- mouse ------------------------------------------------------------------------------------

CVertex* CToolTriangle::SurfaceMouseMove(CViewServices& view, SViewPoint point) {
    CVector3 nearPoint, farPoint;
    CTriangle* hitTriangle = nullptr;
    CVector3 hitPoint;
    // The nearest hit along the pick segment is taken over the triangles of all visible groups.
    if (view.GetPickSegment(point.x, point.y, nearPoint, farPoint)) {
        float best = kTriangleSurfaceNoHit;
        for (CGroup* group : g_pDoc->workingState->groups) {
            if (!group->visible) continue;
            for (CTriangle* triangle : group->triangles) {
                float distance = 0.0f;
                CVector3 hit;
                // Whether back faces can be hit follows the view's draw setting.
                if (triangle->SegmentIntersect(nearPoint, farPoint, distance, view.GetDrawBackfaces(), &hit) &&
                    distance < best) {
                    best = distance;
                    hitTriangle = triangle;
                    hitPoint = hit;
                }
            }
        }
    }
    if (hitTriangle == nullptr) {
        OnSurface = false;
    } else if (OutlineClosed) {
        OnSurface = false;
    } else if (Outline.IsEmpty() || SurfaceTriangle == nullptr) {
        CursorPoint = hitPoint;
        OnSurface = true;
        SurfaceTriangle = hitTriangle;
    } else if (FacesLike(hitTriangle, SurfaceTriangle, kHitFacing) &&
               std::fabs(PlaneOffset(hitTriangle) - PlaneOffset(SurfaceTriangle)) < kPlaneOffset) {
        CursorPoint = hitPoint;
        OnSurface = true;
        SurfaceTriangle = hitTriangle;
    } else {
        OnSurface = false;
    }
    ApplyZConstraint(view.GetViewAxis());
    // Snapping needs both a hit and a surface.
    if (hitTriangle == nullptr || SurfaceTriangle == nullptr) return nullptr;
    CVertex* candidate = FindSnapCandidate(view, point);
    if (candidate == nullptr) return nullptr;
    // The snap radius is a fixed fraction of the camera distance, so it scales with how far the
    // camera is.
    const float radius = -0.01f * view.GetCameraDistance();
    const CVector3 centre = SurfaceTriangle->GetCentroid();
    const bool near = (candidate->GetPosition() - CursorPoint).Length() < radius;
    // The candidate may lie at most 0.001 behind the surface plane: 0.5 in front passes, 0.01
    // behind is refused.
    const bool notBehind = -((candidate->GetPosition() - centre).Dot(SurfaceTriangle->faceNormal)) < 0.001f;
    return near && notBehind ? candidate : nullptr;
}

bool CToolTriangle::SurfaceButtonUp(unsigned flags, SViewPoint point) {
    // A click with Shift or Control is not handled here and returns false.
    if ((flags & (MK_SHIFT | MK_CONTROL)) != 0) return false;
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return false;
    // Only a press without a drag in a free view counts as a click.
    const bool click = ButtonDown && !Dragged && !view->IsAxisView();
    if (!OnSurface || PointInvalid) {
        // A plain click beside the surface deselects everything.
        if (Outline.IsEmpty() && click) g_pDoc->SelectNone();
        ButtonDown = false;
        RedrawViews();
        return true;
    }
    ShowSnapCrosshair = false;
    if (!click) {
        ButtonDown = false;
        RedrawViews();
        return true;
    }
    // Switching views moves the drawing highlight to the new view.
    if (DrawView != view) {
        if (DrawView != nullptr) DrawView->SetHighlight(false);
        DrawView = view;
    }
    DrawView->SetHighlight(true);
    // The first point of an outline clears the selection, and groups are created when there is no
    // current group.
    if (Outline.IsEmpty()) g_pDoc->SelectNone();
    if (CurrentGroup == nullptr) CreateGroups();

    // A snapped point reuses the existing vertex; a new point is created, recorded in NewVertices,
    // and its triangle is tagged and selected.
    if (SnapTarget != nullptr) {
        Outline.Add(SnapTarget);
    } else {
        auto* vertex = new CVertex(CursorPoint.x, CursorPoint.y, CursorPoint.z, false);
        Outline.Add(vertex);
        NewVertices.Add(vertex);
        SurfaceTriangle->SetSelected(true, true);
        SurfaceTriangle->tag = 1;
    }
    // The projection axis follows the triangle under each new point.
    SurfaceAxis = SurfaceTriangle->GetBestProjectionAxis();
    MarkSurfaceTriangles();
    g_pDoc->RebuildSelection();
    const int n = Outline.GetSize();
    // The same closing test as the complex mode: more than three entries, the last on the first
    // point.
    if (n > 3 && Outline[n - 1]->GetPosition() == Outline[0]->GetPosition()) CloseSurfaceOutline();
    // The selection is rebuilt again, since closing can change or delete triangles.
    if (g_pDoc != nullptr) g_pDoc->RebuildSelection();
    ButtonDown = false;
    RedrawViews();
    return true;
}

void CToolTriangle::MarkSurfaceTriangles() {
    const int n = Outline.GetSize();
    // Nothing is marked without a segment or when the same vertex was clicked twice.
    if (n < 2 || Outline[n - 1] == Outline[n - 2]) return;
    CVertex* from = Outline[n - 2];
    CVertex* to = Outline[n - 1];
    const int axis = SurfaceAxis;
    const CVector2 s0 = TriangleSurfacePlanar(from, axis), s1 = TriangleSurfacePlanar(to, axis);
    // When the segment's ends already share a triangle by OtherTriangleSharing, the crossing test
    // is skipped.
    const bool alongEdge = from->OtherTriangleSharing(to, nullptr) != nullptr;
    const bool closes = to->GetPosition() == Outline[0]->GetPosition();
    // For two-sided drawing an unsnapped point also tags the triangles it lies over.
    const bool underPoint = TwoSided && SnapTarget == nullptr;
    for (CGroup* group : g_pDoc->workingState->groups) {
        if (!group->visible) continue;
        for (CTriangle* t : group->triangles) {
            // Tagged triangles are not tested again.
            if (t->tag != 0) continue;
            bool crossed = false;
            if (!alongEdge)
                for (int k = 0; k < 3 && !crossed; ++k) {
                    const auto edge = t->GetEdge(k);
                    // Edges touching the new point are skipped, so ending on a corner is not a
                    // crossing.
                    if (edge->vertexA == to || edge->vertexB == to) continue;
                    const CVector2 a = TriangleSurfacePlanar(edge->vertexA, axis), b = TriangleSurfacePlanar(edge->vertexB, axis);
                    crossed = IntersectSegments2D(s0.x, s0.y, s1.x, s1.y, a.x, a.y, b.x, b.y);
                }
            bool enclosed = false;
            // Once the outline closes, a triangle whose centroid lies inside it counts as
            // enclosed.
            if (closes) {
                const CVector2 c = t->GetCentroid().ProjectToAxisPlane(axis);
                enclosed = Outline.PointInPolygon(c.x, c.y, axis);
            }
            bool under = false;
            if (underPoint) {
                const CVector2 a = TriangleSurfacePlanar(t->vertices[0], axis), b = TriangleSurfacePlanar(t->vertices[1], axis),
                               c = TriangleSurfacePlanar(t->vertices[2], axis);
                under = PointInTriangle2D(a.x, a.y, b.x, b.y, c.x, c.y, s1.x, s1.y);
            }
            if (!crossed && !enclosed && !under) continue;
            // Only triangles in the surface's plane, or in its back plane when two-sided, are
            // tagged; only a crossed front triangle sets SurfaceCut.
            if (InPlaneOf(t, SurfaceTriangle)) {
                if (crossed) SurfaceCut = true;
                t->SetSelected(true, true);
                t->tag = 1;
            } else if (TwoSided && InBackPlaneOf(t, SurfaceTriangle)) {
                t->SetSelected(true, true);
                t->tag = 1;
            }
        }
    }
}

// --- closing ------------------------------------------------------------------------------------

void CToolTriangle::CloseSurfaceOutline() {
    // From now on SurfaceMouseMove reports no surface.
    OutlineClosed = true;
    FrontPatch = new CPolygon();
    if (TwoSided) BackPatch = new CPolygon();
    for (CGroup* group : g_pDoc->workingState->groups) {
        if (!group->visible) continue;
        for (CTriangle* t : group->triangles) {
            // Tagged, selected triangles split into the front patch by facing alike and the back
            // patch by facing against.
            if (t->tag == 0 || !t->selected) continue;
            if (FacesLike(t, SurfaceTriangle)) {
                FrontPatch->triangles.Add(t);
            } else if (TwoSided && FacesAgainst(t, SurfaceTriangle)) {
                BackPatch->triangles.Add(t);
            }
        }
    }
    if (TwoSided) {
        BackPatchFound = !BackPatch->triangles.IsEmpty();
        if (!BackPatchFound) {
            // Named after the surface's smoothing group, or its group when it has none.
            const std::string base = SurfaceTriangle->smoothingGroup != nullptr ? SurfaceTriangle->smoothingGroup->name
                                     : SurfaceTriangle->group != nullptr        ? SurfaceTriangle->group->name
                                                                                : std::string();
            // The back smoothing group is recorded with RememberMade.
            SurfaceBackSmoothingGroup = g_pDoc->GetSmoothingGroup(g_pDoc->CreateSmoothingGroup(base + " (Back)"));
            RememberMade(nullptr, SurfaceBackSmoothingGroup);
        }
    }
    // No new vertices means every point was snapped to an existing vertex.
    if (NewVertices.IsEmpty()) {
        // An uncut outline over triangles follows existing edges exactly: a fill of it already
        // exists, a hole deletes the selected triangles.
        if (!SurfaceCut && !FrontPatch->triangles.IsEmpty()) {
            if (PolylineKind == KIND_FILL) {
                Host().MessageBox("Already Exists!", "", EMsgIcon::None, EMsgButtons::Ok);
                Cancel();
            } else {
                g_pDoc->DeleteSelection();
                // Deleting the selection also deletes the groups it empties,
                // which can be the group this outline was drawn for.
                const auto& groups = g_pDoc->workingState->groups.Items();
                if (std::find(groups.begin(), groups.end(), CurrentGroup) == groups.end()) CurrentGroup = nullptr;
                Cancel();
                g_pDoc->SaveState("Delete Selection");
            }
            return;
        }
        // With no triangles under it, the snapped outline becomes a plain polygon.
        if (FrontPatch->triangles.IsEmpty()) {
            SurfacePlainPolygon();
            return;
        }
    }
    SurfacePatch();
}

void CToolTriangle::SurfacePlainPolygon() {
    // The triangles round the outline's points serve as the texture reference.
    std::unordered_set<const CTriangle*> taken;
    // The set keeps a triangle shared by several outline points from being added twice.
    for (CVertex* point : Outline)
        for (CTriangle* t : point->triangles)
            if (taken.insert(t).second) FrontPatch->triangles.Add(t);
    CVertexArray copy;
    for (CVertex* point : Outline) copy.Add(point);
    CTriangle* reference = SurfaceTriangle;
    // ClipEars works on a copy of the outline; each ear makes a front triangle and, when
    // two-sided, a back one.
    const bool complete = ClipEars(copy, SurfaceAxis, [&](CVertex* p, CVertex* q, CVertex* r) {
        MakeSurfaceTriangle(p, q, r, reference, false, CurrentGroup, FrontSmoothingGroup);
        if (TwoSided) MakeSurfaceTriangle(p, q, r, reference, true, CurrentGroup, BackSmoothingGroup);
    });
    // An incomplete clipping is reported, but the triangles made so far are still finished and
    // saved.
    if (!complete) Host().MessageBox("Could not triangulate", "", EMsgIcon::None, EMsgButtons::Ok);
    Finish();
    Cancel();
    g_pDoc->SaveState("Create Polygon");
}

void CToolTriangle::SurfacePatch() {
    FrontPatch->BuildBorderEdges(false);
    if (!FrontPatch->OrderBorderLoop()) {
        // A patch with a hole or in pieces has no single border to rebuild.
        Host().MessageBox("Could not triangulate", "", EMsgIcon::None, EMsgButtons::Ok);
        Cancel();
        return;
    }
    auto* border = new CPolyLine2D();
    auto* drawn = new CPolyLine2D();
    Polylines.Add(border);
    Polylines.Add(drawn);
    auto planarVertex = [this](CVertex* vertex) {
        auto* planar = new CEdgeVertex2D(vertex);
        const CVector2 p = TriangleSurfacePlanar(vertex, SurfaceAxis);
        planar->x = p.x;
        planar->y = p.y;
        EdgeVertices.Add(planar);
        return planar;
    };
    // Each ordered border edge gives its first vertex, and the first edge's vertex is added again
    // to close the loop, like the drawn outline's repeated point.
    for (const CEdge* edge : FrontPatch->edges) border->points.Add(planarVertex(edge->vertexA));
    border->points.Add(planarVertex(FrontPatch->GetBorderEdge(0)->vertexA));
    // Drawn points that are also border vertices get planar vertices of their own;
    // WeldOntoFirstPolyline merges them, since the border is Polylines[0].
    for (CVertex* point : Outline) drawn->points.Add(planarVertex(point));
    drawn->Triangulate();
    drawn->fill = PolylineKind == KIND_FILL ? 1 : 0;

    const std::vector<CEdgeVertex2D*>& b = border->points.Items();
    for (size_t k = 0; k + 1 < b.size(); ++k)
        if (CEdge2D* edge = AddEdge(b[k], b[k + 1], true)) edge->useCount = 1;
    const std::vector<CEdgeVertex2D*>& d = drawn->points.Items();
    // Drawn sides follow the inner-outline rule: a hole lowers the count of a side already
    // present, a fill does not.
    for (size_t k = 0; k + 1 < d.size(); ++k) AddEdge(d[k], d[k + 1], drawn->fill != 0);
    OnTriangulate();
}

// --- triangles -----------------------------------------------------------------------------------

CTriangle* CToolTriangle::MakeSurfaceTriangle(CVertex* a, CVertex* b, CVertex* c, const CTriangle* reference,
                                              bool flipWhenLike, CGroup* group, CSmoothingGroup* smoothingGroup) {
    auto* triangle = new CTriangle(a, b, c);
    triangle->ComputeFaceNormal();
    const bool like = reference != nullptr && FacesLike(triangle, reference);
    // The front call (false) flips when the normal differs from the reference, the back call
    // (true) when it matches; without a reference a front triangle is always flipped and a back
    // one never.
    if (like == flipWhenLike) {
        triangle->FlipWinding();
        triangle->ComputeFaceNormal();
    }
    if (group != nullptr) group->AddTriangle(triangle);
    if (smoothingGroup != nullptr) smoothingGroup->AddTriangle(triangle);
    return triangle;
}

void CToolTriangle::MakeSurfaceFill(const CPolyLine2D& polyline) {
    // The first front patch triangle sets the facing when there is one, otherwise the triangle
    // first hit.
    const CTriangle* reference = FrontPatch != nullptr && !FrontPatch->triangles.IsEmpty() ? FrontPatch->triangles[0]
                                                                                           : SurfaceTriangle;
    for (const CTriangle2D* t : polyline.triangles) {
        CVertex* corners[3] = {t->corners[0]->vertex, t->corners[1]->vertex, t->corners[2]->vertex};
        MakeSurfaceTriangle(corners[0], corners[1], corners[2], reference, false, CurrentGroup, FrontSmoothingGroup);
        if (TwoSided)
            MakeSurfaceTriangle(corners[0], corners[1], corners[2], reference, true, CurrentGroup, BackSmoothingGroup);
    }
}

void CToolTriangle::MakeSurfaceGreedyTriangle(CVertex* a, CVertex* b, CVertex* c) {
    CTriangle* f = FrontPatch->triangles[0];
    // New triangles join the first patch triangle's group and smoothing group;
    // SurfaceTriangleCount counts them for SurfaceFinishSteps.
    MakeSurfaceTriangle(a, b, c, f, false, f->group, f->smoothingGroup);
    ++SurfaceTriangleCount;
    if (!TwoSided) return;
    // The back face keeps the existing back patch's smoothing group, or uses the one made at
    // closing.
    CSmoothingGroup* back = BackPatchFound ? BackPatch->triangles[0]->smoothingGroup : SurfaceBackSmoothingGroup;
    MakeSurfaceTriangle(a, b, c, f, true, f->group, back);
    ++SurfaceTriangleCount;
}

// --- finishing ------------------------------------------------------------------------------------

void CToolTriangle::SurfaceFinishSteps() {
    if (FrontPatch == nullptr || FrontPatch->triangles.IsEmpty()) return;
    // The material is copied from each patch triangle that has a group, so the last of them
    // decides.
    if (CurrentGroup != nullptr)
        for (const CTriangle* t : FrontPatch->triangles)
            if (t->group != nullptr) {
                CurrentGroup->material = t->group->material;
                CurrentGroup->materialIndex = t->group->materialIndex;
            }
    CTriangle* f = FrontPatch->triangles[0];
    // The outline's points continue the mapping of the first patch triangle.
    for (int i = 0; i + 1 < Outline.GetSize(); ++i) {
        CVertex* p = Outline[i];
        const CVector3 weights = f->Barycentric(p->GetPosition());
        CTexCoord uv;
        // Barycentric interpolation: weights 0.5, 0.25 and 0.25 over u values 0, 1 and 0 give u =
        // 0.25.
        uv.u = weights.x * f->texCoords[0].u + weights.y * f->texCoords[1].u + weights.z * f->texCoords[2].u;
        uv.v = weights.x * f->texCoords[0].v + weights.y * f->texCoords[1].v + weights.z * f->texCoords[2].v;
        for (CTriangle* t : p->triangles) {
            t->ComputeFaceNormal();
            const float dot = t->faceNormal.Dot(f->faceNormal);
            // Only triangles facing alike or against the reference triangle receive the
            // coordinate.
            if (std::fabs(dot - 1.0f) < kFacing || std::fabs(dot + 1.0f) < kFacing) t->SetTexCoord(p, uv);
        }
    }
    // The rebuilt surface keeps the texture coordinates it had at its old corners.
    CGroup* surface = f->group;
    if (surface != nullptr && SurfaceTriangleCount > 0) {
        const int total = surface->triangles.GetSize();
        // The made triangles are looked for among the last SurfaceTriangleCount entries of the
        // surface group; max keeps the start at 0.
        const int first = std::max(0, total - SurfaceTriangleCount);
        for (const CTriangle* old : FrontPatch->triangles)
            for (int k = 0; k < 3; ++k) {
                CVertex* corner = old->vertices[k];
                for (int i = first; i < total; ++i) {
                    CTriangle* made = surface->triangles[i];
                    // Each made triangle sharing an old corner takes that corner's old texture
                    // coordinate.
                    if (made->HasVertex(corner)) made->SetTexCoord(corner, old->texCoords[k]);
                }
            }
    }
    // New points or a cut mean the selected old triangles are replaced, so they are deleted now.
    if (!NewVertices.IsEmpty() || SurfaceCut) {
        // Deleting removes empty groups: a hole's own group goes with them.
        if (CurrentGroup != nullptr && CurrentGroup->triangles.IsEmpty()) CurrentGroup = nullptr;
        g_pDoc->DeleteSelection();
    }
}
