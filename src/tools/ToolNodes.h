#pragma once
// "Nodes" (tools-panel button 1100, dialog 264): edits the navigation data
// of the Pelmar game beside the mesh: path nodes and the walls between
// them, and assigns walls to build parts (the model's groups). Everything is
// picked on the ground plane, so the Top view is where the tool is meant to
// be used; the other axis views work as well, the free views are left to
// the camera. After every change of nodes or walls the node links (which
// nodes see which past the walls) are recomputed.
//
// Modes (the dialog's radio buttons): Add Node (a click on a node drags
// it), Delete Node, Add Wall (a chain of walls click by click; the first end
// snaps to an existing end), Delete Wall, Move Wall (drags every wall end
// under the cursor), and three ways to assign a wall's build part: the last
// group holding a selected triangle (index + 1), 0, or -1.

#include <cstdint>
#include <vector>

#include "model/Vector3.h"
#include "tools/GameDataRefs.h"
#include "tools/Tool.h"
#include "tools/WallChainEditor.h"

class CNode;

class CToolNodes : public CTool {
public:
    // Dialog 264: the eight mode radio buttons, 1181 to 1188.
    enum { ID_ADD_NODE = 1181, ID_TITLE = 1301, ID_MODE_TEXT = 1302 };
    enum {
        MODE_ADD_NODE,
        MODE_DELETE_NODE,
        MODE_ADD_WALL,
        MODE_DELETE_WALL,
        MODE_MOVE_WALL,
        MODE_ASSIGN_BUILDPART,
        MODE_ASSIGN_BUILDPART_0,
        MODE_ASSIGN_BUILDPART_MINUS_1,
    };

    CToolNodes();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    void Cancel() override;

    // How a wall is drawn for its build part: -1 light green; 0, -2 and -3
    // light orange; a group's index + 1 magenta, or light red and twice as
    // wide when that group holds a selected triangle (groupSelected[i]:
    // group i does). Width in pixels.
    static void WallStyle(int buildPart, const std::vector<bool>& groupSelected, uint32_t& colour, float& width);

    int Mode = MODE_ADD_NODE;

    // --- state a test may read ------------------------------------------------------------
    CNode* HoveredNode() const { return m_hoveredNode; }
    bool IsDraggingNode() const { return m_nodeDrag; }
    const CWallChainEditor& Walls() const { return m_walls; }

private:
    void Sync();
    void MoveNodes(const CVector3& c, float r, const CVector3& delta);
    void PressAddNode(const CVector3& c);
    void PressDeleteNode();
    // The three Assign modes on the hovered wall.
    void PressAssign();

    CWallChainEditor m_walls;
    CStateWatch m_watch;
    CNode* m_hoveredNode = nullptr;
    bool m_nodeDrag = false;
    CVector3 m_previous;  // the cursor point of the previous mouse move
};
