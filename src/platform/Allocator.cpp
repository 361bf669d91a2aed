#include "platform/Allocator.h"

#include <cstddef>  // defines __GLIBC__ on glibc
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#endif

// A sanitizer brings an allocator of its own, whose memory is not the heap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZELK_OWN_ALLOCATOR 1
#endif
#endif

namespace {
// Blocks below the mmap threshold set by KeepFreedMemoryForReuse, so they
// come from the heap.
constexpr size_t kGrowthBlock = size_t{16} << 20;
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(ZELK_OWN_ALLOCATOR)
// The span of anonymous mappings, back to back, from the one that holds
// address to the end of the first inaccessible one: a thread heap is its
// usable part (in one or more mappings) followed by the reserve it grows
// into.
// False when address lies in no anonymous mapping.
bool AnonymousSpanAt(uintptr_t address, uintptr_t& from, uintptr_t& to) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    static char text[64 * 1024];
    size_t size = 0;
    for (ssize_t got; size < sizeof(text) - 1 && (got = ::read(fd, text + size, sizeof(text) - 1 - size)) > 0;)
        size += static_cast<size_t>(got);
    ::close(fd);
    text[size] = 0;
    bool found = false;
    for (char* line = text; line != nullptr && *line != 0;) {
        char* next = std::strchr(line, '\n');
        if (next != nullptr) *next++ = 0;
        unsigned long start = 0, end = 0, offset = 0, inode = 0;
        char permissions[8] = {}, device[16] = {};
        int consumed = 0;
        if (std::sscanf(line, "%lx-%lx %7s %lx %15s %lu %n", &start, &end, permissions, &offset, device, &inode,
                        &consumed) >= 6) {
            const bool anonymous = inode == 0 && line[consumed] == 0;
            if (!found && anonymous && start <= address && address < end && permissions[0] == 'r' &&
                permissions[1] == 'w') {
                from = start;
                to = end;
                found = true;
            } else if (found && anonymous && start == to) {
                to = end;  // more of the heap, up to the reserve it grows into
                if (std::strncmp(permissions, "---", 3) == 0) break;
            } else if (found) {
                break;
            }
        }
        line = next;
    }
    return found;
}
#endif

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Asks for large pages on [from, to) from its first large-page boundary on;
// false when the span holds none or the advice fails.
bool AdviseLargePagesFrom(uintptr_t from, uintptr_t to) {
    const uintptr_t start = (from + kLargePage - 1) & ~(kLargePage - 1);
    if (start >= to) return false;
    return madvise(reinterpret_cast<void*>(start), to - start, MADV_HUGEPAGE) == 0;
}
#endif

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
    return AdviseLargePagesFrom(low, newEnd);
#else
    (void)bytes;
    return false;
#endif
}

bool GrowThreadHeapInLargePages(size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(ZELK_OWN_ALLOCATOR)
    // The block grows the heap in place; freed, it stays as the heap's free
    // top (within the trim threshold), now usable without further growth.
    void* block = std::malloc(bytes);
    if (block == nullptr) return false;
    uintptr_t from = 0, to = 0;
    const bool found = AnonymousSpanAt(reinterpret_cast<uintptr_t>(block), from, to);
    std::free(block);
    if (!found) return false;
    return AdviseLargePagesFrom(from, to);
#else
    (void)bytes;
    return false;
#endif
}
