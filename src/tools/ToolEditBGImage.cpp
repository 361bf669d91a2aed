/*
 * Moves, scales and turns the background image of an axis view by dragging, reading the image's
 * four corners from the view and writing edited corners back on every step. A press records the
 * frame (bounding box of the corners), the snapped press point and what lies under the unsnapped
 * cursor: the inside of the frame, a grip or a turn handle; each later move applies the one edit
 * that choice selects, and release ends it. Between presses, moves only hit-test, so the pointer
 * shape and the highlighted handle follow the cursor. Pixel sizes are divided by the view's zoom,
 * so grips and handles keep their screen size.
 */
#include "tools/ToolEditBGImage.h"

#include <algorithm>

#include "document/Settings.h"
#include "model/Geometry.h"
#include "model/Matrix4.h"
#include "tools/EulerRotation.h"
#include "tools/Painter.h"

namespace {
constexpr int kDialogTemplate = 156;
constexpr float kGripRadius = 6.0f;        // pixels
constexpr float kTurnHandleRadius = 5.0f;  // pixels
constexpr float kTurnHandleOffset = 10.0f; // pixels outside the frame's corners
constexpr float kTurnStep = 45.0f;         // degrees with Z

// The turn so far, in 45-degree steps while Z is held.
float EffectiveTurn(float angle) { return g_bZKeyDown ? SnapToStep(angle, kTurnStep) : angle; }

// Turns the corners about the centre by the rotation of (0, 0, degrees).
void TurnCorners(CVector2 corners[4], const CVector2& centre, float degrees) {
    // The rotation's upper-left 3x3 is applied with element (row r, column c) at m[c * 4 + r];
    // each corner is turned as an offset from the centre and moved back, so the quad turns about
    // the centre.
    CMatrix4 rotation;
    MakeRotationFromEuler(rotation, 0.0f, 0.0f, degrees);
    const float* m = rotation.m;
    for (int k = 0; k < 4; ++k) {
        const CVector3 p = (corners[k] - centre).LiftFromAxisPlane(2);
        const CVector3 turned(m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
                              m[2] * p.x + m[6] * p.y + m[10] * p.z);
        corners[k] = turned.ProjectToAxisPlane(2) + centre;
    }
}
}  // namespace

CToolEditBGImage::CToolEditBGImage() : CTool(kDialogTemplate) {}

// --- geometry of the frame -------------------------------------------------------------

CToolEditBGImage::SFrame CToolEditBGImage::FrameOf(const CVector2 corners[4]) {
    // Axis-aligned, so a turned quad gets a box larger than itself; corners (0, 0), (2, 0), (2,
    // 1), (0, 1) give x0 0, x1 2, y0 0, y1 1.
    SFrame frame;
    frame.x0 = frame.x1 = corners[0].x;
    frame.y0 = frame.y1 = corners[0].y;
    for (int k = 1; k < 4; ++k) {
        frame.x0 = std::min(frame.x0, corners[k].x);
        frame.x1 = std::max(frame.x1, corners[k].x);
        frame.y0 = std::min(frame.y0, corners[k].y);
        frame.y1 = std::max(frame.y1, corners[k].y);
    }
    return frame;
}

CVector2 CToolEditBGImage::GripPosition(const SFrame& f, int grip) {
    // With that frame, grip 2 sits at (1, 1) and grip 8 at (0, 0.5); 8 and any number outside 1..7
    // take the default.
    const float mx = (f.x0 + f.x1) / 2, my = (f.y0 + f.y1) / 2;
    switch (grip) {
        case 1: return CVector2(f.x0, f.y1);
        case 2: return CVector2(mx, f.y1);
        case 3: return CVector2(f.x1, f.y1);
        case 4: return CVector2(f.x1, my);
        case 5: return CVector2(f.x1, f.y0);
        case 6: return CVector2(mx, f.y0);
        case 7: return CVector2(f.x0, f.y0);
        default: return CVector2(f.x0, my);
    }
}

CVector2 CToolEditBGImage::TurnHandlePosition(const SFrame& f, int handle, float zoom) {
    // A fixed 10 pixels on screen: at zoom 2 the handle sits 5 plane units out from the corner
    // along both axes.
    const float e = kTurnHandleOffset / zoom;
    switch (handle) {
        case 1: return CVector2(f.x0 - e, f.y0 - e);
        case 2: return CVector2(f.x0 - e, f.y1 + e);
        case 3: return CVector2(f.x1 + e, f.y1 + e);
        default: return CVector2(f.x1 + e, f.y0 - e);
    }
}

int CToolEditBGImage::GripAt(const SFrame& frame, const CVector2& point, float zoom) {
    // Where circles overlap, as on a very small frame, the lowest-numbered grip wins.
    for (int grip = 1; grip <= 8; ++grip) {
        const CVector2 g = GripPosition(frame, grip);
        if (PointInCircle2D(point.x, point.y, g.x, g.y, kGripRadius / zoom)) return grip;
    }
    return 0;
}

int CToolEditBGImage::TurnHandleAt(const SFrame& frame, const CVector2& point, float zoom) {
    for (int handle = 1; handle <= 4; ++handle) {
        const CVector2 h = TurnHandlePosition(frame, handle, zoom);
        if (PointInCircle2D(point.x, point.y, h.x, h.y, kTurnHandleRadius / zoom)) return handle;
    }
    return 0;
}

ECursorKind CToolEditBGImage::CursorOfGrip(int grip, bool insideFrame) {
    switch (grip) {
        case 1:
        case 5: return ECursorKind::SizeNWSE;
        case 2:
        case 6: return ECursorKind::SizeNS;
        case 3:
        case 7: return ECursorKind::SizeNESW;
        case 4:
        case 8: return ECursorKind::SizeWE;
        default: return insideFrame ? ECursorKind::SizeAll : ECursorKind::Arrow;
    }
}

// --- mouse ---------------------------------------------------------------------------

CViewServices* CToolEditBGImage::WorkingView(unsigned flags) {
    CViewServices* view = ActiveView();
    // Returning null makes every mouse hook return false, leaving the event to others.
    if (view == nullptr || !view->IsAxisView() || (flags & (MK_SHIFT | MK_CONTROL)) != 0) return nullptr;
    return view;
}

bool CToolEditBGImage::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = WorkingView(flags);
    if (view == nullptr) return false;
    CVector2 corners[4];
    const bool hasImage = view->GetBackgroundCorners(corners);
    // Without an image m_frame keeps its old value, but m_move, m_grip and m_turnHandle all end up
    // false or 0, so the press edits nothing.
    if (hasImage) m_frame = FrameOf(corners);
    // Edits move with the snapped point; the hit tests below use the unsnapped cursor.
    m_current = m_last = m_press = view->GetSnappedCursorPlanePoint();
    Pressed = true;
    // Each press turns from 0, so TurnImage undoes only this press's turn.
    m_turnAngle = 0.0f;
    const CVector2 cursor = view->GetCursorPlanePoint();
    m_move = hasImage && PointInRect2D(cursor.x, cursor.y, m_frame.x0, m_frame.y0, m_frame.x1, m_frame.y1);
    // What lies under the press (the last move found the same, unless no move came first).
    m_grip = hasImage ? GripAt(m_frame, cursor, view->GetZoom()) : 0;
    m_turnHandle = hasImage ? TurnHandleAt(m_frame, cursor, view->GetZoom()) : 0;
    if (m_grip != 0) {
        // Scaling is computed from these press-time corners and sizes on every move, not added
        // step by step, so it does not drift.
        for (int k = 0; k < 4; ++k) m_savedCorners[k] = corners[k];
        m_savedWidth = m_frame.x1 - m_frame.x0;
        m_savedHeight = m_frame.y1 - m_frame.y0;
        const bool edgeGrip = m_grip % 2 == 0;
        // Even grips are edges. The anchor stays fixed: the opposite grip, e.g. grip 7 for grip 3,
        // or the centre for an edge with Z held.
        m_anchor = g_bZKeyDown && edgeGrip ? m_frame.Centre() : GripPosition(m_frame, OppositeGrip(m_grip));
    }
    ButtonDownX = point.x;
    ButtonDownY = point.y;
    LastMouseX = point.x;
    LastMouseY = point.y;
    return true;
}

bool CToolEditBGImage::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = WorkingView(flags);
    if (view == nullptr) return false;
    CVector2 corners[4];
    const bool hasImage = view->GetBackgroundCorners(corners);
    if (hasImage) m_frame = FrameOf(corners);
    m_current = view->GetSnappedCursorPlanePoint();
    const CVector2 delta = m_current - m_last;
    // Not pressed: only hit-test, for the cursor shape and the highlighted handle.
    if (!Pressed) {
        const CVector2 cursor = view->GetCursorPlanePoint();
        m_turnHandle = hasImage ? TurnHandleAt(m_frame, cursor, view->GetZoom()) : 0;
        m_grip = hasImage ? GripAt(m_frame, cursor, view->GetZoom()) : 0;
    } else if (m_move && m_grip == 0) {
        MoveImage(*view, delta);
    } else if (m_turnHandle != 0) {
        TurnImage(*view, delta.x);
    } else if (m_grip != 0) {
        ScaleImage(*view);
    }
    view->Redraw();
    m_last = m_current;
    LastMouseX = point.x;
    LastMouseY = point.y;
    return true;
}

bool CToolEditBGImage::OnViewLButtonUp(unsigned flags, SViewPoint) {
    if (WorkingView(flags) == nullptr) return false;
    // m_grip is kept until the next move re-tests it, so the pointer shape holds; Cancel clears it
    // too.
    Pressed = false;
    m_move = false;
    m_turnHandle = 0;
    return true;
}

void CToolEditBGImage::Cancel() {
    Pressed = false;
    m_move = false;
    m_turnHandle = 0;
    m_grip = 0;
}

void CToolEditBGImage::MoveImage(CViewServices& view, const CVector2& delta) {
    CVector2 corners[4];
    if (!view.GetBackgroundCorners(corners)) return;
    for (CVector2& corner : corners) corner += delta;
    view.SetBackgroundCorners(corners);
}

void CToolEditBGImage::TurnImage(CViewServices& view, float deltaX) {
    CVector2 corners[4];
    if (!view.GetBackgroundCorners(corners)) return;
    const CVector2 centre = m_frame.Centre();
    // Undo the turn shown so far, then apply the new one: with Z the image
    // turns in whole steps from where it was at the press.
    TurnCorners(corners, centre, -EffectiveTurn(m_turnAngle));
    // Without Z, at 10 degrees so far and a delta of 5, the corners turn back by 10 and forward by
    // 15, a net 5.
    m_turnAngle += deltaX;
    TurnCorners(corners, centre, EffectiveTurn(m_turnAngle));
    view.SetBackgroundCorners(corners);
}

void CToolEditBGImage::ScaleImage(CViewServices& view) {
    if (!view.HasBackgroundImage()) return;
    float dx = m_current.x - m_press.x, dy = m_current.y - m_press.y;
    const int g = m_grip;
    // Measured from the press; drags on bottom grips (5, 6, 7) and left grips (1, 7, 8) are
    // flipped so moving away from the anchor grows the image, and middle grips ignore the other
    // axis.
    if (g == 5 || g == 6 || g == 7) dy = -dy;
    if (g == 1 || g == 7 || g == 8) dx = -dx;
    if (g == 2 || g == 6) dx = 0.0f;
    if (g == 4 || g == 8) dy = 0.0f;
    // Factor 1 + d / size about the anchor: width 10, anchor x 0, grip 4 dragged right by 5 moves
    // the corner at 10 to 15; the corner at 0 stays.
    float divisorX = m_savedWidth, divisorY = m_savedHeight;
    if (g_bZKeyDown) {
        if (g % 2 == 0) {
            // An edge about the centre: the opposite edge moves the other way.
            dx *= 2.0f;
            dy *= 2.0f;
        } else {
            // A corner scales both axes by one factor, from the larger drag and the larger size.
            dx = dy = std::max(dx, dy);
        }
        divisorX = divisorY = std::max(m_savedWidth, m_savedHeight);
    }
    CVector2 corners[4];
    for (int k = 0; k < 4; ++k) {
        corners[k] = m_savedCorners[k];
        // A frame without width (height) has no scale to keep in that direction.
        if (m_savedWidth != 0.0f) corners[k].x += (corners[k].x - m_anchor.x) * dx / divisorX;
        if (m_savedHeight != 0.0f) corners[k].y += (corners[k].y - m_anchor.y) * dy / divisorY;
    }
    // Written straight to the view; nothing is recorded.
    view.SetBackgroundCorners(corners);
}

// --- cursor and drawing ---------------------------------------------------------------

bool CToolEditBGImage::OnViewSetCursor() {
    CViewServices* view = ActiveView();
    if (view == nullptr || !view->IsAxisView() || !view->HasBackgroundImage()) return false;
    CVector2 corners[4];
    view->GetBackgroundCorners(corners);
    const SFrame frame = FrameOf(corners);
    const CVector2 cursor = view->GetCursorPlanePoint();
    const bool inside = PointInRect2D(cursor.x, cursor.y, frame.x0, frame.y0, frame.x1, frame.y1);
    // m_grip comes from the last press or hover test.
    view->SetCursorKind(CursorOfGrip(m_grip, inside));
    return true;
}

void CToolEditBGImage::DrawOverlay(CViewServices& view) {
    CVector2 corners[4];
    if (!view.GetBackgroundCorners(corners)) return;
    const SFrame frame = FrameOf(corners);
    const float zoom = view.GetZoom() > 0.0f ? view.GetZoom() : 1.0f;
    const uint32_t frameColour = static_cast<uint32_t>(g_settings.GetInt(COLOR_SIZEFRAME));
    CPainter& painter = view.Painter();
    painter.PushMatrix();
    // Back into the plane coordinates of the image.
    painter.Rotate(-view.GetPitch(), 1, 0, 0);
    painter.Rotate(-view.GetYaw(), 0, 1, 0);
    painter.SetColour(frameColour);
    painter.Begin(EPrimitive::LineLoop);
    painter.Vertex(frame.x0, frame.y0);
    painter.Vertex(frame.x0, frame.y1);
    painter.Vertex(frame.x1, frame.y1);
    painter.Vertex(frame.x1, frame.y0);
    painter.End();
    painter.SetPointSize(kGripRadius);
    painter.Begin(EPrimitive::Points);
    for (int grip = 1; grip <= 8; ++grip) {
        const CVector2 g = GripPosition(frame, grip);
        painter.Vertex(g.x, g.y);
    }
    painter.End();
    painter.SetPointSize(1.0f);
    painter.SetPolygonFill(true);
    for (int handle = 1; handle <= 4; ++handle) {
        const CVector2 h = TurnHandlePosition(frame, handle, zoom);
        // The handle in m_turnHandle, hovered or pressed, takes the active colour; its disc radius
        // matches the hit radius of TurnHandleAt.
        painter.SetColour(handle == m_turnHandle ? static_cast<uint32_t>(g_settings.GetInt(COLOR_ACTIVE)) : frameColour);
        painter.Disc(CVector3(h.x, h.y, 0.0f), kTurnHandleRadius / zoom);
    }
    painter.PopMatrix();
}
