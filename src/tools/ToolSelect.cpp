/*
 * Implements the select tool, which works in two ways that share the fields PressPoint,
 * CursorPoint, Pressed, Moved, RayPainting and Selecting. In an axis view, a press stores
 * PressPoint, each move updates CursorPoint and redraws the translucent rectangle, and the release
 * goes through FinishRect to ApplyRect, which acts according to SelectMode, ByVertex and
 * GroupKind. In a free view, PickByRay sends the ray under the cursor to the vertex picker or the
 * triangle picker. The left button sets Selecting, and Shift with the right button clears it.
 * Coplanar patches are flooded by a file-local helper that walks each corner's triangle list. The
 * constructor reads the two options from the profile and the destructor writes them back.
 */
#include "tools/ToolSelect.h"

#include <unordered_set>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "platform/Profile.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kSelectDialogTemplate = 152;
const char* const kSection = kSettingsSection;
const char* const kByVertexKey = "TOOL_SELECT_BY_VERTEX";
const char* const kIgnoreBackfacesKey = "TOOL_SELECT_IGNORE_BACKFACES";
// Ray hits farther than this count as none.
constexpr float kNoHit = 9999.0f;
// Alpha of the rectangle.
constexpr uint8_t kRectAlpha = 64;
// Face normals within this Manhattan distance are one direction.
constexpr float kSameNormalTolerance = 0.001f;

// MK_SHIFT and MK_CONTROL are the Windows key-state bits carried in the mouse message flags.
bool SelectShift(unsigned flags) { return (flags & MK_SHIFT) != 0; }
bool SelectCtrl(unsigned flags) { return (flags & MK_CONTROL) != 0; }

// The coplanar patch of a triangle as CTriangle::NewCoplanarPolygon(true, 0)
// gathers it (the triangles of its group reached over shared edges whose
// face normals agree within 0.001 with the triangle they are reached from; a
// neighbour that disagrees stays out for the rest of the flood), but walked
// over the corners' triangle lists instead of the whole group list, so a
// patch of n triangles costs O(n) instead of O(n x group size).
std::vector<CTriangle*> CoplanarPatch(CTriangle* seed) {
    // patch is both the result and the work queue. The indexed loop is needed because push_back
    // can invalidate a range-for iterator, while patch.size() is read again on each pass.
    std::vector<CTriangle*> patch{seed};
    std::unordered_set<const CTriangle*> seen{seed};  // taken or left out
    for (size_t i = 0; i < patch.size(); ++i) {
        CTriangle* visiting = patch[i];
        for (CVertex* corner : visiting->vertices) {
            if (corner == nullptr) continue;
            for (CTriangle* candidate : corner->triangles) {
                // Triangles from other groups are skipped even when they share a corner, so a
                // patch never crosses a group boundary.
                if (candidate->group != seed->group || seen.count(candidate) != 0) continue;
                // A corner's triangle list also holds triangles that touch at only one vertex.
                // These are not marked seen, so a later member that shares a whole edge with them
                // can still take them in.
                if (!visiting->SharesEdgeWith(candidate)) continue;
                seen.insert(candidate);
                // Only visiting's normal is compared, not the seed's. Patch members are not
                // checked for visibility, so a patch can include hidden triangles.
                if (candidate->faceNormal.IsNear(visiting->faceNormal, kSameNormalTolerance)) patch.push_back(candidate);
            }
        }
    }
    return patch;
}

// Selects or deselects a patch as CPolygon::Select does: deselecting keeps a
// corner selected while one of its triangles outside the patch is selected.
void SelectPatch(const std::vector<CTriangle*>& patch, bool select) {
    if (select) {
        // Selecting needs no bookkeeping: each triangle is selected with its second argument true.
        for (CTriangle* triangle : patch) triangle->SetSelected(true, true);
        return;
    }
    // The hash set makes the outside-the-patch test one lookup per corner triangle.
    const std::unordered_set<const CTriangle*> members(patch.begin(), patch.end());
    // Every patch triangle is cleared first, so the corner pass below counts only selected
    // triangles that lie outside the patch.
    for (CTriangle* triangle : patch) triangle->SetSelected(false, false);
    for (const CTriangle* triangle : patch)
        for (CVertex* corner : triangle->vertices) {
            if (corner == nullptr || !corner->selected) continue;
            bool selectedOutside = false;
            for (const CTriangle* user : corner->triangles)
                if (user->selected && members.count(user) == 0) selectedOutside = true;
            // Hidden corners keep their selection, and so does a corner that is still used by a
            // selected triangle outside the patch.
            if (!selectedOutside && corner->visible) corner->selected = false;
        }
}

// Floods the coplanar patch of a triangle not reached yet and selects or
// deselects it; the triangles it covers start no flood of their own.
void ApplyPatchOnce(CTriangle* triangle, bool select, std::unordered_set<const CTriangle*>& reached) {
    // Hidden seeds and triangles that an earlier flood in the same gesture already covered are
    // skipped. This keeps a gesture to one flood per patch.
    if (!triangle->visible || reached.count(triangle) != 0) return;
    const std::vector<CTriangle*> patch = CoplanarPatch(triangle);
    reached.insert(patch.begin(), patch.end());
    SelectPatch(patch, select);
}
}  // namespace

// The profile values are read before the controls are bound to ByVertex and IgnoreBackfaces.
CToolSelect::CToolSelect() : CTool(kSelectDialogTemplate) {
    CProfile& profile = Host().Profile();
    ByVertex = profile.GetInt(kSection, kByVertexKey, 0) != 0;
    IgnoreBackfaces = profile.GetInt(kSection, kIgnoreBackfacesKey, 0) != 0;
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_GROW, EControlKind::Button, "Grow"},
        {ID_BY_VERTEX, EControlKind::Check, "By Vertex"},
        {ID_IGNORE_BACKFACES, EControlKind::Check, "Ignore Backfaces"},
        {ID_GROUP, EControlKind::Radio, "Group"},
        {ID_SMOOTHING_GROUP, EControlKind::Radio, "Smoothing Group"},
    });
    dialog.BindCheck(ID_BY_VERTEX, ByVertex);
    dialog.BindRadio(ID_GROUP, GroupKind);
    dialog.BindCheck(ID_IGNORE_BACKFACES, IgnoreBackfaces);
    dialog.On(ID_GROW, CONTROL_CLICKED, [this] { OnGrow(); });
    // All four option controls share one handler, which reads the dialog and then refreshes the
    // enabled state.
    for (int id : {ID_GROUP, ID_SMOOTHING_GROUP, ID_BY_VERTEX, ID_IGNORE_BACKFACES})
        dialog.On(id, CONTROL_CLICKED, [this] { OnOptionChanged(); });
    // Starts in vertex mode, which hides By Vertex, Ignore Backfaces and both group-kind radios.
    SetSelectMode(MODE_VERTEX);
    UpdateOptionStates();
}

CToolSelect::~CToolSelect() {
    CProfile& profile = Host().Profile();
    profile.WriteInt(kSection, kByVertexKey, ByVertex ? 1 : 0);
    profile.WriteInt(kSection, kIgnoreBackfacesKey, IgnoreBackfaces ? 1 : 0);
}

// --- dialog ---------------------------------------------------------------------------

void CToolSelect::UpdateOptionStates() { Dialog().Enable(ID_IGNORE_BACKFACES, !ByVertex); }

void CToolSelect::OnOptionChanged() {
    // The controls are read first so that UpdateOptionStates enables Ignore Backfaces from the new
    // ByVertex value, not the old one.
    Dialog().ReadControls();
    UpdateOptionStates();
}

// Becoming active reloads the options from the dialog as if one had been clicked.
void CToolSelect::Activate() { OnOptionChanged(); }

void CToolSelect::SetSelectMode(int mode) {
    // SelectMode is stored before UpdateDialog runs. In vertex mode both options are hidden, and
    // only group mode shows the Group and Smoothing Group radios.
    SelectMode = mode;
    UpdateDialog();
    CToolDialog& dialog = Dialog();
    dialog.Show(ID_BY_VERTEX, mode != MODE_VERTEX);
    dialog.Show(ID_IGNORE_BACKFACES, mode != MODE_VERTEX);
    dialog.Show(ID_GROUP, mode == MODE_GROUP);
    dialog.Show(ID_SMOOTHING_GROUP, mode == MODE_GROUP);
}

void CToolSelect::OnViewKeyDown(unsigned key, unsigned, unsigned) {
    if (key == VK_RETURN) OnGrow();
}

void CToolSelect::OnGrow() {
    if (g_pDoc == nullptr) return;
    // The list as the command starts: the triangles it selects add vertices to it.
    const std::vector<CVertex*> selected(g_pDoc->selectedVertices.begin(), g_pDoc->selectedVertices.end());
    // Each vertex in the copied list selects every triangle it belongs to.
    for (CVertex* vertex : selected) vertex->SetTrianglesSelected(true, true);
    g_pDoc->RebuildSelection();
    RedrawViews();
    g_pDoc->SaveState("Grow Selection");
}

// --- rectangle tests ------------------------------------------------------------------

int CToolSelect::ViewAxis() const {
    CViewServices* view = ActiveView();
    return view != nullptr ? view->GetViewAxis() : 2;
}

int CToolSelect::ViewAxisSign() const {
    CViewServices* view = ActiveView();
    return view != nullptr ? view->GetViewAxisSign() : -1;
}

bool CToolSelect::IsPointInRect(const CVector3& point) const {
    // The point and both rectangle corners are projected onto the plane perpendicular to the view
    // axis, so the test ignores depth.
    const int axis = ViewAxis();
    const CVector2 p = point.ProjectToAxisPlane(axis);
    const CVector2 a = PressPoint.ProjectToAxisPlane(axis), c = CursorPoint.ProjectToAxisPlane(axis);
    return PointInRect2D(p.x, p.y, a.x, a.y, c.x, c.y);
}

// There are up to four tests, run in order: the facing cull, any corner inside the rectangle, any
// rectangle edge crossing a triangle edge, and the rectangle lying wholly inside the triangle.
bool CToolSelect::IsTriangleInRect(const CVector3& c0, const CVector3& c1, const CVector3& c2) const {
    const int axis = ViewAxis();
    if (IgnoreBackfaces) {
        // (c0-c1)×(c0-c2) equals (c1-c0)×(c2-c0). For corners (0,0,0), (1,0,0), (0,1,0) it is
        // (0,0,1). On axis 2 with sign -1 that gives n=1 and the triangle is kept; with sign +1 it
        // is skipped.
        const CVector3 normal = (c0 - c1).Cross(c0 - c2).Normalized();
        const float n = axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z;
        const int sign = ViewAxisSign();
        // Facing away from the viewer, or seen exactly edge-on.
        if ((n < 0 && sign < 0) || (n > 0 && sign > 0) || n == 0) return false;
    }
    if (IsPointInRect(c0) || IsPointInRect(c1) || IsPointInRect(c2)) return true;
    const CVector2 p = PressPoint.ProjectToAxisPlane(axis), c = CursorPoint.ProjectToAxisPlane(axis);
    const CVector2 t[3] = {c0.ProjectToAxisPlane(axis), c1.ProjectToAxisPlane(axis), c2.ProjectToAxisPlane(axis)};
    // A zero-size rectangle has no edges to cross, so it goes straight to the containment test.
    if (!(PressPoint == CursorPoint)) {
        // The corners are listed going round the rectangle, so each pair (r, (r+1)%4) is one edge,
        // and corner 3 wraps back to corner 0.
        const CVector2 rect[4] = {{p.x, p.y}, {p.x, c.y}, {c.x, c.y}, {c.x, p.y}};
        for (int r = 0; r < 4; ++r) {
            const CVector2& r0 = rect[r];
            const CVector2& r1 = rect[(r + 1) % 4];
            for (int e = 0; e < 3; ++e) {
                const CVector2& t0 = t[e];
                const CVector2& t1 = t[(e + 1) % 3];
                if (IntersectSegmentsAxisAligned2D(r0.x, r0.y, r1.x, r1.y, t0.x, t0.y, t1.x, t1.y)) return true;
            }
        }
    }
    // The whole rectangle inside the triangle: its press corner is.
    return PointInTriangle2D(t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y, p.x, p.y);
}

// --- mouse ------------------------------------------------------------------------------

bool CToolSelect::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    // Ctrl presses return false without touching the gesture state.
    if (SelectCtrl(flags) || view == nullptr) return false;
    // A left press always selects, whatever an earlier right press left in Selecting.
    Selecting = true;
    Pressed = true;
    if (view->IsAxisView()) {
        // In an axis view the press starts a rectangle, which OnViewLButtonUp finishes through
        // FinishRect.
        PressPoint = view->GetOrthoCursor();
        return true;
    }
    if (SelectShift(flags)) {
        // A Shift press in a free view picks immediately, and each later move while RayPainting is
        // set picks again.
        PickByRay(flags, point, true);
        RayPainting = true;
        return true;
    }
    // A plain press in a free view: the camera may orbit; a release without motion picks.
    Moved = false;
    return false;
}

bool CToolSelect::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr) return false;
    const bool axisView = view->IsAxisView();
    if (Pressed) {
        // Moved is set only in free views, where it tells a camera drag from a click when the
        // button is released.
        if (!Moved && !axisView) Moved = true;
        CursorPoint = view->GetOrthoCursor();
        if (RayPainting) {
            PickByRay(flags, point, true);
            view->Redraw();
            return true;
        }
        if (axisView) {
            view->Redraw();
            return true;
        }
    }
    // A Shift drag with the right button in a free view deselects along the ray. Pressed is not
    // set here because OnViewRButtonDown never sets it in free views.
    if ((flags & MK_RBUTTON) != 0 && SelectShift(flags) && !axisView) {
        PickByRay(flags, point, false);
        view->Redraw();
        return true;
    }
    return false;
}

bool CToolSelect::OnViewLButtonUp(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (SelectCtrl(flags) || view == nullptr || g_pDoc == nullptr) return false;
    if (!view->IsAxisView()) {
        // A press with no motion counts as a click. A paint drag is only finished and recorded. A
        // moved plain press, such as an orbit, records nothing.
        if (Pressed && !Moved) {
            // A click: clear (unless Shift), then pick.
            if (!SelectShift(flags)) g_pDoc->SelectNone();
            PickByRay(flags, point, true);
            RedrawViews();
            g_pDoc->SaveState("Select");
        } else if (RayPainting) {
            RedrawViews();
            RayPainting = false;
            g_pDoc->SaveState("Select");
        }
        // These flags are cleared on every free-view release, including one that ends an orbit.
        Pressed = false;
        RayPainting = false;
        return true;
    }
    // An axis-view release with no matching press is passed on by returning false.
    if (!Pressed) return false;
    return FinishRect(flags);
}

bool CToolSelect::FinishRect(unsigned flags) {
    CViewServices* view = ActiveView();
    Dialog().ReadControls(true);
    // The selection is cleared before the rectangle is applied unless Shift is held.
    if (!SelectShift(flags)) g_pDoc->SelectNone();
    CursorPoint = view->GetOrthoCursor();
    if (CursorPoint == PressPoint) {
        // A click: a box of 2 pixels half size round the point for vertices, 0.1 pixel for triangles.
        const float extent = (SelectMode == MODE_VERTEX || ByVertex) ? 0.2f : 0.01f;
        const float h = (1.0f / view->GetZoom() * 10.0f) * extent;
        PressPoint = PressPoint - CVector3(h, h, h);
        CursorPoint = CursorPoint + CVector3(h, h, h);
    }
    // Pressed is cleared here, which stops DrawOverlay drawing the rectangle.
    Pressed = false;
    ApplyRect();
    g_pDoc->RebuildSelection();
    RedrawViews();
    g_pDoc->SaveState("Select");
    return true;
}

bool CToolSelect::OnViewRButtonDown(unsigned flags, SViewPoint point) {
    // While a left gesture is under way, a right press is swallowed so it cannot restart the
    // gesture or flip Selecting.
    if (Pressed) return true;  // a left gesture is under way
    CViewServices* view = ActiveView();
    if (!SelectShift(flags) || view == nullptr) return false;
    // Every right gesture deselects. Without Shift it is left to others by returning false.
    Selecting = false;
    if (!view->IsAxisView()) {
        // A free-view right click deselects at once. The undo step is recorded by OnViewRButtonUp.
        PickByRay(flags, point, false);
        RedrawViews();
        return true;
    }
    Pressed = true;
    PressPoint = view->GetOrthoCursor();
    return true;
}

bool CToolSelect::OnViewRButtonUp(unsigned flags, SViewPoint point) {
    // A right rectangle ends through the same release path as a left one, and Selecting (already
    // false) decides the action.
    if (Pressed) return OnViewLButtonUp(flags, point);
    CViewServices* view = ActiveView();
    if (SelectShift(flags) && view != nullptr && !view->IsAxisView() && g_pDoc != nullptr) {
        g_pDoc->SaveState("Select");
        return true;
    }
    return false;
}

// --- applying a rectangle ----------------------------------------------------------------

std::vector<CVertex*> CToolSelect::VerticesInRect() const {
    std::vector<CVertex*> found;
    // This is a linear scan of all vertices, keeping them in vertex order.
    for (CVertex* vertex : g_pDoc->workingState->vertices)
        if (vertex->visible && IsPointInRect(vertex->GetPosition())) found.push_back(vertex);
    return found;
}

void CToolSelect::ApplyByVertex(const std::vector<CVertex*>& vertices, int mode, int groupKind, bool select) {
    // reached is shared across every vertex, so a patch that several found vertices touch is
    // flooded only once.
    if (mode == MODE_POLYGON) {
        std::unordered_set<const CTriangle*> reached;
        for (CVertex* vertex : vertices)
            for (CTriangle* triangle : vertex->triangles) ApplyPatchOnce(triangle, select, reached);
        return;
    }
    // Groups are applied whether or not they are visible, because they are reached through the
    // vertices' triangles.
    if (groupKind == 0) {
        std::unordered_set<const CGroup*> done;
        for (CVertex* vertex : vertices)
            for (CTriangle* triangle : vertex->triangles)
                if (triangle->group != nullptr && done.insert(triangle->group).second) triangle->group->SelectAll(select);
        return;
    }
    std::unordered_set<const CSmoothingGroup*> done;
    for (CVertex* vertex : vertices)
        for (CTriangle* triangle : vertex->triangles)
            if (triangle->smoothingGroup != nullptr && done.insert(triangle->smoothingGroup).second)
                triangle->smoothingGroup->SelectTriangles(select);
}

void CToolSelect::ApplyRect() {
    CState& state = *g_pDoc->workingState;
    // s is captured once because every branch below passes it on.
    const bool s = Selecting;
    if (SelectMode == MODE_VERTEX) {
        if (s) {
            // Only the flags change here. FinishRect rebuilds the selection list afterwards.
            for (CVertex* vertex : VerticesInRect()) vertex->selected = true;
        } else {
            // Deselecting walks the current selection list instead of all vertices. The list
            // itself is not changed until RebuildSelection runs.
            for (CVertex* vertex : g_pDoc->selectedVertices)
                if (vertex->visible && IsPointInRect(vertex->GetPosition())) vertex->selected = false;
        }
        return;
    }
    if (ByVertex) {
        const std::vector<CVertex*> vertices = VerticesInRect();
        if (SelectMode == MODE_TRIANGLE) {
            for (CVertex* vertex : vertices) vertex->SetTrianglesSelected(s, true);
        } else {
            ApplyByVertex(vertices, SelectMode, GroupKind, s);
        }
        return;
    }
    auto inRect = [this](const CTriangle* t) {
        return IsTriangleInRect(t->CornerPosition(0), t->CornerPosition(1), t->CornerPosition(2));
    };
    if (SelectMode == MODE_TRIANGLE) {
        for (CGroup* group : state.groups) {
            if (!group->visible) continue;
            for (CTriangle* triangle : group->triangles)
                if (triangle->selected != s && inRect(triangle)) triangle->SetSelected(s, true);
        }
    } else if (SelectMode == MODE_POLYGON) {
        std::unordered_set<const CTriangle*> reached;
        for (CGroup* group : state.groups) {
            if (!group->visible) continue;
            for (CTriangle* triangle : group->triangles)
                if (reached.count(triangle) == 0 && inRect(triangle)) {
                    const std::vector<CTriangle*> patch = CoplanarPatch(triangle);
                    reached.insert(patch.begin(), patch.end());
                    SelectPatch(patch, s);
                }
        }
    } else if (GroupKind == 0) {
        for (CGroup* group : state.groups) {
            if (!group->visible) continue;
            for (CTriangle* triangle : group->triangles)
                if (inRect(triangle)) {
                    group->SelectAll(s);
                    break;
                }
        }
    } else {
        // Smoothing groups are reached through every group, hidden ones too;
        // each is applied once (the set stands for a visit mark).
        std::unordered_set<const CSmoothingGroup*> visited;
        for (CGroup* group : state.groups)
            for (CTriangle* triangle : group->triangles) {
                CSmoothingGroup* smoothing = triangle->smoothingGroup;
                if (smoothing == nullptr || visited.count(smoothing) != 0 || !inRect(triangle)) continue;
                smoothing->SelectTriangles(s);
                visited.insert(smoothing);
            }
    }
}

// --- ray picking -----------------------------------------------------------------------

void CToolSelect::PickByRay(unsigned flags, SViewPoint point, bool selectFlag) {
    CViewServices* view = ActiveView();
    if (view == nullptr || g_pDoc == nullptr) return;
    CVector3 nearPoint, farPoint;
    // If no pick segment is available nothing is picked, but the selection is still rebuilt.
    if (view->GetPickSegment(point.x, point.y, nearPoint, farPoint)) {
        // By Vertex sends the triangle, polygon and group modes through the vertex picker as well.
        if (SelectMode == MODE_VERTEX || ByVertex)
            PickVerticesByRay(SelectShift(flags), selectFlag, nearPoint, farPoint);
        else
            PickTriangleByRay(SelectShift(flags), nearPoint, farPoint, view->GetDrawBackfaces());
    }
    g_pDoc->RebuildSelection();
}

void CToolSelect::PickVerticesByRay(bool shift, bool selectFlag, const CVector3& nearPoint,
                                    const CVector3& farPoint) {
    CViewServices* view = ActiveView();
    // The tolerance is 1% of the camera distance with its sign flipped, so a distance of -200
    // gives 2.0.
    const float tolerance = -view->GetCameraDistance() * 0.01f;
    std::vector<CVertex*> hits;
    for (CVertex* vertex : g_pDoc->workingState->vertices)
        if (vertex->visible && PointNearLine3D(vertex->GetPosition(), nearPoint, farPoint, tolerance))
            hits.push_back(vertex);
    // A ray that hits no vertex leaves the selection as it was, even without Shift.
    if (hits.empty()) return;
    // Without Shift every hit starts from an empty selection, so only the
    // deciding hit counts: the nearest in vertex mode, else the last one.
    if (!shift) g_pDoc->SelectNone();
    if (SelectMode == MODE_VERTEX) {
        if (shift) {
            // With Shift every hit vertex along the ray is set to Selecting, not just the nearest.
            for (CVertex* vertex : hits) vertex->selected = Selecting;
            return;
        }
        CVertex* nearest = nullptr;
        float best = kNoHit;
        for (CVertex* vertex : hits) {
            const float distance = (vertex->GetPosition() - nearPoint).Length();
            if (distance < best) {
                best = distance;
                nearest = vertex;
            }
        }
        if (nearest != nullptr && nearest->visible) nearest->selected = Selecting;
        return;
    }
    // This removes every hit but the last. Since hits is non-empty at this point, end() - 1 is a
    // valid position.
    if (!shift) hits.erase(hits.begin(), hits.end() - 1);
    if (SelectMode == MODE_TRIANGLE) {
        for (CVertex* vertex : hits) {
            if (Selecting) {
                vertex->SetTrianglesSelected(true, true);
            } else {
                // Deselecting clears the vertex's triangles with the second argument false, then
                // clears the vertex itself.
                vertex->SetTrianglesSelected(false, false);
                vertex->selected = false;
            }
        }
        return;
    }
    // selectFlag, not Selecting, decides here: left-button picks pass true and right-button picks
    // pass false.
    ApplyByVertex(hits, SelectMode, GroupKind, selectFlag);
}

// Only visible groups are searched, and twoSided follows whether the view draws back faces. The
// hit with the smallest distance wins.
void CToolSelect::PickTriangleByRay(bool shift, const CVector3& nearPoint, const CVector3& farPoint, bool twoSided) {
    CTriangle* winner = nullptr;
    float best = kNoHit;
    for (CGroup* group : g_pDoc->workingState->groups) {
        if (!group->visible) continue;
        for (CTriangle* triangle : group->triangles) {
            float distance = 0.0f;
            if (triangle->SegmentIntersect(nearPoint, farPoint, distance, twoSided, nullptr) && distance < best) {
                best = distance;
                winner = triangle;
            }
        }
    }
    // A ray that misses every triangle leaves the selection alone, even without Shift.
    if (winner == nullptr) return;
    if (!shift) g_pDoc->SelectNone();
    switch (SelectMode) {
        case MODE_TRIANGLE: winner->SetSelected(Selecting, true); break;
        case MODE_POLYGON:
            // Polygon mode floods only from a visible winner.
            if (winner->visible) SelectPatch(CoplanarPatch(winner), Selecting);
            break;
        default:
            if (GroupKind == 0) {
                if (winner->group != nullptr) winner->group->SelectAll(Selecting);
            } else if (winner->smoothingGroup != nullptr) {
                winner->smoothingGroup->SelectTriangles(Selecting);
            }
            break;
    }
}

// --- drawing ---------------------------------------------------------------------------

void CToolSelect::DrawOverlay(CViewServices& view) {
    // The overlay is drawn only in the active axis view while a rectangle is being dragged.
    if (!Pressed || &view != ActiveView() || !view.IsAxisView()) return;
    const CVector3 p = PressPoint;
    const CVector3 d = CursorPoint - PressPoint;
    CVector3 mixed1, mixed2;
    // The two remaining corners each take one in-plane offset from d. On axis 2 with p=(0,0,5) and
    // cursor=(4,3,5), they are (4,0,5) and (0,3,5).
    switch (view.GetViewAxis()) {
        case 0:
            mixed1 = CVector3(p.x, p.y, p.z + d.z);
            mixed2 = CVector3(p.x, p.y + d.y, p.z);
            break;
        case 1:
            mixed1 = CVector3(p.x + d.x, p.y, p.z);
            mixed2 = CVector3(p.x, p.y, p.z + d.z);
            break;
        default:
            mixed1 = CVector3(p.x + d.x, p.y, p.z);
            mixed2 = CVector3(p.x, p.y + d.y, p.z);
            break;
    }
    // The corners are listed going round the rectangle, so the loop and the polygon both trace its
    // outline.
    const CVector3 corners[4] = {p, mixed1, CursorPoint, mixed2};
    CPainter& painter = view.Painter();
    // The colour setting follows Selecting, and the outline and the fill both use alpha 64.
    painter.SetColour(static_cast<uint32_t>(g_settings.GetInt(Selecting ? COLOR_SELECT : COLOR_DESELECT)), kRectAlpha);
    painter.Begin(EPrimitive::LineLoop);
    for (const CVector3& corner : corners) painter.Vertex(corner);
    painter.End();
    // The blended fill is drawn after the outline, and blending is turned off afterwards.
    painter.SetPolygonFill(true);
    painter.SetBlending(true);
    painter.Begin(EPrimitive::Polygon);
    for (const CVector3& corner : corners) painter.Vertex(corner);
    painter.End();
    painter.SetBlending(false);
}
