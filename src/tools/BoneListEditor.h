#pragma once
// The editing that the skeleton tool (bones) and the doors tool (doors)
// share on a list of CBone objects of the working state: hovering (within
// 5 pixels of the cursor in the axis views, along the pick ray in the free
// views), adding a point that hangs below the selected one ("Create Bone"),
// dragging it ("Drag Bone"), selecting it, and deleting it ("Delete Bone",
// parent indices and the selection re-indexed). What follows from an edit
// beyond the list (vertex bindings, animation keys, the doors' check box)
// is left to the tool through the hooks.

#include <functional>

#include "model/Bone.h"
#include "model/Vector3.h"
#include "platform/ObArray.h"
#include "tools/GameDataRefs.h"
#include "tools/Tool.h"

class CState;

class CBoneListEditor {
public:
    enum { MODE_ADD_MOVE, MODE_SELECT, MODE_DELETE };

    struct SHooks {
        // After a point was appended at index, before "Create Bone" is recorded.
        std::function<void(int index)> created;
        // After the point at index was deleted and the list re-indexed,
        // before "Delete Bone" is recorded.
        std::function<void(int index)> deleted;
        // After a click selected the point at index.
        std::function<void(int index)> selected;
    };

    CBoneListEditor(COwnedObjArray<CBone> CState::*list, SHooks hooks);

    // The list in the working state (empty when there is no document).
    COwnedObjArray<CBone>& List() const;

    // The mouse hooks (the tool's own, by mode 0 add/move, 1 select, 2 delete).
    bool MouseMove(unsigned flags, SViewPoint point);
    bool ButtonDown(unsigned flags, int mode);
    bool ButtonUp(unsigned flags);
    // Forgets a hovered point the list no longer holds (ending its drag)
    // and a selection outside the list.
    void Cancel();
    // The same check every hook makes first; drops everything after a
    // replacement of the working state.
    void Sync();

    // The rule of a deletion at removed for every index into the list:
    // greater indices move down by one, the removed one becomes -1.
    static int IndexAfterDelete(int index, int removed) {
        return index > removed ? index - 1 : (index == removed ? -1 : index);
    }
    // Clears the selected flag of every point.
    void ClearSelectedFlags() const;

    int Selected = -1;  // index of the selected point, -1 for none
    CBone* Hovered() const { return m_hovered; }
    bool IsDragging() const { return m_drag; }

private:
    void Add(const CVector3& at);
    void SelectHovered();
    void DeleteHovered();

    COwnedObjArray<CBone> CState::*m_list;
    SHooks m_hooks;
    CStateWatch m_watch;
    CBone* m_hovered = nullptr;
    bool m_drag = false;
    CVector3 m_previous;  // the cursor point of the previous mouse move
};
