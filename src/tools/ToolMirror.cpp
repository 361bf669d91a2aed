#include "tools/ToolMirror.h"

#include <cmath>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Vector2.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "resources/CommandIds.h"
#include "tools/Painter.h"
#include "tools/SelectionTransform.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kMirrorDialogTemplate = 156;
constexpr float kEdgeSnapPixels = 5.0f;
constexpr float kLinePixels = 2000.0f;

bool MirrorShiftOrCtrl(unsigned flags) { return (flags & (MK_SHIFT | MK_CONTROL)) != 0; }

// The active view when the mouse hooks are the tool's: an axis view without Shift or Ctrl.
CViewServices* WorkingView(unsigned flags) {
    CViewServices* view = CTool::ActiveView();
    if (view == nullptr || !view->IsAxisView() || MirrorShiftOrCtrl(flags) || g_pDoc == nullptr) return nullptr;
    return view;
}

uint32_t MirrorColour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }
}  // namespace

CToolMirror::CToolMirror() : CTool(kMirrorDialogTemplate), Mode(ID_MIRROR_VERTICAL) {}

bool CToolMirror::IsCloneMode() const { return Mode == ID_MIRROR_CLONE_VERTICAL || Mode == ID_MIRROR_CLONE_HORIZONTAL; }

bool CToolMirror::IsVerticalMode() const { return Mode == ID_MIRROR_VERTICAL || Mode == ID_MIRROR_CLONE_VERTICAL; }

int CToolMirror::MirrorAxisFor(int mode, int viewAxis) {
    const bool vertical = mode == ID_MIRROR_VERTICAL || mode == ID_MIRROR_CLONE_VERTICAL;
    if (vertical) return viewAxis == 1 ? 2 : 1;
    return viewAxis == 0 ? 2 : 0;
}

void CToolMirror::Activate() {
    const bool none = g_pDoc == nullptr || g_pDoc->IsSelectionEmpty(true);
    BoxMin = none ? CVector3() : g_pDoc->GetBoundsMin(true);
    BoxMax = none ? CVector3() : g_pDoc->GetBoundsMax(true);
    m_turnOffPending = false;
    RedrawViews();
}

void CToolMirror::Cancel() { m_turnOffPending = false; }

bool CToolMirror::OnViewMouseMove(unsigned flags, SViewPoint) {
    CViewServices* view = WorkingView(flags);
    if (view == nullptr) return false;
    MirrorAxis = MirrorAxisFor(Mode, view->GetViewAxis());
    MirrorPoint = view->GetCursorPoint();
    // The line snaps to the selection's edges, the maximum winning.
    const float r = view->GetZoom() > 0.0f ? kEdgeSnapPixels / view->GetZoom() : 0.0f;
    float& m = MirrorPoint[MirrorAxis];
    if (std::fabs(m - BoxMin[MirrorAxis]) < r) m = BoxMin[MirrorAxis];
    if (std::fabs(m - BoxMax[MirrorAxis]) < r) m = BoxMax[MirrorAxis];
    RedrawViews();
    UpdateCursorStatus();
    return true;
}

bool CToolMirror::OnViewLButtonDown(unsigned flags, SViewPoint) {
    CViewServices* view = WorkingView(flags);
    if (view == nullptr) return false;
    MirrorAxis = MirrorAxisFor(Mode, view->GetViewAxis());
    Mirror();
    return true;
}

void CToolMirror::Mirror() {
    CZelkDoc& doc = *g_pDoc;
    // The tool turns itself off at the release, so the view keeps the
    // selection (a click it is not told of would clear it).
    m_turnOffPending = true;
    if (doc.selectedVertices.IsEmpty()) return;
    if (IsCloneMode()) {
        // Only whole triangles are copied: without one there is nothing to
        // mirror, and the selection stays as it is.
        if (!HasWholeSelectedTriangle(doc)) return;
        // Copies of the fully selected triangles (and only their vertices), then selected.
        SCloneStyle style;
        style.groupName = [](const std::string& source, int) { return source + " - Mirror"; };
        style.trianglesOnly = true;
        SSelectionClones copies;
        CloneSelection(doc, 1, [](const CVector3& p, int) { return p; }, style, copies);
    }
    const float m = MirrorPoint[MirrorAxis];
    for (CVertex* vertex : doc.selectedVertices) {
        CVector3 p = vertex->GetPosition();
        p[MirrorAxis] = p[MirrorAxis] + 2.0f * (m - p[MirrorAxis]);
        vertex->SetPosition(p);
    }
    // Mirrored faces would face inwards: their corners go the other way round.
    doc.ReverseVertexOrder();
    doc.SaveState("Mirror");
}

bool CToolMirror::OnViewLButtonUp(unsigned flags, SViewPoint) {
    if (m_turnOffPending) {
        m_turnOffPending = false;
        SelectTool(Mode);
        return true;
    }
    return WorkingView(flags) != nullptr;
}

void CToolMirror::DrawOverlay(CViewServices& view) {
    CPainter& painter = view.Painter();
    const float m = MirrorPoint[MirrorAxis];
    if (ActiveView() == &view && view.IsAxisView() && view.GetZoom() > 0.0f) {
        const float length = kLinePixels / view.GetZoom();
        const CVector2 offset = IsVerticalMode() ? CVector2(length, 0.0f) : CVector2(0.0f, length);
        const int axis = view.GetViewAxis();
        painter.SetColour(MirrorColour(COLOR_OUTLINE));
        painter.Begin(EPrimitive::Lines);
        painter.Vertex(MirrorPoint + (-offset).LiftFromAxisPlane(axis));
        painter.Vertex(MirrorPoint + offset.LiftFromAxisPlane(axis));
        painter.End();
    }
    painter.SetColour(MirrorColour(IsCloneMode() ? COLOR_MIRROR_COPY : COLOR_MIRROR));
    painter.BoxWire(BoxMin, BoxMax);
    CVector3 shift;
    shift[MirrorAxis] = 2.0f * (m - (BoxMin[MirrorAxis] + BoxMax[MirrorAxis]) / 2.0f);
    painter.SetColour(MirrorColour(COLOR_MIRROR_COPY));
    painter.BoxWire(BoxMin + shift, BoxMax + shift);
}
