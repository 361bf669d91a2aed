#include "tools/ToolStagedShape.h"

#include <cmath>
#include <utility>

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
