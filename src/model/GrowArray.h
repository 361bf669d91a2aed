#pragma once

#include "model/Vector3.h"

#include <climits>
#include <type_traits>

// A growable array of values: a block of 64 elements on the first insertion, and twice
// the capacity each time the block is full, so that n additions copy fewer than 2n
// elements (growing by a fixed step would copy about n * n / 128 of them). Capacities
// stay multiples of 64, but for a block asked for with Reserve.
// A new or copied empty array holds no block, so the many arrays that stay empty (an
// animation's lists before it has a frame) cost nothing. Every slot of a block is a
// constructed element; slots past the count hold default values or stale copies.
// Indices are not checked: callers keep them in range.
template <typename T>
class CGrowArray
{
public:
    static constexpr int kGrowStep = 64;

    CGrowArray() : count(0), data(nullptr), capacity(0) {}

    CGrowArray(const CGrowArray& other)
        : count(other.count), data(NewBlock(other.capacity)), capacity(other.capacity)
    {
        CopyElements(data, other.data, count);
    }

    CGrowArray& operator=(const CGrowArray& other)
    {
        // A fresh block is made before the old one goes, so assigning an array to itself is safe.
        T* block = NewBlock(other.capacity);
        CopyElements(block, other.data, other.count);
        delete[] data;
        data = block;
        count = other.count;
        capacity = other.capacity;
        return *this;
    }

    ~CGrowArray() { delete[] data; }

    void Add(const T& element)
    {
        if (capacity < count + 1)
        {
            // Copy first: the element may live in the block that growing releases.
            T copy = element;
            Grow();
            data[count++] = copy;
            return;
        }
        data[count++] = element;
    }

    T& GetAt(int index) { return data[index]; }
    const T& GetAt(int index) const { return data[index]; }
    T GetCopyAt(int index) const { return data[index]; }
    T* GetLast() { return data + count - 1; }
    const T* GetLast() const { return data + count - 1; }

    int GetCount() const { return count; }
    int GetCapacity() const { return capacity; }
    T* GetData() { return data; }
    const T* GetData() const { return data; }
    T* GetEnd() { return data + count; }
    const T* GetEnd() const { return data + count; }

    // Makes room for n elements in all: a block of exactly n when the one
    // there is smaller, so an array filled to a size known beforehand holds
    // no spare slots. Meant to be called once, before the elements are added.
    void Reserve(int n)
    {
        if (n <= capacity)
            return;
        T* block = NewBlock(n);
        CopyElements(block, data, count);
        Replace(block);
        capacity = n;
    }

    // Forgets the elements but keeps the block and its capacity.
    void Clear() { count = 0; }

    // Grows first when full, then copies the elements around the new one into a fresh
    // block of the same capacity (elements are only ever assigned into fresh slots or
    // slots past the count, which some element types rely on).
    void InsertAt(int index, const T& element)
    {
        T copy = element;
        if (capacity < count + 1)
            Grow();
        T* block = NewBlock(capacity);
        CopyElements(block, data, index);
        block[index] = copy;
        CopyElements(block + index + 1, data + index, count - index);
        Replace(block);
        ++count;
    }

    // Removes n elements starting at index, copying the rest into a new block of the same capacity.
    void RemoveAt(int index, int n = 1)
    {
        T* block = NewBlock(capacity);
        CopyElements(block, data, index);
        CopyElements(block + index, data + index + n, count - index - n);
        Replace(block);
        count -= n;
    }

    // Removes the last element; an empty array stays empty.
    void RemoveLast()
    {
        if (count == 0)
            return;
        RemoveAt(count - 1, 1);
    }

    // Appends the other's elements (the array itself included). When they do not fit,
    // the capacity becomes the new count rounded up to a multiple of 64, or twice the
    // old capacity when that is more, so repeated appends stay linear.
    void Append(const CGrowArray& other)
    {
        const int added = other.count;
        const int newCount = count + added;
        if (newCount > capacity)
        {
            const int rounded = ((newCount + kGrowStep - 1) / kGrowStep) * kGrowStep;
            const int doubled = capacity > INT_MAX / 2 ? INT_MAX : 2 * capacity;
            const int newCapacity = rounded > doubled ? rounded : doubled;
            T* block = NewBlock(newCapacity);
            CopyElements(block, data, count);
            CopyElements(block + count, other.data, added);
            Replace(block);
            capacity = newCapacity;
        }
        else
        {
            // Into the slots past the count, as Add does; when other is this array, its
            // elements lie before them and are read unchanged.
            CopyElements(data + count, other.data, added);
        }
        count = newCount;
    }

    // Index of the first element equal to the given one, -1 when there is none.
    int Find(const T& element) const
    {
        for (int i = 0; i < count; ++i)
            if (data[i] == element)
                return i;
        return -1;
    }

    // Removes every vector exactly equal to an earlier one, keeping first occurrences in order.
    void RemoveDuplicates()
        requires std::is_same_v<T, CVector3>
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            bool seen = false;
            for (int j = 0; j < kept && !seen; ++j)
                seen = data[j] == data[i];
            if (!seen)
                data[kept++] = data[i];
        }
        count = kept;
    }

private:
    static void CopyElements(T* target, const T* source, int n)
    {
        for (int i = 0; i < n; ++i)
            target[i] = source[i];
    }

    // A block of n fresh elements; none for 0.
    static T* NewBlock(int n) { return n > 0 ? new T[n] : nullptr; }

    // Doubles the capacity (64 for the first block) and moves the elements into a
    // fresh block.
    void Grow()
    {
        const int newCapacity = capacity == 0 ? kGrowStep : capacity > INT_MAX / 2 ? INT_MAX : 2 * capacity;
        T* block = NewBlock(newCapacity);
        CopyElements(block, data, count);
        Replace(block);
        capacity = newCapacity;
    }

    void Replace(T* block)
    {
        delete[] data;
        data = block;
    }

    int count;
    T* data;
    int capacity;
};
