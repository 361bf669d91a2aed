/*
 * Implements the list editing shared by the point-list tools. MouseMove and ButtonDown give up
 * (return false) when Shift or Ctrl is held or there is no active view; ButtonUp gives up only on
 * Shift or Ctrl. Each hook then calls Sync, so pointers taken from a replaced working state are
 * dropped before use. MouseMove keeps m_hovered current and, while dragging, moves that point.
 * ButtonDown turns the hovered point into a drag, a selection or a deletion by mode, or adds a
 * point. ButtonUp ends the drag and records it. The list is fetched through the member pointer on
 * every call because the working state can be swapped.
 */
#include "tools/BoneListEditor.h"

#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "tools/ViewServices.h"

namespace {
// One static empty array stands in for the list when there is no document or working state, so
// List can always hand out a reference.
COwnedObjArray<CBone>& NoList() {
    static COwnedObjArray<CBone> empty;
    return empty;
}

CVector3 PositionOf(const CBone& bone) { return CVector3(bone.x, bone.y, bone.z); }

// With either modifier held the hooks return false and leave the event to the view.
bool ShiftOrCtrl(unsigned flags) { return (flags & (MK_SHIFT | MK_CONTROL)) != 0; }
}  // namespace

CBoneListEditor::CBoneListEditor(COwnedObjArray<CBone> CState::*list, SHooks hooks)
    : m_list(list), m_hooks(std::move(hooks)) {}

COwnedObjArray<CBone>& CBoneListEditor::List() const {
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return NoList();
    return g_pDoc->workingState->*m_list;
}

void CBoneListEditor::Sync() {
    // The watch also reports a change on its first call, so the first Sync clears hover and drag,
    // which start cleared anyway.
    if (m_watch.Replaced()) {
        m_hovered = nullptr;
        m_drag = false;
    }
    // Any index outside [-1, size) falls back to -1. For example, Selected 3 on a list that shrank
    // to 3 points after an undo becomes -1.
    if (Selected < -1 || Selected >= List().GetSize()) Selected = -1;
}

void CBoneListEditor::Cancel() {
    Sync();
    // Catches a hovered point removed from the list while the state object, and so its serial,
    // stayed the same, which Sync cannot see.
    if (m_hovered != nullptr && !List().Contains(m_hovered)) {
        m_hovered = nullptr;
        m_drag = false;
    }
}

void CBoneListEditor::ClearSelectedFlags() const {
    for (CBone* bone : List()) bone->selected = false;
}

// --- mouse -------------------------------------------------------------------------------

bool CBoneListEditor::MouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = CTool::ActiveView();
    if (ShiftOrCtrl(flags) || view == nullptr) return false;
    Sync();
    const COwnedObjArray<CBone>& list = List();
    if (!view->IsAxisView()) {
        // The free views pick along the ray and leave the drag to the camera.
        m_hovered = nullptr;
        CVector3 nearPoint, farPoint;
        if (view->GetPickSegment(point.x, point.y, nearPoint, farPoint)) {
            // The pick tolerance scales with the camera distance, so the ray picks as widely on
            // screen whether the camera is near or far.
            const float tolerance = -0.01f * view->GetCameraDistance();
            // The first point in list order that lies near the ray wins.
            for (CBone* bone : list)
                if (PointNearLine3D(PositionOf(*bone), nearPoint, farPoint, tolerance)) {
                    m_hovered = bone;
                    break;
                }
        }
        CTool::RedrawViews();
        return false;
    }
    const CVector3 c = view->GetCursorPoint();
    const int axis = view->GetViewAxis();
    if (!m_drag) {
        // PickRadius is 5 pixels in model units; at zoom 2 it gives r = 2.5.
        const float r = gamedata::PickRadius(*view);
        m_hovered = nullptr;
        for (CBone* bone : list)
            if ((PositionOf(*bone) - c).ProjectToAxisPlane(axis).Length() <= r) {
                m_hovered = bone;
                break;
            }
    } else if (m_hovered != nullptr) {
        // In a view along axis 2, a cursor step from (1, 1, 0) to (3, 2, 5) moves the point by (2,
        // 1, 0).
        const CVector3 delta = gamedata::DragDelta(c, m_previous, axis);
        m_hovered->x += delta.x;
        m_hovered->y += delta.y;
        m_hovered->z += delta.z;
    }
    CTool::RedrawViews();
    // Updated on every move, hovering included, so the first drag step is measured from the last
    // move before the button went down.
    m_previous = c;
    return true;
}

bool CBoneListEditor::ButtonDown(unsigned flags, int mode) {
    CViewServices* view = CTool::ActiveView();
    if (ShiftOrCtrl(flags) || view == nullptr) return false;
    Sync();
    // The click is consumed (true) even when there is no document to edit.
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return true;
    switch (mode) {
        case MODE_ADD_MOVE:
            if (!view->IsAxisView()) break;
            // A press on a hovered point starts a drag. A press on empty space adds a point at the
            // cursor.
            if (m_hovered != nullptr) m_drag = true;
            else Add(view->GetCursorPoint());
            break;
        case MODE_SELECT: SelectHovered(); break;
        case MODE_DELETE: DeleteHovered(); break;
        default: break;
    }
    return true;
}

void CBoneListEditor::Add(const CVector3& at) {
    ClearSelectedFlags();
    auto* bone = new CBone();
    bone->x = at.x;
    bone->y = at.y;
    bone->z = at.z;
    // The new point hangs below the current selection (-1 for none) and then becomes the
    // selection, so repeated clicks build a chain. With Selected 2 and 5 points, the new point
    // gets index 5, parent 2, and Selected becomes 5.
    bone->parentIndex = Selected;
    bone->selected = true;
    COwnedObjArray<CBone>& list = List();
    Selected = list.GetSize();
    list.Add(bone);
    // The hook runs before SaveState, so its own changes are part of the recorded state.
    if (m_hooks.created) m_hooks.created(Selected);
    g_pDoc->SaveState("Create Bone");
}

void CBoneListEditor::SelectHovered() {
    ClearSelectedFlags();
    // A click on empty space, or on a pointer the list does not hold, leaves nothing selected.
    Selected = -1;
    if (m_hovered == nullptr) return;
    const int index = List().Find(m_hovered);
    if (index < 0) return;
    m_hovered->selected = true;
    Selected = index;
    if (m_hooks.selected) m_hooks.selected(index);
    CTool::RedrawViews();
}

void CBoneListEditor::DeleteHovered() {
    COwnedObjArray<CBone>& list = List();
    const int removed = m_hovered != nullptr ? list.Find(m_hovered) : -1;
    if (removed >= 0) {
        list.DeleteAt(removed);
        // Children of the removed point become roots. Removing index 1 from parents [-1, 0, 1, 2]
        // leaves the three remaining points with parents [-1, -1, 1].
        for (CBone* bone : list) bone->parentIndex = IndexAfterDelete(bone->parentIndex, removed);
        Selected = IndexAfterDelete(Selected, removed);
        if (m_hooks.deleted) m_hooks.deleted(removed);
    }
    // Recorded also when nothing was under the cursor.
    m_hovered = nullptr;
    m_drag = false;
    g_pDoc->SaveState("Delete Bone");
    CTool::RedrawViews();
}

bool CBoneListEditor::ButtonUp(unsigned flags) {
    if (ShiftOrCtrl(flags)) return false;
    Sync();
    // Sync clears m_drag when the state was replaced, so a drag cut short by undo records nothing.
    if (m_drag) {
        m_drag = false;
        if (g_pDoc != nullptr) g_pDoc->SaveState("Drag Bone");
    }
    CTool::RedrawViews();
    return true;
}
