/*
 * Fence editing in the axis views, with three dialog modes: add, delete and move. Each mouse
 * handler and the overlay first call Sync on the fence helper, then pass the cursor point and pick
 * radius to the helper's step for the current mode. The helper is bound to the state's fences list
 * and to the undo labels of create, delete and drag.
 */
#include "tools/ToolFences.h"

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "tools/GameDataRefs.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kFencesDialogTemplate = 265;
}  // namespace

CToolFences::CToolFences()
    : CTool(kFencesDialogTemplate), m_fences({&CState::fences, "Create Fence", "Delete Fence", "Drag Fence Node", false}) {
    Dialog().SetControls({
        {ID_TITLE, EControlKind::Label, "Fences (Pelmar)"},
        {ID_MODE_TEXT, EControlKind::Label, "Mode:"},
        {ID_ADD_FENCE, EControlKind::Radio, "Add Fence"},
        {ID_ADD_FENCE + 1, EControlKind::Radio, "Delete Fence"},
        {ID_ADD_FENCE + 2, EControlKind::Radio, "Move Fence"},
    });
    // The three radios have consecutive IDs from ID_ADD_FENCE, so one binding serves all of them,
    // and a click on any of them calls OnModeChanged.
    Dialog().BindRadio(ID_ADD_FENCE, Mode);
    for (int mode = 0; mode < 3; ++mode) Dialog().On(ID_ADD_FENCE + mode, CONTROL_CLICKED, [this] { OnModeChanged(); });
    // Writes the bound Mode into the radios, so the dialog shows it from the start.
    Dialog().WriteControls();
}

uint32_t CToolFences::FenceColour() { return gamedata::Rgb(51, 26, 255); }  // (0.2, 0.1, 1.0)

bool CToolFences::OnViewMouseMove(unsigned flags, SViewPoint point) {
    // Views this returns null for get false and are left unhandled.
    CViewServices* view = gamedata::AxisViewForHook(flags);
    if (view == nullptr) return false;
    m_fences.Sync();
    const CVector3 c = view->GetCursorPoint();
    const float r = gamedata::PickRadius(*view);
    m_fences.BeginMove();
    switch (Mode) {
        case MODE_ADD_FENCE: m_fences.TrackAdd(c, r); break;
        case MODE_DELETE_FENCE: m_fences.PickSegment(c, r); break;
        // Move mode, and any Mode value besides add and delete, lands here with the cursor's
        // travel since the last move.
        default: m_fences.TrackMove(c, r, gamedata::DragDelta(c, m_previous, view->GetViewAxis())); break;
    }
    view->Redraw();
    // Stored only after DragDelta, so each move measures from the previous event's point.
    m_previous = c;
    LastMouseX = point.x;
    LastMouseY = point.y;
    return true;
}

bool CToolFences::OnViewLButtonDown(unsigned flags, SViewPoint) {
    CViewServices* view = gamedata::AxisViewForHook(flags);
    if (view == nullptr) return false;
    m_fences.Sync();
    switch (Mode) {
        case MODE_ADD_FENCE: m_fences.PressAdd(view->GetCursorPoint()); break;
        case MODE_DELETE_FENCE: m_fences.PressDelete(); break;
        default: m_fences.PressMove(); break;
    }
    return true;
}

bool CToolFences::OnViewLButtonUp(unsigned flags, SViewPoint) {
    if (gamedata::AxisViewForHook(flags) == nullptr) return false;
    m_fences.Sync();
    // Called in every mode, as a release ends a drag of any kind.
    m_fences.ReleaseDrag();
    return true;
}

void CToolFences::Activate() { m_fences.Sync(); }

void CToolFences::Cancel() { m_fences.Cancel(Mode == MODE_ADD_FENCE); }

void CToolFences::DrawOverlay(CViewServices& view) {
    m_fences.Sync();
    CPainter& painter = view.Painter();
    const uint32_t markColour = gamedata::SettingColour(COLOR_OUTLINE_VERTEX);
    m_fences.DrawMarks(painter, markColour);
    m_fences.DrawSegments(painter, FenceColour());
    if (const CWall* hovered = m_fences.Hovered()) {
        painter.SetColour(markColour);
        painter.SetLineWidth(2.0f);
        painter.Begin(EPrimitive::Lines);
        painter.Vertex(hovered->x1, hovered->y1, hovered->z1);
        painter.Vertex(hovered->x2, hovered->y2, hovered->z2);
        painter.End();
        // Puts the width back so later drawing is not thick.
        painter.SetLineWidth(1.0f);
    }
}
