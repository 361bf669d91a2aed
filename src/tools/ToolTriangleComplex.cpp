// The Complex Polygon mode of the polygon tool and the triangulation it
// shares with the On Surface mode. The drawing is a planar graph: every
// drawn point has a planar vertex (EdgeVertices), every drawn side an edge
// that counts how many of its sides still want a triangle (OpenEdges), and
// every closed outline a polyline with its own ear clipping (Polylines).
// "Triangulate" first cuts the outlines that enclose no other point on
// their own, then repeatedly adds the shortest edge that crosses nothing
// and closes every triangle that edge completes.

#include <algorithm>
#include <vector>

#include "document/ZelkDoc.h"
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
// The squared planar distance of two planar vertices.
float DistanceSquared(const CEdgeVertex2D* a, const CEdgeVertex2D* b) {
    const float dx = a->x - b->x, dy = a->y - b->y;
    return dx * dx + dy * dy;
}

// Compares coordinates exactly, so two distinct planar vertices at one spot count as one place
// even though their pointers differ.
bool SamePlace(const CEdgeVertex2D* a, const CEdgeVertex2D* b) { return a->x == b->x && a->y == b->y; }

// Direction does not matter: an edge a-b also matches a query for b-a.
bool Joins(const CEdge2D* edge, const CEdgeVertex2D* a, const CEdgeVertex2D* b) {
    return (edge->first == a && edge->second == b) || (edge->first == b && edge->second == a);
}
}  // namespace

// --- planar edges ------------------------------------------------------------------------------

CEdge2D* CToolTriangle::AddEdge(CEdgeVertex2D* a, CEdgeVertex2D* b, bool keepCount) {
    // A zero-length edge is refused; callers get nullptr, exactly as for an edge that already
    // exists.
    if (a == b) return nullptr;
    if (CEdge2D* existing = FindOpenEdge(a, b)) {
        // An edge is never added twice; a hole side on an edge uses up one side.
        if (!keepCount) --existing->useCount;
        // Returning nullptr here means callers that set useCount on the result only ever touch a
        // freshly made edge.
        return nullptr;
    }
    // The new edge starts in OpenEdges; the outer outline and the patch border set its useCount to
    // 1 themselves.
    auto* edge = new CEdge2D(a, b);
    OpenEdges.Add(edge);
    return edge;
}

void CToolTriangle::AddFinishedEdge(CEdgeVertex2D* a, CEdgeVertex2D* b) {
    auto* edge = new CEdge2D(a, b);
    // marked = 1 is what GreedyTriangulate's scan round a vertex checks, so finished edges never
    // close another triangle.
    edge->marked = 1;
    FinishedEdges.Add(edge);
}

void CToolTriangle::RetireUsedEdges() {
    // The index only advances when an edge stays, because DeleteAt shifts the rest down; with
    // counts 0 then 1, the first moves to FinishedEdges and index 0 then holds the second.
    for (int i = 0; i < OpenEdges.GetSize();) {
        CEdge2D* edge = OpenEdges[i];
        if (edge->useCount > 0) {
            ++i;
            continue;
        }
        AddFinishedEdge(edge->first, edge->second);
        OpenEdges.DeleteAt(i);
    }
}

// A linear scan in either direction; FindFinishedEdge below does the same over FinishedEdges.
CEdge2D* CToolTriangle::FindOpenEdge(const CEdgeVertex2D* a, const CEdgeVertex2D* b) const {
    for (CEdge2D* edge : OpenEdges)
        if (Joins(edge, a, b)) return edge;
    return nullptr;
}

CEdge2D* CToolTriangle::FindFinishedEdge(const CEdgeVertex2D* a, const CEdgeVertex2D* b) const {
    for (CEdge2D* edge : FinishedEdges)
        if (Joins(edge, a, b)) return edge;
    return nullptr;
}

// --- clicks ---------------------------------------------------------------------------------------

bool CToolTriangle::AddComplexPoint() {
    // The click has already appended its vertex, so Outline is never empty here and its last entry
    // is the point to project into the view's axis plane.
    CVertex* point = Outline[Outline.GetSize() - 1];
    auto* planar = new CEdgeVertex2D(point);
    const CVector2 p = point->GetPosition().ProjectToAxisPlane(DrawView->GetViewAxis());
    planar->x = p.x;
    planar->y = p.y;
    EdgeVertices.Add(planar);
    DrawView->SetHighlight(true);

    const int n = Outline.GetSize();
    // More than three entries with the last on the first point's position means at least three
    // points plus the closing repeat.
    if (n > 3 && Outline[n - 1]->GetPosition() == Outline[0]->GetPosition()) {
        if (CloseComplexOutline()) return true;
    }
    // End Line is only offered once some outline exists and the open line has a side to keep.
    Dialog().Enable(ID_END_LINE, !Polylines.IsEmpty() && Outline.GetSize() > 1);
    return false;
}

bool CToolTriangle::CloseComplexOutline() {
    const int n = Outline.GetSize();
    auto* polyline = new CPolyLine2D();
    Polylines.Add(polyline);
    // AddComplexPoint adds one planar vertex per click, so the outline's are the last n: with 10
    // planar vertices and n = 4 they are indices 6 to 9.
    const int start = EdgeVertices.GetSize() - n;
    for (int k = 0; k < n; ++k) polyline->points.Add(EdgeVertices[start + k]);
    polyline->Triangulate();
    polyline->fill = PolylineKind == KIND_FILL ? 1 : 0;
    const std::vector<CEdgeVertex2D*>& w = polyline->points.Items();

    // An outline round another outline does not become a polyline: a fill
    // leaves only its sides as edges.
    const int m = Polylines[0]->points.GetSize();
    bool encloses = false;
    // The scan starts past the first polyline's point count, and HasVertexAt leaves out points
    // lying on this outline's own corners.
    for (int i = m; i < EdgeVertices.GetSize() && !encloses; ++i) {
        const CEdgeVertex2D* other = EdgeVertices[i];
        if (!polyline->HasVertexAt(other->x, other->y) && polyline->ContainsPoint(other->x, other->y)) encloses = true;
    }
    if (encloses) {
        if (polyline->fill != 0) {
            // The last point repeats the first, so the sides run to w[n-2] and then close back to
            // w[0]: for n = 5 they are 0-1, 1-2, 2-3 and 3-0.
            for (int k = 0; k <= n - 3; ++k) AddEdge(w[k], w[k + 1], true);
            AddEdge(w[n - 2], w[0], true);
        }
        // Returning true tells AddComplexPoint the click ended the outline without a new polyline.
        Polylines.Remove(polyline);
        delete polyline;
        Outline.RemoveAll();
        Dialog().Enable(ID_END_LINE, false);
        RedrawViews();
        return true;
    }

    // Only the first polyline counts as the outer one.
    const bool outer = Polylines.GetSize() == 1;
    for (int k = 0; k + 1 < n; ++k) {
        if (outer) {
            // The outer outline is only filled on its inside.
            if (CEdge2D* edge = AddEdge(w[k], w[k + 1], true)) edge->useCount = 1;
        } else {
            // An inner hole passes keepCount false, so a side already present as an open edge
            // loses one from its count; an inner fill leaves existing counts as they are.
            AddEdge(w[k], w[k + 1], polyline->fill != 0);
        }
    }
    Outline.RemoveAll();
    Dialog().Enable(ID_TRIANGULATE, true);
    Dialog().Enable(ID_FILL, true);
    Dialog().Enable(ID_HOLE, true);
    return false;
}

void CToolTriangle::OnEndLine() {
    const int n = Outline.GetSize();
    const int start = EdgeVertices.GetSize() - n;
    // The start >= 0 test guards against an open line with more outline entries than planar
    // vertices.
    if (start >= 0)
        for (int k = 0; k + 1 < n; ++k) AddEdge(EdgeVertices[start + k], EdgeVertices[start + k + 1], true);
    // The line's points become the model's, so later outlines can snap to them.
    if (g_pDoc != nullptr && !NewVertices.IsEmpty()) {
        // The state is recorded only at the first hand-over, so later End Lines in one drawing are
        // checked against that same state.
        if (m_handedVertices.IsEmpty()) {
            m_handedState = g_pDoc->workingState;
            m_handedHistoryIndex = g_pDoc->historyIndex;
        }
        // Each handed vertex is also remembered so RemoveUnusedHandedVertices can take back the
        // ones no triangle ends up using.
        for (CVertex* vertex : NewVertices) {
            g_pDoc->AddVertex(vertex);
            m_handedVertices.Add(vertex);
        }
        g_pDoc->UpdateIsEmpty();
    }
    // Emptying NewVertices keeps Finish from adding these vertices to the document a second time.
    NewVertices.RemoveAll();
    Outline.RemoveAll();
    Dialog().Enable(ID_END_LINE, false);
    RedrawViews();
}

void CToolTriangle::RemoveUnusedHandedVertices() {
    // Only while the document still holds the state the line was handed to
    // (undo, redo and open replace it before they cancel the tool).
    if (g_pDoc->workingState == m_handedState && g_pDoc->historyIndex == m_handedHistoryIndex) {
        CVertexArray& vertices = g_pDoc->workingState->vertices;
        for (CVertex* vertex : m_handedVertices) {
            // A vertex is deleted only when no triangle uses it and it was actually found and
            // removed from the document's array.
            if (!vertex->triangles.IsEmpty() || !vertices.Remove(vertex)) continue;
            delete vertex;
        }
        g_pDoc->RebuildSelection();
        g_pDoc->UpdateIsEmpty();
    }
    // The record is dropped even when the state no longer matches.
    m_handedVertices.RemoveAll();
    m_handedState = nullptr;
}

// --- triangulation --------------------------------------------------------------------------------

void CToolTriangle::OnTriangulate() {
    if (g_pDoc == nullptr || DrawView == nullptr) return;
    // In the complex mode an unfinished line is ended first so its sides become open edges; the On
    // Surface mode keeps Outline for the weld.
    if (Mode != MODE_SURFACE && !Outline.IsEmpty()) OnEndLine();
    Host().SetStatusText("Triangulating...", 0);
    // The progress range is the open edge count; GreedyTriangulate steps once for each edge it
    // adds.
    Host().ProgressBegin(OpenEdges.GetSize());

    // The order matters: simple outlines use up their side counts first, RetireUsedEdges moves the
    // spent sides to FinishedEdges, and only then does the greedy pass look for new edges.
    TriangulateSimplePolylines();
    RetireUsedEdges();
    if (!Polylines.IsEmpty()) {
        WeldOntoFirstPolyline();
        GreedyTriangulate();
    }
    Finish();
    // Cancel runs after Finish has moved the results into the document, and the undo state is
    // saved last.
    Cancel();
    g_pDoc->SaveState("Create Triangulation");
}

void CToolTriangle::TriangulateSimplePolylines() {
    const int axis = DrawView->GetViewAxis();
    const int sign = DrawView->GetViewAxisSign();
    // i only advances for kept polylines; a cut polyline is removed, so the same index then holds
    // the next one.
    for (int i = 0; i < Polylines.GetSize();) {
        CPolyLine2D* polyline = Polylines[i];
        bool encloses = false;
        for (const CEdgeVertex2D* point : EdgeVertices)
            if (!polyline->HasVertexAt(point->x, point->y) && polyline->ContainsPoint(point->x, point->y)) {
                encloses = true;
                break;
            }
        // In the On Surface mode the polyline at index 0 is never cut here, even when it encloses
        // nothing.
        const bool simple = !encloses && (Mode == MODE_COMPLEX || (Mode == MODE_SURFACE && i != 0));
        // The last point repeats the first by position; it leaves EdgeVertices in both branches
        // below.
        CEdgeVertex2D* last = polyline->points[polyline->points.GetSize() - 1];
        if (!simple) {
            EdgeVertices.Remove(last);
            polyline->CloseLoop(false);
            ++i;
            continue;
        }
        if (polyline->fill != 0) {
            if (Mode == MODE_COMPLEX) {
                polyline->CreateTriangles(CurrentGroup, FrontSmoothingGroup, axis, sign);
                // A two-sided fill gets a second set of triangles with the back smoothing group
                // and the opposite view sign.
                if (TwoSided) polyline->CreateTriangles(CurrentGroup, BackSmoothingGroup, axis, -sign);
            } else {
                MakeSurfaceFill(*polyline);
            }
        }
        // Every side of every ear becomes a finished edge, so the greedy pass never proposes it
        // again.
        for (const CTriangle2D* triangle : polyline->triangles) {
            AddFinishedEdge(triangle->corners[0], triangle->corners[1]);
            AddFinishedEdge(triangle->corners[1], triangle->corners[2]);
            AddFinishedEdge(triangle->corners[2], triangle->corners[0]);
        }
        const std::vector<CEdgeVertex2D*>& w = polyline->points.Items();
        // Each outline side used up by this polyline's inside loses one from its open count.
        for (size_t k = 0; k + 1 < w.size(); ++k)
            if (CEdge2D* side = FindOpenEdge(w[k], w[k + 1])) --side->useCount;
        EdgeVertices.Remove(last);
        polyline->CloseLoop(false);
        Polylines.Remove(polyline);
        delete polyline;
    }
}

void CToolTriangle::WeldOntoFirstPolyline() {
    // Only runs when Outline holds at least two more entries than NewVertices, that is, at least
    // two snapped points; in the complex mode Outline is already empty here, so it returns at
    // once.
    if (Outline.GetSize() < NewVertices.GetSize() + 2) return;
    const int m = Polylines[0]->points.GetSize();
    // Points past the first polyline's count that sit exactly on one of its first m points are
    // merged into that point.
    for (int i = m; i < EdgeVertices.GetSize();) {
        CEdgeVertex2D* point = EdgeVertices[i];
        CEdgeVertex2D* target = nullptr;
        for (int k = 0; k < m && target == nullptr; ++k)
            if (SamePlace(EdgeVertices[k], point)) target = EdgeVertices[k];
        if (target == nullptr) {
            ++i;
            continue;
        }
        // Every edge of the merged point is repointed to the target and registered with it; i
        // stays, since DeleteAt moves the next point into place.
        const std::vector<CEdge2D*> edges = point->edges.Items();
        for (CEdge2D* edge : edges) {
            if (edge->first == point) edge->first = target;
            if (edge->second == point) edge->second = target;
            target->AddEdge(edge);
        }
        point->edges.RemoveAll();
        EdgeVertices.DeleteAt(i);
    }
}

void CToolTriangle::GreedyTriangulate() {
    // count stays fixed because EdgeVertices does not change inside this loop.
    const int count = EdgeVertices.GetSize();
    if (count < 2) return;
    const int m = Polylines[0]->points.GetSize();
    while (true) {
        // Start from the pair farthest apart, so any admissible pair is shorter.
        float limit = DistanceSquared(EdgeVertices[0], EdgeVertices[1]);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j)
                if (i != j) limit = std::max(limit, DistanceSquared(EdgeVertices[i], EdgeVertices[j]));
        CEdgeVertex2D* a = nullptr;
        CEdgeVertex2D* b = nullptr;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) {
                if (i == j) continue;
                CEdgeVertex2D* p = EdgeVertices[i];
                CEdgeVertex2D* q = EdgeVertices[j];
                const float length = DistanceSquared(p, q);
                // limit shrinks to each accepted length, so the pass ends on the shortest
                // admissible pair; ties go to the last pair found, since an equal length still
                // passes.
                if (length > limit || SamePlace(p, q)) continue;
                // Pairs already joined by an open or finished edge are skipped.
                if (FindFinishedEdge(p, q) != nullptr || FindOpenEdge(p, q) != nullptr) continue;
                if (!IsSegmentFree(CVector2(p->x, p->y), CVector2(q->x, q->y))) continue;
                // A pair from the first polyline's points is kept only if its midpoint is not
                // outside the outer outline, so no chord runs outside it.
                if (i < m && j < m && IsOutsideOuterPolyline((p->x + q->x) / 2.0f, (p->y + q->y) / 2.0f)) continue;
                limit = length;
                a = p;
                b = q;
            }
        // No admissible pair is left, which ends the triangulation.
        if (a == nullptr) return;
        AddEdge(a, b, true);
        // The scan uses a copy of a's edge list.
        const std::vector<CEdge2D*> around = a->edges.Items();
        for (CEdge2D* edge : around) {
            if (edge->marked != 0) continue;
            CEdgeVertex2D* c = edge->OtherVertex(a);
            // c closes a triangle only when it also has an open edge to b and sits apart from both
            // a and b.
            if (c == nullptr || !c->HasOpenEdgeTo(b) || SamePlace(c, a) || SamePlace(c, b)) continue;
            // The b-c edge is looked up before the triangle is made.
            CEdge2D* bc = FindOpenEdge(b, c);
            // Each triangle found uses up one side of each of its three open edges.
            MakeGreedyTriangle(a, b, c);
            if (bc != nullptr) --bc->useCount;
            if (CEdge2D* ab = FindOpenEdge(a, b)) --ab->useCount;
            if (CEdge2D* ca = FindOpenEdge(c, a)) --ca->useCount;
        }
        // Edges whose count reached zero become finished, so they close no further triangles.
        RetireUsedEdges();
        Host().ProgressStep();
    }
}

void CToolTriangle::MakeGreedyTriangle(CEdgeVertex2D* a, CEdgeVertex2D* b, CEdgeVertex2D* c) {
    if (Mode == MODE_SURFACE) {
        MakeSurfaceGreedyTriangle(a->vertex, b->vertex, c->vertex);
        return;
    }
    const int axis = DrawView->GetViewAxis();
    auto* front = new CTriangle(a->vertex, b->vertex, c->vertex);
    // The winding is made counterclockwise for the view axis, flipped for a positive axis sign and
    // again for axis 2; with axis 2 and a positive sign the two flips cancel.
    front->MakeCounterClockwise(axis);
    if (DrawView->GetViewAxisSign() > 0) front->FlipWinding();
    if (axis == 2) front->FlipWinding();
    CurrentGroup->AddTriangle(front);
    if (FrontSmoothingGroup != nullptr) FrontSmoothingGroup->AddTriangle(front);
    if (!TwoSided) return;
    // The back face reverses the front's corner order.
    auto* back = new CTriangle(front->vertices[2], front->vertices[1], front->vertices[0]);
    CurrentGroup->AddTriangle(back);
    if (BackSmoothingGroup != nullptr) BackSmoothingGroup->AddTriangle(back);
    back->SetSelected(true, true);
}

void CToolTriangle::Finish() {
    // The surface steps run before any remaining new vertices join the document.
    if (Mode == MODE_SURFACE) SurfaceFinishSteps();
    for (CVertex* vertex : NewVertices) g_pDoc->AddVertex(vertex);
    NewVertices.RemoveAll();
    // Vertices "End Line" handed over now belong to the finished drawing.
    m_handedVertices.RemoveAll();
    m_handedState = nullptr;
    ReleaseDrawView();
    Host().SetStatusText("Ready", 0);
    Host().ProgressReset();
    Dialog().Enable(ID_TRIANGULATE, false);
    // Fill and Hole stay enabled only in the On Surface mode.
    Dialog().Enable(ID_FILL, Mode == MODE_SURFACE);
    Dialog().Enable(ID_HOLE, Mode == MODE_SURFACE);

    g_pDoc->SelectNone();
    // After a fill the new group's triangles are selected.
    if (PolylineKind == KIND_FILL && CurrentGroup != nullptr) CurrentGroup->SelectAll(true);
    g_pDoc->RebuildSelection();
    // Face normals in both cases: the corner normals below are averaged from them.
    if (CurrentGroup != nullptr) CurrentGroup->ComputeFaceNormals();
    // The argument is 3 when a back smoothing group was made for the surface, otherwise 2 for
    // two-sided drawing and 1 for one-sided.
    g_pDoc->CalculateSmoothingGroupNormals(SurfaceBackSmoothingGroup != nullptr ? 3 : (TwoSided ? 2 : 1));
    // A group that received nothing goes; the tool then forgets it.
    if (CurrentGroup != nullptr && CurrentGroup->triangles.IsEmpty()) CurrentGroup = nullptr;
    DeleteOwnEmptyGroups();
    g_pDoc->UpdateIsEmpty();
}
