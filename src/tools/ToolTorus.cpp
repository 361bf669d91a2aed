/*
 * Builds a torus as a grid of vertex rings while the mouse drags in an axis view. The press copies
 * Sides, Segments and the method, then creates Segments + 1 rings of Sides vertices and the group.
 * Each move turns the cursor into two radii: stage 1 sets the size (Side sets the thickness too),
 * and stage 2 changes the radius chosen by DragOuter by the horizontal motion. PlaceVertices then
 * sets every vertex position. On release, Commit orients the faces, merges the duplicate seam ring
 * into the first ring, deletes it, and saves an undo step; otherwise ResetDrag clears everything.
 */
#include "tools/ToolTorus.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kDialogTemplate = 163;
}  // namespace

CToolTorus::CToolTorus() : CToolStagedShape(kDialogTemplate, "Torus") {
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_SIDES, EControlKind::IntEdit, "Sides:"},
        {ID_SEGMENTS, EControlKind::IntEdit, "Segs:"},
        {ID_METHOD_LABEL, EControlKind::Label, "Creation Method:"},
        {ID_METHOD_CENTER, EControlKind::Radio, "Center"},
        {ID_METHOD_EDGE, EControlKind::Radio, "Edge"},
        {ID_METHOD_SIDE, EControlKind::Radio, "Side"},
    });
    AddCountEdit(ID_SIDES, Sides, 3, 3, kCountSpinMax);
    AddCountEdit(ID_SEGMENTS, Segments, 3, 3, kCountSpinMax);
    dialog.BindRadio(ID_METHOD_CENTER, CreationMethod);
    for (int id : {ID_METHOD_CENTER, ID_METHOD_EDGE, ID_METHOD_SIDE})
        dialog.On(id, CONTROL_CLICKED, [this] { ReadOptions(); });
    dialog.WriteControls();
}

// Counts come from the dialog values, multiplied in 64 bits before clamping. Sides 12 and Segments
// 12 give 144 vertices and 288 triangles, which is what Commit leaves once the extra seam ring is
// gone.
int CToolTorus::GetPreviewVertexCount() const { return ClampCount(int64_t{Segments} * Sides); }

int CToolTorus::GetPreviewTriangleCount() const { return ClampCount(2 * int64_t{Segments} * Sides); }

std::string CToolTorus::StatusText() const {
    return TwoRadiiStatus(SnappedInnerRadius, SnappedOuterRadius, "Width", Width);
}

// --- press ---------------------------------------------------------------------------------

bool CToolTorus::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = AxisView(flags);
    if (view == nullptr) return false;
    if (!PrepareNewShape(point)) return true;
    // The grid holds one ring more than Segments, so the size check counts those vertices too: 12
    // x 12 builds 13 x 12 = 156.
    const int64_t rings = int64_t{Segments} + 1;
    if (!ShapeSizeAllowed(rings * Sides, 2 * int64_t{Segments} * Sides)) return true;
    // Copied at the press, because PlaceVertices and Commit index Grid with these values. A dialog
    // edit during the drag must not change them.
    m_sides = Sides;
    m_segments = Segments;
    m_method = CreationMethod;
    BeginStages(*view, point);
    Center = PressPoint;
    SetStatusText(StatusText());
    BeginShape();
    Grid.assign(static_cast<size_t>(rings), std::vector<CVertex*>(static_cast<size_t>(m_sides)));
    for (auto& ring : Grid)
        for (CVertex*& vertex : ring) vertex = NewShapeVertex();
    CreateShapeGroup();
    NewShapeSmoothingGroup("");
    AddQuadGridUV(Grid, true, 3, false, false, false);
    return true;
}

// --- moves -----------------------------------------------------------------------------------

bool CToolTorus::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = AxisView(flags);
    if (view == nullptr) return false;
    // Before a press, a move only tracks the mouse.
    if (BusyState == 0) {
        FollowMouse(*view, point);
        return true;
    }
    const SMovement movement = TakeMovement(*view, point);
    if (BusyState == 1) {
        if (m_method == SIDE) {
            // Side mode takes the drag's box in the view plane as the torus's silhouette. The
            // longer side is the outer diameter and the shorter side is the tube's thickness.
            // Extent (4, 1) gives OuterRadius 2, Width 1, InnerRadius 1 and a centre at the press
            // plus (2, 0.5). Extent (-4, 1) gives OuterRadius -2, Width -1 and InnerRadius -3.
            const CVector2 extent = (view->GetCursorPoint() - PressPoint).ProjectToAxisPlane(view->GetViewAxis());
            SideExtent = extent;
            const bool alongA = std::fabs(extent.x) > std::fabs(extent.y);
            const float longer = alongA ? extent.x : extent.y, shorter = std::fabs(alongA ? extent.y : extent.x);
            OuterRadius = longer * 0.5f;
            Width = OuterRadius <= 0.0f ? -shorter : shorter;
            InnerRadius = OuterRadius - std::fabs(Width);
            Center = PressPoint + CVector2(extent.x * 0.5f, extent.y * 0.5f).LiftFromAxisPlane(view->GetViewAxis());
        } else {
            if (m_method == CENTER) {
                // Rounded below, with the other radius.
                Center = PressPoint;
                // Centre mode measures the radius from the press to the cursor held to the view's
                // axes. Edge mode takes the centre and radius from the drag across a diameter.
                OuterRadius = (view->GetOrthoCursor() - PressPoint).Length();
            } else {
                CentreAndRadius(*view, METHOD_EDGE, Center, OuterRadius);
            }
            // In stage 1 both radii are equal, so the tube has zero width until stage 2.
            InnerRadius = OuterRadius;
        }
    } else {
        // Stage 2 turns horizontal pixels into model units. With dx = 10 at zoom 2, the chosen
        // radius grows by 5.
        const float d = static_cast<float>(movement.dx) / view->GetZoom();
        (DragOuter ? OuterRadius : InnerRadius) += d;
    }
    if (m_method != SIDE) EditTwoRadii(InnerRadius, OuterRadius, DragOuter);
    // Only the centre method snaps, and only while the host snaps to the grid. Side and edge drags
    // use the raw radii.
    const bool snap = m_method == CENTER && Host().IsSnapToGrid();
    SnappedInnerRadius = snap ? SnapToStep(InnerRadius, Host().GetSnapStep()) : InnerRadius;
    SnappedOuterRadius = snap ? SnapToStep(OuterRadius, Host().GetSnapStep()) : OuterRadius;
    // Width is recomputed from the snapped radii, so it also covers the Side case: radii 2 and 1
    // give 1, and radii -2 and -3 give -1.
    Width = std::fabs(SnappedOuterRadius) - std::fabs(SnappedInnerRadius);
    PlaceVertices(*view);
    RedrawViews();
    SetStatusText(StatusText());
    UpdateCursorStatus();
    FollowMouse(*view, point);
    return true;
}

void CToolTorus::PlaceVertices(const CViewServices& view) {
    // h is half the tube's thickness and m is the radius of the tube's centre line.
    // SnappedOuterRadius 2 with Width 1 gives h = 0.5 and m = 1.5, so the surface spans radii 1 to
    // 2.
    const float h = Width * 0.5f, m = SnappedOuterRadius - h;
    const CVector3 ex = view.ToViewPlane(CVector3(1, 0, 0)), ey = view.ToViewPlane(CVector3(0, 1, 0)),
                   ez = view.ToViewPlane(CVector3(0, 0, 1));
    const bool sideAlongA = m_method == SIDE && std::fabs(SideExtent.x) > std::fabs(SideExtent.y);
    const bool sideAlongB = m_method == SIDE && !sideAlongA;
    // The ring angles run around the main circle and the side angles around the tube; each set
    // comes from EvenAngles for its own count.
    const SCircle round = EvenAngles(m_sides), along = EvenAngles(m_segments);
    const std::vector<float>& cf = round.cos;
    const std::vector<float>& sf = round.sin;
    for (int k = 0; k < m_segments; ++k) {
        const float ct = along.cos[k], st = along.sin[k];
        std::vector<CVertex*>& ring = Grid[k];
        for (int s = 0; s < m_sides; ++s) {
            float x, y, z;
            // A side drag lays the torus's axis in the view plane: along the first axis when the
            // box is wider than tall, otherwise along the second. Centre and edge drags keep the
            // axis along the view direction.
            if (sideAlongA) {
                const float r = m + h * sf[s];
                x = r * ct, y = h * cf[s], z = -r * st;
            } else if (sideAlongB) {
                const float r = m + h * cf[s];
                x = h * sf[s], y = r * ct, z = r * st;
            } else {
                const float r = m + h * cf[s];
                x = r * st, y = r * ct, z = h * sf[s];
            }
            ring[s]->SetPosition(Center + ex * x + ey * y + ez * z);
        }
    }
    // The last ring closes the torus on the first.
    for (int s = 0; s < m_sides; ++s) Grid[m_segments][s]->SetPosition(Grid[0][s]->GetPosition());
}

// --- release, commit, cancel ---------------------------------------------------------------------

bool CToolTorus::OnViewLButtonUp(unsigned, SViewPoint point) {
    CViewServices* view = ActiveView();
    // In stage 1, a release where the press was cancels the shape, and a Side drag is complete at
    // once. The other methods go on to the thickness stage, which the next release ends with
    // Commit.
    if (BusyState == 1) {
        if (ReleasedAtPress(point)) {
            Cancel();
        } else if (m_method == SIDE) {
            Commit(view);
        } else {
            NextStage(view, point);
        }
    } else if (BusyState == 2) {
        Commit(view);
    }
    return true;
}

void CToolTorus::Commit(const CViewServices* view) {
    BusyState = 0;
    // A missing view counts as a release at the press, so the view is dereferenced below only when
    // it exists.
    const bool atPress = view == nullptr || view->GetCursorPoint() == PressPoint;
    if (atPress || LeavesNoArea({SnappedOuterRadius, Width}) || !ShapeAlive()) {
        DiscardDrag();
        return;
    }
    CurrentGroup->RemoveDegenerateTriangles();
    // Outward faces: the winding as built depends on the radius's sign, the
    // view's direction and, for a side drag across its longer side, the axis.
    int o = OuterRadius > 0.0f ? -1 : 1;
    // With a positive OuterRadius, o starts at -1. A view looking along the positive axis makes it
    // 1, so no flip happens. The same drag seen from the negative side flips all triangles, and so
    // does a Side drag along the second axis.
    if (view->GetViewAxisSign() > 0) o = -o;
    if (m_method == SIDE && std::fabs(SideExtent.x) <= std::fabs(SideExtent.y)) o = -o;
    if (o < 0) CurrentGroup->FlipAllTriangles();
    CurrentGroup->ComputeFaceNormals();
    CurrentGroup->SetVisible(true);
    g_pDoc->SelectNone();
    CurrentGroup->SelectAll(true);
    // The seam: the last ring's vertices hand their triangles to the first
    // ring's and leave the model (in one pass over the vertex list).
    std::unordered_set<const CVertex*> seam;
    // Each last-ring vertex has the same position as the first-ring vertex with the same index,
    // set in PlaceVertices. Moving its triangles there closes the torus with shared vertices.
    for (int s = 0; s < m_sides; ++s) {
        CVertex* last = Grid[m_segments][s];
        last->MoveAllTrianglesTo(Grid[0][s]);
        seam.insert(last);
    }
    auto onSeam = [&seam](const CVertex* vertex) { return seam.count(vertex) != 0; };
    std::vector<CVertex*>& vertices = g_pDoc->workingState->vertices.Items();
    // The seam vertices are erased from the document's vertex list and selection before they are
    // deleted, so neither list keeps a freed pointer. The set is used only to look them up.
    vertices.erase(std::remove_if(vertices.begin(), vertices.end(), onSeam), vertices.end());
    std::vector<CVertex*>& selected = g_pDoc->selectedVertices.Items();
    selected.erase(std::remove_if(selected.begin(), selected.end(), onSeam), selected.end());
    for (const CVertex* vertex : seam) delete vertex;
    g_pDoc->RebuildSelection();
    // Smoothing normals are computed only after the seam is merged, so that the normals at the
    // join see the triangles on both sides.
    g_pDoc->CalculateSmoothingGroupNormals(1);
    CommitShape("Create Torus");
}

void CToolTorus::ResetDrag() {
    // Clears every per-drag value, including the grid's pointers. Releasing the shape itself is
    // left to ForgetShape.
    InnerRadius = OuterRadius = SnappedInnerRadius = SnappedOuterRadius = Width = 0.0f;
    SideExtent = CVector2();
    Center = CVector3();
    DragOuter = false;
    Grid.clear();
    ForgetShape();
    EndStages();
}

// --- overlay ---------------------------------------------------------------------------------------

void CToolTorus::DrawOverlay(CViewServices& view) {
    // The radius line shows only while the centre or edge method is sizing the ring.
    if (BusyState != 1 || m_method == SIDE) return;
    DrawRadiusLine(view.Painter(), PressPoint, RadiusLineEnd(view, m_method == CENTER ? METHOD_CENTER : METHOD_EDGE));
}
