#pragma once
// "Doors" (tools-panel button 1103, dialog 267): places and edits the doors
// of the Pelmar game data. A door is a CBone in the working state's door
// list: its position is the hinge point on the floor, its angle (degrees,
// never wrapped) turns it, "reversed" opens it to the other side, "paired"
// makes it a double door. Adding, dragging, selecting and deleting work as
// for the bones of the skeleton tool; the buttons turn the selected door by
// +90 or -90 degrees, reverse it and set its "Paired" state. Doors bind no
// vertices and have no animation keys.

#include <vector>

#include "model/Bone.h"
#include "model/Vector3.h"
#include "tools/BoneListEditor.h"
#include "tools/Tool.h"

class CToolDoors : public CTool {
public:
    // Dialog 267.
    enum {
        ID_ADD_MOVE = 1271,  // first of the three mode radio buttons, 1271 to 1273
        ID_REVERSE = 1161,
        ID_PLUS_90 = 1162,
        ID_MINUS_90 = 1163,
        ID_PAIRED = 1003,
        ID_TITLE = 1301,
        ID_MODE_TEXT = 1302,
    };
    enum { MODE_ADD_MOVE, MODE_SELECT, MODE_DELETE };

    CToolDoors();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    void Cancel() override;

    // The buttons and the check box.
    void OnReverse();
    void OnPlus90();
    void OnMinus90();
    void OnPaired();

    // The outline of a door as drawn: a leaf 9 wide and 20 high on the hinge
    // point with a mark to the middle of its free edge and a tick of 3 to the
    // opening side; a paired door has a second leaf meeting the first at
    // q + 9 w. One line strip per leaf.
    static std::vector<std::vector<CVector3>> DoorOutline(const CBone& door);
    // A local point (X, Y, Z) of a door at hinge q and angle a (degrees):
    // q + X n + Y up + Z w, with w = (sin a, 0, cos a), n = (cos a, 0, -sin a).
    static CVector3 DoorPoint(const CVector3& hinge, float angle, float x, float y, float z);

    int Mode = MODE_ADD_MOVE;
    bool Paired = false;  // the "Paired" check box

    int SelectedDoor() const { return m_doors.Selected; }
    CBone* HoveredDoor() const { return m_doors.Hovered(); }

private:
    // The selected door, or null.
    CBone* Selected();
    // Redraws and records label after a change of the selected door.
    void Changed(const char* label);
    void DoorSelected(int index);

    CBoneListEditor m_doors;
};
