#pragma once
// A short list of pointers it does not own, in a sixteen-byte handle: what
// each vertex keeps of the triangles using it. The interface is the one of
// CObjArray, with Reserve in place of reaching into a vector. The items
// lie in a slot of the list-storage pools (model/ObjectPool.h) sized to the
// capacity, so a snapshot copy that reserves every list at its final size
// makes them without one heap call each and without unused room.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "model/ObjectPool.h"
#include "platform/ObArray.h"

template <class T>
class CPointerList {
public:
    CPointerList() = default;
    CPointerList(const CPointerList& other) { CopyFrom(other); }
    CPointerList& operator=(const CPointerList& other) {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }
    CPointerList(CPointerList&& other) noexcept { Swap(other); }
    CPointerList& operator=(CPointerList&& other) noexcept {
        if (this != &other) {
            CPointerList gone(std::move(*this));
            Swap(other);
        }
        return *this;
    }
    ~CPointerList() { PointerListStorage::Release(m_items, m_capacity); }

    int GetSize() const { return static_cast<int>(m_size); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_size == 0; }
    int GetUpperBound() const { return GetSize() - 1; }
    size_t Capacity() const { return m_capacity; }

    T* GetAt(int index) const { CheckIndex(index); return Slots()[index]; }
    T*& ElementAt(int index) { CheckIndex(index); return Slots()[index]; }
    T* operator[](int index) const { return GetAt(index); }
    void SetAt(int index, T* item) { ElementAt(index) = item; }

    int Add(T* item) {
        if (m_size == m_capacity) GrowForOneMore();
        Slots()[m_size] = item;
        return static_cast<int>(m_size++);
    }
    void InsertAt(int index, T* item) {
        if (index < 0 || index > GetSize()) throw CInvalidArgException();
        if (m_size == m_capacity) GrowForOneMore();
        T** items = Slots();
        std::memmove(items + index + 1, items + index, (m_size - static_cast<size_t>(index)) * sizeof(T*));
        items[index] = item;
        ++m_size;
    }
    // Removes count pointers starting at index; the objects are not deleted.
    void RemoveAt(int index, int count = 1) {
        if (count < 0 || index < 0 || count > GetSize() - index) throw CInvalidArgException();
        T** items = Slots();
        std::memmove(items + index, items + index + count,
                     (m_size - static_cast<size_t>(index) - static_cast<size_t>(count)) * sizeof(T*));
        m_size -= static_cast<uint32_t>(count);
    }
    // Empties the list; its storage stays for what is added next.
    void RemoveAll() { m_size = 0; }
    // Room for at least count pointers without a further allocation.
    void Reserve(size_t count) {
        if (count <= m_capacity) return;
        if (m_items == nullptr) {
            // An empty list (each vertex of a snapshot copy) takes its
            // storage without the copy and release of a move.
            size_t capacity = 0;
            m_items = PointerListStorage::Allocate(count, capacity);
            m_capacity = static_cast<uint32_t>(capacity);
            return;
        }
        Grow(count);
    }
    // Index of the first occurrence of item, -1 when absent.
    int Find(const T* item) const {
        const T* const* items = Slots();
        for (uint32_t i = 0; i < m_size; ++i)
            if (items[i] == item) return static_cast<int>(i);
        return -1;
    }
    bool Contains(const T* item) const { return Find(item) >= 0; }
    // Removes the first occurrence of item; returns whether it was present.
    bool Remove(const T* item) {
        const int i = Find(item);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    T** begin() { return Slots(); }
    T** end() { return Slots() + m_size; }
    T* const* begin() const { return Slots(); }
    T* const* end() const { return Slots() + m_size; }

private:
    T** Slots() { return static_cast<T**>(m_items); }
    T* const* Slots() const { return static_cast<T* const*>(m_items); }
    void CheckIndex(int index) const {
        if (index < 0 || index >= GetSize()) throw CInvalidArgException();
    }
    void Swap(CPointerList& other) noexcept {
        std::swap(m_items, other.m_items);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    void CopyFrom(const CPointerList& other) {
        Reserve(other.m_size);
        if (other.m_size > 0) std::memcpy(m_items, other.m_items, other.m_size * sizeof(T*));
        m_size = other.m_size;
    }
    // Adding one at a time doubles the capacity.
    void GrowForOneMore() { Grow(std::max<size_t>(static_cast<size_t>(m_capacity) * 2, 2)); }
    // Moves the items into storage for at least minimum pointers.
    void Grow(size_t minimum) {
        size_t capacity = 0;
        void* items = PointerListStorage::Allocate(minimum, capacity);
        if (m_size > 0) std::memcpy(items, m_items, m_size * sizeof(T*));
        PointerListStorage::Release(m_items, m_capacity);
        m_items = items;
        m_capacity = static_cast<uint32_t>(capacity);
    }

    void* m_items = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};
