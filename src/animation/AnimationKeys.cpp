/*
 * Holds one list of bone keys in one of two forms: a list it owns (m_keys alone), or a shared
 * read-only Block (m_base) with sparse overrides, where m_indices holds ascending block indices
 * parallel to m_keys. Reads merge the overrides over the block. Most changes call MakeOwn first,
 * which builds a full private list and drops the share. SetKey adds overrides until they would
 * outnumber half the block. InsertKey and RemoveKey swap in a block that the caller has already
 * widened or narrowed, and shift the override indices to match.
 */
#include "animation/AnimationKeys.h"

// Assigning a Block makes it the owned list and discards any shared block and its overrides.
CAnimationKeys& CAnimationKeys::operator=(const Block& keys) {
    m_base.reset();
    m_indices.Clear();
    m_keys = keys;
    return *this;
}

// Gives the slot in m_indices and m_keys, or -1. This relies on m_indices staying ascending; for
// example, in {2,5,9}, index 5 is found at slot 1.
int CAnimationKeys::FindOverride(int index) const {
    // Binary search over the ascending key indices.
    int low = 0, high = m_indices.GetCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        const int at = m_indices.GetAt(middle);
        if (at == index) return middle;
        if (at < index) low = middle + 1;
        else high = middle;
    }
    return -1;
}

const CAnimationKeys::Key& CAnimationKeys::GetAt(int index) const {
    if (!m_base) return m_keys.GetAt(index);
    // The search is skipped when there are no overrides.
    const int slot = m_indices.GetCount() > 0 ? FindOverride(index) : -1;
    return slot >= 0 ? m_keys.GetAt(slot) : m_base->GetAt(index);
}

// Both sources run in index order, so one pass merges them. For example, a block of 4 with
// overrides at {1,3} gives base0, own0, base2, own1.
void CAnimationKeys::MakeOwn() {
    if (!m_base) return;
    const int n = m_base->GetCount();
    Block keys;
    keys.Reserve(n);
    int slot = 0;
    for (int i = 0; i < n; ++i) {
        const bool own = slot < m_indices.GetCount() && m_indices.GetAt(slot) == i;
        keys.Add(own ? m_keys.GetAt(slot++) : m_base->GetAt(i));
    }
    m_base.reset();
    m_indices = CGrowArray<int>();
    m_keys = keys;
}

CAnimationKeys::Key& CAnimationKeys::GetAt(int index) {
    // The non-const reference lets the caller write, so the list must be private first.
    MakeOwn();
    return m_keys.GetAt(index);
}

void CAnimationKeys::Add(const Key& key) {
    MakeOwn();
    m_keys.Add(key);
}

void CAnimationKeys::Append(const CAnimationKeys& other) {
    const int n = other.GetCount();
    // When other is this list or is shared, a copy is read from, because MakeOwn on this list may
    // change other's contents.
    if (&other == this || other.IsShared()) {
        // Read through a copy: making this list its own may change other.
        const CAnimationKeys copy(other);
        MakeOwn();
        m_keys.Reserve(m_keys.GetCount() + n);
        for (int i = 0; i < n; ++i) m_keys.Add(copy.GetAt(i));
        return;
    }
    MakeOwn();
    m_keys.Append(other.m_keys);
}

void CAnimationKeys::Reserve(int n) {
    MakeOwn();
    m_keys.Reserve(n);
}

void CAnimationKeys::InsertAt(int index, const Key& key) {
    MakeOwn();
    m_keys.InsertAt(index, key);
}

void CAnimationKeys::RemoveAt(int index, int n) {
    MakeOwn();
    m_keys.RemoveAt(index, n);
}

void CAnimationKeys::RemoveLast() {
    MakeOwn();
    m_keys.RemoveLast();
}

void CAnimationKeys::Clear() {
    m_base.reset();
    m_indices.Clear();
    m_keys.Clear();
}

// Returns an index into the full list, not an override slot, or -1 when no key has that bone.
int CAnimationKeys::IndexOfBone(const CBone* bone) const {
    if (!m_base) {
        for (int i = 0; i < m_keys.GetCount(); ++i)
            if (m_keys.GetAt(i).Bone == bone) return i;
        return -1;
    }
    // One walk over the block with the own keys beside it, in index order.
    int slot = 0;
    for (int i = 0; i < m_base->GetCount(); ++i) {
        const bool own = slot < m_indices.GetCount() && m_indices.GetAt(slot) == i;
        if ((own ? m_keys.GetAt(slot++) : m_base->GetAt(i)).Bone == bone) return i;
    }
    return -1;
}

void CAnimationKeys::Share(std::shared_ptr<const Block> block) {
    Clear();
    m_base = std::move(block);
}

void CAnimationKeys::SetKey(int index, const Key& key) {
    if (!m_base) {
        m_keys.GetAt(index) = key;
        return;
    }
    const int count = m_indices.GetCount();
    // Keys usually come in index order: the next one goes at the end.
    int slot = count;
    // Only an index at or below the last override needs a search: an existing override is
    // overwritten, and otherwise the while loop stops at the first larger index, which that last
    // override guarantees exists.
    if (count > 0 && m_indices.GetAt(count - 1) >= index) {
        slot = FindOverride(index);
        if (slot >= 0) {
            m_keys.GetAt(slot) = key;
            return;
        }
        slot = 0;
        while (m_indices.GetAt(slot) < index) ++slot;
    }
    // For example, with a block of 10, a fifth override gives 2*5 = 10, which is not above 10, so
    // it stays beside the block; a sixth gives 12, and the list becomes private.
    if (2 * (count + 1) > m_base->GetCount()) {
        // Beside the block they would cost more than a list of its own.
        MakeOwn();
        m_keys.GetAt(index) = key;
        return;
    }
    // Room grows by doubling from one slot, so a frame holding one key
    // beside the block costs one key, not a block of 64.
    if (m_keys.GetCapacity() == count || m_indices.GetCapacity() == count) {
        // Capacity grows 1, 2, 4, 8, ...
        const int room = count == 0 ? 1 : 2 * count;
        m_keys.Reserve(room);
        m_indices.Reserve(room);
    }
    if (slot == count) {
        m_keys.Add(key);
        m_indices.Add(index);
    } else {
        m_keys.InsertAt(slot, key);
        m_indices.InsertAt(slot, index);
    }
}

void CAnimationKeys::InsertKey(int index, const Key& key, std::shared_ptr<const Block> widened) {
    if (!m_base) {
        m_keys.InsertAt(index, key);
        return;
    }
    // Overrides at or after the inserted index move up one; for example, {2,5} with an insert at 5
    // becomes {2,6}.
    m_base = std::move(widened);
    for (int slot = 0; slot < m_indices.GetCount(); ++slot)
        if (m_indices.GetAt(slot) >= index) ++m_indices.GetAt(slot);
}

void CAnimationKeys::RemoveKey(int index, std::shared_ptr<const Block> narrowed) {
    if (!m_base) {
        m_keys.RemoveAt(index);
        return;
    }
    m_base = std::move(narrowed);
    // An override at the removed index goes with it, and later indices move down; for example,
    // {2,5,7} with 5 removed becomes {2,6}.
    const int slot = m_indices.GetCount() > 0 ? FindOverride(index) : -1;
    if (slot >= 0) {
        m_keys.RemoveAt(slot);
        m_indices.RemoveAt(slot);
    }
    for (int i = 0; i < m_indices.GetCount(); ++i)
        if (m_indices.GetAt(i) > index) --m_indices.GetAt(i);
}
