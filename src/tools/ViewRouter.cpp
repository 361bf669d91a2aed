#include "tools/ViewRouter.h"

#include "tools/ViewServices.h"

namespace {
constexpr unsigned kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;
}

void CViewRouter::CatchUpMove(unsigned flags, SViewPoint point) {
    if (m_seenEvent && point.x == m_lastEvent.x && point.y == m_lastEvent.y) return;
    MouseMove(flags, point);
}

void CViewRouter::PointerPutAt(SViewPoint point) {
    // After an endless drag's step the pointer is back where the step began,
    // so a press or release that reports the step's own pixel again comes
    // after motion the view was not told of (the toolkit drops the moves
    // made while the program asks where the pointer is).
    m_lastEvent = point;
    m_seenEvent = true;
}

void CViewRouter::MoveBeforePress(unsigned flags, SViewPoint point) { Move(flags, point, true); }

void CViewRouter::MouseMove(unsigned flags, SViewPoint point) { Move(flags, point, false); }

void CViewRouter::Move(unsigned flags, SViewPoint point, bool beforePress) {
    m_lastEvent = point;
    m_seenEvent = true;
    m_clickPending = false;
    // A view under a foreign window stays quiet; a press on it is the hand's own.
    if (!beforePress && !m_view.IsProgramActive()) return;
    m_view.UpdateHover(point);
    m_view.UpdateCursorFromMouse(point);
    m_view.TakeFocusAndActivate();

    CViewServices& services = m_view.Services();
    CTool* tool = m_view.CurrentTool();
    bool navigate = true;
    if (tool != nullptr && (flags & MK_MBUTTON) == 0 && tool->OnViewMouseMove(flags, point)) navigate = false;
    // A busy tool keeps the camera still, and only a drag that began in this view navigates it.
    if (navigate && ((tool != nullptr && tool->BusyState != 0) || !services.HasMouseCapture())) navigate = false;
    if (!navigate) {
        // The snap crosshair follows the cursor.
        if (services.IsAxisView() && m_view.IsSnapToGrid()) services.Redraw();
        return;
    }

    const int dx = point.x - m_lastMouse.x, dy = point.y - m_lastMouse.y;
    bool endlessStep = false;
    if (m_view.NavigateCamera(flags, dx, dy)) {
        if (services.EndlessDrags()) {
            // The pointer goes back where it was, so it never reaches the screen's edge.
            endlessStep = services.HoldPointer(point.x, point.y, m_lastMouse.x, m_lastMouse.y);
        }
        services.Redraw();
    }
    m_view.StepLookKeys();
    if (!endlessStep) m_lastMouse = point;
}

void CViewRouter::ButtonDown(unsigned flags, SViewPoint point) {
    MoveBeforePress(flags & ~kButtons, point);
    m_view.UpdateCursorFromMouse(point);
    CViewServices& services = m_view.Services();
    services.CaptureMouse();
    m_middleCapture = flags & MK_MBUTTON;
    m_lastMouse = point;
    m_clickPending = true;
    const int button = m_view.UpdateHover(point);
    if (button != 0) {
        // A press on a camera button is no click on the model: it keeps the selection.
        m_clickPending = false;
        m_view.PressCameraButton(button);
        return;
    }
    if ((flags & MK_MBUTTON) != 0) return;
    if (CTool* tool = m_view.CurrentTool()) tool->OnViewLButtonDown(flags, point);
}

void CViewRouter::ButtonUp(unsigned flags, SViewPoint point) {
    // The drag goes as far as the pointer went, while the capture it began with holds.
    CatchUpMove(flags | ((flags & MK_MBUTTON) != 0 ? 0u : static_cast<unsigned>(MK_LBUTTON)), point);
    CViewServices& services = m_view.Services();
    if (services.HasMouseCapture() && (flags & MK_MBUTTON) == m_middleCapture) {
        services.ReleaseMouse();
        m_middleCapture = 0;
        services.ShowCursorAgain();
    }
    bool used = false;
    if ((flags & MK_MBUTTON) == 0)
        if (CTool* tool = m_view.CurrentTool()) used = tool->OnViewLButtonUp(flags, point);
    if (m_clickPending && (flags & MK_SHIFT) == 0 && !used) m_view.SelectNone();
    m_clickPending = false;
}

bool CViewRouter::RightButtonDown(unsigned flags, SViewPoint point) {
    MoveBeforePress(flags & ~kButtons, point);
    m_view.Services().CaptureMouse();
    m_middleCapture = flags & MK_MBUTTON;
    CTool* tool = m_view.CurrentTool();
    // Without a tool the press is dropped; a tool that declines leaves it to the window.
    return tool != nullptr && !tool->OnViewRButtonDown(flags, point);
}

void CViewRouter::RightButtonUp(unsigned flags, SViewPoint point) {
    CatchUpMove(flags | MK_RBUTTON, point);
    m_view.Services().ReleaseMouse();
    CTool* tool = m_view.CurrentTool();
    if (tool != nullptr && tool->OnViewRButtonUp(flags, point)) return;
    m_view.ShowContextMenu(point);
}

bool CViewRouter::SetCursor() {
    CTool* tool = m_view.CurrentTool();
    return tool != nullptr && tool->OnViewSetCursor();
}

void CViewRouter::KeyDown(unsigned key) {
    if (CTool* tool = m_view.CurrentTool()) tool->OnViewKeyDown(key, 1, 0);
    if (key == 'Z') g_bZKeyDown = true;
}

bool CViewRouter::KeyUp(unsigned key) {
    if (CTool* tool = m_view.CurrentTool()) {
        tool->OnViewKeyUp(key, 1, 0);
        if (key == VK_ESCAPE) {
            tool->Cancel();
            // Whatever the tool did with the pointer, it is visible again.
            m_view.Services().ShowCursorAgain();
            return true;
        }
        if (key == VK_RETURN) {
            tool->Apply();
            return true;
        }
    }
    if (key == 'Z') {
        g_bZKeyDown = false;
        return true;
    }
    return false;
}

void CViewRouter::CaptureLost() {
    m_middleCapture = 0;
    m_clickPending = false;
    m_view.Services().ShowCursorAgain();
}
