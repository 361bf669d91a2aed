#include "tools/ToolClip.h"

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kClipDialogTemplate = 263;
constexpr float kGripPixels = 10.0f;

bool ShiftOrCtrl(unsigned flags) { return (flags & (MK_SHIFT | MK_CONTROL)) != 0; }

CViewServices* WorkingView(unsigned flags) {
    CViewServices* view = CTool::ActiveView();
    if (view == nullptr || !view->IsAxisView() || ShiftOrCtrl(flags)) return nullptr;
    return view;
}

uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

// The first edge (0-1, 1-2, 2-0) of the triangle whose ends lie on different
// sides of the plane (a distance of 0 counts as the positive side): its
// corners, and the fraction of the way from the first to the second where it crosses.
bool FirstCrossingEdge(const CTriangle* t, const CVector3& a, const CVector3& normal, int& from, int& to, float& fraction) {
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = (t->CornerPosition(k) - a).Dot(normal);
    for (int k = 0; k < 3; ++k) {
        const int next = (k + 1) % 3;
        if ((d[k] < 0.0f) == (d[next] < 0.0f)) continue;
        from = k;
        to = next;
        fraction = -d[k] / (d[next] - d[k]);
        return true;
    }
    return false;
}
}  // namespace

CToolClip::CToolClip() : CTool(kClipDialogTemplate) {
    Dialog().SetControls({
        {ID_GROUP_BOX, EControlKind::Group, "Clip Tool"},
        {ID_CLIP, EControlKind::Button, "Clip"},
    });
    Dialog().On(ID_CLIP, CONTROL_CLICKED, [this] { OnOK(); });
}

void CToolClip::Activate() {
    BusyState = DRAG_NONE;
    HoveredGrip = -1;
}

void CToolClip::Cancel() { Activate(); }

CVector3 CToolClip::PlaneNormal() const { return (Grips[0] - Grips[1]).Cross(Grips[0] - Grips[2]).Normalized(); }

// --- mouse ---------------------------------------------------------------------------------

bool CToolClip::OnViewLButtonDown(unsigned flags, SViewPoint) {
    CViewServices* view = WorkingView(flags);
    if (view == nullptr) return false;
    if (BusyState == DRAG_NONE) {
        if (HoveredGrip >= 0) {
            BusyState = DRAG_GRIP;
        } else {
            BusyState = DRAG_LINE;
            Grips[0] = Grips[1] = view->GetCursorPoint();
        }
    }
    return true;
}

bool CToolClip::OnViewLButtonUp(unsigned flags, SViewPoint) {
    // A drag always ends with its button, whatever the keys.
    BusyState = DRAG_NONE;
    return WorkingView(flags) != nullptr;
}

bool CToolClip::OnViewMouseMove(unsigned flags, SViewPoint) {
    CViewServices* view = WorkingView(flags);
    if (view == nullptr) return false;
    const CVector3 c = view->GetCursorPoint();
    const int k = view->GetViewAxis();
    if (BusyState == DRAG_LINE) {
        // The plane holds the line AB and the view direction.
        Grips[1] = c;
        Grips[2] = (Grips[0] + Grips[1]) * 0.5f;
        Grips[2][k] += (Grips[0] - Grips[1]).Length() * 0.5f;
    } else if (BusyState == DRAG_GRIP && HoveredGrip >= 0) {
        const float depth = Grips[HoveredGrip][k];
        Grips[HoveredGrip] = c;
        Grips[HoveredGrip][k] = depth;
    } else if (BusyState == DRAG_NONE) {
        HoveredGrip = -1;
        const float radius = view->GetZoom() > 0.0f ? kGripPixels / view->GetZoom() : 0.0f;
        const CVector2 cursor = c.ProjectToAxisPlane(k);
        for (int g = 0; g < 3 && HoveredGrip < 0; ++g)
            if ((Grips[g].ProjectToAxisPlane(k) - cursor).Length() < radius) HoveredGrip = g;
    }
    RedrawViews();
    return true;
}

// --- clip ------------------------------------------------------------------------------------

int CToolClip::ClipGroup(CGroup& group) {
    const CVector3 normal = PlaneNormal();
    int splits = 0;
    // Splitting replaces a selected triangle by unselected halves at the end
    // of the list and may drop one earlier neighbour; the triangles before
    // the split one had no crossing edge, so the scan goes on from there
    // instead of from the start (the same triangles, found in the same order).
    int i = 0;
    while (i < group.triangles.GetSize()) {
        CTriangle* triangle = group.triangles.GetAt(i);
        int from = 0, to = 0;
        float fraction = 0.0f;
        if (!triangle->selected || !FirstCrossingEdge(triangle, Grips[0], normal, from, to, fraction)) {
            ++i;
            continue;
        }
        CVertex* a = triangle->vertices[from];
        CVertex* b = triangle->vertices[to];
        const CVector3 point = a->GetPosition() + (b->GetPosition() - a->GetPosition()) * fraction;
        if (g_pDoc->SplitEdge(a, b, &point, fraction) == nullptr) {
            ++i;  // no triangle on the edge: cannot happen for a live triangle, but never loop
            continue;
        }
        ++splits;
        i = i > 0 ? i - 1 : 0;
    }
    return splits;
}

void CToolClip::OnOK() {
    if (g_pDoc == nullptr) return;
    for (CGroup* group : g_pDoc->workingState->groups)
        if (group->visible) ClipGroup(*group);
    RedrawViews();
    g_pDoc->SaveState("Clip");
}

// --- drawing ---------------------------------------------------------------------------------

void CToolClip::DrawOverlay(CViewServices& view) {
    CPainter& painter = view.Painter();
    painter.SetPointSize(3.0f);
    painter.SetColour(Colour(COLOR_OUTLINE_VERTEX));
    painter.Begin(EPrimitive::Points);
    for (const CVector3& grip : Grips) painter.Vertex(grip);
    painter.End();
    painter.SetColour(Colour(COLOR_OUTLINE));
    painter.Begin(EPrimitive::LineLoop);
    for (const CVector3& grip : Grips) painter.Vertex(grip);
    painter.End();
    if (HoveredGrip >= 0) {
        painter.ClearDepth();
        painter.SetPointSize(5.0f);
        painter.SetColour(Colour(COLOR_VERTEX_MOVE));
        painter.Begin(EPrimitive::Points);
        painter.Vertex(Grips[HoveredGrip]);
        painter.End();
    }
    // Where Clip will cut.
    if (g_pDoc != nullptr) {
        painter.SetPointSize(3.0f);
        painter.SetColour(Colour(COLOR_OUTLINE_VERTEX));
        painter.Begin(EPrimitive::Points);
        for (const CGroup* group : g_pDoc->workingState->groups) {
            if (!group->visible) continue;
            for (const CTriangle* triangle : group->triangles) {
                CVector3 first, second;
                if (triangle->selected && triangle->PlaneCut(Grips[0], Grips[1], Grips[2], &first, &second)) {
                    painter.Vertex(first);
                    painter.Vertex(second);
                }
            }
        }
        painter.End();
    }
    painter.SetPointSize(1.0f);
}
