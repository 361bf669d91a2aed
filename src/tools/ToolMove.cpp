/*
 * Moves the selected vertices three ways: by dragging in an axis view, by dragging horizontally in
 * a free view along the normal of a picked selected triangle, or by typed X/Y/Z offsets applied
 * with the Move button, optionally leaving clones spread by interpolation or extrapolation. A
 * press records the start state, each mouse move turns the cursor change into a step for
 * ApplyStep, and release or Escape goes through FinishDrag, which records "Move". While not
 * pressed, hovering the centre handles drawn by DrawOverlay sets the axis locks. m_clones holds
 * one drag's copies between steps; Cancel, OnOK and FinishDrag clear it.
 */
#include "tools/ToolMove.h"

#include <cstdlib>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ToolColours.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kMoveDialogTemplate = 153;
// Starting best distance for the pick; only hits nearer than this count.
constexpr float kMoveNoHit = 9999.0f;
// Movement per pixel along a picked face, per unit of the hit's distance.
constexpr float kPerspectiveRate = 0.002f;
// The centre handles: hovered within this many pixels across and along a line.
constexpr int kHandleAcross = 3;
// Matches the drawing: an arrow tip at 100 handle units is 100 × 0.5 = 50 pixels from the centre,
// so the hover band runs to about the tips.
constexpr int kHandleAlong = 50;
// The handles are drawn in units of which 100 are 50 pixels.
constexpr float kHandleUnitPixels = 0.5f;

bool MoveShiftOrCtrl(unsigned flags) { return (flags & (MK_SHIFT | MK_CONTROL)) != 0; }

// Takes the vector by value and returns its snapped copy, so callers keep their original.
CVector3 Snapped(CVector3 v, float step) {
    SnapToStep3D(v.x, v.y, v.z, step);
    return v;
}
}  // namespace

CToolMove::CToolMove() : CTool(kMoveDialogTemplate) {
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_X, EControlKind::Edit, "X:"},
        {ID_Y, EControlKind::Edit, "Y:"},
        {ID_Z, EControlKind::Edit, "Z:"},
        {ID_MOVE, EControlKind::Button, "Move"},
        {ID_CLONE, EControlKind::Check, "Clone"},
        {ID_INTERPOLATE, EControlKind::Radio, "Interplate"},
        {ID_EXTRAPOLATE, EControlKind::Radio, "Extrapolate"},
        {ID_COUNT_LABEL, EControlKind::Label, "Number of clones:"},
        {ID_COUNT, EControlKind::IntEdit, ""},
    });
    dialog.BindFloat(ID_X, OffsetX);
    dialog.BindFloat(ID_Y, OffsetY);
    dialog.BindFloat(ID_Z, OffsetZ);
    dialog.BindCheck(ID_CLONE, Clone);
    dialog.BindRadio(ID_INTERPOLATE, Spread);
    // 0 is taken and turned into 1 by OnCloneCountChanged; the arrows stop at 1.
    dialog.BindInt(ID_COUNT, CloneCount, 0, 32767);
    dialog.On(ID_MOVE, CONTROL_CLICKED, [this] { OnOK(); });
    for (int id : {ID_CLONE, ID_INTERPOLATE, ID_EXTRAPOLATE})
        dialog.On(id, CONTROL_CLICKED, [this] { OnCloneChanged(); });
    dialog.On(ID_COUNT, CONTROL_CHANGED, [this] { OnCloneCountChanged(); });
    // Pushes the initial member values into the controls; UpdateCloneControls then disables the
    // clone options, since Clone starts unchecked.
    dialog.WriteControls();
    UpdateCloneControls();
}

// --- dialog ---------------------------------------------------------------------------

void CToolMove::UpdateCloneControls() {
    CToolDialog& dialog = Dialog();
    // The spread radios and the count are usable only while Clone is checked.
    for (int id : {ID_INTERPOLATE, ID_EXTRAPOLATE, ID_COUNT_LABEL, ID_COUNT}) dialog.Enable(id, Clone);
}

void CToolMove::OnCloneChanged() {
    OnModeChanged();
    UpdateCloneControls();
}

void CToolMove::OnCloneCountChanged() {
    CToolDialog& dialog = Dialog();
    // An emptied field is left alone so the user can clear it and type a new number.
    if (dialog.GetEditText(ID_COUNT).empty()) return;
    // Half-typed numbers elsewhere stay as they are: only the count is read here.
    dialog.ReadControls(true);
    // A count of 0 is accepted by the binding but never kept: both the member and the field become
    // 1.
    if (CloneCount == 0) {
        CloneCount = 1;
        dialog.SetEditText(ID_COUNT, "1");
    }
}

void CToolMove::Cancel() {
    // Any drag ends here; undo and open have replaced the model its copies were in.
    Pressed = false;
    PerspectiveDrag = false;
    FirstMove = false;
    m_changed = false;
    m_clones.Clear();
    Clone = false;
    UpdateDialog();
    UpdateCloneControls();
}

void CToolMove::OnOK() {
    // Nothing happens when the dialog values fail to read; a zero offset or an empty selection
    // also returns before the fields are reset, so the typed values stay.
    if (!Dialog().ReadControls()) return;
    if (g_pDoc == nullptr) return;
    const CVector3 offset(OffsetX, OffsetY, OffsetZ);
    if (offset == CVector3() || g_pDoc->selectedVertices.IsEmpty()) return;
    if (Clone) {
        // The originals stay put; the copies carry the offset, and Clone is unchecked again after
        // a single use.
        CloneWithOffset(offset);
        m_clones.Clear();
        Clone = false;
        UpdateDialog();
        UpdateCloneControls();
    } else {
        // The same as a drag: the selected-vertex list, then the normals.
        for (CVertex* vertex : g_pDoc->selectedVertices) vertex->SetPosition(vertex->GetPosition() + offset);
        RefreshNormalsAfterMove(*g_pDoc);
    }
    OffsetX = OffsetY = OffsetZ = 0.0f;
    UpdateDialog();
    g_pDoc->SaveState("Move");
    RedrawViews();
}

// --- cloning ------------------------------------------------------------------------------

void CToolMove::CloneWithOffset(const CVector3& offset) {
    // With interpolation, copy k sits at offset·k/count, otherwise at offset·k; e.g. count 4 and
    // offset (8,0,0) give x steps of 2 per copy interpolated and 8 per copy extrapolated.
    const int count = CloneCount < 1 ? 1 : CloneCount;
    const bool interpolate = Spread == SPREAD_INTERPOLATE;
    CloneSelection(*g_pDoc, count,
                   [&](const CVector3& source, int copy) {
                       const float k = static_cast<float>(copy);
                       return interpolate ? source + offset * k / static_cast<float>(count) : source + offset * k;
                   },
                   m_clones);
}

void CToolMove::ApplyStep(const CVector3& step) {
    // The first step of a clone drag makes the copies offset by that step and leaves the originals
    // where they were.
    if (Clone && m_clones.IsEmpty()) {
        if (g_pDoc->selectedVertices.IsEmpty()) return;
        CloneWithOffset(step);
        m_changed = true;
        return;
    }
    if (step == CVector3()) return;
    // Later steps move copy k by step·k (or step·k/count), so the copies keep even spacing as the
    // drag grows; null entries are skipped.
    if (!m_clones.IsEmpty()) {
        const bool interpolate = Spread == SPREAD_INTERPOLATE;
        for (int i = 0; i < m_clones.vertices.GetSize(); ++i) {
            CVertex* vertex = m_clones.vertices.GetAt(i);
            if (vertex == nullptr) continue;
            const float k = static_cast<float>(m_clones.CopyOf(i));
            const CVector3 move = interpolate ? step * k / static_cast<float>(m_clones.count) : step * k;
            vertex->SetPosition(vertex->GetPosition() + move);
        }
        m_changed = true;
        return;
    }
    // A plain move: each selected vertex shifts by the step, then the normals are refreshed.
    if (g_pDoc->selectedVertices.IsEmpty()) return;
    for (CVertex* vertex : g_pDoc->selectedVertices) vertex->SetPosition(vertex->GetPosition() + step);
    RefreshNormalsAfterMove(*g_pDoc);
    m_changed = true;
}

// --- mouse ------------------------------------------------------------------------------

bool CToolMove::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return false;
    PerspectiveDrag = false;
    // In a free view, a drag counts only when a selected triangle of a visible group lies under
    // the mouse.
    if (!view->IsAxisView()) {
        // The nearest selected triangle under the mouse picks the direction.
        CVector3 nearPoint, farPoint;
        if (view->GetPickSegment(point.x, point.y, nearPoint, farPoint)) {
            float best = kMoveNoHit;
            const CTriangle* winner = nullptr;
            const bool twoSided = view->GetDrawBackfaces();
            for (const CGroup* group : g_pDoc->workingState->groups) {
                if (!group->visible) continue;
                for (const CTriangle* triangle : group->triangles) {
                    if (!triangle->selected) continue;
                    float distance = 0.0f;
                    // Back faces can be hit only while the view draws them.
                    if (triangle->SegmentIntersect(nearPoint, farPoint, distance, twoSided, nullptr) && distance < best) {
                        best = distance;
                        winner = triangle;
                    }
                }
            }
            if (winner != nullptr) {
                PerspectiveDrag = true;
                // Movement per horizontal pixel scales with the hit distance; e.g. a hit at
                // distance 500 gives 500 × 0.002 = 1 unit along the face normal per pixel.
                DragStep = winner->faceNormal * best * kPerspectiveRate;
                LastMouseX = point.x;
                LastMouseY = point.y;
            }
        }
    }
    Pressed = true;
    FirstMove = true;
    m_changed = false;
    m_clones.Clear();
    // In a free view both points are the zero vector, so FinishDrag's travel test reads no travel
    // there.
    PressPoint = CursorPoint = view->IsAxisView() ? view->GetOrthoCursor() : CVector3();
    SnappedOffset = CVector3();
    // The selection's top corner at the press is what the first grid jump aligns.
    TopCorner = g_pDoc->GetBoundsMax(true);
    return false;
}

// The axis the view looks along is always locked; hovering within 3 pixels across and 50 along one
// centre line locks the in-plane axis that line stands for, leaving the other free. E.g. in view
// axis 2, near the vertical line: X locked, so only Y moves.
void CToolMove::UpdateLocks(CViewServices& view, SViewPoint point) {
    int width = 0, height = 0;
    view.GetViewSize(width, height);
    const int dx = std::abs(point.x - width / 2), dy = std::abs(point.y - height / 2);
    const bool vertical = dx < kHandleAcross && dy < kHandleAlong;
    const bool horizontal = dy < kHandleAcross && dx < kHandleAlong;
    switch (view.GetViewAxis()) {
        case 2:
            LockX = vertical;
            LockY = horizontal;
            LockZ = true;
            break;
        case 1:
            LockX = vertical;
            LockZ = horizontal;
            LockY = true;
            break;
        default:
            LockZ = vertical;
            LockY = horizontal;
            LockX = true;
            break;
    }
}

bool CToolMove::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return false;
    const bool axisView = view->IsAxisView();
    // Free views are handled only during a face drag, and Shift or Ctrl hands the mouse back to
    // the view.
    if ((!axisView && !(Pressed && PerspectiveDrag)) || MoveShiftOrCtrl(flags)) return false;

    CVector3 step;
    if (PerspectiveDrag && Pressed) {
        // Only horizontal mouse motion drives a face drag.
        step = DragStep * static_cast<float>(point.x - LastMouseX);
        LastMouseX = point.x;
        LastMouseY = point.y;
    } else {
        step = view->GetOrthoCursor() - CursorPoint;
    }

    if (!Pressed) {
        // When not pressed, the move only hovers: the step is dropped and the locks are updated.
        UpdateLocks(*view, point);
    } else {
        if (!PerspectiveDrag) {
            if (Host().IsSnapToGrid()) {
                const float snapStep = Host().GetSnapStep();
                if (FirstMove) {
                    // The selection jumps so that its top corner lies on the grid.
                    step = Snapped(TopCorner, snapStep) - TopCorner;
                } else {
                    // Snapping the total travel from the press and emitting only its change keeps
                    // the selection on whole grid steps without drift.
                    const CVector3 travel = Snapped(view->GetOrthoCursor() - PressPoint, snapStep);
                    step = travel - SnappedOffset;
                    SnappedOffset = travel;
                }
            }
            // Locks apply after snapping and never to face drags.
            if (LockX) step.x = 0.0f;
            if (LockY) step.y = 0.0f;
            if (LockZ) step.z = 0.0f;
        }
        ApplyStep(step);
    }

    CursorPoint = axisView ? view->GetOrthoCursor() : CVector3();
    RedrawViews();
    UpdateCursorStatus();
    FirstMove = false;
    return true;
}

void CToolMove::FinishDrag(bool axisView) {
    // Read before the reset below, which clears them.
    const bool perspective = PerspectiveDrag;
    const bool changed = m_changed;
    Pressed = false;
    FirstMove = false;
    m_changed = false;
    m_clones.Clear();
    // Clone is single-use: after an axis or face drag it is unchecked.
    if (Clone && (axisView || perspective)) {
        Clone = false;
        UpdateDialog();
        UpdateCloneControls();
    }
    PerspectiveDrag = false;
    // A press on a picked face records even without motion; an axis drag
    // records when the cursor travelled, and any drag that changed the model
    // (copies made, a grid jump ending on the press pixel) records too.
    const bool travelled = !g_pDoc->selectedVertices.IsEmpty() && CursorPoint != PressPoint;
    if (perspective || travelled || changed) g_pDoc->SaveState("Move");
    // With the auto-update setting on, the rotation pivots follow the moved selection.
    if (g_settings.IsOn(RAS_AUTO_UPDATE)) Host().UpdateRotationPivots();
}

bool CToolMove::OnViewLButtonUp(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr || !Pressed) return false;
    FinishDrag(view->IsAxisView());
    return false;
}

void CToolMove::OnViewKeyUp(unsigned key, unsigned, unsigned) {
    // Escape ends the drag as a release would: the movement is kept and recorded, not undone.
    if (key != VK_ESCAPE || !Pressed || g_pDoc == nullptr) return;
    CViewServices* view = ActiveView();
    FinishDrag(view != nullptr && view->IsAxisView());
    RedrawViews();
}

// --- drawing ---------------------------------------------------------------------------

void CToolMove::DrawOverlay(CViewServices& view) {
    if (!view.IsAxisView()) return;
    // A zero or negative zoom is treated as 1 so the unit size stays finite.
    const float zoom = view.GetZoom() > 0.0f ? view.GetZoom() : 1.0f;
    const CViewCamera& camera = view.Camera();
    // The handles sit at the view's centre; one handle unit is half a pixel.
    const CVector3 centre = view.ToViewPlane(CVector3(-camera.panX, -camera.panY, 0.0f));
    const float unit = kHandleUnitPixels / zoom;
    const int viewAxis = view.GetViewAxis();
    const bool locked[3] = {LockX, LockY, LockZ};
    const ESettingKey axisColours[3] = {COLOR_X, COLOR_Y, COLOR_Z};
    CPainter& painter = view.Painter();
    painter.SetLineWidth(2.0f);
    painter.SetPolygonFill(true);
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == viewAxis) continue;
        // Axis indices 0, 1 and 2 sum to 3; e.g. view axis 2 and axis 0 give across 1.
        const int across = 3 - axis - viewAxis;  // the other axis of the view plane
        const uint32_t arrowColour = ScaledColour(static_cast<uint32_t>(g_settings.GetInt(axisColours[axis])), 0.8f);
        auto at = [&](float along, float side) {
            CVector3 p = centre;
            p[axis] += along * unit;
            p[across] += side * unit;
            return p;
        };
        painter.SetColour(arrowColour);
        painter.Begin(EPrimitive::Triangles);
        // Two arrowheads per axis, with tips at ±100 units and bases at ±60 units, 7 units to each
        // side.
        for (float sign : {1.0f, -1.0f}) {
            painter.Vertex(at(100.0f * sign, 0.0f));
            painter.Vertex(at(60.0f * sign, 7.0f));
            painter.Vertex(at(60.0f * sign, -7.0f));
        }
        painter.End();
        const float reach = axis == 0 ? 65.0f : 60.0f;
        // A locked axis keeps its arrow colour; a free one is drawn in the active colour.
        painter.SetColour(locked[axis] ? arrowColour : static_cast<uint32_t>(g_settings.GetInt(COLOR_ACTIVE)));
        painter.Begin(EPrimitive::Lines);
        painter.Vertex(at(-reach, 0.0f));
        painter.Vertex(at(reach, 0.0f));
        painter.End();
    }
    painter.SetLineWidth(1.0f);
}
