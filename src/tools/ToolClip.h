#pragma once
// The "Clip Tool" panel (dialog 263; its tools-panel button 1104 stays
// hidden, the command 1104 makes it current): cuts the selected triangles
// along a plane. The artist drags a line in an axis view; the plane through
// it along the view direction shows as a triangle of three grips A, B, C,
// which can be dragged afterwards. "Clip" (and Enter) splits, in each
// selected triangle of a visible group, the first edge crossing the plane
// (SplitEdge), and records "Clip". Nothing is removed.

#include "model/Vector3.h"
#include "tools/Tool.h"

class CGroup;

class CToolClip : public CTool {
public:
    enum { ID_GROUP_BOX = 1905, ID_CLIP = 1161 };
    // BusyState: what the left button is doing.
    enum { DRAG_NONE = 0, DRAG_LINE = 1, DRAG_GRIP = 2 };

    CToolClip();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    void Cancel() override;
    // "Clip", Enter in the dialog and in a view.
    void OnOK() override;

    // The plane's unit normal, (A - B) x (A - C) normalised (zero when the grips are in line).
    CVector3 PlaneNormal() const;
    // Splits the crossing edges of the selected triangles of one group; the number of splits.
    int ClipGroup(CGroup& group);

    CVector3 Grips[3];   // A, B, C
    int HoveredGrip = -1;
};
