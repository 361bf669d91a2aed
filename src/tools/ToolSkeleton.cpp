/*
 * Implements the skeleton tool. Adding, moving, picking and deleting bones are handed to m_bones,
 * a bone list editor whose hooks keep animation keys and vertex bindings in step with bone
 * indices: an insert adds rest keys, and a delete renumbers bindings and removes keys. The buttons
 * bind the selected vertices to the selected bone, select the vertices bound to a bone or to none,
 * or insert a bone halfway between the selected bone and its parent. m_bones.Sync runs before its
 * Selected value is read. The overlay draws the bones, the parent links, the hovered bone and a
 * line from each vertex to its bone.
 */
#include "tools/ToolSkeleton.h"

#include <memory>
#include <unordered_map>

#include "animation/Animation.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/GameDataRefs.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kSkeletonDialogTemplate = 266;
constexpr uint32_t kSelectedColour = gamedata::Rgb(255, 80, 80);
constexpr uint32_t kBindingColour = gamedata::Rgb(255, 200, 100);
constexpr uint8_t kBindingAlpha = 150;

// Returns nullptr when there is no document, and the helpers below then do nothing.
CState* Working() { return g_pDoc != nullptr ? g_pDoc->workingState : nullptr; }

CAnimation::Frame::Key RestKey(CBone* bone) {
    // The key takes the bone's current position as its rest position. All other fields keep their
    // default values.
    CAnimation::Frame::Key key;
    key.Bone = bone;
    key.Position = CVector3(bone->x, bone->y, bone->z);
    return key;
}

using CKeyBlock = CAnimationKeys::Block;
// Blocks of keys that frames share, each changed once for every frame
// sharing it: the changed block by the block it was made from.
using ChangedBlocks = std::unordered_map<const CKeyBlock*, std::shared_ptr<const CKeyBlock>>;

// Key k animates bone k (none past the bones).
CBone* BoneOfKey(const CState& state, int k) { return k < state.bones.GetSize() ? state.bones.GetAt(k) : nullptr; }

// Points the keys a list holds itself at their bones.
void RebindOwnKeys(CAnimationKeys& keys, const CState& state) {
    CKeyBlock& own = keys.OwnKeys();
    // OwnKeyIndex maps a slot in the list's own block to its key index, and that index names the
    // bone.
    for (int slot = 0; slot < own.GetCount(); ++slot) own.GetAt(slot).Bone = BoneOfKey(state, keys.OwnKeyIndex(slot));
}

// A copy of block changed by change, its keys pointed at their bones.
template <class Change>
std::shared_ptr<const CKeyBlock> ChangedBlock(const CKeyBlock& block, const CState& state, Change change) {
    auto changed = std::make_shared<CKeyBlock>();
    // One extra slot is reserved for the key an insert adds.
    changed->Reserve(block.GetCount() + 1);
    for (int k = 0; k < block.GetCount(); ++k) changed->Add(block.GetAt(k));
    change(*changed);
    // Bones are rebound by their index after the change, because an insert or removal shifts every
    // later key.
    for (int k = 0; k < changed->GetCount(); ++k) changed->GetAt(k).Bone = BoneOfKey(state, k);
    return changed;
}

// The keys of every frame of every animation, to change in place.
template <class Visit>
void ForEachFrameKeys(CState& state, Visit visit) {
    for (CAnimation* animation : state.animations)
        for (int f = 0; f < animation->Frames.GetCount(); ++f) visit(animation->Frames.GetAt(f).Keys);
}
}  // namespace

namespace skeleton_keys {
// A frame sharing a block of keys gets the new bone's rest key in a copy of
// that block made once for all the frames sharing it, so a bone added to a
// long animation costs about its new keys, not a copy of every key.
void InsertRestKeys(int index) {
    CState* state = Working();
    // index must name a bone that already exists, because its rest key is read from the bone list.
    if (state == nullptr || index < 0 || index >= state->bones.GetSize()) return;
    const CAnimation::Frame::Key rest = RestKey(state->bones.GetAt(index));
    ChangedBlocks widened;
    ForEachFrameKeys(*state, [&](CAnimationKeys& keys) {
        // A list shorter than index is padded with rest keys up to and including index. For
        // example, a count of 2 with index 4 adds keys 2, 3 and 4. A list with exactly index keys
        // takes the insert below, which appends.
        if (keys.GetCount() < index) {
            while (keys.GetCount() <= index) keys.Add(RestKey(state->bones.GetAt(keys.GetCount())));
        } else if (keys.IsShared()) {
            // The first frame that uses a shared block builds the widened copy, and later frames
            // that use the same block get that copy.
            std::shared_ptr<const CKeyBlock>& block = widened[keys.SharedBlock().get()];
            if (!block)
                block = ChangedBlock(*keys.SharedBlock(), *state, [&](CKeyBlock& b) { b.InsertAt(index, rest); });
            keys.InsertKey(index, rest, block);
        } else {
            keys.InsertKey(index, rest, nullptr);
        }
        RebindOwnKeys(keys, *state);
    });
}

void RemoveKeys(int index) {
    CState* state = Working();
    // There is no upper bound check because the bone has already been removed from the list.
    if (state == nullptr || index < 0) return;
    ChangedBlocks narrowed;
    ForEachFrameKeys(*state, [&](CAnimationKeys& keys) {
        // Frames whose keys stop before index have nothing to remove.
        if (index >= keys.GetCount()) return;
        std::shared_ptr<const CKeyBlock> block;
        if (keys.IsShared()) {
            std::shared_ptr<const CKeyBlock>& made = narrowed[keys.SharedBlock().get()];
            if (!made) made = ChangedBlock(*keys.SharedBlock(), *state, [&](CKeyBlock& b) { b.RemoveAt(index); });
            block = made;
        }
        keys.RemoveKey(index, std::move(block));
        RebindOwnKeys(keys, *state);
    });
}
}  // namespace skeleton_keys

// The hooks run insert first and delete second. The delete hook needs this tool to renumber the
// vertex bindings.
CToolSkeleton::CToolSkeleton()
    : CTool(kSkeletonDialogTemplate),
      m_bones(&CState::bones, CBoneListEditor::SHooks{[](int index) { skeleton_keys::InsertRestKeys(index); },
                                                      [this](int index) { BoneDeleted(index); }, nullptr}) {
    Dialog().SetControls({
        {ID_TITLE, EControlKind::Label, "Skeleton"},
        {ID_MODE_TEXT, EControlKind::Label, "Mode:"},
        {ID_ADD_MOVE, EControlKind::Radio, "Add/Move Bone"},
        {ID_ADD_MOVE + 1, EControlKind::Radio, "Select Bone"},
        {ID_ADD_MOVE + 2, EControlKind::Radio, "Delete Bone"},
        {ID_ASSIGN, EControlKind::Button, "Assign"},
        {ID_SELECT_ASSIGNED, EControlKind::Button, "Select Assigned"},
        {ID_SELECT_UNASSIGNED, EControlKind::Button, "Select Unassigned"},
        {ID_INSERT_BEFORE, EControlKind::Button, "Insert Before"},
    });
    Dialog().BindRadio(ID_ADD_MOVE, Mode);
    // The three mode radios use consecutive IDs and share one handler.
    for (int mode = 0; mode < 3; ++mode) Dialog().On(ID_ADD_MOVE + mode, CONTROL_CLICKED, [this] { OnModeChanged(); });
    Dialog().On(ID_ASSIGN, CONTROL_CLICKED, [this] { OnAssign(); });
    Dialog().On(ID_SELECT_ASSIGNED, CONTROL_CLICKED, [this] { OnSelectAssigned(); });
    Dialog().On(ID_SELECT_UNASSIGNED, CONTROL_CLICKED, [this] { OnSelectUnassigned(); });
    Dialog().On(ID_INSERT_BEFORE, CONTROL_CLICKED, [this] { OnInsertBefore(); });
    // Pushes the initial Mode into the radios.
    Dialog().WriteControls();
}

// --- mouse ---------------------------------------------------------------------------------

bool CToolSkeleton::OnViewMouseMove(unsigned flags, SViewPoint point) {
    // The last mouse position is recorded only when the editor used the move.
    const bool used = m_bones.MouseMove(flags, point);
    if (used) {
        LastMouseX = point.x;
        LastMouseY = point.y;
    }
    return used;
}

bool CToolSkeleton::OnViewLButtonDown(unsigned flags, SViewPoint) { return m_bones.ButtonDown(flags, Mode); }

bool CToolSkeleton::OnViewLButtonUp(unsigned flags, SViewPoint) { return m_bones.ButtonUp(flags); }

void CToolSkeleton::BoneDeleted(int index) {
    CState* state = Working();
    // Bindings are renumbered before the keys are removed, and both follow the bone list the
    // editor has just shortened.
    for (CVertex* vertex : state->vertices) vertex->boneIndex = CBoneListEditor::IndexAfterDelete(vertex->boneIndex, index);
    skeleton_keys::RemoveKeys(index);
}

void CToolSkeleton::Activate() { m_bones.Sync(); }

void CToolSkeleton::Cancel() { m_bones.Cancel(); }

// --- buttons -------------------------------------------------------------------------------

void CToolSkeleton::OnAssign() {
    CState* state = Working();
    if (state == nullptr) return;
    // Sync is needed before Selected is read.
    m_bones.Sync();
    if (g_pDoc->selectedVertices.IsEmpty()) return;
    for (CVertex* vertex : g_pDoc->selectedVertices) vertex->boneIndex = m_bones.Selected;
    RedrawViews();
    // One undo step: the history restores whole snapshots, so a binding left
    // out of one would be lost by an undo and a redo.
    g_pDoc->SaveState("Assign");
}

void CToolSkeleton::SelectBoundTo(int bone) {
    CState* state = Working();
    if (state == nullptr) return;
    // Clears the selection, then selects each visible vertex whose bone index, checked against the
    // bone count, equals bone. No undo step is recorded here.
    g_pDoc->SelectNone();
    const int boneCount = state->bones.GetSize();
    for (CVertex* vertex : state->vertices)
        if (vertex->visible && vertex->BoneIndexIn(boneCount) == bone) vertex->selected = true;
    g_pDoc->RebuildSelection();
    RedrawViews();
}

void CToolSkeleton::OnSelectAssigned() {
    m_bones.Sync();
    SelectBoundTo(m_bones.Selected);
}

// -1 picks out the vertices that BoneIndexIn reports as unbound.
void CToolSkeleton::OnSelectUnassigned() { SelectBoundTo(-1); }

void CToolSkeleton::OnInsertBefore() {
    CState* state = Working();
    if (state == nullptr) return;
    m_bones.Sync();
    COwnedObjArray<CBone>& bones = state->bones;
    const int s = m_bones.Selected;
    // Only a selected bone whose parent index is within range can have a bone inserted above it.
    if (s < 0 || !bones.GetAt(s)->HasParentIn(bones.GetSize())) {
        Host().MessageBox("Select a bone with parent", "", EMsgIcon::Warning, EMsgButtons::Ok);
        return;
    }
    CBone* child = bones.GetAt(s);
    const int p = child->parentIndex;
    const CBone* parent = bones.GetAt(p);
    // For example, a parent at (0,0,0) and a child at (2,4,6) give a new bone at (1,2,3).
    const CVector3 middle((parent->x + child->x) / 2, (parent->y + child->y) / 2, (parent->z + child->z) / 2);
    for (CVertex* vertex : state->vertices)
        if (vertex->boneIndex >= s) ++vertex->boneIndex;
    for (CBone* bone : bones)
        if (bone->parentIndex >= s) ++bone->parentIndex;
    auto* inserted = new CBone();
    inserted->x = middle.x;
    inserted->y = middle.y;
    inserted->z = middle.z;
    inserted->selected = true;
    // p was read before the shift. For s=3 and p=1 the new bone keeps parent 1. For p=5 it gets 6.
    inserted->parentIndex = p >= s ? p + 1 : p;
    // The old bone moves to s + 1 and hangs below the new one at s.
    child->parentIndex = s;
    bones.InsertAt(s, inserted);
    // Rest keys go in at s after the bone is inserted, because InsertRestKeys reads the new bone's
    // position and shifts the old keys along with their bones.
    skeleton_keys::InsertRestKeys(s);
    g_pDoc->SaveState("Create Bone");
    RedrawViews();
}

// --- drawing -------------------------------------------------------------------------------

void CToolSkeleton::DrawOverlay(CViewServices& view) {
    m_bones.Sync();
    CState* state = Working();
    if (state == nullptr || state->bones.IsEmpty()) return;
    const COwnedObjArray<CBone>& bones = state->bones;
    const int boneCount = bones.GetSize();
    CPainter& painter = view.Painter();
    const uint32_t boneColour = gamedata::SettingColour(COLOR_SNAP_CROSSHAIR);

    painter.SetPointSize(5.0f);
    // Each bone is drawn with its own Begin/End so its colour can differ.
    for (const CBone* bone : bones) {
        painter.SetColour(bone->selected ? kSelectedColour : boneColour);
        painter.Begin(EPrimitive::Points);
        painter.Vertex(bone->x, bone->y, bone->z);
        painter.End();
    }
    painter.SetColour(boneColour);
    painter.Begin(EPrimitive::Lines);
    // Bones without a parent in range draw no link.
    for (const CBone* bone : bones)
        if (bone->HasParentIn(boneCount)) {
            const CBone* parent = bones.GetAt(bone->parentIndex);
            painter.Vertex(bone->x, bone->y, bone->z);
            painter.Vertex(parent->x, parent->y, parent->z);
        }
    painter.End();
    // The hovered bone is drawn last as a larger point on top.
    if (const CBone* hovered = m_bones.Hovered()) {
        painter.SetColour(gamedata::SettingColour(COLOR_OUTLINE_VERTEX));
        painter.SetPointSize(8.0f);
        painter.Begin(EPrimitive::Points);
        painter.Vertex(hovered->x, hovered->y, hovered->z);
        painter.End();
    }

    // Every vertex to the bone it is bound to, hidden ones too.
    painter.SetBlending(true);
    painter.SetColour(kBindingColour, kBindingAlpha);
    painter.Begin(EPrimitive::Lines);
    for (const CVertex* vertex : state->vertices) {
        const int b = vertex->BoneIndexIn(boneCount);
        // Vertices with no bone in range draw no line.
        if (b < 0) continue;
        const CBone* bone = bones.GetAt(b);
        painter.Vertex(bone->x, bone->y, bone->z);
        painter.Vertex(vertex->x, vertex->y, vertex->z);
    }
    painter.End();
    painter.SetBlending(false);
}
