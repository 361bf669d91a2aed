/*
 * Edits the working state's door list through a CBoneListEditor, which takes the view's mouse
 * hooks and the add/move, select or delete mode from the dialog, and draws every door as an
 * overlay. The buttons act on the door Selected() returns, which syncs the editor first, and each
 * change redraws and is recorded through the document's SaveState. When the editor reports a
 * selection, DoorSelected copies that door's paired flag into the check box.
 */
#include "tools/ToolDoors.h"

#include <cmath>
#include <numbers>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "tools/GameDataRefs.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kDoorsDialogTemplate = 267;
constexpr uint32_t kSelectedColour = gamedata::Rgb(255, 80, 80);
constexpr float kLeafWidth = 9.0f;
constexpr float kLeafHeight = 20.0f;
constexpr float kTick = 3.0f;

// One leaf's strip in local coordinates, with the tick h to the opening side.
std::vector<CVector3> LeafStrip(const CVector3& hinge, float angle, float h) {
    const float w = kLeafWidth, t = kLeafHeight;
    // The strip outlines the leaf and returns to the hinge bottom, goes to the middle of the free
    // edge, back to the hinge top and along the top edge, and ends with the tick: h along n from
    // the free top corner.
    const float local[9][3] = {{0, 0, 0}, {0, t, 0}, {0, t, w}, {0, 0, w}, {0, 0, 0},
                               {0, t / 2, w}, {0, t, 0}, {0, t, w}, {h, t, w}};
    std::vector<CVector3> strip;
    for (const auto& p : local) strip.push_back(CToolDoors::DoorPoint(hinge, angle, p[0], p[1], p[2]));
    return strip;
}
}  // namespace

CToolDoors::CToolDoors()
    : CTool(kDoorsDialogTemplate),
      m_doors(&CState::doors, CBoneListEditor::SHooks{nullptr, nullptr, [this](int index) { DoorSelected(index); }}) {
    Dialog().SetControls({
        {ID_TITLE, EControlKind::Label, "Doors (Pelmar)"},
        {ID_MODE_TEXT, EControlKind::Label, "Mode:"},
        {ID_ADD_MOVE, EControlKind::Radio, "Add/Move Door"},
        {ID_ADD_MOVE + 1, EControlKind::Radio, "Select Door"},
        {ID_ADD_MOVE + 2, EControlKind::Radio, "Delete Door"},
        {ID_REVERSE, EControlKind::Button, "Reverse"},
        {ID_PLUS_90, EControlKind::Button, "+90"},
        {ID_MINUS_90, EControlKind::Button, "-90"},
        {ID_PAIRED, EControlKind::Check, "Paired"},
    });
    Dialog().BindRadio(ID_ADD_MOVE, Mode);
    Dialog().BindCheck(ID_PAIRED, Paired);
    for (int mode = 0; mode < 3; ++mode) Dialog().On(ID_ADD_MOVE + mode, CONTROL_CLICKED, [this] { OnModeChanged(); });
    Dialog().On(ID_REVERSE, CONTROL_CLICKED, [this] { OnReverse(); });
    Dialog().On(ID_PLUS_90, CONTROL_CLICKED, [this] { OnPlus90(); });
    Dialog().On(ID_MINUS_90, CONTROL_CLICKED, [this] { OnMinus90(); });
    Dialog().On(ID_PAIRED, CONTROL_CLICKED, [this] { OnPaired(); });
    Dialog().WriteControls();
}

// --- mouse ---------------------------------------------------------------------------------

bool CToolDoors::OnViewMouseMove(unsigned flags, SViewPoint point) {
    const bool used = m_doors.MouseMove(flags, point);
    if (used) {
        LastMouseX = point.x;
        LastMouseY = point.y;
    }
    return used;
}

bool CToolDoors::OnViewLButtonDown(unsigned flags, SViewPoint) { return m_doors.ButtonDown(flags, Mode); }

bool CToolDoors::OnViewLButtonUp(unsigned flags, SViewPoint) { return m_doors.ButtonUp(flags); }

void CToolDoors::DoorSelected(int index) {
    // The check box follows the chosen door, so a later OnPaired starts from that door's flag.
    Paired = m_doors.List().GetAt(index)->paired;
    UpdateDialog();
}

void CToolDoors::Activate() { m_doors.Sync(); }

void CToolDoors::Cancel() { m_doors.Cancel(); }

// --- buttons -------------------------------------------------------------------------------

CBone* CToolDoors::Selected() {
    // Synced first so the index matches the list as it stands now; a negative index means no door
    // is selected.
    m_doors.Sync();
    return m_doors.Selected >= 0 ? m_doors.List().GetAt(m_doors.Selected) : nullptr;
}

void CToolDoors::Changed(const char* label) {
    RedrawViews();
    if (g_pDoc != nullptr) g_pDoc->SaveState(label);
}

void CToolDoors::OnReverse() {
    if (CBone* door = Selected()) door->reversed = !door->reversed;
    // Recorded with or without a door, as the button always did.
    Changed("Set door reversed");
}

void CToolDoors::OnPlus90() {
    if (CBone* door = Selected()) {
        // The angle is never wrapped: four presses from 0 leave 360, not 0. Nothing is recorded
        // when no door is selected.
        door->angle += 90.0f;
        Changed("Set door +90");
    }
}

void CToolDoors::OnMinus90() {
    if (CBone* door = Selected()) {
        door->angle -= 90.0f;
        Changed("Set door -90");
    }
}

void CToolDoors::OnPaired() {
    CBone* door = Selected();
    if (door == nullptr) return;
    OnModeChanged();
    door->paired = Paired;
    Changed("Set door paired");
}

// --- drawing -------------------------------------------------------------------------------

CVector3 CToolDoors::DoorPoint(const CVector3& hinge, float angle, float x, float y, float z) {
    // Degrees become radians; w is the leaf's direction in the floor plane and n the horizontal
    // normal to it. At angle 90, w = (1, 0, 0) and n = (0, 0, -1), so local (3, 0, 9) lands at
    // hinge + (9, 0, -3).
    const double a = static_cast<double>(angle) * std::numbers::pi / 180.0;
    const float s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
    const CVector3 w(s, 0.0f, c), n(c, 0.0f, -s);
    return hinge + n * x + CVector3(0.0f, y, 0.0f) + w * z;
}

std::vector<std::vector<CVector3>> CToolDoors::DoorOutline(const CBone& door) {
    const CVector3 hinge(door.x, door.y, door.z);
    // Reversed puts the tick at +3 along n, otherwise at -3.
    const float h = door.reversed ? kTick : -kTick;
    std::vector<std::vector<CVector3>> leaves{LeafStrip(hinge, door.angle, h)};
    if (door.paired) {
        // The second leaf hangs at the far end of the opening, turned round.
        const CVector3 farHinge = DoorPoint(hinge, door.angle, 0.0f, 0.0f, 2 * kLeafWidth);
        leaves.push_back(LeafStrip(farHinge, door.angle + 180.0f, -h));
    }
    return leaves;
}

void CToolDoors::DrawOverlay(CViewServices& view) {
    m_doors.Sync();
    const COwnedObjArray<CBone>& doors = m_doors.List();
    CPainter& painter = view.Painter();
    const uint32_t doorColour = gamedata::SettingColour(COLOR_SNAP_CROSSHAIR);
    painter.SetPointSize(5.0f);
    // All hinge points are drawn first, then the outlines; selected doors use the fixed highlight
    // colour.
    for (const CBone* door : doors) {
        painter.SetColour(door->selected ? kSelectedColour : doorColour);
        painter.Begin(EPrimitive::Points);
        painter.Vertex(door->x, door->y, door->z);
        painter.End();
    }
    for (const CBone* door : doors) {
        painter.SetColour(door->selected ? kSelectedColour : doorColour);
        for (const std::vector<CVector3>& leaf : DoorOutline(*door)) {
            painter.Begin(EPrimitive::LineStrip);
            for (const CVector3& p : leaf) painter.Vertex(p);
            painter.End();
        }
    }
    // The hovered door's hinge is drawn last and larger, over its normal point.
    if (const CBone* hovered = m_doors.Hovered()) {
        painter.SetColour(gamedata::SettingColour(COLOR_OUTLINE_VERTEX));
        painter.SetPointSize(8.0f);
        painter.Begin(EPrimitive::Points);
        painter.Vertex(hovered->x, hovered->y, hovered->z);
        painter.End();
    }
}
