#pragma once
// Storage for the many small objects of one size a model is made of
// (vertices and triangles): slots carved from large blocks, so objects made
// one after another lie next to each other in memory, and a released slot
// is handed out again before a new block is touched. A snapshot copy of a
// large model then makes its objects without one heap call each, and the
// walks over them (copies, normals, drawing) read memory in order.
//
// Blocks are kept for the rest of the run: a freed model's slots serve the
// next one (an undo restores a model of nearly the same size). Like the
// model itself, a pool is used from the one UI thread only.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Whether the model classes draw their objects from pools. Off under
// AddressSanitizer, whose own allocator then sees every object and reports
// a use after free instead of reading a reused slot.
#if defined(__SANITIZE_ADDRESS__)
#define ZELK_MODEL_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_MODEL_POOLS 0
#endif
#endif
#ifndef ZELK_MODEL_POOLS
#define ZELK_MODEL_POOLS 1
#endif

class CObjectPool {
public:
    // Slots of slotSize bytes (rounded up to the pointer alignment), blocks
    // of slotsPerBlock slots.
    CObjectPool(size_t slotSize, size_t slotsPerBlock);
    ~CObjectPool();
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // An uninitialised slot of SlotSize() bytes; throws std::bad_alloc when
    // no block can be had. Inline: a snapshot copy of a large model takes
    // hundreds of thousands of slots, and a call per slot costs as much as
    // taking it; only starting a new block (and the checked form under
    // AddressSanitizer) is out of line.
    void* Allocate() {
#if ZELK_MODEL_POOLS
        if (m_free != nullptr) {
            SFreeSlot* slot = m_free;
            m_free = slot->next;
            // A model made again after one was freed takes the freed slots
            // in ascending addresses (the model's destructor releases them
            // last to first): ask early for the memory of the slot a few
            // places ahead, which the next allocations write. A wrong guess
            // costs nothing.
            const unsigned char* ahead = reinterpret_cast<const unsigned char*>(slot) + kPrefetchSlots * m_slotSize;
            for (size_t line = 0; line < m_slotSize; line += 64) __builtin_prefetch(ahead + line, 1);
            ++m_live;
            return slot;
        }
        if (m_next != m_end) {
            void* slot = m_next;
            m_next += m_slotSize;
            ++m_live;
            return slot;
        }
#endif
        return AllocateSlow();
    }
    // Gives a slot of this pool back; null is ignored.
    void Release(void* slot) {
#if ZELK_MODEL_POOLS
        if (slot == nullptr) return;
        auto* freed = static_cast<SFreeSlot*>(slot);
        freed->next = m_free;
        m_free = freed;
        --m_live;
#else
        ReleaseChecked(slot);
#endif
    }

    size_t SlotSize() const { return m_slotSize; }
    size_t SlotsPerBlock() const { return m_slotsPerBlock; }
    // Slots handed out and not released.
    size_t LiveCount() const { return m_live; }
    size_t BlockCount() const { return m_blocks.size(); }
    // Whether the address is a slot start inside one of the pool's blocks.
    bool Owns(const void* slot) const;

private:
    struct SFreeSlot {
        SFreeSlot* next;
    };

    // How many slots ahead an allocation from the free list asks for memory.
    static constexpr size_t kPrefetchSlots = 8;

    void AddBlock();
    // Allocate from a new block, or with the released slots poisoned for
    // AddressSanitizer.
    void* AllocateSlow();
    void ReleaseChecked(void* slot);

    size_t m_slotSize;
    size_t m_slotsPerBlock;
    std::vector<unsigned char*> m_blocks;
    SFreeSlot* m_free = nullptr;      // released slots, last released first
    unsigned char* m_next = nullptr;  // untouched part of the newest block
    unsigned char* m_end = nullptr;
    size_t m_live = 0;
};


// The pools of the model's vertices and triangles (made on first use, kept
// to the end of the run so objects deleted during exit still find them).
namespace ModelPools {
// Null until first use; constant-initialised, so valid at any time.
inline CObjectPool* vertices = nullptr;
inline CObjectPool* triangles = nullptr;
CObjectPool& MakeVertexPool();
CObjectPool& MakeTrianglePool();
}  // namespace ModelPools
inline CObjectPool& VertexPool() {
    CObjectPool* pool = ModelPools::vertices;
    return pool != nullptr ? *pool : ModelPools::MakeVertexPool();
}
inline CObjectPool& TrianglePool() {
    CObjectPool* pool = ModelPools::triangles;
    return pool != nullptr ? *pool : ModelPools::MakeTrianglePool();
}

// Storage of the pointer lists (model/PointerList.h): storage for up to
// kPooledPointers pointers comes from one pool per even capacity, longer
// lists take the heap; without pools (AddressSanitizer) every list takes
// the heap at the exact size asked for.
namespace PointerListStorage {
inline constexpr size_t kPooledPointers = 32;
// The pools by even capacity 2, 4, ..., kPooledPointers (index capacity / 2
// - 1), made on first use.
inline CObjectPool* pools[kPooledPointers / 2] = {};
CObjectPool& MakePool(size_t capacity);
// The pool serving lists of this capacity (an even number up to
// kPooledPointers).
inline CObjectPool& PoolFor(size_t capacity) {
    CObjectPool* pool = pools[capacity / 2 - 1];
    return pool != nullptr ? *pool : MakePool(capacity);
}
// Heap storage for count pointers (the lists longer than the pools serve).
void* AllocateOnHeap(size_t count, size_t& capacity);
// Storage for at least count pointers (count > 0); capacity receives how
// many it holds. Throws std::bad_alloc when none can be had.
inline void* Allocate(size_t count, size_t& capacity) {
    if (ZELK_MODEL_POOLS && count <= kPooledPointers) {
        const size_t even = count <= 2 ? 2 : (count + 1) & ~size_t{1};
        void* items = PoolFor(even).Allocate();
        capacity = even;
        return items;
    }
    return AllocateOnHeap(count, capacity);
}
// Gives back storage of the capacity Allocate reported; null is ignored.
inline void Release(void* items, size_t capacity) {
    if (items == nullptr) return;
    if (ZELK_MODEL_POOLS && capacity <= kPooledPointers) PoolFor(capacity).Release(items);
    else ::operator delete(items);
}
}  // namespace PointerListStorage
