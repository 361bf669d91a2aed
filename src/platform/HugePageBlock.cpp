/*
 * Maps anonymous blocks on huge-page boundaries in whole huge pages and unmaps them by the same
 * rounded size, so map and unmap need equal byte counts.
 */
#include "platform/HugePageBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

size_t RoundedToHugePages(size_t bytes) {
    if (bytes > static_cast<size_t>(-1) - kHugePageBytes) return 0;
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

void* MapHugePageBlock(size_t bytes) {
    const size_t size = RoundedToHugePages(bytes);
    // An overflowing round gives 0, below bytes; the extra page added next must fit too.
    if (size < bytes || size > static_cast<size_t>(-1) - kHugePageBytes) throw std::bad_alloc();
    // Map one huge page more than needed and cut the unaligned ends off.
    const size_t mapped = size + kHugePageBytes;
    void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(area);
    // E.g. start at 3 MB gives aligned 4 MB: the 1 MB before and the 1 MB past aligned + size are
    // unmapped.
    const uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (aligned > start) munmap(area, aligned - start);
    const uintptr_t end = start + mapped;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    auto* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE);  // advice only: plain pages where refused
#endif
    return block;
}

void UnmapHugePageBlock(void* block, size_t bytes) {
    if (block != nullptr) munmap(block, RoundedToHugePages(bytes));
}
