#include "platform/Allocator.h"

#include <cstddef>  // defines __GLIBC__ on glibc
#include <cstdint>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
// Blocks below the mmap threshold set by KeepFreedMemoryForReuse, so they
// come from the heap.
constexpr size_t kGrowthBlock = size_t{16} << 20;
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
}  // namespace

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Up to 512 MiB of free memory at the top of the heap is kept, and
    // blocks below 32 MiB (the largest threshold glibc accepts) come from
    // the heap, so a freed snapshot's pages serve the next one. Setting the
    // threshold also stops glibc's own adjustment, which would lower the
    // trim threshold again.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

bool ReserveHeapInLargePages(size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    const uintptr_t heapEnd = reinterpret_cast<uintptr_t>(sbrk(0));
    const size_t count = (bytes + kGrowthBlock - 1) / kGrowthBlock;
    void* blocks[64] = {};
    if (count == 0 || count > 64) return false;
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (size_t i = 0; i < count; ++i) {
        blocks[i] = std::malloc(kGrowthBlock);
        const auto at = reinterpret_cast<uintptr_t>(blocks[i]);
        if (at != 0 && at < low) low = at;
        if (at != 0 && at + kGrowthBlock > high) high = at + kGrowthBlock;
    }
    // Freed, the blocks join the free top of the heap, which stays.
    for (size_t i = 0; i < count; ++i) std::free(blocks[i]);
    const uintptr_t newEnd = reinterpret_cast<uintptr_t>(sbrk(0));
    // Only memory the blocks took from the heap's own growth (the first may
    // begin in the free end the heap already had) is advised: with another
    // allocator, or a heap that could not grow in place, nothing is.
    if (low == UINTPTR_MAX || newEnd <= heapEnd || low + kGrowthBlock < heapEnd || high > newEnd) return false;
    const uintptr_t start = (low + kLargePage - 1) & ~(kLargePage - 1);
    if (start >= newEnd) return false;
    return madvise(reinterpret_cast<void*>(start), newEnd - start, MADV_HUGEPAGE) == 0;
#else
    (void)bytes;
    return false;
#endif
}
