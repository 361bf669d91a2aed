/*
 * Turns the selection, or clones of it, about the pivot of an axis view's axis by a drag around
 * that pivot, and lets the pivot itself be dragged. A press within the pivot radius starts a pivot
 * drag (Pressed); a press anywhere else starts a turn (Rotating). During a turn the cursor angle
 * is measured about the raw pivot, snapped, and applied step by step as its difference from
 * LastAngle. The step goes to the selected vertices with their normals, or to clone copies made on
 * the first step. Release or Escape runs FinishDrag, which records one "Rotate" state; Cancel ends
 * the drag without recording. DrawOverlay shows the pivot cross and circle, a hover highlight and
 * the swept sector.
 */
#include "tools/ToolRotate.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vector2.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ToolColours.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kRotateDialogTemplate = 154;
constexpr double kDegreesPerRadian = 57.29577791868205;
// Vertex tags while a turn runs: on the selected-vertex list, inside or on its border.
constexpr uint8_t kInside = 1;
constexpr uint8_t kBorder = 2;

bool RotateShift(unsigned flags) { return (flags & MK_SHIFT) != 0; }
bool RotateCtrl(unsigned flags) { return (flags & MK_CONTROL) != 0; }

uint32_t AxisColour(int axis) {
    const ESettingKey keys[3] = {COLOR_X, COLOR_Y, COLOR_Z};
    // Any axis outside 0..2 uses the Z colour; every axis colour is dimmed to 80%.
    return ScaledColour(static_cast<uint32_t>(g_settings.GetInt(keys[axis < 0 || axis > 2 ? 2 : axis])), 0.8f);
}

// Circles and discs lie in the x-y plane of the matrix: turn it into the view plane.
void IntoViewPlane(CPainter& painter, const CVector3& centre, int axis) {
    painter.Translate(centre);
    // Axis 2 needs no rotation, because its view plane already is the x-y plane.
    if (axis == 0) painter.Rotate(90.0f, 0.0f, 1.0f, 0.0f);
    if (axis == 1) painter.Rotate(90.0f, 1.0f, 0.0f, 0.0f);
}
}  // namespace

CToolRotate::CToolRotate() : CTool(kRotateDialogTemplate) {
    // The grab radius is 5 pixels scaled for the display DPI.
    GrabRadius = static_cast<float>(ScaleForDpi(5));
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_SNAP_LABEL, EControlKind::Label, "Snap Angle:"},
        {ID_SNAP_NONE, EControlKind::Radio, "No"},
        {ID_SNAP_1, EControlKind::Radio, "1\xC2\xB0", 0, true},
        {ID_SNAP_2, EControlKind::Radio, "2\xC2\xB0"},
        {ID_SNAP_5, EControlKind::Radio, "5\xC2\xB0", 0, true},
        {ID_SNAP_10, EControlKind::Radio, "10\xC2\xB0"},
        {ID_PIVOTS_LABEL, EControlKind::Label, "Set Pivots:"},
        {ID_PIVOTS_BOUNDS, EControlKind::Button, "Bounds Center"},
        {ID_PIVOTS_AVERAGE, EControlKind::Button, "Simple Average"},
        {ID_PIVOTS_ORIGIN, EControlKind::Button, "Origin"},
        {ID_CLONE, EControlKind::Check, "Clone"},
        {ID_INTERPOLATE, EControlKind::Radio, "Interplate"},
        {ID_EXTRAPOLATE, EControlKind::Radio, "Extrapolate"},
        {ID_COUNT_LABEL, EControlKind::Label, "Number of clones:"},
        {ID_COUNT, EControlKind::IntEdit, ""},
    });
    // SnapAngle reads SnapStep 1, 2, 3 and 4 as steps of 1°, 2°, 5° and 10°, and any other value
    // as no step.
    dialog.BindRadio(ID_SNAP_NONE, SnapStep);
    dialog.BindCheck(ID_CLONE, Clone);
    dialog.BindRadio(ID_INTERPOLATE, CloneSpacing);
    // 0 is taken and turned into 1 by OnCloneCountChanged; the arrows stop at 1.
    dialog.BindInt(ID_COUNT, CloneCount, 0, 32767);
    for (int id = ID_SNAP_NONE; id <= ID_SNAP_10; ++id) dialog.On(id, CONTROL_CLICKED, [this] { OnModeChanged(); });
    dialog.On(ID_PIVOTS_BOUNDS, CONTROL_CLICKED, [this] { OnSetPivotsBoundsCenter(); });
    dialog.On(ID_PIVOTS_AVERAGE, CONTROL_CLICKED, [this] { OnSetPivotsAverage(); });
    dialog.On(ID_PIVOTS_ORIGIN, CONTROL_CLICKED, [this] { OnSetPivotsOrigin(); });
    for (int id : {ID_CLONE, ID_INTERPOLATE, ID_EXTRAPOLATE})
        dialog.On(id, CONTROL_CLICKED, [this] { OnCloneChanged(); });
    dialog.On(ID_COUNT, CONTROL_CHANGED, [this] { OnCloneCountChanged(); });
    dialog.On(ID_COUNT, CONTROL_KILLFOCUS, [this] { OnCloneCountChanged(); });
    dialog.WriteControls();
    // The clone spacing radios and the count are enabled only while Clone is checked.
    UpdateCloneControls();
}

// --- dialog -----------------------------------------------------------------------------

void CToolRotate::UpdateCloneControls() {
    for (int id : {ID_INTERPOLATE, ID_EXTRAPOLATE, ID_COUNT_LABEL, ID_COUNT}) Dialog().Enable(id, Clone);
}

void CToolRotate::OnCloneChanged() {
    OnModeChanged();
    UpdateCloneControls();
}

void CToolRotate::OnCloneCountChanged() {
    CToolDialog& dialog = Dialog();
    // An emptied edit is left alone so a new number can be typed; CloneCount keeps its old value.
    if (dialog.GetEditText(ID_COUNT).empty()) return;
    dialog.ReadControls(true);
    // A typed 0 becomes 1 in both the member and the edit.
    if (CloneCount == 0) {
        CloneCount = 1;
        dialog.SetEditText(ID_COUNT, "1");
    }
}

void CToolRotate::Activate() {
    // Resets Z-key snapping as well as the pivots.
    SnapTo45 = false;
    const bool none = g_pDoc == nullptr || g_pDoc->IsSelectionEmpty(true);
    // The pivots go to the centre of the selection's bounds, or to the origin when nothing is
    // selected or there is no document.
    Pivots.SetFrom(none ? CVector3() : g_pDoc->GetSelectionBoundsCenter());
}

void CToolRotate::OnSetPivotsBoundsCenter() {
    Activate();
    RedrawViews();
}

void CToolRotate::OnSetPivotsAverage() {
    Pivots.SetFrom(g_pDoc != nullptr ? g_pDoc->GetSelectionCentroid() : CVector3());
    RedrawViews();
}

void CToolRotate::OnSetPivotsOrigin() {
    Pivots.SetFrom(CVector3());
    RedrawViews();
}

void CToolRotate::Cancel() {
    // Any drag ends; undo and open have replaced the model its copies were in.
    Pressed = false;
    Rotating = false;
    SnapTo45 = false;
    m_changed = false;
    m_clones.Clear();
    // Clone is unchecked and the dialog refreshed as after a finished clone drag, but no state is
    // recorded.
    Clone = false;
    UpdateDialog();
    UpdateCloneControls();
}

// --- angles -----------------------------------------------------------------------------

bool CToolRotate::AngleAbout(const CVector3& point, const CVector3& pivot, int axis, double& degrees) {
    // The angle in the view's axis plane runs from +v toward +u. For example, (1,1) gives 45;
    // (1,-1) gives atan(-1) = -45, plus 180, which is 135; (-1,1) gives -45. The results lie from
    // -90 up to below 270.
    const CVector2 d = (point - pivot).ProjectToAxisPlane(axis);
    const double u = d.x, v = d.y;
    if (u == 0.0) {
        // On the pivot itself there is no direction, so the caller keeps its last angle.
        if (v == 0.0) return false;
        degrees = v > 0.0 ? 0.0 : 180.0;
    } else if (v == 0.0 && u > 0.0) {
        degrees = 90.0;
    } else {
        degrees = std::atan(u / v) * kDegreesPerRadian;
        if (v < 0.0) degrees += 180.0;
    }
    return true;
}

float CToolRotate::SnapAngle(double degrees, int snapStep, bool snapTo45) {
    switch (snapStep) {
        // The ceiling rounds up. For example, 37.2 with case 3 gives ceil(7.44) × 5 = 40, and
        // -37.2 gives -35.
        case 1: return static_cast<float>(std::ceil(degrees));
        case 2: return static_cast<float>(std::ceil(degrees * 0.5) * 2.0);
        case 3: return static_cast<float>(std::ceil(degrees / 5.0) * 5.0);
        case 4: return static_cast<float>(std::ceil(degrees / 10.0) * 10.0);
        // Without a snap step the angle is raw, unless 45° snapping is on.
        default: return static_cast<float>(snapTo45 ? std::ceil(degrees / 45.0) * 45.0 : degrees);
    }
}

float CToolRotate::ReducedTurn(float degrees) {
    // One step of 360 is enough for a difference of two such angles. For example, 270 becomes -90
    // and -200 becomes 160.
    if (degrees >= 180.0f) return degrees - 360.0f;
    if (degrees <= -180.0f) return degrees + 360.0f;
    return degrees;
}

float CToolRotate::CursorAngle(const CVector3& p, int axis) const {
    double degrees = 0.0;
    // On the pivot itself the angle keeps its last value.
    if (!AngleAbout(p, Pivots.raw[axis], axis, degrees)) return LastAngle;
    return SnapAngle(degrees, SnapStep, SnapTo45);
}

// --- turning ----------------------------------------------------------------------------

void CToolRotate::TurnSelection(int axis, double degrees) {
    CZelkDoc& doc = *g_pDoc;
    const CVector3 pivot = Pivots.effective[axis];
    const CAxisTurn turn(axis, degrees);
    // Every vertex starts at 0, so corners that are not selected read as untouched.
    for (CVertex* vertex : doc.workingState->vertices) vertex->tag = 0;
    for (CVertex* vertex : doc.selectedVertices) {
        vertex->SetPosition(turn.Apply(vertex->GetPosition(), pivot));
        // A selected vertex is a border vertex when one of its triangles has an unselected corner.
        vertex->tag = vertex->HasTriangleWithUnselectedCorner() ? kBorder : kInside;
    }
    // Inside the selection the corner normals turn with the faces; on its
    // border the neighbourhood is recomputed (after all faces are current).
    for (CGroup* group : doc.workingState->groups)
        for (CTriangle* triangle : group->triangles) {
            uint8_t tags[3];
            for (int k = 0; k < 3; ++k) tags[k] = triangle->vertices[k] != nullptr ? triangle->vertices[k]->tag : 0;
            // Triangles with no moved corner keep all their normals.
            if ((tags[0] | tags[1] | tags[2]) == 0) continue;
            triangle->ComputeFaceNormal();
            for (int k = 0; k < 3; ++k)
                if (tags[k] == kInside) triangle->cornerNormals[k] = turn.Apply(triangle->cornerNormals[k]);
        }
    for (CVertex* vertex : doc.selectedVertices)
        if (vertex->tag == kBorder) vertex->RecomputeNormalsAround();
    for (CVertex* vertex : doc.selectedVertices) vertex->tag = 0;
}

void CToolRotate::TurnClones(int axis, double turn, bool make) {
    // A count below 1 is treated as 1.
    const int count = CloneCount < 1 ? 1 : CloneCount;
    const bool interpolate = CloneSpacing == SPACING_INTERPOLATE;
    // For example, a turn of 90 with 3 copies gives 30, 60 and 90 when interpolating, and 90, 180
    // and 270 when extrapolating.
    auto angleOf = [&](int copy) { return interpolate ? copy * turn / count : copy * turn; };
    const CVector3 pivot = Pivots.effective[axis];
    if (make) {
        CloneSelection(*g_pDoc, count,
                       [&](const CVector3& source, int copy) { return TurnAboutAxis(source, pivot, axis, angleOf(copy)); },
                       m_clones);
        // The group count of the first copy.
        SourceGroupCount = m_clones.groups.empty() ? 0 : static_cast<int>(m_clones.groups.front().size());
    } else {
        std::vector<CAxisTurn> turns;
        // turns[c - 1] holds this step's angle for copy c.
        for (int copy = 1; copy <= m_clones.count; ++copy) turns.emplace_back(axis, angleOf(copy));
        for (int i = 0; i < m_clones.vertices.GetSize(); ++i) {
            CVertex* vertex = m_clones.vertices.GetAt(i);
            if (vertex == nullptr) continue;
            // Each clone vertex moves by its own copy's share of this step, on top of where
            // earlier steps put it; null entries are skipped.
            vertex->SetPosition(turns[static_cast<size_t>(m_clones.CopyOf(i) - 1)].Apply(vertex->GetPosition(), pivot));
        }
    }
    for (size_t j = 0; j < m_clones.groups.size(); ++j) {
        // groups[j] belongs to copy j + 1, so its normals turn by the same share its vertices got.
        const CAxisTurn copyTurn(axis, angleOf(static_cast<int>(j) + 1));
        for (CGroup* group : m_clones.groups[j])
            for (CTriangle* triangle : group->triangles) {
                triangle->ComputeFaceNormal();
                for (int k = 0; k < 3; ++k)
                    if (triangle->vertices[k] != nullptr && triangle->vertices[k]->selected)
                        triangle->cornerNormals[k] = copyTurn.Apply(triangle->cornerNormals[k]);
            }
    }
}

// --- mouse ------------------------------------------------------------------------------

bool CToolRotate::OnViewLButtonDown(unsigned flags, SViewPoint) {
    CViewServices* view = ActiveView();
    // Shift or Ctrl leaves the press to the view.
    if (view == nullptr || g_pDoc == nullptr || !view->IsAxisView() || RotateShift(flags) || RotateCtrl(flags)) return false;
    const int axis = view->GetViewAxis();
    const CVector3 p = view->GetOrthoCursor();
    // Z held at the press snaps the whole drag to 45°.
    SnapTo45 = g_bZKeyDown;
    PressPoint = CursorPoint = p;
    m_changed = false;
    m_clones.Clear();
    // The hit test uses the raw pivot of the view's axis; a press inside the radius grabs the
    // pivot instead of turning.
    if ((p - Pivots.raw[axis]).Length() <= PivotRadius(view->GetZoom())) {
        Pressed = true;
    } else {
        Rotating = true;
        // LastAngle starts at StartAngle, so the first move turns only by the difference from the
        // press.
        StartAngle = LastAngle = CursorAngle(p, axis);
    }
    RedrawViews();
    return true;
}

bool CToolRotate::OnViewMouseMove(unsigned flags, SViewPoint) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr || !view->IsAxisView()) return false;
    // With exactly one of Shift and Ctrl held, the move goes to the view, unless the pivot is
    // being dragged.
    if (RotateShift(flags) != RotateCtrl(flags) && !Pressed) return false;
    const int axis = view->GetViewAxis();
    const CVector3 p = view->GetOrthoCursor();
    // The pivot moves by the cursor's change since the last event, snapped while Snap To Grid is
    // on.
    if (Pressed) Pivots.Drag(axis, p - CursorPoint, Host().IsSnapToGrid(), Host().GetSnapStep());
    // Turning pauses inside the pivot radius, where a small cursor move would swing the angle
    // widely.
    if (Rotating && (p - Pivots.raw[axis]).Length() > PivotRadius(view->GetZoom())) {
        float angle = CursorAngle(p, axis);
        // With Z held, 45° wins over the snap step. For example, at step 5°, 37.2 is first snapped
        // to 40 and then to 45.
        angle = SnapTo45 ? static_cast<float>(std::ceil(angle / 45.0) * 45.0) : SnapAngle(angle, SnapStep, false);
        const double turn = static_cast<double>(angle) - static_cast<double>(LastAngle);
        if (Clone) {
            // The first step makes the clones whenever something is selected, even at a zero turn;
            // later steps move them only when the turn is nonzero.
            const bool make = m_clones.IsEmpty();
            if (make ? !g_pDoc->selectedVertices.IsEmpty() : turn != 0.0) {
                TurnClones(axis, turn, make);
                m_changed = true;
            }
        } else if (turn != 0.0 && !g_pDoc->selectedVertices.IsEmpty()) {
            TurnSelection(axis, turn);
            m_changed = true;
        }
        // Updated even when nothing turned, so each step is measured from the last cursor angle.
        LastAngle = angle;
        char text[64];
        // ReducedTurn keeps the shown total within ±180, and adding 0.0f turns -0 into 0.
        const float shown = ReducedTurn(LastAngle - StartAngle) + 0.0f;  // no "-0"
        // Whole degrees are shown while snapping, three decimals otherwise.
        std::snprintf(text, sizeof text, SnapStep != 0 ? "Rotate: %3.0f\xC2\xB0" : "Rotate: %3.3f\xC2\xB0",
                      static_cast<double>(shown));
        SetStatusText(text);
    }
    CursorPoint = p;
    // A turn changes the model that every view shows; a pivot drag or a hover redraws only this
    // view.
    if (Rotating) RedrawViews();
    else view->Redraw();
    UpdateCursorStatus();
    return true;
}

void CToolRotate::FinishDrag() {
    // Read before the resets below clear them.
    const bool pivotDrag = Pressed;
    const bool changed = m_changed;
    SnapTo45 = false;
    m_clones.Clear();
    m_changed = false;
    // A clone turn unchecks Clone and rebuilds the selection; a pivot drag leaves the option as it
    // is.
    if (Clone && !pivotDrag) {
        Clone = false;
        UpdateDialog();
        UpdateCloneControls();
        g_pDoc->RebuildSelection();
    }
    Pressed = false;
    Rotating = false;
    if (CViewServices* view = ActiveView()) view->Redraw();
    SetStatusText("");
    // A drag that moved the cursor records (a pivot drag too), and so does
    // any drag that changed the model, even one ending on its press point.
    if ((!g_pDoc->selectedVertices.IsEmpty() && CursorPoint != PressPoint) || changed) g_pDoc->SaveState("Rotate");
    // With auto update on, the host refreshes its rotation pivots after each drag.
    if (g_settings.IsOn(RAS_AUTO_UPDATE)) Host().UpdateRotationPivots();
}

bool CToolRotate::OnViewLButtonUp(unsigned, SViewPoint) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr || !view->IsAxisView()) return false;
    // The release is taken even when no drag runs.
    if (Pressed || Rotating) FinishDrag();
    return true;
}

void CToolRotate::OnViewKeyUp(unsigned key, unsigned, unsigned) {
    // Escape ends the drag the same way a release does; the turn made so far stays and is
    // recorded.
    if (key != VK_ESCAPE || g_pDoc == nullptr || !(Pressed || Rotating)) return;
    FinishDrag();
    RedrawViews();
}

// --- drawing ------------------------------------------------------------------------------

void CToolRotate::DrawOverlay(CViewServices& view) {
    if (!view.IsAxisView()) return;
    // A zoom of 0 or less is drawn as 1.
    const float zoom = view.GetZoom() > 0.0f ? view.GetZoom() : 1.0f;
    const int axis = view.GetViewAxis();
    const CVector3 pivot = Pivots.effective[axis];
    const float r = PivotRadius(zoom);
    const uint32_t colour = AxisColour(axis);
    const bool active = ActiveView() == &view;
    CPainter& painter = view.Painter();
    painter.SetColour(colour);
    painter.Begin(EPrimitive::Lines);
    // The cross spans 2r along the two axes of the view plane.
    for (int k = 0; k < 3; ++k) {
        if (k == axis) continue;
        CVector3 a = pivot, b = pivot;
        a[k] -= r;
        b[k] += r;
        painter.Vertex(a);
        painter.Vertex(b);
    }
    if (Rotating && active) {
        // The line from the pivot to the cursor is drawn only in the view being dragged in.
        painter.Vertex(pivot);
        painter.Vertex(CursorPoint);
    }
    painter.End();
    painter.PushMatrix();
    IntoViewPlane(painter, pivot, axis);
    painter.Circle(CVector3(), r);
    painter.PopMatrix();

    painter.SetBlending(true);
    painter.SetPolygonFill(true);
    const bool nearPivot = (view.GetOrthoCursor() - Pivots.raw[axis]).Length() <= r;
    // The disc marks the pivot as grabbable while the cursor hovers within its radius and no turn
    // runs.
    if (active && !Rotating && nearPivot) {
        painter.SetColour(static_cast<uint32_t>(g_settings.GetInt(COLOR_ACTIVE)), 80);
        painter.PushMatrix();
        IntoViewPlane(painter, pivot, axis);
        painter.Disc(CVector3(), r);
        painter.PopMatrix();
    } else if (Rotating && active) {
        // The swept sector, sampled by equal steps of height along the start direction.
        const double w = ReducedTurn(LastAngle - StartAngle);
        const double start = StartAngle / kDegreesPerRadian;
        // along is the start direction in AngleAbout's (sin, cos) convention. across is
        // perpendicular to it, pointing the way the turn went.
        const CVector2 along(static_cast<float>(std::sin(start)), static_cast<float>(std::cos(start)));
        const float side = w < 0.0 ? -1.0f : 1.0f;
        const CVector2 across(along.y * side, -along.x * side);
        const double cosW = std::cos(w / kDegreesPerRadian);
        auto lift = [&](const CVector2& plane) { return pivot + plane.LiftFromAxisPlane(axis); };
        painter.SetColour(ScaledColour(colour, 0.8f), 128);
        painter.Begin(EPrimitive::Polygon);
        painter.Vertex(pivot);
        for (int i = 0; i <= 40; ++i) {
            // The height h steps from r down by r/20, reaching -r at i = 40. Each point lies on
            // the circle at that height along the start direction. Sampling stops once h/r drops
            // below cos w, which is past the swept angle. For example, at w = 90 the samples are i
            // = 0..20, and i = 21 (h = -r/20) breaks the loop.
            const float h = r - static_cast<float>(i) * r / 20.0f;
            if (i > 0 && (h / r < cosW || h < -r)) break;
            const float offset = std::sqrt(std::fmax(0.0f, r * r - h * h));
            painter.Vertex(lift(along * h + across * offset));
        }
        const double end = start + w / kDegreesPerRadian;
        // The point at the exact end angle closes the sector.
        painter.Vertex(lift(CVector2(static_cast<float>(std::sin(end)), static_cast<float>(std::cos(end))) * r));
        painter.End();
    }
    painter.SetBlending(false);
}
