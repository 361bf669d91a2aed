#pragma once
// A growable array whose copies share one block until one of them is
// changed: the frames of an animation, which the animation editor's undo
// steps and working copy would otherwise each hold in full. Reading (the
// const accessors) never copies; the first access that may change an
// element (the non-const GetAt, Add, InsertAt, ...) gives the array a block
// of its own first, so a shared block is never changed through one copy.
// The elements keep CGrowArray's ways (Clear keeps the block, slots past
// the count hold stale copies), and the array converts to a CGrowArray for
// code that reads one.

#include <memory>

#include "model/GrowArray.h"

template <typename T>
class CSharedGrowArray {
public:
    using Items = CGrowArray<T>;

    CSharedGrowArray() = default;
    // Copies share the block.
    CSharedGrowArray(const CSharedGrowArray&) = default;
    CSharedGrowArray& operator=(const CSharedGrowArray&) = default;
    CSharedGrowArray(CSharedGrowArray&&) noexcept = default;
    CSharedGrowArray& operator=(CSharedGrowArray&&) noexcept = default;
    // A block of its own holding copies of the items.
    CSharedGrowArray& operator=(const Items& items) {
        m_items = std::make_shared<Items>(items);
        return *this;
    }

    // The items as a plain array, read only.
    const Items& AsItems() const { return m_items ? *m_items : Empty(); }
    operator const Items&() const { return AsItems(); }

    int GetCount() const { return m_items ? m_items->GetCount() : 0; }
    int GetCapacity() const { return m_items ? m_items->GetCapacity() : 0; }
    const T& GetAt(int index) const { return m_items->GetAt(index); }
    T GetCopyAt(int index) const { return m_items->GetAt(index); }
    const T* GetLast() const { return m_items->GetLast(); }
    const T* GetData() const { return m_items ? m_items->GetData() : nullptr; }
    const T* GetEnd() const { return m_items ? m_items->GetEnd() : nullptr; }

    // Whether another copy holds the same block.
    bool IsShared() const { return m_items && m_items.use_count() > 1; }

    // The writing accessors: each makes the block its own first.
    T& GetAt(int index) { return Own().GetAt(index); }
    T* GetLast() { return Own().GetLast(); }
    T* GetData() { return Own().GetData(); }
    T* GetEnd() { return Own().GetEnd(); }
    void Add(const T& element) { Own().Add(element); }
    void InsertAt(int index, const T& element) { Own().InsertAt(index, element); }
    void RemoveAt(int index, int n = 1) { Own().RemoveAt(index, n); }
    void RemoveLast() { Own().RemoveLast(); }
    void Reserve(int n) { Own().Reserve(n); }
    // No items. A shared block is let go rather than copied to be emptied.
    void Clear() {
        if (IsShared()) m_items.reset();
        else if (m_items) m_items->Clear();
    }

private:
    static const Items& Empty() {
        static const Items empty;
        return empty;
    }

    Items& Own() {
        if (!m_items) m_items = std::make_shared<Items>();
        else if (m_items.use_count() > 1) m_items = std::make_shared<Items>(*m_items);
        return *m_items;
    }

    std::shared_ptr<Items> m_items;
};
