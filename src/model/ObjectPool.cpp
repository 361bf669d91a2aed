/*
 * Hands out fixed-size slots from 64-byte-aligned blocks. The inline Allocate takes the free list
 * first, then the newest block's untouched tail, and otherwise calls AllocateSlow, which adds a
 * block when both are spent. Released slots go on a free list whose link is stored in the slot
 * itself. Under AddressSanitizer the free and untouched bytes are poisoned, and each step
 * unpoisons exactly what it reads or hands out.
 */
#include "model/ObjectPool.h"

#include <cstdint>
#include <algorithm>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZELK_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define ZELK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define ZELK_POISON(address, size) ((void)(address), (void)(size))
#define ZELK_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {
constexpr size_t kAlignment = alignof(std::max_align_t) < 16 ? alignof(std::max_align_t) : 16;
// Blocks start on a cache line: a slot of whole lines then spans no extra one.
constexpr size_t kBlockAlignment = 64;

// A slot is at least a pointer wide so that, once released, it can hold the free-list link. Its
// size is then rounded up to kAlignment: 20 bytes with kAlignment 16 gives (20 + 15) / 16 * 16 =
// 32.
size_t RoundedSlotSize(size_t size) {
    if (size < sizeof(void*)) size = sizeof(void*);
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}
}  // namespace

CObjectPool::CObjectPool(size_t slotSize, size_t slotsPerBlock)
    : m_slotSize(RoundedSlotSize(slotSize)), m_slotsPerBlock(slotsPerBlock > 0 ? slotsPerBlock : 1) {}

CObjectPool::~CObjectPool() {
    for (unsigned char* block : m_blocks) {
        ZELK_UNPOISON(block, m_slotSize * m_slotsPerBlock);
        ::operator delete(block, std::align_val_t(kBlockAlignment));
    }
}

void CObjectPool::AddBlock() {
    m_blocks.reserve(m_blocks.size() + 1);  // the block is not lost if this throws
    auto* block = static_cast<unsigned char*>(::operator new(m_slotSize * m_slotsPerBlock, std::align_val_t(kBlockAlignment)));
    m_blocks.push_back(block);
    m_next = block;
    m_end = block + m_slotSize * m_slotsPerBlock;
    ZELK_POISON(block, m_slotSize * m_slotsPerBlock);
}

void* CObjectPool::AllocateSlow() {
    void* slot = nullptr;
    if (m_free != nullptr) {
        // ReleaseChecked poisoned the whole slot, so the bytes of its link must be unpoisoned
        // before next is read.
        ZELK_UNPOISON(m_free, sizeof(SFreeSlot));
        slot = m_free;
        m_free = m_free->next;
        // As in Allocate: the slot a few places ahead is asked for early.
        const unsigned char* ahead = static_cast<unsigned char*>(slot) + kPrefetchSlots * m_slotSize;
        for (size_t line = 0; line < m_slotSize; line += 64) __builtin_prefetch(ahead + line, 1);
    } else {
        if (m_next == m_end) AddBlock();
        slot = m_next;
        m_next += m_slotSize;
    }
    ZELK_UNPOISON(slot, m_slotSize);
    ++m_live;
    return slot;
}

void CObjectPool::ReleaseChecked(void* slot) {
    if (slot == nullptr) return;
    auto* freed = static_cast<SFreeSlot*>(slot);
    // The link is written before the slot is poisoned; in the other order the write itself would
    // land in poisoned memory.
    freed->next = m_free;
    m_free = freed;
    --m_live;
    ZELK_POISON(slot, m_slotSize);
}

bool CObjectPool::Owns(const void* slot) const {
    const auto* address = static_cast<const unsigned char*>(slot);
    // std::less gives a total order even between pointers into unrelated blocks, where a plain <
    // is unspecified.
    const std::less<const unsigned char*> before;
    for (const unsigned char* block : m_blocks) {
        const unsigned char* end = block + m_slotSize * m_slotsPerBlock;
        if (!before(address, block) && before(address, end))
            return static_cast<size_t>(address - block) % m_slotSize == 0;
    }
    return false;
}

namespace PointerListStorage {

CObjectPool& MakePool(size_t capacity) {
    // Kept to the end of the run like the model pools.
    CObjectPool*& pool = pools[capacity / 2 - 1];
    if (pool == nullptr) {
        const size_t slotSize = capacity * sizeof(void*);
        pool = new CObjectPool(slotSize, std::max<size_t>(64, 65536 / slotSize));
    }
    return *pool;
}

void* AllocateOnHeap(size_t count, size_t& capacity) {
    if (count == 0) count = 1;
    // Keeps count * sizeof(void*) within UINT32_MAX, so the count fits the 32-bit capacity
    // CPointerList stores.
    if (count > UINT32_MAX / sizeof(void*)) throw std::bad_alloc();
    void* items = ::operator new(count * sizeof(void*));
    capacity = count;
    return items;
}

}  // namespace PointerListStorage
