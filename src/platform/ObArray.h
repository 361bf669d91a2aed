#pragma once
// Pointer arrays of model objects. CObjArray holds pointers it does not own
// (a vertex's triangle list, a patch's triangles); COwnedObjArray deletes its
// elements with itself (the lists of a model snapshot).

#include <algorithm>
#include <stdexcept>
#include <vector>

// Raised by bounds-checked access with an index outside the array.
class CInvalidArgException : public std::invalid_argument {
public:
    CInvalidArgException() : std::invalid_argument("index out of range") {}
};

template <class T>
class CObjArray {
public:
    CObjArray() = default;
    CObjArray(const CObjArray&) = default;
    CObjArray& operator=(const CObjArray&) = default;
    CObjArray(CObjArray&&) noexcept = default;
    CObjArray& operator=(CObjArray&&) noexcept = default;
    virtual ~CObjArray() = default;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    int GetUpperBound() const { return GetSize() - 1; }

    T* GetAt(int index) const { CheckIndex(index); return m_items[static_cast<size_t>(index)]; }
    T*& ElementAt(int index) { CheckIndex(index); return m_items[static_cast<size_t>(index)]; }
    T* operator[](int index) const { return GetAt(index); }
    void SetAt(int index, T* item) { ElementAt(index) = item; }

    int Add(T* item) { m_items.push_back(item); return GetSize() - 1; }
    void InsertAt(int index, T* item) {
        if (index < 0 || index > GetSize()) throw CInvalidArgException();
        m_items.insert(m_items.begin() + index, item);
    }
    // Removes count pointers starting at index; the objects are not deleted.
    void RemoveAt(int index, int count = 1) {
        if (count < 0 || index < 0 || count > GetSize() - index) throw CInvalidArgException();
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }
    // Removes the pointers at the given indices (ascending, each once) in
    // one pass, however many there are; the objects are not deleted.
    // Returns the number of pointers moved to close the gaps, at most the
    // array's size (removing them one at a time moves the rest each time).
    size_t RemoveAtEach(const int* indices, int count) {
        for (int n = 0; n < count; ++n)
            if (indices[n] < (n == 0 ? 0 : indices[n - 1] + 1) || indices[n] >= GetSize()) throw CInvalidArgException();
        if (count == 0) return 0;
        size_t kept = static_cast<size_t>(indices[0]), moved = 0;
        int next = 0;
        for (size_t i = kept; i < m_items.size(); ++i) {
            if (next < count && i == static_cast<size_t>(indices[next])) {
                ++next;
                continue;
            }
            m_items[kept++] = m_items[i];
            ++moved;
        }
        m_items.resize(kept);
        return moved;
    }
    void RemoveAll() { m_items.clear(); }
    // Index of the first occurrence of item, -1 when absent.
    int Find(const T* item) const {
        auto it = std::find(m_items.begin(), m_items.end(), item);
        return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
    }
    bool Contains(const T* item) const { return Find(item) >= 0; }
    // Removes the first occurrence of item; returns whether it was present.
    bool Remove(const T* item) {
        int i = Find(item);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    std::vector<T*>& Items() { return m_items; }
    const std::vector<T*>& Items() const { return m_items; }

private:
    void CheckIndex(int index) const {
        if (index < 0 || index >= GetSize()) throw CInvalidArgException();
    }
    std::vector<T*> m_items;
};

template <class T>
class COwnedObjArray : public CObjArray<T> {
public:
    COwnedObjArray() = default;
    COwnedObjArray(const COwnedObjArray&) = delete;
    COwnedObjArray& operator=(const COwnedObjArray&) = delete;
    COwnedObjArray(COwnedObjArray&&) noexcept = default;
    COwnedObjArray& operator=(COwnedObjArray&& other) noexcept {
        if (this != &other) {
            DeleteAll();
            CObjArray<T>::operator=(std::move(other));
        }
        return *this;
    }
    ~COwnedObjArray() override { DeleteAll(); }

    // Deletes every element and empties the array.
    void DeleteAll() {
        for (T* item : this->Items()) delete item;
        this->RemoveAll();
    }
    // Deletes the element at index and removes it from the array.
    void DeleteAt(int index) {
        T* item = this->GetAt(index);
        this->RemoveAt(index);
        delete item;
    }
    // Hands the elements over to the caller without deleting them.
    std::vector<T*> Detach() {
        std::vector<T*> items = std::move(this->Items());
        this->RemoveAll();
        return items;
    }
};
