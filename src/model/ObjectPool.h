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
#include <vector>

class CObjectPool {
public:
    // Slots of slotSize bytes (rounded up to the pointer alignment), blocks
    // of slotsPerBlock slots.
    CObjectPool(size_t slotSize, size_t slotsPerBlock);
    ~CObjectPool();
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // An uninitialised slot of SlotSize() bytes; throws std::bad_alloc when
    // no block can be had.
    void* Allocate();
    // Gives a slot of this pool back; null is ignored.
    void Release(void* slot);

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

    void AddBlock();

    size_t m_slotSize;
    size_t m_slotsPerBlock;
    std::vector<unsigned char*> m_blocks;
    SFreeSlot* m_free = nullptr;      // released slots, last released first
    unsigned char* m_next = nullptr;  // untouched part of the newest block
    unsigned char* m_end = nullptr;
    size_t m_live = 0;
};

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

// The pools of the model's vertices and triangles (made on first use, kept
// to the end of the run so objects deleted during exit still find them).
CObjectPool& VertexPool();
CObjectPool& TrianglePool();

// Storage of the pointer lists (model/PointerList.h): storage for up to
// kPooledPointers pointers comes from one pool per even capacity, longer
// lists take the heap; without pools (AddressSanitizer) every list takes
// the heap at the exact size asked for.
namespace PointerListStorage {
inline constexpr size_t kPooledPointers = 32;
// Storage for at least count pointers (count > 0); capacity receives how
// many it holds. Throws std::bad_alloc when none can be had.
void* Allocate(size_t count, size_t& capacity);
// Gives back storage of the capacity Allocate reported; null is ignored.
void Release(void* items, size_t capacity);
// The pool serving lists of this capacity (an even number up to
// kPooledPointers).
CObjectPool& PoolFor(size_t capacity);
}  // namespace PointerListStorage
