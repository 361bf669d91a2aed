#pragma once
// "Fences" (tools-panel button 1101, dialog 265): draws, moves and deletes
// the fence segments of the Pelmar game data, the same way the nodes tool
// edits walls: Add Fence draws a chain click by click (the first end snaps
// to an existing end), Delete Fence removes the segment under the cursor,
// Move Fence drags every segment end under the cursor. Fences keep build
// part -1 and never block the node links.

#include "model/Vector3.h"
#include "tools/Tool.h"
#include "tools/WallChainEditor.h"

class CToolFences : public CTool {
public:
    // Dialog 265: the three mode radio buttons, 1181 to 1183.
    enum { ID_ADD_FENCE = 1181, ID_TITLE = 1301, ID_MODE_TEXT = 1302 };
    enum { MODE_ADD_FENCE, MODE_DELETE_FENCE, MODE_MOVE_FENCE };

    CToolFences();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    void Cancel() override;

    // The colour of the fences (0.2, 0.1, 1.0).
    static uint32_t FenceColour();

    int Mode = MODE_ADD_FENCE;

    const CWallChainEditor& Fences() const { return m_fences; }

private:
    CWallChainEditor m_fences;
    CVector3 m_previous;  // the cursor point of the previous mouse move
};
