/*
 * Draws triangles and polygons in the model's views. The first click creates the group and
 * smoothing groups; each click then adds a point to Outline, either an existing vertex the cursor
 * snapped to or a new vertex owned through NewVertices. Triangle mode finishes at three points,
 * and polygon mode finishes when the outline returns to its first position, through ear clipping.
 * Mouse moves keep SnapTarget and PointInvalid up to date for the next click and the overlay.
 * CommonEnding hands the used new vertices to the document and saves an undo step, while Cancel
 * deletes everything still owned. Three options persist in the profile between runs.
 */
#include "tools/ToolTriangle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "platform/Profile.h"
#include "tools/Edge2D.h"
#include "tools/EdgeVertex2D.h"
#include "tools/Painter.h"
#include "tools/PolyLine2D.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kTriangleDialogTemplate = 157;
const char* const kSection = kSettingsSection;
const char* const kTwoSidedKey = "TRI_TWO_SIDED";
const char* const kSnapKey = "TRI_SNAP";
const char* const kFaceToFrontKey = "TRI_FACE_TO_FRONT";
// Ray hits and vertex distances farther than this count as none.
constexpr float kNoHit = 9999.0f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Moves and clicks with Shift or Ctrl are not taken by the tool: the handlers return false for
// them.
bool ShiftOrCtrl(unsigned flags) { return (flags & (MK_SHIFT | MK_CONTROL)) != 0; }

// Exact comparison of coordinates. Two vertices at the same place count as the same point even
// when they are different objects.
bool SamePosition(const CVertex* a, const CVertex* b) { return a->x == b->x && a->y == b->y && a->z == b->z; }

// Per channel: a x (1 - t) + b x t, of two 0x00BBGGRR colours.
uint32_t MixColours(uint32_t a, uint32_t b, float t) {
    // Only the three low bytes are mixed, so the top byte of the result is always zero. For
    // example, red 255 and red 0 at t = 0.25 give 255 x 0.75 = 191.25, stored as 191.
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        const float mixed = std::clamp(ca * (1.0f - t) + cb * t, 0.0f, 255.0f);
        result |= static_cast<uint32_t>(mixed) << shift;
    }
    return result;
}

uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

// The point lies strictly closer than the tolerance to the line through a
// and b. Measured square to the line: a pick ray runs almost along the view
// direction, where a test by one coordinate would magnify a pixel's error.
bool PointNearRay(const CVector3& p, const CVector3& a, const CVector3& b, float tolerance) {
    // The offset's component along the line is removed, and what is left is the perpendicular
    // distance. With a = (0,0,0), b = (0,0,10) and p = (0.3,0.4,5), along is 0.5 and the distance
    // is 0.5. A zero-length segment, or a tolerance that is not positive, never matches.
    const CVector3 direction = b - a;
    const float lengthSquared = direction.LengthSquared();
    if (!(lengthSquared > 0.0f) || !(tolerance > 0.0f)) return false;
    const CVector3 offset = p - a;
    const float along = offset.Dot(direction) / lengthSquared;
    return (offset - direction * along).Length() < tolerance;
}
}  // namespace

CToolTriangle::CToolTriangle() : CTool(kTriangleDialogTemplate) {
    ShowSnapCrosshair = true;
    CProfile& profile = Host().Profile();
    // The profile defaults are: not two-sided, snapping on, facing to the front on. The destructor
    // writes the current values back.
    TwoSided = profile.GetInt(kSection, kTwoSidedKey, 0) != 0;
    SnapToVertices = profile.GetInt(kSection, kSnapKey, 1) != 0;
    FaceToFront = profile.GetInt(kSection, kFaceToFrontKey, 1) != 0;

    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {0, EControlKind::Group, "Polygon Tool"},
        {ID_MODE_TRIANGLE, EControlKind::Radio, "Triangle"},
        {ID_MODE_POLYGON, EControlKind::Radio, "Polygon"},
        {ID_MODE_COMPLEX, EControlKind::Radio, "Complex Polygon"},
        {ID_MODE_SURFACE, EControlKind::Radio, "On Surface"},
        {ID_TWO_SIDED, EControlKind::Check, "Two-sided"},
        {ID_SNAP_TO_VERTICES, EControlKind::Check, "Snap To Vertices"},
        {ID_FACE_TO_FRONT, EControlKind::Check, "Face To Front"},
        {ID_FILL, EControlKind::Radio, "Fill"},
        {ID_HOLE, EControlKind::Radio, "Hole", 0, true},
        {ID_END_LINE, EControlKind::Button, "End Line"},
        {ID_TRIANGULATE, EControlKind::Button, "Triangulate"},
    });
    // Each radio group is bound from its first button, so Mode and PolylineKind take the index of
    // the chosen button.
    dialog.BindRadio(ID_MODE_TRIANGLE, Mode);
    dialog.BindCheck(ID_TWO_SIDED, TwoSided);
    dialog.BindCheck(ID_FACE_TO_FRONT, FaceToFront);
    dialog.BindRadio(ID_FILL, PolylineKind);
    dialog.BindCheck(ID_SNAP_TO_VERTICES, SnapToVertices);
    for (int id : {ID_TWO_SIDED, ID_SNAP_TO_VERTICES, ID_FACE_TO_FRONT})
        dialog.On(id, CONTROL_CLICKED, [this] { OnModeChanged(); });
    for (int id : {ID_MODE_TRIANGLE, ID_MODE_POLYGON, ID_MODE_COMPLEX, ID_MODE_SURFACE})
        dialog.On(id, CONTROL_CLICKED, [this] { OnModeChange(); });
    dialog.On(ID_TRIANGULATE, CONTROL_CLICKED, [this] { OnTriangulate(); });
    dialog.On(ID_END_LINE, CONTROL_CLICKED, [this] { OnEndLine(); });
    for (int id : {ID_FILL, ID_HOLE}) dialog.On(id, CONTROL_CLICKED, [this] { OnPolylineKind(); });
    // These four controls belong to the complex and surface modes, so they start hidden and
    // disabled. UpdateModeControls shows them when one of those modes is chosen.
    for (int id : {ID_FILL, ID_HOLE, ID_END_LINE, ID_TRIANGULATE}) {
        dialog.Show(id, false);
        dialog.Enable(id, false);
    }
    UpdateDialog();
}

CToolTriangle::~CToolTriangle() {
    CProfile& profile = Host().Profile();
    profile.WriteInt(kSection, kTwoSidedKey, TwoSided ? 1 : 0);
    profile.WriteInt(kSection, kSnapKey, SnapToVertices ? 1 : 0);
    profile.WriteInt(kSection, kFaceToFrontKey, FaceToFront ? 1 : 0);
    // What the tool still owns: its planar objects and the vertices of an
    // unfinished drawing (never the document's).
    DeletePlanarObjects();
    // The vertices of an unfinished outline are the tool's own. Snapped vertices belong to the
    // document and are only listed in Outline, never in NewVertices.
    for (CVertex* vertex : NewVertices) delete vertex;
    delete FrontPatch;
    delete BackPatch;
}

// --- dialog ---------------------------------------------------------------------------------

void CToolTriangle::UpdateModeControls() {
    CToolDialog& dialog = Dialog();
    // Triangulate, End Line, Fill and Hole are shown in the complex and surface modes, but Fill
    // and Hole can be used only on a surface.
    const bool extra = Mode == MODE_COMPLEX || Mode == MODE_SURFACE;
    for (int id : {ID_TRIANGULATE, ID_END_LINE, ID_FILL, ID_HOLE}) dialog.Show(id, extra);
    dialog.Enable(ID_FILL, Mode == MODE_SURFACE);
    dialog.Enable(ID_HOLE, Mode == MODE_SURFACE);
    dialog.Enable(ID_FACE_TO_FRONT, Mode == MODE_TRIANGLE || Mode == MODE_POLYGON);
}

void CToolTriangle::OnModeChange() {
    // The new mode is read before the reset, so Cancel and Activate run under the mode just
    // chosen. Polygon and complex drawing always start as Fill.
    Dialog().ReadControls();
    Cancel();
    if (Mode == MODE_POLYGON || Mode == MODE_COMPLEX) PolylineKind = KIND_FILL;
    Activate();
    UpdateDialog();
    UpdateModeControls();
}

void CToolTriangle::OnPolylineKind() {
    Dialog().ReadControls();
    RedrawViews();
}

void CToolTriangle::OnTimer(int id) {
    // This timer drives only redraws, which let the snap point blink in DrawOverlay.
    if (id == SNAP_TIMER) RedrawViews();
}

// --- mouse ------------------------------------------------------------------------------------

void CToolTriangle::SetSnapTarget(CVertex* target) {
    // A target (re)starts the blink timer. The timer is stopped only when the last target is
    // cleared, and clearing when none was set does nothing.
    if (target != nullptr) {
        SetTimer(SNAP_TIMER, SNAP_TIMER_PERIOD);
    } else if (SnapTarget != nullptr) {
        KillTimer(SNAP_TIMER);
    }
    SnapTarget = target;
}

CVertex* CToolTriangle::FindSnapCandidate(CViewServices& view, SViewPoint point) const {
    if (!SnapToVertices || g_pDoc == nullptr) return nullptr;
    // In an axis view, SnapRadius pixels become SnapRadius / zoom model units, searched along the
    // view's axis.
    if (view.IsAxisView())
        return g_pDoc->PickVertex(CursorPoint, SnapRadius / view.GetZoom(), view.GetViewAxis(),
                                  static_cast<float>(view.GetViewAxisSign()));
    CVector3 nearPoint, farPoint;
    // In a free view, the nearest visible vertex lying along the pick segment wins, measured from
    // the segment's near end.
    if (!view.GetPickSegment(point.x, point.y, nearPoint, farPoint)) return nullptr;
    const float tolerance = -0.01f * view.GetCameraDistance();
    CVertex* nearest = nullptr;
    float best = kNoHit;
    for (CVertex* vertex : g_pDoc->workingState->vertices) {
        if (!vertex->visible || !PointNearRay(vertex->GetPosition(), nearPoint, farPoint, tolerance)) continue;
        const float distance = (vertex->GetPosition() - nearPoint).Length();
        if (distance < best) {
            best = distance;
            nearest = vertex;
        }
    }
    return nearest;
}

void CToolTriangle::ApplyZConstraint(int axis) {
    // Applies only while the Z key is held and a point is already placed.
    if (!g_bZKeyDown || Outline.IsEmpty()) return;
    const CVector3 last = Outline[Outline.GetSize() - 1]->GetPosition();
    const CVector3 d = last - CursorPoint;
    const CVector2 planar = d.ProjectToAxisPlane(axis);
    // The direction from the cursor to the last point is rounded to a step of 45 degrees in the
    // view plane. The distance to the last point and the cursor's depth along the view axis are
    // both kept, so only the direction is constrained.
    const float angle = SnapToStep(AngleOfVector2D(planar.x, planar.y), 45.0f) * kDegToRad;
    const float length = d.Length();
    const float depth = CursorPoint[axis];
    CursorPoint = last + CVector2(-length * std::sin(angle), -length * std::cos(angle)).LiftFromAxisPlane(axis);
    CursorPoint[axis] = depth;
}

float CToolTriangle::FirstPointRadius(const CViewServices& view) const {
    if (Mode == MODE_SURFACE) return -0.01f * view.GetCameraDistance();
    // A snap radius in pixels turned into model units: 8 pixels at zoom 2 become 4 units.
    return SnapRadius / view.GetZoom();
}

bool CToolTriangle::IsNearFirstPoint(float radius, int axis) const {
    if (Outline.IsEmpty()) return false;
    const CVector3 first = Outline[0]->GetPosition();
    // On a surface the points lie in space; in an axis view only the
    // picture counts, whatever depth the first point has.
    if (Mode == MODE_SURFACE) return (CursorPoint - first).Length() < radius;
    return (CursorPoint.ProjectToAxisPlane(axis) - first.ProjectToAxisPlane(axis)).Length() < radius;
}

bool CToolTriangle::MakesFlatTriangle(const CVector3& point, const CViewServices& view) const {
    const int n = Outline.GetSize();
    // Only the second and third points of a triangle can be flat; with no points or more than two
    // there is nothing to test.
    if (n == 0 || n > 2) return false;
    const int axis = view.GetViewAxis();
    const CVector2 p = point.ProjectToAxisPlane(axis);
    const CVector2 a = Outline[0]->GetPosition().ProjectToAxisPlane(axis);
    // One point: the new point is flat when it covers the first point in the picture, whatever its
    // depth.
    if (n == 1) return p.x == a.x && p.y == a.y;
    const CVector2 b = Outline[1]->GetPosition().ProjectToAxisPlane(axis);
    // The 2D cross product is computed in double and must be exactly zero. For a(0,0), b(2,2) and
    // p(1,1), it is 2 x 1 - 2 x 1 = 0, so p is refused; a point only nearly on the line is
    // accepted.
    const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
                         (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
    return cross == 0.0;
}

bool CToolTriangle::RefusesTrianglePoint(const CViewServices& view) const {
    // The point the click would add: the snap target's position when there is one, otherwise the
    // cursor.
    const CVector3 point = SnapTarget != nullptr ? SnapTarget->GetPosition() : CursorPoint;
    for (const CVertex* earlier : Outline)
        if (earlier == SnapTarget || earlier->GetPosition() == point) return true;
    return view.IsAxisView() && MakesFlatTriangle(point, view);
}

bool CToolTriangle::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return false;
    const bool freeView = !view->IsAxisView();
    // A press in a free view that then moves turns the camera: no point.
    if (ButtonDown && !Dragged && freeView && (point.x != m_pressPoint.x || point.y != m_pressPoint.y)) Dragged = true;
    // The complex mode, and any left-button drag, in a free view are left to the view.
    if ((Mode == MODE_COMPLEX || (flags & MK_LBUTTON) != 0) && freeView) {
        SetSnapTarget(nullptr);
        return false;
    }
    if (ShiftOrCtrl(flags)) {
        SetSnapTarget(nullptr);
        return false;
    }
    // The surface mode works only in the free views.
    if (Mode == MODE_SURFACE && !freeView) return false;

    // While an outline is open in polygon or complex mode, the draw view holds the mouse as long
    // as the cursor is inside it. Leaving the view, or moving in another view, releases it, and
    // then the cursor's rubber band is not drawn.
    if (Mode != MODE_TRIANGLE && !Outline.IsEmpty() && DrawView != nullptr) {
        int width = 0, height = 0;
        DrawView->GetViewSize(width, height);
        const bool inside = point.x >= 0 && point.y >= 0 && point.x < width && point.y < height;
        if (view == DrawView && inside) {
            DrawView->CaptureMouse();
            CursorInDrawView = true;
        } else {
            CursorInDrawView = false;
            DrawView->ReleaseMouse();
        }
    }

    CVertex* candidate = nullptr;
    if (Mode == MODE_SURFACE) {
        candidate = SurfaceMouseMove(*view, point);
    } else {
        CursorPoint = view->GetCursorPoint();
        OnSurface = false;
        ApplyZConstraint(view->GetViewAxis());
        candidate = FindSnapCandidate(*view, point);
    }
    const int axis = ProjectionAxis();
    const float radius = FirstPointRadius(*view);
    const int n = Outline.GetSize();
    // Closing needs at least three placed points, so the first point can only be offered to finish
    // a polygon.
    const bool nearFirst = Mode != MODE_TRIANGLE && n > 2 && IsNearFirstPoint(radius, axis);

    // The target the position offers: the candidate when its place is not
    // taken yet (or, closing, is the first point's), else the first point
    // when the cursor is near it.
    CVertex* offered = nullptr;
    if (candidate != nullptr) {
        const bool taken = Outline.FindByPosition(candidate->x, candidate->y, candidate->z) != nullptr;
        // The first point stays on offer even though it is taken, because clicking it closes the
        // polygon.
        if (!taken || (Mode != MODE_TRIANGLE && n > 2 && SamePosition(candidate, Outline[0]))) offered = candidate;
    }
    if (offered == nullptr && nearFirst) offered = Outline[0];

    // Polygon and complex drawing in axis views, and surface drawing after its first point, check
    // each new segment with IsPointInvalid.
    const bool checked = (!freeView && (Mode == MODE_POLYGON || Mode == MODE_COMPLEX)) ||
                         (Mode == MODE_SURFACE && n > 0);
    if (checked) {
        CVector3 probe = CursorPoint;
        if (candidate != nullptr) {
            // A candidate matching a later outline point cannot close anything, so the raw cursor
            // is tested instead. A candidate matching only the first point is tested at its own
            // position.
            bool laterPoint = false;
            for (int i = 1; i < n; ++i)
                if (SamePosition(candidate, Outline[i])) laterPoint = true;
            if (!laterPoint) probe = candidate->GetPosition();
        } else if (nearFirst) {
            probe = Outline[0]->GetPosition();
        }
        // The segment rule looks at the target this very position gives.
        CVertex* previous = SnapTarget;
        // The swap lets IsPointInvalid see the target this position would give. Restoring the old
        // value before SetSnapTarget below lets that call still stop the timer when a target goes
        // away.
        SnapTarget = offered;
        PointInvalid = IsPointInvalid(probe);
        SnapTarget = previous;
    } else if (Mode == MODE_TRIANGLE) {
        // Three points without area make no triangle.
        const CVector3 probe = offered != nullptr ? offered->GetPosition() : CursorPoint;
        PointInvalid = MakesFlatTriangle(probe, *view);
    } else {
        PointInvalid = false;
    }

    if (PointInvalid) {
        // On an invalid position, only the first point may stay highlighted, and only when the
        // cursor is near it.
        SetSnapTarget(nearFirst ? Outline[0] : nullptr);
    } else {
        SetSnapTarget(offered);
    }
    RedrawViews();
    UpdateCursorStatus();
    return true;
}

bool CToolTriangle::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return false;
    const bool freeView = !view->IsAxisView();
    // Returning false passes the press on to the view.
    if ((Mode == MODE_COMPLEX && freeView) || ShiftOrCtrl(flags)) return false;
    // After the first point of a polygon, clicks count only in the view where drawing began.
    const bool otherView = Mode != MODE_TRIANGLE && DrawView != nullptr && view != DrawView;
    if (!freeView) {
        // In axis views, an invalid or refused click is swallowed: the tool returns true but adds
        // nothing.
        if (Mode == MODE_SURFACE || PointInvalid || otherView) return true;
    } else {
        if (Mode == MODE_SURFACE) {
            // A surface press in a free view is only recorded here; SurfaceButtonUp acts on the
            // release, unless Dragged shows the camera was turned.
            ButtonDown = true;
            Dragged = false;
            m_pressPoint = point;
            return true;
        }
        // In the free views only existing vertices can be clicked.
        if (PointInvalid || SnapTarget == nullptr || otherView) return true;
    }
    if (Mode == MODE_TRIANGLE && RefusesTrianglePoint(*view)) return true;

    ShowSnapCrosshair = false;
    g_pDoc->SelectNone();
    // The groups are made at the first accepted click. CommonEnding and Cancel reset CurrentGroup,
    // so the next shape gets new groups with the next number.
    if (CurrentGroup == nullptr) CreateGroups();
    if (Mode != MODE_TRIANGLE && Outline.IsEmpty() && DrawView == nullptr) {
        DrawView = view;
        DrawView->SetHighlight(true);
    }
    AddOutlinePoint(*view);

    const int n = Outline.GetSize();
    if (Mode == MODE_COMPLEX) {
        // When AddComplexPoint returns true, the selection is not rebuilt.
        if (AddComplexPoint()) return true;
    } else if (Mode == MODE_TRIANGLE && n == 3) {
        FinishTriangle(*view);
    } else if (Mode == MODE_POLYGON && n > 3 && SamePosition(Outline[n - 1], Outline[0])) {
        FinishPolygon();
    }
    g_pDoc->RebuildSelection();
    return true;
}

bool CToolTriangle::OnViewLButtonUp(unsigned flags, SViewPoint point) {
    if (Mode == MODE_SURFACE) return SurfaceButtonUp(flags, point);
    CViewServices* view = ActiveView();
    // A plain release in an axis view is taken but does nothing; only clicks place points.
    if (view == nullptr || !view->IsAxisView() || ShiftOrCtrl(flags)) return false;
    return true;
}

void CToolTriangle::AddOutlinePoint(CViewServices& view) {
    // A snapped vertex joins the outline as it is and stays the document's; only unsnapped points
    // create vertices.
    if (SnapTarget != nullptr) {
        Outline.Add(SnapTarget);
        return;
    }
    CVector3 position = CursorPoint;
    if (!Outline.IsEmpty()) {
        // Later points take the middle depth of those placed, not the cursor's.
        const int axis = view.GetViewAxis();
        // Later points take the middle depth of those already placed: points at depths 0 and 4 put
        // the next one at 2. The first point keeps the cursor's depth.
        float low = Outline[0]->GetPosition()[axis], high = low;
        for (const CVertex* vertex : Outline) {
            low = std::min(low, vertex->GetPosition()[axis]);
            high = std::max(high, vertex->GetPosition()[axis]);
        }
        position[axis] = (low + high) / 2.0f;
    }
    auto* vertex = new CVertex(position.x, position.y, position.z, false);
    Outline.Add(vertex);
    NewVertices.Add(vertex);
}

// --- shapes -----------------------------------------------------------------------------------

void CToolTriangle::CreateGroups() {
    char name[64];
    // GroupCounter numbers each new shape, so successive shapes get distinct group names.
    std::snprintf(name, sizeof name, "Triangle Tool %i", GroupCounter);
    ++GroupCounter;
    CurrentGroup = g_pDoc->GetGroup(g_pDoc->CreateGroup(name));
    FrontSmoothingGroup = g_pDoc->GetSmoothingGroup(g_pDoc->CreateSmoothingGroup(name));
    RememberMade(CurrentGroup, FrontSmoothingGroup);
    if (TwoSided) {
        // Back faces get their own smoothing group, so that their normals are computed apart from
        // the front faces.
        BackSmoothingGroup = g_pDoc->GetSmoothingGroup(g_pDoc->CreateSmoothingGroup(std::string(name) + " (Back)"));
        RememberMade(nullptr, BackSmoothingGroup);
    }
}

void CToolTriangle::RememberMade(CGroup* group, CSmoothingGroup* smoothingGroup) {
    // Created objects are remembered only for the working state they were made in. After a state
    // change the old list no longer applies and is dropped.
    if (m_madeState != g_pDoc->workingState) {
        // Made in a state that is gone: those objects went with it.
        m_madeGroups.clear();
        m_madeSmoothingGroups.clear();
        m_madeState = g_pDoc->workingState;
    }
    if (group != nullptr) m_madeGroups.push_back(group);
    if (smoothingGroup != nullptr) m_madeSmoothingGroups.push_back(smoothingGroup);
}

void CToolTriangle::DeleteOwnEmptyGroups() {
    // Only empty groups this tool made in the current state are deleted.
    if (g_pDoc != nullptr && m_madeState == g_pDoc->workingState)
        g_pDoc->DeleteEmptyGroupsAmong(m_madeGroups, m_madeSmoothingGroups);
    m_madeGroups.clear();
    m_madeSmoothingGroups.clear();
    m_madeState = nullptr;
}

int CToolTriangle::Orientation(int winding, int axis, int sign) const {
    // For example, winding 1 in a view with sign -1 gives -1 on axis 0, and 1 on axis 2.
    const int o = winding * sign;
    return axis == 2 ? -o : o;
}

void CToolTriangle::MakeOrientedTriangles(CVertex* p, CVertex* q, CVertex* r, int orientation) {
    // The click order is kept only when the orientation is negative and Face To Front is on. In
    // every other case the triangle is built reversed, as r, q, p.
    const bool clickOrder = orientation < 0 && FaceToFront;
    auto* front = clickOrder ? new CTriangle(p, q, r) : new CTriangle(r, q, p);
    CurrentGroup->AddTriangle(front);
    if (FrontSmoothingGroup != nullptr) FrontSmoothingGroup->AddTriangle(front);
    front->SetSelected(true, true);
    if (!TwoSided) return;
    // The back face runs through the front face's vertices in reverse order, so it faces the other
    // way.
    auto* back = new CTriangle(front->vertices[2], front->vertices[1], front->vertices[0]);
    CurrentGroup->AddTriangle(back);
    if (BackSmoothingGroup != nullptr) BackSmoothingGroup->AddTriangle(back);
    back->SetSelected(true, true);
}

void CToolTriangle::FinishTriangle(CViewServices& view) {
    ShowSnapCrosshair = true;
    const int axis = view.GetViewAxis();
    const int orientation = Orientation(Outline.TriangleWinding(axis), axis, view.GetViewAxisSign());
    MakeOrientedTriangles(Outline[0], Outline[1], Outline[2], orientation);
    CommonEnding(axis, "Create Triangle");
}

void CToolTriangle::FinishPolygon() {
    CViewServices* view = DrawView != nullptr ? DrawView : ActiveView();
    const bool axisView = view != nullptr && view->IsAxisView();
    const int axis = axisView ? view->GetViewAxis() : GetBestProjectionAxis(Outline);
    // Without any view, a sign of -1 is assumed for the orientation.
    const int sign = view != nullptr ? view->GetViewAxisSign() : -1;
    // m_clipAxis holds the projection axis only while ClipEars runs; -1 outside it.
    m_clipAxis = axis;
    const int orientation = Orientation(Outline.PolygonWinding(axis), axis, sign);
    const bool complete = ClipEars(Outline, axis, [this, orientation](CVertex* p, CVertex* q, CVertex* r) {
        MakeOrientedTriangles(p, q, r, orientation);
    });
    m_clipAxis = -1;
    // An incomplete clip still goes through CommonEnding, which keeps the triangles that were
    // made.
    if (!complete) Host().MessageBox("Could not triangulate", "", EMsgIcon::None, EMsgButtons::Ok);
    CommonEnding(axis, "Create Polygon");
    ReleaseDrawView();
    ShowSnapCrosshair = true;
}

void CToolTriangle::CommonEnding(int axis, const std::string& label) {
    CurrentGroup->ComputeFaceNormals();
    // Normals are computed for two smoothing groups when both faces were built.
    g_pDoc->CalculateSmoothingGroupNormals(TwoSided ? 2 : 1);
    // Read before DeleteOwnEmptyGroups, which may delete the current group when it has no
    // triangles. Every later use of CurrentGroup below checks this flag.
    const bool made = !CurrentGroup->triangles.IsEmpty();
    DeleteOwnEmptyGroups();
    // Only the new vertices a triangle uses join the model.
    for (CVertex* vertex : NewVertices) {
        // A new vertex that no triangle uses is deleted. The others pass to the document, which
        // from now on owns them.
        if (vertex->triangles.IsEmpty()) {
            delete vertex;
        } else {
            g_pDoc->AddVertex(vertex);
        }
    }
    NewVertices.RemoveAll();
    Outline.RemoveAll();
    if (made) CurrentGroup->MapPlanar(axis, false);
    CurrentGroup = nullptr;
    FrontSmoothingGroup = nullptr;
    BackSmoothingGroup = nullptr;
    SetSnapTarget(nullptr);
    // An attempt that made no triangles leaves no undo step.
    if (made) g_pDoc->SaveState(label);
    RedrawViews();
}

void CToolTriangle::ReleaseDrawView() {
    if (DrawView == nullptr) return;
    DrawView->SetHighlight(false);
    DrawView->ReleaseMouse();
    DrawView = nullptr;
    CursorInDrawView = false;
}

// --- cancel -------------------------------------------------------------------------------------

void CToolTriangle::DeletePlanarObjects() {
    Polylines.DeleteAll();
    OpenEdges.DeleteAll();
    FinishedEdges.DeleteAll();
    EdgeVertices.DeleteAll();
}

void CToolTriangle::Cancel() {
    if (g_pDoc != nullptr && g_pDoc->workingState != nullptr && Mode == MODE_SURFACE) {
        // In surface mode, every triangle's tag is cleared. When the current group is still empty,
        // the triangles are also deselected.
        const bool groupEmpty = CurrentGroup != nullptr && CurrentGroup->triangles.IsEmpty();
        for (CGroup* group : g_pDoc->workingState->groups)
            for (CTriangle* triangle : group->triangles) {
                triangle->tag = 0;
                if (groupEmpty) triangle->SetSelected(false, false);
            }
    }
    ShowSnapCrosshair = true;
    // Only the tool's own vertices and objects are deleted here. The outline may also hold
    // document vertices, so it is only emptied.
    for (CVertex* vertex : NewVertices) delete vertex;
    NewVertices.RemoveAll();
    DeletePlanarObjects();
    delete FrontPatch;
    delete BackPatch;
    Outline.RemoveAll();
    if (g_pDoc != nullptr && g_pDoc->workingState != nullptr) {
        // The document-side cleanup needs a working state; without one, only the tool's own lists
        // are cleared.
        RemoveUnusedHandedVertices();
        DeleteOwnEmptyGroups();
    }
    m_handedVertices.RemoveAll();
    CurrentGroup = nullptr;
    FrontSmoothingGroup = nullptr;
    BackSmoothingGroup = nullptr;
    SurfaceBackSmoothingGroup = nullptr;
    if (Mode == MODE_COMPLEX) PolylineKind = KIND_FILL;

    SetSnapTarget(nullptr);
    ReleaseDrawView();
    // The patches were deleted above; the pointers are cleared here so that neither Cancel nor the
    // destructor deletes them again.
    FrontPatch = nullptr;
    BackPatch = nullptr;
    SurfaceTriangle = nullptr;
    CursorInDrawView = false;
    BackPatchFound = false;
    SurfaceCut = false;
    OutlineClosed = false;
    ButtonDown = false;
    Dragged = false;
    PointInvalid = false;
    OnSurface = false;
    SurfaceTriangleCount = 0;
    SurfaceAxis = 0;
    m_clipAxis = -1;

    RedrawViews();
    UpdateDialog();
    Dialog().Enable(ID_TRIANGULATE, false);
    Dialog().Enable(ID_END_LINE, false);
    Dialog().Enable(ID_FILL, Mode == MODE_SURFACE);
    Dialog().Enable(ID_HOLE, Mode == MODE_SURFACE);
}

// --- drawing --------------------------------------------------------------------------------------

void CToolTriangle::DrawPolyline(CPainter& painter, const CPolyLine2D& polyline) {
    painter.Begin(EPrimitive::LineStrip);
    // Points that have no vertex are left out of the strip.
    for (const CEdgeVertex2D* point : polyline.points)
        if (point->vertex != nullptr) painter.Vertex(point->vertex->GetPosition());
    painter.End();
}

void CToolTriangle::DrawOutlineThrough(CPainter& painter, bool toCursor) const {
    painter.Begin(EPrimitive::LineStrip);
    for (const CVertex* vertex : Outline) painter.Vertex(vertex->GetPosition());
    // The strip goes on to where the next click would land: the snap target, otherwise the cursor.
    if (toCursor) painter.Vertex(SnapTarget != nullptr ? SnapTarget->GetPosition() : CursorPoint);
    painter.End();
}

void CToolTriangle::DrawOverlay(CViewServices& view) {
    CPainter& painter = view.Painter();
    CViewServices* active = ActiveView();
    const bool activeAxisView = active != nullptr && active->IsAxisView();
    const int n = Outline.GetSize();

    if (SnapTarget != nullptr) {
        const double milliseconds = Host().Now() * 1000.0;
        // |sin| runs a full cycle every 200 x pi, about 628 ms. So t swings between 0 and 0.8 and
        // the snap point pulses between the two colours without reaching the first one fully.
        const float t = 0.8f * static_cast<float>(std::fabs(std::sin(milliseconds / 200.0)));
        painter.SetPointSize(4.0f);
        painter.SetColour(MixColours(Colour(COLOR_VERTEX_WINK_2), Colour(COLOR_VERTEX_WINK_1), t));
        painter.Begin(EPrimitive::Points);
        painter.Vertex(SnapTarget->GetPosition());
        painter.End();
    }
    painter.SetPointSize(3.0f);

    if (n > 0) {
        painter.SetColour(Colour(COLOR_POLY_VERTEX));
        painter.Begin(EPrimitive::Points);
        for (const CVertex* vertex : Outline) painter.Vertex(vertex->GetPosition());
        // The cursor point is drawn only when no snap point stands in for it, in an axis view, and
        // (after triangle mode) inside the draw view.
        const bool showCursor = SnapTarget == nullptr && (Mode == MODE_TRIANGLE || CursorInDrawView) && activeAxisView;
        if (showCursor) {
            // The batch is closed and reopened so that the cursor can take the forbidden colour
            // while the outline points keep theirs.
            painter.End();
            if (PointInvalid) painter.SetColour(Colour(COLOR_POLY_FORBID));
            painter.Begin(EPrimitive::Points);
            painter.Vertex(CursorPoint);
        }
        painter.End();
    }

    if (Mode == MODE_TRIANGLE) {
        if ((activeAxisView || SnapTarget != nullptr) && n > 0) {
            const CVector3 end = SnapTarget != nullptr ? SnapTarget->GetPosition() : CursorPoint;
            painter.SetColour(Colour(COLOR_POLY_EDGE));
            // One point gives a line to the cursor. Two points give a closed loop that previews
            // the whole triangle.
            painter.Begin(n == 1 ? EPrimitive::Lines : EPrimitive::LineLoop);
            painter.Vertex(Outline[0]->GetPosition());
            if (n > 1) painter.Vertex(Outline[1]->GetPosition());
            painter.Vertex(end);
            painter.End();
        }
    } else {
        painter.SetColour(Colour(PolylineKind == KIND_HOLE ? COLOR_POLY_EDGE_HOLE : COLOR_POLY_EDGE));
        const bool firstComplex = Mode == MODE_COMPLEX && Polylines.IsEmpty();
        // The first outline of a complex drawing is drawn thicker than the later ones.
        painter.SetLineWidth(firstComplex ? 2.0f : 1.0f);
        const bool toCursor =
            n > 0 && CursorInDrawView && (activeAxisView || SnapTarget != nullptr || OnSurface);
        if (n > 0) DrawOutlineThrough(painter, toCursor);
        painter.SetLineWidth(1.0f);
    }

    if ((Mode == MODE_COMPLEX || Mode == MODE_SURFACE) && !Polylines.IsEmpty()) {
        // Polylines after the first are coloured by their kind (fill or hole). The first polyline
        // is drawn last, thick and in the edge colour, on top of the others.
        for (int i = 1; i < Polylines.GetSize(); ++i) {
            const CPolyLine2D* polyline = Polylines[i];
            painter.SetColour(Colour(polyline->fill != 0 ? COLOR_POLY_EDGE : COLOR_POLY_EDGE_HOLE));
            DrawPolyline(painter, *polyline);
        }
        painter.SetColour(Colour(COLOR_POLY_EDGE));
        painter.SetLineWidth(2.0f);
        DrawPolyline(painter, *Polylines[0]);
        painter.SetLineWidth(1.0f);
    }
}
