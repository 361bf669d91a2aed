#pragma once
// "Skeleton" (tools-panel button 1102, dialog 266): builds the bone
// skeleton and binds vertices to bones. Add/Move Bone clicks a chain of
// bones in the axis views (each new bone hangs below the selected one) and
// drags bones; Select Bone and Delete Bone also work in the free views,
// where a drag still turns the camera. "Assign" binds the selected vertices
// to the selected bone, "Select Assigned" and "Select Unassigned" select
// vertices by binding, "Insert Before" puts a new bone between the selected
// bone and its parent.
//
// Bone indices are kept consistent everywhere they are used: vertex
// bindings, parent indices, and the keys of every animation frame (key j
// belongs to bone j), so that a document edited here still opens.

#include "tools/BoneListEditor.h"
#include "tools/Tool.h"

class CToolSkeleton : public CTool {
public:
    // Dialog 266.
    enum {
        ID_ADD_MOVE = 1271,  // first of the three mode radio buttons, 1271 to 1273
        ID_ASSIGN = 1161,
        ID_SELECT_ASSIGNED = 1162,
        ID_SELECT_UNASSIGNED = 1163,
        ID_INSERT_BEFORE = 1164,
        ID_TITLE = 1301,
        ID_MODE_TEXT = 1302,
    };
    enum { MODE_ADD_MOVE, MODE_SELECT, MODE_DELETE };

    CToolSkeleton();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    void Cancel() override;

    // The four buttons.
    void OnAssign();
    void OnSelectAssigned();
    void OnSelectUnassigned();
    void OnInsertBefore();

    int Mode = MODE_ADD_MOVE;
    // The selected bone's index, -1 for none (kept while the tool is not current).
    int SelectedBone() const { return m_bones.Selected; }
    void SetSelectedBone(int index) { m_bones.Selected = index; }
    CBone* HoveredBone() const { return m_bones.Hovered(); }

private:
    // Selects the visible vertices bound to bone (-1: the unbound ones).
    void SelectBoundTo(int bone);
    void BoneDeleted(int index);

    CBoneListEditor m_bones;
};

// The animation keys kept in step with the bone list of the working state
// (key j of every frame belongs to bone j); each call ends with every key
// pointing at the bone of its index.
namespace skeleton_keys {
// A rest key (identity rotation, the bone's position) for the bone at index
// in every frame; frames that lack keys before it get rest keys too.
void InsertRestKeys(int index);
// Removes key index from every frame (the bone at index was deleted).
void RemoveKeys(int index);
}  // namespace skeleton_keys
