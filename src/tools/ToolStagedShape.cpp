/*
 * Gives the staged shape tools their shared steps. A press goes through PrepareNewShape and
 * ShapeSizeAllowed, and BeginStages then sets BusyState to 1. Each move uses TakeMovement and
 * FollowMouse against the reference pixel, and each release that moves on calls NextStage, which
 * raises BusyState. The shape ends through CommitShape or DiscardDrag, both of which call the
 * derived ResetDrag. BusyState 0 means idle.
 */
#include "tools/ToolStagedShape.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "tools/EulerRotation.h"
#include "tools/ViewServices.h"

// --- the shape's life -------------------------------------------------------------------------

bool CToolStagedShape::PrepareNewShape(SViewPoint pixel) {
    // The pixel is stored even for a later stage's click, so ReleasedAtPress always compares
    // against the latest press.
    ButtonDownX = pixel.x;
    ButtonDownY = pixel.y;
    ShowSnapCrosshair = false;
    if (BusyState != 0) return false;
    ClampCounts();
    Dialog().WriteControls();
    return true;
}

bool CToolStagedShape::ShapeSizeAllowed(int64_t vertices, int64_t triangles) {
    if (CheckShapeSize(vertices, triangles)) return true;
    ShowSnapCrosshair = true;
    return false;
}

void CToolStagedShape::Cancel() {
    // With nothing under way, there is nothing to remove.
    if (BusyState != 0) DiscardDrag();
}

void CToolStagedShape::DiscardDrag() {
    ShowSnapCrosshair = true;
    DiscardShape();
    ResetDrag();
}

void CToolStagedShape::CommitShape(const char* label) {
    // The group is marked finished before SaveState, so the saved state holds a finished group;
    // ResetDrag runs last.
    CurrentGroup->underConstruction = false;
    ++ShapeCounter;
    ForgetShape();
    g_pDoc->SaveState(label);
    ShowSnapCrosshair = true;
    ResetDrag();
}

// --- stages ---------------------------------------------------------------------------------------

void CToolStagedShape::BeginStages(CViewServices& view, SViewPoint pixel) {
    view.CaptureMouse();
    BusyState = 1;
    TakePressPoint(view, pixel);
    PressMouseX = pixel.x;
    PressMouseY = pixel.y;
}

CToolStagedShape::SMovement CToolStagedShape::TakeMovement(CViewServices& view, SViewPoint pixel) {
    SMovement movement{pixel.x - PressMouseX, pixel.y - PressMouseY};
    // In an endless drag the pointer is put back at the reference, and the press pixel moves by
    // the same amount. A move of 5 pixels right gives dx 5 and raises ButtonDownX by 5.
    if (BusyState >= 2 && view.EndlessDrags()) {
        if (view.HoldPointer(pixel.x, pixel.y, PressMouseX, PressMouseY)) {
            ButtonDownX += movement.dx;
            ButtonDownY += movement.dy;
        }
    }
    return movement;
}

void CToolStagedShape::FollowMouse(const CViewServices& view, SViewPoint pixel) {
    // During endless drags the reference stays where the pointer is held.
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

CToolStagedShape::SCircle CToolStagedShape::EvenAngles(int n) {
    SCircle circle;
    circle.cos.resize(static_cast<size_t>(n));
    circle.sin.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Angles are spread evenly: with n = 4 they are 0, 90, 180 and 270 degrees. With n = 0
        // both lists are empty.
        const float angle = static_cast<float>(i) * 360.0f / static_cast<float>(n) * kDegToRad;
        circle.cos[static_cast<size_t>(i)] = std::cos(angle);
        circle.sin[static_cast<size_t>(i)] = std::sin(angle);
    }
    return circle;
}

std::string CToolStagedShape::TwoRadiiStatus(float inner, float outer, const char* name, float length) {
    char text[128];
    std::snprintf(text, sizeof text, "In Radius: %3.3f Out Radius: %3.3f %s: %3.3f", std::fabs(inner), std::fabs(outer),
                  name, std::fabs(length));
    return text;
}

void CToolStagedShape::EditTwoRadii(float& inner, float& outer, bool& dragOuter) {
    // For example, inner 3 and outer 2 become inner 2 and outer 3, and dragOuter flips.
    if (std::fabs(inner) > std::fabs(outer)) {
        std::swap(inner, outer);
        dragOuter = !dragOuter;
    }
    // A radius that crossed the axis stops there: inner -1 with outer 4 becomes 0.
    if (inner * outer < 0.0f) inner = 0.0f;
}

CMatrix4 CToolStagedShape::DiagonalAxis(const CViewServices& view, const CVector3& base, float& length) {
    const CVector3 to = view.GetCursorPoint();
    length = SnapValue((to - base).Length());
    const int axis = view.GetViewAxis();
    const CVector2 flat = (to - base).ProjectToAxisPlane(axis);
    float angle = AngleOfVector2D(flat.x, flat.y);
    if (g_bZKeyDown) angle = SnapToStep(angle, 45.0f);
    // Only the angle about the view's own axis is set; the other two angles are 0.
    if (view.GetViewMode() == VIEW_TOP) angle += 180.0f;
    CMatrix4 turn;
    MakeRotationFromEuler(turn, axis == 0 ? angle : 0.0f, axis == 1 ? angle : 0.0f, axis == 2 ? angle : 0.0f);
    // Elements 12 to 14 hold the translation, which Rotate and RotateBack ignore.
    turn.m[12] = base.x;
    turn.m[13] = base.y;
    turn.m[14] = base.z;
    return turn;
}

CVector3 CToolStagedShape::Rotate(const CMatrix4& m, const CVector3& v) {
    return CVector3(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
                    m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z);
}

// Uses the transpose of the rotation part, which undoes a pure rotation.
CVector3 CToolStagedShape::RotateBack(const CMatrix4& m, const CVector3& v) {
    return CVector3(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
                    m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z);
}
