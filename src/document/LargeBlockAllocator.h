#pragma once
// An allocator for the few large arrays of an undo step. An undo step of a
// large model is several megabytes of fresh memory, and filling it costs one
// page fault per 4 KB page; blocks of at least kLargeBlockBytes are mapped on
// their own, aligned to 2 MB and offered to the kernel for huge pages (one
// fault per 2 MB where the system allows it); the last block given back is
// kept for the next block of its size. Smaller arrays take the heap.

#include <cstddef>
#include <new>

inline constexpr size_t kLargeBlockBytes = size_t{4} << 20;

// A block of at least bytes, 2 MB aligned; throws std::bad_alloc.
void* AllocateLargeBlock(size_t bytes);
void ReleaseLargeBlock(void* block, size_t bytes);
// Bytes of the large blocks now held (they are outside the heap's own count).
size_t LargeBlockBytesInUse();

template <class T>
struct CLargeBlockAllocator {
    using value_type = T;

    CLargeBlockAllocator() = default;
    template <class U>
    CLargeBlockAllocator(const CLargeBlockAllocator<U>&) {}

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes >= kLargeBlockBytes) return static_cast<T*>(AllocateLargeBlock(bytes));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* p, size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes >= kLargeBlockBytes) ReleaseLargeBlock(p, bytes);
        else ::operator delete(p);
    }

    template <class U>
    bool operator==(const CLargeBlockAllocator<U>&) const { return true; }
};
