#pragma once
// The keys of one animation frame (key j belongs to bone j), and the key
// itself.
//
// A list holds its keys either on its own, or as a block of keys shared with
// other frames plus the few keys in which this frame differs from the block.
// Readers fill long animations this way: every frame refers to one block of
// rest keys and holds only the keys the file or scene gave it, so a frame
// costs what its source carried, not one key per bone of the model. Reading
// a key never copies anything; the first access that may change a key
// (the non-const GetAt, Add, InsertAt, ...) gives the frame its own full
// list first, so a shared block is never changed through one frame.

#include <memory>

#include "model/GrowArray.h"
#include "model/Matrix4.h"
#include "model/Quaternion.h"
#include "model/Vector3.h"
#include "platform/Object.h"

class CBone;

// One bone's pose at one frame.
class CAnimationKey : public CObject {
public:
    // Identity matrix and rotation, position (0, 0, 0). Whoever makes a key
    // binds its bone; a fresh array slot has none.
    CAnimationKey() = default;
    CAnimationKey(const CAnimationKey&) = default;
    CAnimationKey& operator=(const CAnimationKey&) = default;

    CMatrix4 Matrix;           // identity unless an importer stored a bone transform
    CQuaternion Rotation;      // the bone's rotation at this frame
    CBone* Bone = nullptr;     // the animated bone; not owned
    CVector3 Position;         // the bone's rest position when the key was made
};

class CAnimationKeys {
public:
    using Key = CAnimationKey;
    using Block = CGrowArray<Key>;

    CAnimationKeys() = default;
    // Copies share the other's block and copy its own keys.
    CAnimationKeys(const CAnimationKeys&) = default;
    CAnimationKeys& operator=(const CAnimationKeys&) = default;
    // An own list with copies of the block's keys.
    CAnimationKeys& operator=(const Block& keys);

    int GetCount() const { return m_base ? m_base->GetCount() : m_keys.GetCount(); }
    const Key& GetAt(int index) const;
    Key GetCopyAt(int index) const { return GetAt(index); }
    // The writing accessors: each makes the list its own first.
    Key& GetAt(int index);
    void Add(const Key& key);
    void Append(const CAnimationKeys& other);
    void Reserve(int n);
    void InsertAt(int index, const Key& key);
    void RemoveAt(int index, int n = 1);
    void RemoveLast();
    // No keys; the shared block is let go, the own block kept.
    void Clear();
    // The key slots this list holds itself (not those of a shared block).
    int GetCapacity() const { return m_keys.GetCapacity(); }

    // The index of the first key animating the bone, -1 when none does.
    int IndexOfBone(const CBone* bone) const;

    // --- sharing --------------------------------------------------------------
    // The list becomes the block's keys, shared, with none of its own.
    void Share(std::shared_ptr<const Block> block);
    // Sets key index (below GetCount) to key. A shared list keeps the block
    // and holds the key beside it, until it holds keys for more than half
    // the block, when it takes a full list of its own.
    void SetKey(int index, const Key& key);
    bool IsShared() const { return m_base != nullptr; }
    const std::shared_ptr<const Block>& SharedBlock() const { return m_base; }
    // Puts another block of as many keys in place of the shared one.
    void ReplaceSharedBlock(std::shared_ptr<const Block> block) { m_base = std::move(block); }
    // The keys the list holds itself: all of them in an own list, the keys
    // beside the block in a shared one. Changing their bones keeps the
    // sharing intact.
    Block& OwnKeys() { return m_keys; }
    // The key index of slot of OwnKeys.
    int OwnKeyIndex(int slot) const { return m_base ? m_indices.GetAt(slot) : slot; }
    // Inserts key at index (at most GetCount()). A shared list takes
    // widened, which must be its block with key inserted at index, in place
    // of its block, and the keys beside it move up with their indices; the
    // frames sharing a block then share one widened block and copy nothing.
    // An own list inserts key into its keys.
    void InsertKey(int index, const Key& key, std::shared_ptr<const Block> widened);
    // Removes key index (below GetCount()). A shared list takes narrowed,
    // its block without key index, in place of its block, drops its own key
    // at index and moves the later ones down; an own list removes the key.
    void RemoveKey(int index, std::shared_ptr<const Block> narrowed);

private:
    // The slot among the own keys of a shared list's key index, -1 when the
    // block's key stands.
    int FindOverride(int index) const;
    // Turns a shared list into an own one with the same keys.
    void MakeOwn();

    std::shared_ptr<const Block> m_base;  // the shared block, or none
    Block m_keys;                         // own keys; in a shared list the keys beside the block
    CGrowArray<int> m_indices;            // in a shared list: key index of each own key, ascending
};
