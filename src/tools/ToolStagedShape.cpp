#include "tools/ToolStagedShape.h"

#include <cmath>
#include <utility>

#include "model/Geometry.h"
#include "tools/EulerRotation.h"
#include "tools/ViewServices.h"

void CToolStagedShape::BeginStages(CViewServices& view, SViewPoint pixel) {
    view.CaptureMouse();
    BusyState = 1;
    TakePressPoint(view, pixel);
    PressMouseX = pixel.x;
    PressMouseY = pixel.y;
}

CToolStagedShape::SMovement CToolStagedShape::TakeMovement(CViewServices& view, SViewPoint pixel) {
    SMovement movement{pixel.x - PressMouseX, pixel.y - PressMouseY};
    if (BusyState >= 2 && view.EndlessDrags()) {
        view.HideCursorForDrag();
        if ((movement.dx != 0 || movement.dy != 0) && view.WarpCursor(PressMouseX, PressMouseY)) {
            ButtonDownX += movement.dx;
            ButtonDownY += movement.dy;
        }
    }
    return movement;
}

void CToolStagedShape::FollowMouse(const CViewServices& view, SViewPoint pixel) {
    if (BusyState >= 2 && view.EndlessDrags()) return;
    PressMouseX = pixel.x;
    PressMouseY = pixel.y;
}

void CToolStagedShape::NextStage(CViewServices* view, SViewPoint pixel) {
    ++BusyState;
    if (view != nullptr) view->CaptureMouse();
    PressMouseX = pixel.x;
    PressMouseY = pixel.y;
}

void CToolStagedShape::EndStages() {
    BusyState = 0;
    if (CViewServices* view = ActiveView()) {
        view->ReleaseMouse();
        view->ShowCursorAgain();
    }
    SetStatusText("");
    RedrawViews();
}

void CToolStagedShape::EditTwoRadii(float& inner, float& outer, bool& dragOuter) {
    if (std::fabs(inner) > std::fabs(outer)) {
        std::swap(inner, outer);
        dragOuter = !dragOuter;
    }
    if (inner * outer < 0.0f) inner = 0.0f;
}

CMatrix4 CToolStagedShape::DiagonalAxis(const CViewServices& view, const CVector3& base, float& length) {
    const CVector3 to = view.GetCursorPoint();
    length = SnapValue((to - base).Length());
    const int axis = view.GetViewAxis();
    const CVector2 flat = (to - base).ProjectToAxisPlane(axis);
    float angle = AngleOfVector2D(flat.x, flat.y);
    if (g_bZKeyDown) angle = SnapToStep(angle, 45.0f);
    if (view.GetViewMode() == VIEW_TOP) angle += 180.0f;
    CMatrix4 turn;
    MakeRotationFromEuler(turn, axis == 0 ? angle : 0.0f, axis == 1 ? angle : 0.0f, axis == 2 ? angle : 0.0f);
    turn.m[12] = base.x;
    turn.m[13] = base.y;
    turn.m[14] = base.z;
    return turn;
}

CVector3 CToolStagedShape::Rotate(const CMatrix4& m, const CVector3& v) {
    return CVector3(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
                    m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z);
}

CVector3 CToolStagedShape::RotateBack(const CMatrix4& m, const CVector3& v) {
    return CVector3(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
                    m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z);
}
