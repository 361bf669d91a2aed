/*
 * Scales the selected vertices in three ways that share the per-axis pivots in Pivots and the
 * press-time records in Snapshot: typed factors applied at once by ApplyScale, drags in an axis
 * view on a box handle or the pivot gizmo, and face drags of the selection's box in the free
 * views. Hover runs on moves without a scale press; it moves a dragged pivot and sets the locks,
 * ring zone or grabbed face that the next press uses. OnViewLButtonDown records the selection and
 * fixes Center and Extents. Each later move recomputes every vertex from its recorded position
 * through DragOffset and ScaleRecords. FinishDrag, reached by release or Escape, deletes squashed
 * triangles and records the undo step.
 */
#include "tools/ToolScale.h"

#include <algorithm>
#include <cmath>

#include "document/NormalsAround.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vector2.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ToolColours.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kScaleDialogTemplate = 155;
constexpr float kGizmoPixels = 10.0f;   // r: the pivot square is r wide
constexpr float kHandlePixels = 6.0f;   // handles are hit within a 6-pixel box
constexpr float kArmLength = 7.5f;      // arms reach 7.5 r from the pivot
constexpr float kArmWidth = 0.2f;       // and are r / 5 wide on each side
// DragOffset multiplies this by the negated camera distance, so the offset per pixel grows with
// distance: at distance 50 one pixel is 50 × 0.0004 = 0.02 units.
constexpr float kFaceRate = 0.02f * 0.02f;  // face drags: units per pixel per unit of camera distance
constexpr uint32_t kBoxColour = 0x0000C8FF;  // red 255, green 200, blue 0
constexpr uint8_t kBoxAlpha = 128;
constexpr uint8_t kGizmoAlpha = 64;

// The press, move and hover paths return false while either key is held, leaving the event to
// other handlers.
bool ShiftOrCtrl(unsigned flags) { return (flags & (MK_SHIFT | MK_CONTROL)) != 0; }

uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

// An axis outside 0 to 2 falls back to the Z colour, and the result is passed through ScaledColour
// with 0.8.
uint32_t ScaleAxisColour(int axis) {
    const ESettingKey keys[3] = {COLOR_X, COLOR_Y, COLOR_Z};
    return ScaledColour(Colour(keys[axis < 0 || axis > 2 ? 2 : axis]), 0.8f);
}

// Only exact equality of corner positions counts; nearly coincident corners do not.
bool HasCoincidentCorners(const CTriangle* t) {
    const CVector3 a = t->CornerPosition(0), b = t->CornerPosition(1), c = t->CornerPosition(2);
    return a == b || b == c || a == c;
}

// Null corners are skipped, so a triangle counts only through an existing selected corner.
bool HasSelectedCorner(const CTriangle* t) {
    for (const CVertex* corner : t->vertices)
        if (corner != nullptr && corner->selected) return true;
    return false;
}

// The four corners of a square of half size h about c in the view's plane.
void Square(const CViewServices& view, const CVector3& c, float h, CVector3 out[4]) {
    // ToViewPlane turns the view-plane offsets into model space. The corners run around the square
    // in order, as LineLoop, Quads and the ring strip in DrawOverlay need.
    out[0] = c + view.ToViewPlane(CVector3(-h, -h, 0.0f));
    out[1] = c + view.ToViewPlane(CVector3(h, -h, 0.0f));
    out[2] = c + view.ToViewPlane(CVector3(h, h, 0.0f));
    out[3] = c + view.ToViewPlane(CVector3(-h, h, 0.0f));
}
}  // namespace

// The radio group is bound through its first button, ID_RELATIVE_BOUNDS. WriteControls at the end
// shows the members' starting values in the controls.
CToolScale::CToolScale() : CTool(kScaleDialogTemplate) {
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_FACTOR_X, EControlKind::Edit, "X:"},
        {ID_FACTOR_Y, EControlKind::Edit, "Y:"},
        {ID_FACTOR_Z, EControlKind::Edit, "Z:"},
        {ID_RELATIVE_LABEL, EControlKind::Label, "Relative to:"},
        {ID_RELATIVE_BOUNDS, EControlKind::Radio, "Bounds Center"},
        {ID_RELATIVE_AVERAGE, EControlKind::Radio, "Simple Average"},
        {ID_RELATIVE_ORIGIN, EControlKind::Radio, "Origin (0,0,0)"},
        {ID_SCALE, EControlKind::Button, "Scale"},
        {ID_HALF, EControlKind::Button, "Half"},
        {ID_DOUBLE, EControlKind::Button, "Double"},
        {ID_PIVOTS_LABEL, EControlKind::Label, "Set Pivots:"},
        {ID_PIVOTS_BOUNDS, EControlKind::Button, "Bounds Center"},
        {ID_PIVOTS_AVERAGE, EControlKind::Button, "Simple Average"},
        {ID_PIVOTS_ORIGIN, EControlKind::Button, "Origin"},
        {ID_ALLOW_INSIDE_OUT, EControlKind::Check, "Allow Inside Out"},
        {ID_FLIP_NORMALS, EControlKind::Check, "Flip Normals"},
        {ID_MOVE_FROM_CENTER, EControlKind::Check, "Move From Center"},
    });
    dialog.BindFloat(ID_FACTOR_X, FactorX);
    dialog.BindFloat(ID_FACTOR_Y, FactorY);
    dialog.BindFloat(ID_FACTOR_Z, FactorZ);
    dialog.BindRadio(ID_RELATIVE_BOUNDS, RelativeTo);
    dialog.BindCheck(ID_ALLOW_INSIDE_OUT, AllowInsideOut);
    dialog.BindCheck(ID_MOVE_FROM_CENTER, MoveFromCenter);
    dialog.On(ID_SCALE, CONTROL_CLICKED, [this] { OnOK(); });
    dialog.On(ID_HALF, CONTROL_CLICKED, [this] { OnHalf(); });
    dialog.On(ID_DOUBLE, CONTROL_CLICKED, [this] { OnDouble(); });
    dialog.On(ID_PIVOTS_BOUNDS, CONTROL_CLICKED, [this] { OnSetPivotsBoundsCenter(); });
    dialog.On(ID_PIVOTS_AVERAGE, CONTROL_CLICKED, [this] { OnSetPivotsAverage(); });
    dialog.On(ID_PIVOTS_ORIGIN, CONTROL_CLICKED, [this] { OnSetPivotsOrigin(); });
    for (int id : {ID_ALLOW_INSIDE_OUT, ID_MOVE_FROM_CENTER}) dialog.On(id, CONTROL_CLICKED, [this] { OnModeChanged(); });
    // Hidden and disabled, these three controls cannot be changed from the panel.
    for (int id : {ID_ALLOW_INSIDE_OUT, ID_FLIP_NORMALS, ID_MOVE_FROM_CENTER}) {
        dialog.Show(id, false);
        dialog.Enable(id, false);
    }
    dialog.WriteControls();
}

// --- dialog and typed scaling --------------------------------------------------------

void CToolScale::OnOK() {
    // When ReadControls fails, nothing is scaled and the typed factors stay as they were.
    if (!Dialog().ReadControls()) return;
    ApplyScale(FactorX, FactorY, FactorZ);
    // Reset to 1 so a second Scale without new input changes nothing; UpdateDialog shows the 1s in
    // the edits.
    FactorX = FactorY = FactorZ = 1.0f;
    UpdateDialog();
}

void CToolScale::OnHalf() {
    // Reading first brings RelativeTo up to date; the typed factors are read but not used here.
    if (Dialog().ReadControls()) ApplyScale(0.5f, 0.5f, 0.5f);
}

void CToolScale::OnDouble() {
    if (Dialog().ReadControls()) ApplyScale(2.0f, 2.0f, 2.0f);
}

void CToolScale::ApplyScale(float fx, float fy, float fz) {
    if (g_pDoc == nullptr) return;
    CZelkDoc& doc = *g_pDoc;
    // RELATIVE_ORIGIN leaves c as a default CVector3.
    CVector3 c;
    if (RelativeTo == RELATIVE_BOUNDS) c = doc.GetSelectionBoundsCenter();
    else if (RelativeTo == RELATIVE_AVERAGE) c = doc.GetSelectionCentroid();
    // Example: centre x 2, fx 0.5, vertex x 6 gives 2 + 0.5 × (6 − 2) = 4.
    for (CVertex* vertex : doc.selectedVertices)
        vertex->SetPosition(CVector3(c.x + fx * (vertex->x - c.x), c.y + fy * (vertex->y - c.y), c.z + fz * (vertex->z - c.z)));
    // A separate pass after all moves, so no recomputation runs while other selected vertices
    // still sit at their old places.
    for (CVertex* vertex : doc.selectedVertices) vertex->RecomputeNormalsAround();
    RedrawViews();
    // The views are redrawn even for an empty selection, but only a non-empty one makes an undo
    // step.
    if (!doc.selectedVertices.IsEmpty()) doc.SaveState("Scale");
}

void CToolScale::Activate() {
    // Every axis pivot goes to the selection's bounds centre, or to a default vector with no
    // document or selection. The same point is kept for ring 2 drags.
    const CVector3 c = g_pDoc != nullptr && !g_pDoc->IsSelectionEmpty(true) ? g_pDoc->GetSelectionBoundsCenter() : CVector3();
    SetPivotsFrom(c);
    BoundsCenterAtActivate = c;
}

void CToolScale::OnSetPivotsBoundsCenter() {
    // Going through Activate also moves BoundsCenterAtActivate to the new pivot.
    Activate();
    RedrawViews();
}

void CToolScale::OnSetPivotsAverage() {
    // Unlike the bounds button, this leaves BoundsCenterAtActivate as it was.
    SetPivotsFrom(g_pDoc != nullptr ? g_pDoc->GetSelectionCentroid() : CVector3());
    RedrawViews();
}

void CToolScale::OnSetPivotsOrigin() {
    SetPivotsFrom(CVector3());
    RedrawViews();
}

void CToolScale::Cancel() {
    // Undo and open have replaced the model the records point into.
    PivotDrag = false;
    HandleDrag = false;
    Pressed = false;
    PerspectiveGrab = false;
    // Without the records no later move can scale anything; no undo step is made here.
    Snapshot.clear();
}

// --- handles -------------------------------------------------------------------------------

bool CToolScale::NearBox(const CVector3& p, const CVector3& c, float s) {
    // s is the full width, so each coordinate may differ by half of it: with s 6 the point may be
    // up to 3 away on every axis, the view-axis coordinate included.
    const float h = s / 2.0f;
    return std::fabs(p.x - c.x) <= h && std::fabs(p.y - c.y) <= h && std::fabs(p.z - c.z) <= h;
}

bool CToolScale::SelectionBox(CVector3& lo, CVector3& hi) const {
    // An empty selection reports a zero-size box at a default vector, which DrawOverlay takes as
    // nothing to draw.
    if (g_pDoc == nullptr || g_pDoc->selectedVertices.IsEmpty()) {
        lo = hi = CVector3();
        return false;
    }
    lo = g_pDoc->GetBoundsMin(true);
    hi = g_pDoc->GetBoundsMax(true);
    return true;
}

CVector3 CToolScale::HandlePositionIn(int viewMode, CVector3 lo, CVector3 hi, int i) {
    // Mirrored views exchange the ends so the numbers keep their places on screen.
    if (viewMode == VIEW_BACK) std::swap(lo.x, hi.x);
    if (viewMode == VIEW_TOP || viewMode == VIEW_RIGHT) std::swap(lo.z, hi.z);
    // Corners are the odd handles 1, 3, 5 and 7. Each view mode uses the two model axes of its
    // plane and leaves the view-axis coordinate 0; the default case serves handle 7.
    auto corner = [&](int handle) {
        switch (viewMode) {
            case VIEW_FRONT:
            case VIEW_BACK:
                switch (handle) {
                    case 1: return CVector3(lo.x, hi.y, 0.0f);
                    case 3: return CVector3(hi.x, hi.y, 0.0f);
                    case 5: return CVector3(hi.x, lo.y, 0.0f);
                    default: return CVector3(lo.x, lo.y, 0.0f);
                }
            case VIEW_TOP:
            case VIEW_BOTTOM:
                switch (handle) {
                    case 1: return CVector3(lo.x, 0.0f, hi.z);
                    case 3: return CVector3(hi.x, 0.0f, hi.z);
                    case 5: return CVector3(hi.x, 0.0f, lo.z);
                    default: return CVector3(lo.x, 0.0f, lo.z);
                }
            // The remaining views use y and z.
            default:
                switch (handle) {
                    case 1: return CVector3(0.0f, hi.y, lo.z);
                    case 3: return CVector3(0.0f, hi.y, hi.z);
                    case 5: return CVector3(0.0f, lo.y, hi.z);
                    default: return CVector3(0.0f, lo.y, lo.z);
                }
        }
    };
    if (i % 2 == 1) return corner(i);
    // Edge handles: the middle of the corners on each side.
    const CVector3 a = corner(i - 1), b = corner(i == 8 ? 1 : i + 1);
    return (a + b) * 0.5f;
}

CVector3 CToolScale::HandlePosition(int i) const {
    CViewServices* view = ActiveView();
    CVector3 lo, hi;
    SelectionBox(lo, hi);
    // With no active view the front layout is used.
    return HandlePositionIn(view != nullptr ? view->GetViewMode() : VIEW_FRONT, lo, hi, i);
}

int CToolScale::HandleUnderCursor() const {
    CViewServices* view = ActiveView();
    if (view == nullptr || !view->IsAxisView() || view->GetZoom() <= 0.0f) return 0;
    CVector3 lo, hi;
    SelectionBox(lo, hi);
    const CVector3 p = view->GetOrthoCursor();
    // Six pixels in model units at this zoom: at zoom 2 the box is 3 units wide, so the cursor
    // must be within 1.5 units of a handle on each axis.
    const float size = kHandlePixels / view->GetZoom();
    // Handles are tested from 1 to 8, so where two overlap, as on a flat box, the lower number
    // wins.
    for (int i = 1; i <= 8; ++i)
        if (NearBox(p, HandlePositionIn(view->GetViewMode(), lo, hi, i), size)) return i;
    return 0;
}

bool CToolScale::OnViewSetCursor() {
    CViewServices* view = ActiveView();
    // True is returned only when a cursor is set, so free views and a zero zoom leave the cursor
    // to others.
    if (view == nullptr || !view->IsAxisView() || view->GetZoom() <= 0.0f) return false;
    const int handle = HandleUnderCursor();
    const float r = kGizmoPixels / view->GetZoom();
    ECursorKind kind = ECursorKind::Arrow;
    // Over the pivot square the arrow stays even with a handle under it, since a press there drags
    // the pivot. CursorPoint is the position from the last move.
    if (handle != 0 && !NearBox(CursorPoint, Pivots.raw[view->GetViewAxis()], r)) {
        // Opposite handles share a cursor: 1 and 5 lie on one diagonal, 3 and 7 on the other, 2
        // and 6 top and bottom, 4 and 8 at the sides.
        switch (handle) {
            case 1: case 5: kind = ECursorKind::SizeNWSE; break;
            case 2: case 6: kind = ECursorKind::SizeNS; break;
            case 3: case 7: kind = ECursorKind::SizeNESW; break;
            default: kind = ECursorKind::SizeWE; break;
        }
    }
    view->SetCursorKind(kind);
    return true;
}

// --- mouse ---------------------------------------------------------------------------------

bool CToolScale::Hover(CViewServices& view, unsigned flags, SViewPoint point) {
    // Cleared on each move, so a press only sees a face found at the latest hover.
    PerspectiveGrab = false;
    if (!view.IsAxisView()) {
        // A face drag scales as ring 0 does; no zone of an axis view carries over.
        Ring = 0;
        CVector3 lo, hi, nearPoint, farPoint;
        int face = 0;
        // No face is taken while the view holds the mouse capture.
        if (!view.HasMouseCapture() && SelectionBox(lo, hi) && view.GetPickSegment(point.x, point.y, nearPoint, farPoint) &&
            SegmentBoxFace(lo, hi, nearPoint, farPoint, face)) {
            // A face across an axis where the box has no size has nothing to taper.
            if (hi[face % 3] != lo[face % 3]) {
                PerspectiveGrab = true;
                GrabbedFace = face;
            }
        }
        view.Redraw();
        // Returning false lets the free view handle the move as well.
        return false;
    }
    // With Shift or Ctrl held, the locks and the ring keep their previous values.
    if (ShiftOrCtrl(flags) || view.GetZoom() <= 0.0f) return false;
    const int a = view.GetViewAxis();
    const CVector3 p = view.GetOrthoCursor();
    const CVector3 e = Pivots.effective[a];
    const float r = kGizmoPixels / view.GetZoom();
    // The view axis starts locked: an axis view scales only in its own plane unless the ring 2
    // zone frees it.
    bool lock[3] = {a == 0, a == 1, a == 2};
    // Over the pivot square, or while it is dragged, every axis is locked.
    if (PivotDrag || NearBox(p, e, r)) lock[0] = lock[1] = lock[2] = true;
    // Arm test: within 7.5 r of the pivot along k and within r / 5 across locks the other two
    // axes. Example with r 1: a cursor 5 along x and 0.1 off in y and z scales only x.
    for (int k = 0; k < 3; ++k) {
        if (lock[k]) continue;
        const int o1 = (k + 1) % 3, o2 = (k + 2) % 3;
        if (std::fabs(p[k] - e[k]) <= kArmLength * r && std::fabs(p[o1] - e[o1]) <= kArmWidth * r &&
            std::fabs(p[o2] - e[o2]) <= kArmWidth * r)
            lock[o1] = lock[o2] = true;
    }
    Ring = 0;
    // NearBox widths 3 r and 5 r reach 1.5 r and 2.5 r from the pivot, the middle and outer
    // squares drawn by DrawOverlay. The pivot square and the handles take precedence over both
    // zones.
    if (!NearBox(p, e, r) && HandleUnderCursor() == 0) {
        if (NearBox(p, e, 3.0f * r)) {
            Ring = 2;
            // Ring 2 frees all three axes, the view axis locked above included.
            lock[0] = lock[1] = lock[2] = false;
        } else if (NearBox(p, e, 5.0f * r)) {
            Ring = 1;
        }
    }
    LockX = lock[0];
    LockY = lock[1];
    LockZ = lock[2];
    if (PivotDrag) {
        // The delta is taken from the previous CursorPoint, so CursorPoint must be updated after
        // this call, not before.
        Pivots.Drag(a, p - CursorPoint, Host().IsSnapToGrid(), Host().GetSnapStep(), true);
        view.Redraw();
    } else {
        RedrawViews();
    }
    CursorPoint = p;
    UpdateCursorStatus();
    return true;
}

bool CToolScale::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return false;
    const bool axisView = view->IsAxisView();
    // A free view accepts a press only on a face that Hover found.
    if ((!axisView && !PerspectiveGrab) || ShiftOrCtrl(flags)) return false;
    if (axisView && view->GetZoom() <= 0.0f) return false;
    PressMouseX = LastMouseX = point.x;
    PressMouseY = LastMouseY = point.y;
    // PressPoint is the origin of every offset that DragOffset computes.
    PressPoint = CursorPoint = view->GetOrthoCursor();
    // Tested against the raw pivot. A pivot press takes no records; its moves go through Hover.
    if (axisView && NearBox(CursorPoint, Pivots.raw[view->GetViewAxis()], kGizmoPixels / view->GetZoom())) {
        PivotDrag = true;
        return true;
    }
    Snapshot.clear();
    Snapshot.reserve(static_cast<size_t>(g_pDoc->selectedVertices.GetSize()));
    // Positions at the press. Each move scales from these rather than from the current positions,
    // so moves do not compound.
    for (CVertex* vertex : g_pDoc->selectedVertices) Snapshot.push_back({vertex, vertex->GetPosition()});
    const int handle = PerspectiveGrab ? 0 : HandleUnderCursor();
    if (handle != 0) {
        HandleDrag = true;
        Handle = handle;
        // The opposite handle stays fixed: (h + 3) % 8 + 1 maps 1 to 5, 2 to 6, 5 to 1 and 8 to 4.
        Center = HandlePosition((handle + 3) % 8 + 1);
    } else {
        Pressed = true;
        Center = PerspectiveGrab ? g_pDoc->GetSelectionBoundsCenter() : Pivots.effective[view->GetViewAxis()];
    }
    // Extents is the largest distance of any recorded vertex from Center on each axis: x at 1 and
    // 5 about a centre of 2 gives 3.
    Extents = CVector3();
    for (const SRecord& record : Snapshot)
        for (int k = 0; k < 3; ++k) Extents[k] = std::max(Extents[k], std::fabs(record.position[k] - Center[k]));
    return true;
}

CVector3 CToolScale::DragOffset(CViewServices& view, SViewPoint point) const {
    const int mode = view.GetViewMode();
    // The model-unit offset of the cursor since the press.
    CVector3 d = view.GetOrthoCursor() - PressPoint;
    if (PerspectiveGrab) {
        // Face drags use mouse pixels instead, x to the right and y upwards, scaled by the camera
        // distance and lifted into 3D by LiftFromAxisPlane for the face's axis.
        const float k = -view.GetCameraDistance() * kFaceRate;
        const CVector2 plane(static_cast<float>(point.x - PressMouseX) * k, static_cast<float>(PressMouseY - point.y) * k);
        d = plane.LiftFromAxisPlane(GrabbedFace % 3);
    }
    // The same mirroring as HandlePositionIn, so offsets and handle places are flipped alike.
    if (mode == VIEW_BACK) d.x = -d.x;
    if (mode == VIEW_TOP || mode == VIEW_RIGHT) d.z = -d.z;

    bool lock[3] = {LockX, LockY, LockZ};
    if (HandleDrag) {
        // Turned so that d grows the box on the dragged side.
        const int h = Handle;
        if (h == 1 || h == 8) d.x = -d.x, d.z = -d.z;
        if (h == 5 || h == 6) d.y = -d.y, d.z = -d.z;
        if (h == 7) d = -d;
        const int axis = view.GetViewAxis();
        if ((axis == 1 && h == 1) || (axis == 0 && h == 5)) d.z = -d.z;
        // Edge handles scale one axis.
        int only = -1;
        // Handles 4 and 8 free z in axis 0 views and x otherwise. Handles 2 and 6 free z in axis 1
        // views and y otherwise.
        if (h == 4 || h == 8) only = axis == 0 ? 2 : 0;
        if (h == 2 || h == 6) only = axis == 1 ? 2 : 1;
        if (only >= 0)
            for (int k = 0; k < 3; ++k) lock[k] = k != only;
    }
    // A face drag ignores the locks that hover set in the axis views.
    if (PerspectiveGrab) lock[0] = lock[1] = lock[2] = false;
    for (int k = 0; k < 3; ++k)
        if (lock[k] || Extents[k] == 0.0f) d[k] = 0.0f;
    return d;
}

void CToolScale::ScaleRecords(const CVector3& offset, int viewAxis) {
    CVector3 d = offset;
    const int p1 = (viewAxis + 1) % 3, p2 = (viewAxis + 2) % 3;
    // Ring drags add the two in-plane components and use the sum for both: (3, −1) becomes (2, 2).
    // Ring 2 gives the sum to the view axis as well.
    if (Ring == 1 || Ring == 2) {
        const float sum = d[p1] + d[p2];
        d[p1] = d[p2] = sum;
        if (Ring == 2) d[viewAxis] = sum;
    }
    // Only per-axis drags are limited; ring drags keep vertices from crossing the centre by the
    // check further down.
    const bool limit = !AllowInsideOut && Ring == 0;
    auto limitInsideOut = [&] {
        if (!limit) return;
        // A vertex at the box edge moves by exactly d, so d = −Extents puts it on the centre.
        // Example: extent 3, d −5 becomes −3.
        for (int k = 0; k < 3; ++k) d[k] = std::max(d[k], -Extents[k]);
    };
    limitInsideOut();
    if (Host().IsSnapToGrid()) {
        SnapToStep3D(d.x, d.y, d.z, Host().GetSnapStep());
        // Rounding to the grid must not turn the box inside out either.
        limitInsideOut();
    }

    if (Ring == 0) {
        for (SRecord& record : Snapshot) {
            const CVector3& o = record.position;
            float s = 1.0f;
            // Taper: with extent e along the face's axis, s is 0 for vertices on the opposite
            // face, 2 at the centre and 4 on the grabbed face, so the opposite face stays put.
            if (PerspectiveGrab) {
                const int f = GrabbedFace % 3;
                const float e = Extents[f];
                const float t = GrabbedFace < 3 ? (Center[f] - e) - o[f] : (Center[f] + e) - o[f];
                s = e != 0.0f ? 2.0f * std::fabs(t) / e : 0.0f;
            }
            CVector3 v = o;
            for (int k = 0; k < 3; ++k)
                if (Extents[k] != 0.0f) v[k] = o[k] + (o[k] - Center[k]) * s * d[k] / Extents[k];
            record.vertex->SetPosition(v);
        }
        return;
    }
    // Uniform: every axis by the largest extent; all on the centre means nothing to scale.
    const float m = std::max({Extents.x, Extents.y, Extents.z});
    if (m == 0.0f) return;
    CVector3 centre = Center;
    // Ring 2 takes the view-axis coordinate of its centre from BoundsCenterAtActivate instead of
    // from Center.
    if (Ring == 2) centre[viewAxis] = BoundsCenterAtActivate[viewAxis];
    // Any negative component counts as shrinking on every axis.
    const bool shrinking = d.x < 0.0f || d.y < 0.0f || d.z < 0.0f;
    for (SRecord& record : Snapshot) {
        const CVector3& o = record.position;
        CVector3 v = o;
        for (int k = 0; k < 3; ++k) {
            if (Ring == 1 && k == viewAxis) continue;
            // Every axis is divided by the same m. Example: a vertex 2 from the centre with d / m
            // −1.5 would move 3 and pass through the centre; the check below puts it on the centre
            // instead.
            v[k] = o[k] + (o[k] - centre[k]) * d[k] / m;
            // No vertex passes through the centre.
            if (shrinking && std::fabs(o[k] - centre[k]) < std::fabs(o[k] - v[k])) v[k] = centre[k];
        }
        record.vertex->SetPosition(v);
    }
}

bool CToolScale::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return false;
    // Without a scale gesture, the hover zones, the face pick and any pivot drag are updated
    // instead.
    if (!Pressed && !HandleDrag) return Hover(*view, flags, point);
    // A modifier pauses the scale; the release still ends it through FinishDrag.
    if ((!view->IsAxisView() && !PerspectiveGrab) || ShiftOrCtrl(flags)) return false;
    LastMouseX = point.x;
    LastMouseY = point.y;
    const CVector3 p = view->GetOrthoCursor();
    // Fewer than two recorded vertices are not scaled.
    if (Snapshot.size() >= 2) {
        ScaleRecords(DragOffset(*view, point), view->GetViewAxis());
        RedrawViews();
    }
    CursorPoint = p;
    UpdateCursorStatus();
    // Normals are refreshed for every record on each move, also when nothing was scaled.
    for (const SRecord& record : Snapshot) record.vertex->RecomputeNormalsAround();
    return true;
}

void CToolScale::FinishDrag(SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view != nullptr && view->IsAxisView()) {
        const int a = view->GetViewAxis();
        // The effective pivot becomes the raw one for the view's axis, so the next press tests the
        // pivot where DrawOverlay draws it.
        Pivots.raw[a] = Pivots.effective[a];
    }
    PivotDrag = false;
    HandleDrag = false;
    Pressed = false;
    Snapshot.clear();
    // Face drags compare pixels too, since DragOffset takes their offset from the mouse, not from
    // the ortho cursor.
    const bool moved = CursorPoint != PressPoint || (PerspectiveGrab && (point.x != PressMouseX || point.y != PressMouseY));
    if (g_pDoc != nullptr && !g_pDoc->selectedVertices.IsEmpty() && moved) {
        // What the scale squashed flat goes, inside the recorded step: only
        // triangles at the selection, never unrelated ones.
        DeleteSquashedTriangles();
        g_pDoc->SaveState("Scale");
    }
    // With the RAS_AUTO_UPDATE setting on, the host's rotation pivots are updated after every
    // gesture, whether it moved or not.
    if (g_settings.IsOn(RAS_AUTO_UPDATE)) Host().UpdateRotationPivots();
}

bool CToolScale::OnViewLButtonUp(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return false;
    // Decided before FinishDrag; the result says whether the event belonged to this tool, not
    // whether a gesture ended.
    const bool ours = (view->IsAxisView() || PerspectiveGrab) && !ShiftOrCtrl(flags);
    // A gesture under way always ends, also when a modifier came down meanwhile.
    if (PivotDrag || HandleDrag || Pressed) FinishDrag(point);
    return ours;
}

void CToolScale::OnViewKeyUp(unsigned key, unsigned, unsigned) {
    if (key != VK_ESCAPE || !(PivotDrag || HandleDrag || Pressed)) return;
    // The last recorded mouse position is passed as the release point, so the face-drag movement
    // test compares it with the press.
    FinishDrag(SViewPoint{LastMouseX, LastMouseY});
    RedrawViews();
}

// --- drawing --------------------------------------------------------------------------------

void CToolScale::DrawOverlay(CViewServices& view) {
    CVector3 lo, hi;
    SelectionBox(lo, hi);
    // Nothing selected, or all selected vertices at one point, draws nothing.
    if (lo == hi) return;
    CPainter& painter = view.Painter();
    if (!view.IsAxisView()) {
        // A free view draws the box only when it has size on all three axes. The grabbed face, or
        // −1 for none, is passed to BoxWire.
        if (lo.x == hi.x || lo.y == hi.y || lo.z == hi.z) return;
        painter.SetBlending(true);
        painter.SetPolygonFill(true);
        painter.SetColour(kBoxColour, kBoxAlpha);
        painter.BoxWire(lo, hi, PerspectiveGrab ? GrabbedFace : -1);
        painter.SetBlending(false);
        return;
    }
    // A non-positive zoom falls back to 1, so r stays finite.
    const float zoom = view.GetZoom() > 0.0f ? view.GetZoom() : 1.0f;
    const float r = kGizmoPixels / zoom;
    const int a = view.GetViewAxis();
    const CVector3 e = Pivots.effective[a];
    const bool locked[3] = {LockX, LockY, LockZ};
    const uint32_t active = Colour(COLOR_ACTIVE);

    // The arms.
    painter.SetLineWidth(2.0f);
    // Arms start at the pivot square's edge, r / 2, and end 7.5 r out. A locked axis takes its
    // axis colour, a free one the active colour.
    for (int k = 0; k < 3; ++k) {
        painter.SetColour(locked[k] ? ScaleAxisColour(k) : active);
        painter.Begin(EPrimitive::Lines);
        for (float sign : {-1.0f, 1.0f}) {
            CVector3 from = e, to = e;
            from[k] += sign * r / 2.0f;
            to[k] += sign * kArmLength * r;
            painter.Vertex(from);
            painter.Vertex(to);
        }
        painter.End();
    }
    painter.SetLineWidth(1.0f);

    // The squares: the pivot's, and the two zones around it.
    CVector3 inner[4], middle[4], outer[4];
    // Half sizes r / 2, 1.5 r and 2.5 r match the NearBox widths r, 3 r and 5 r that Hover uses
    // for the pivot square and the two ring zones.
    Square(view, e, r / 2.0f, inner);
    Square(view, e, 1.5f * r, middle);
    Square(view, e, 2.5f * r, outer);
    auto outline = [&](const CVector3 square[4]) {
        painter.Begin(EPrimitive::LineLoop);
        for (int i = 0; i < 4; ++i) painter.Vertex(square[i]);
        painter.End();
    };
    painter.SetColour(ScaleAxisColour(a), kGizmoAlpha);
    outline(inner);
    painter.SetColour(active, kGizmoAlpha);
    outline(middle);
    outline(outer);
    painter.SetBlending(true);
    painter.SetPolygonFill(true);
    painter.SetColour(active, kGizmoAlpha);
    auto fill = [&](const CVector3 square[4]) {
        painter.Begin(EPrimitive::Quads);
        for (int i = 0; i < 4; ++i) painter.Vertex(square[i]);
        painter.End();
    };
    fill(inner);
    // The zone fill follows Ring but stays hidden over a handle and during a pivot drag.
    const bool zoneShown = !PivotDrag && HandleUnderCursor() == 0;
    if (Ring == 2 && zoneShown) fill(middle);
    // The ring 1 band is filled only in the active view. The strip alternates outer and middle
    // corners and repeats the first pair at i = 4 to close the band.
    if (Ring == 1 && zoneShown && ActiveView() == &view) {
        painter.Begin(EPrimitive::TriangleStrip);
        for (int i = 0; i <= 4; ++i) {
            painter.Vertex(outer[i % 4]);
            painter.Vertex(middle[i % 4]);
        }
        painter.End();
    }
    painter.SetBlending(false);

    // The box with its eight handles.
    const int mode = view.GetViewMode();
    painter.SetColour(Colour(COLOR_SIZEFRAME));
    painter.Begin(EPrimitive::LineLoop);
    // Corners 1, 3, 5 and 7 in order trace the box outline.
    for (int i : {1, 3, 5, 7}) painter.Vertex(HandlePositionIn(mode, lo, hi, i));
    painter.End();
    painter.SetPointSize(5.0f);
    painter.Begin(EPrimitive::Points);
    for (int i = 1; i <= 8; ++i) painter.Vertex(HandlePositionIn(mode, lo, hi, i));
    painter.End();
    painter.SetPointSize(1.0f);
}

void CToolScale::DeleteSquashedTriangles() {
    CZelkDoc& doc = *g_pDoc;
    // A hidden group keeps its triangles (they open again when their corners
    // move apart), as after the Weld commands.
    std::vector<CVertex*> corners;
    // Triangles are gathered first and deleted afterwards, so no group's triangle list changes
    // while it is walked.
    for (CGroup* group : doc.workingState->groups) {
        if (!group->visible) continue;
        std::vector<CTriangle*> degenerate;
        for (CTriangle* triangle : group->triangles)
            if (HasSelectedCorner(triangle) && HasCoincidentCorners(triangle)) degenerate.push_back(triangle);
        for (CTriangle* triangle : degenerate) {
            // All three corners are kept, selected or not, for the normal and visibility updates.
            corners.insert(corners.end(), triangle->vertices, triangle->vertices + 3);
            group->DeleteTriangle(triangle);
        }
    }
    if (corners.empty()) return;
    // A corner left to hidden groups only is hidden and leaves the
    // selection; the normals around the corners lose the deleted faces.
    std::sort(corners.begin(), corners.end());
    // Sorted and made unique, so a corner shared by several deleted triangles is handled once.
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // Null corners and corners with no triangles left get no normal update.
    std::erase_if(corners, [](const CVertex* corner) { return corner == nullptr || corner->triangles.IsEmpty(); });
    RecomputeNormalsAroundVertices(corners);
    doc.UpdateVertexVisibility();
    doc.RebuildSelection();
}
