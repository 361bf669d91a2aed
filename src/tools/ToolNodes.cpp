/*
 * Edits the working state's path nodes and walls from mouse events in axis views, dispatching each
 * move, press and release on Mode. Nodes are handled here; walls go to a CWallChainEditor bound to
 * CState::walls, which tracks the hovered wall and wall drags. Every handler calls Sync first, so
 * a replaced state drops the hovered node and any node drag before either is used. A node drag
 * starts with a press on a hovered node in Add Node mode, follows the cursor on each move, and
 * becomes one undo step on release. DrawOverlay paints the nodes, their links, the walls styled by
 * WallStyle, and the hover marks.
 */
#include "tools/ToolNodes.h"

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Node.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kNodesDialogTemplate = 264;
// The texts follow the MODE_* order. The constructor gives radio i the id ID_ADD_NODE + i, so Mode
// is also the index into this table.
const char* const kModeTexts[8] = {"Add Node",         "Delete Node",        "Add Wall",
                                   "Delete Wall",      "Move Wall",          "Assign Buildpart",
                                   "Assign Buildpart 0", "Assign Buildpart -1"};

// For every group of the working state: whether it holds a selected triangle.
std::vector<bool> GroupsWithSelection() {
    // Empty without a document or working state. WallStyle bound-checks its index, so it then
    // draws every positive build part as unselected.
    std::vector<bool> selected;
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return selected;
    for (const CGroup* group : g_pDoc->workingState->groups) {
        bool any = false;
        for (const CTriangle* triangle : group->triangles)
            if (triangle->selected) {
                any = true;
                break;
            }
        selected.push_back(any);
    }
    return selected;
}

// Returns nullptr without a document or working state; every caller returns early on it.
COwnedObjArray<CNode>* Nodes() {
    return g_pDoc != nullptr && g_pDoc->workingState != nullptr ? &g_pDoc->workingState->nodes : nullptr;
}
}  // namespace

CToolNodes::CToolNodes()
    : CTool(kNodesDialogTemplate),
      m_walls({&CState::walls, "Create Wall", "Delete Wall", "Drag Wall Node", true}) {
    std::vector<SControlSpec> controls = {{ID_TITLE, EControlKind::Label, "Nodes (Pelmar)"},
                                          {ID_MODE_TEXT, EControlKind::Label, "Mode:"}};
    for (int mode = 0; mode < 8; ++mode) controls.push_back({ID_ADD_NODE + mode, EControlKind::Radio, kModeTexts[mode]});
    Dialog().SetControls(std::move(controls));
    Dialog().BindRadio(ID_ADD_NODE, Mode);
    // All eight radios go to the same handler.
    for (int mode = 0; mode < 8; ++mode) Dialog().On(ID_ADD_NODE + mode, CONTROL_CLICKED, [this] { OnModeChanged(); });
    Dialog().WriteControls();
}

// When the watch reports a replaced state, the hovered node may point into the old one, so it and
// the node drag are dropped.
void CToolNodes::Sync() {
    m_walls.Sync();
    if (m_watch.Replaced()) {
        m_hoveredNode = nullptr;
        m_nodeDrag = false;
    }
}

// --- mouse -----------------------------------------------------------------------------------

bool CToolNodes::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = gamedata::AxisViewForHook(flags);
    if (view == nullptr) return false;
    Sync();
    const CVector3 c = view->GetCursorPoint();
    const float r = gamedata::PickRadius(*view);
    // m_previous is set at the end of this method, so each move applies only the motion since the
    // previous event.
    const CVector3 delta = gamedata::DragDelta(c, m_previous, view->GetViewAxis());
    m_walls.BeginMove();
    switch (Mode) {
        case MODE_ADD_NODE:
        case MODE_DELETE_NODE: MoveNodes(c, r, delta); break;
        case MODE_ADD_WALL: m_walls.TrackAdd(c, r); break;
        case MODE_MOVE_WALL: m_walls.TrackMove(c, r, delta); break;
        // Delete Wall and the three Assign modes only pick the wall under the cursor. Their press
        // then acts on m_walls.Hovered().
        default: m_walls.PickSegment(c, r); break;
    }
    view->Redraw();
    m_previous = c;
    LastMouseX = point.x;
    LastMouseY = point.y;
    return true;
}

void CToolNodes::MoveNodes(const CVector3& c, float r, const CVector3& delta) {
    COwnedObjArray<CNode>* nodes = Nodes();
    if (nodes == nullptr) return;
    // During a drag the hovered node is moved by delta without re-picking, so it stays the dragged
    // node even when another node passes under the cursor. Links are rebuilt on each step because
    // they depend on node positions.
    if (m_nodeDrag && m_hoveredNode != nullptr) {
        m_hoveredNode->x += delta.x;
        m_hoveredNode->y += delta.y;
        m_hoveredNode->z += delta.z;
        g_pDoc->RebuildNodeLinks();
        RedrawViews();
        return;
    }
    // Otherwise the first node in array order whose ground position (x, z) lies within r of the
    // cursor becomes hovered, or none.
    m_hoveredNode = nullptr;
    for (CNode* node : *nodes)
        if (gamedata::WithinOnGround(node->x, node->z, c, r)) {
            m_hoveredNode = node;
            break;
        }
}

bool CToolNodes::OnViewLButtonDown(unsigned flags, SViewPoint) {
    CViewServices* view = gamedata::AxisViewForHook(flags);
    if (view == nullptr) return false;
    Sync();
    // The click is still consumed when there is no state.
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return true;
    const CVector3 c = view->GetCursorPoint();
    switch (Mode) {
        case MODE_ADD_NODE: PressAddNode(c); break;
        case MODE_DELETE_NODE: PressDeleteNode(); break;
        case MODE_ADD_WALL: m_walls.PressAdd(c); break;
        case MODE_DELETE_WALL: m_walls.PressDelete(); break;
        case MODE_MOVE_WALL: m_walls.PressMove(); break;
        default: PressAssign(); break;
    }
    return true;
}

void CToolNodes::PressAddNode(const CVector3& c) {
    // A press on an existing node drags it instead of adding a second node on top of it.
    if (m_hoveredNode != nullptr) {
        m_nodeDrag = true;
        return;
    }
    auto* node = new CNode();
    node->x = c.x;
    node->y = c.y;
    node->z = c.z;
    g_pDoc->workingState->nodes.Add(node);
    g_pDoc->RebuildNodeLinks();
    g_pDoc->SaveState("Create Node");
}

void CToolNodes::PressDeleteNode() {
    CNode* node = m_hoveredNode;
    if (node == nullptr) return;
    // The node is taken out of each linked node's list before it is deleted, so no list keeps a
    // pointer to it. A self link is skipped.
    for (CNode* seen : node->links)
        if (seen != node) seen->links.Remove(node);
    g_pDoc->workingState->nodes.Remove(node);
    delete node;
    m_hoveredNode = nullptr;
    m_nodeDrag = false;
    g_pDoc->RebuildNodeLinks();
    g_pDoc->SaveState("Delete Node");
}

void CToolNodes::PressAssign() {
    CWall* wall = m_walls.Hovered();
    if (wall == nullptr) return;
    if (Mode == MODE_ASSIGN_BUILDPART) {
        // For example, groups selected as [false, true, true, false] give last = 2 and build part
        // 3. With no group selected nothing changes and no undo step is saved.
        const std::vector<bool> selected = GroupsWithSelection();
        int last = -1;
        for (int i = 0; i < static_cast<int>(selected.size()); ++i)
            if (selected[i]) last = i;
        if (last < 0) return;
        wall->buildPart = last + 1;
    } else {
        // This branch is reached only in modes 6 and 7: Assign Buildpart 0 sets 0, Assign
        // Buildpart -1 sets -1.
        wall->buildPart = Mode == MODE_ASSIGN_BUILDPART_0 ? 0 : -1;
    }
    g_pDoc->RebuildNodeLinks();
    RedrawViews();
    Host().RefreshPanels(PANEL_GROUPS);
    g_pDoc->SaveState("Assign Wall Buildpart");
}

bool CToolNodes::OnViewLButtonUp(unsigned flags, SViewPoint) {
    if (gamedata::AxisViewForHook(flags) == nullptr) return false;
    Sync();
    // A node drag ends as a single "Drag Node" step covering all its moves; otherwise the release
    // goes to the wall editor.
    if (m_nodeDrag) {
        m_nodeDrag = false;
        if (g_pDoc != nullptr) g_pDoc->SaveState("Drag Node");
    } else {
        m_walls.ReleaseDrag();
    }
    return true;
}

// --- life ------------------------------------------------------------------------------------

void CToolNodes::Activate() { Sync(); }

void CToolNodes::Cancel() {
    // The wall editor is told whether Add Wall is the current mode.
    m_walls.Cancel(Mode == MODE_ADD_WALL);
    if (m_watch.Replaced()) {
        m_hoveredNode = nullptr;
        m_nodeDrag = false;
        return;
    }
    COwnedObjArray<CNode>* nodes = Nodes();
    // The hovered node is kept only while it is still in the node array.
    if (m_hoveredNode != nullptr && (nodes == nullptr || !nodes->Contains(m_hoveredNode))) {
        m_hoveredNode = nullptr;
        m_nodeDrag = false;
    }
}

// --- drawing ---------------------------------------------------------------------------------

void CToolNodes::WallStyle(int buildPart, const std::vector<bool>& groupSelected, uint32_t& colour, float& width) {
    width = 1.0f;
    if (buildPart == -1) {
        colour = gamedata::Rgb(128, 255, 128);  // (0.5, 1.0, 0.5)
    } else if (buildPart == 0 || buildPart == -2 || buildPart == -3) {
        colour = gamedata::Rgb(255, 204, 179);  // (1.0, 0.8, 0.7)
    } else if (buildPart >= 1 && buildPart <= static_cast<int>(groupSelected.size()) && groupSelected[buildPart - 1]) {
        colour = gamedata::Rgb(255, 128, 128);  // (1.0, 0.5, 0.5)
        width = 2.0f;
    } else {
        colour = gamedata::Rgb(255, 26, 230);  // (1.0, 0.1, 0.9)
    }
}

void CToolNodes::DrawOverlay(CViewServices& view) {
    Sync();
    COwnedObjArray<CNode>* nodes = Nodes();
    if (nodes == nullptr) return;
    CPainter& painter = view.Painter();
    const uint32_t nodeColour = gamedata::SettingColour(COLOR_VERTEX_MOVE);
    const uint32_t markColour = gamedata::SettingColour(COLOR_OUTLINE_VERTEX);

    // The nodes and the lines of sight between them.
    painter.SetColour(nodeColour);
    painter.SetPointSize(5.0f);
    painter.Begin(EPrimitive::Points);
    for (const CNode* node : *nodes) painter.Vertex(node->x, node->y, node->z);
    painter.End();
    painter.Begin(EPrimitive::Lines);
    for (const CNode* node : *nodes)
        for (const CNode* seen : node->links) {
            painter.Vertex(node->x, node->y, node->z);
            painter.Vertex(seen->x, seen->y, seen->z);
        }
    painter.End();

    // What the cursor is on.
    if (m_hoveredNode != nullptr) {
        painter.SetColour(markColour);
        painter.SetPointSize(8.0f);
        painter.Begin(EPrimitive::Points);
        painter.Vertex(m_hoveredNode->x, m_hoveredNode->y, m_hoveredNode->z);
        painter.End();
    }
    m_walls.DrawMarks(painter, markColour);

    // The walls by build part; their ends in the colour of the last wall.
    const COwnedObjArray<CWall>& walls = m_walls.List();
    // Groups are scanned at most once, and only when some wall has a positive build part;
    // otherwise the empty vector makes every such test false.
    std::vector<bool> groupSelected;
    for (const CWall* wall : walls)
        if (wall->buildPart >= 1) {
            groupSelected = GroupsWithSelection();
            break;
        }
    for (const CWall* wall : walls) {
        uint32_t colour = 0;
        float width = 1.0f;
        WallStyle(wall->buildPart, groupSelected, colour, width);
        painter.SetColour(colour);
        painter.SetLineWidth(width);
        painter.Begin(EPrimitive::Lines);
        painter.Vertex(wall->x1, wall->y1, wall->z1);
        painter.Vertex(wall->x2, wall->y2, wall->z2);
        painter.End();
    }
    // The wall loop may leave the width at 2, so it is reset before the ends are drawn.
    painter.SetLineWidth(1.0f);
    painter.SetPointSize(5.0f);
    painter.Begin(EPrimitive::Points);
    for (const CWall* wall : walls) {
        painter.Vertex(wall->x1, wall->y1, wall->z1);
        painter.Vertex(wall->x2, wall->y2, wall->z2);
    }
    painter.End();

    // The hovered wall is drawn last, 3 pixels wide over its styled line, and the width is
    // restored afterwards.
    if (const CWall* hovered = m_walls.Hovered()) {
        painter.SetColour(markColour);
        painter.SetLineWidth(3.0f);
        painter.Begin(EPrimitive::Lines);
        painter.Vertex(hovered->x1, hovered->y1, hovered->z1);
        painter.Vertex(hovered->x2, hovered->y2, hovered->z2);
        painter.End();
        painter.SetLineWidth(1.0f);
    }
}
