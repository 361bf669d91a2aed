#include "document/LargeBlockAllocator.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/HugePageBlock.h"

namespace {

// Like the undo history, used from the UI thread only.
size_t g_bytesInUse = 0;
// The last blocks given back, kept for the next requests of their sizes: a
// new undo step mostly replaces one of the same model (the oldest step past
// the limit, or the redo steps a new edit drops), and a kept block has its
// pages already. At most kSpareCount blocks of kMaxSpareBytes in all: room
// for the step of a model of a million triangles (about 110 MB), whose
// fresh pages otherwise cost more than the edit itself.
constexpr size_t kSpareCount = 4;
constexpr size_t kMaxSpareBytes = size_t{256} << 20;
struct SSpare {
    void* block;
    size_t size;
};
SSpare g_spares[kSpareCount] = {};  // the oldest first
size_t g_spareCount = 0;

void DropSpare(size_t index) {
    for (size_t i = index; i + 1 < g_spareCount; ++i) g_spares[i] = g_spares[i + 1];
    --g_spareCount;
}
}  // namespace

void* AllocateLargeBlock(size_t bytes) {
    const size_t size = RoundedToHugePages(bytes);
    if (size < bytes) throw std::bad_alloc();
    for (size_t i = 0; i < g_spareCount; ++i)
        if (g_spares[i].size == size) {
            void* block = g_spares[i].block;
            DropSpare(i);
            g_bytesInUse += size;
            return block;
        }
    void* block = MapHugePageBlock(size);
    g_bytesInUse += size;
    return block;
}

void ReleaseLargeBlock(void* block, size_t bytes) {
    if (block == nullptr) return;
    const size_t size = RoundedToHugePages(bytes);
    g_bytesInUse -= size;
    if (size > kMaxSpareBytes) {
        munmap(block, size);
        return;
    }
    // Kept as the newest spare; the oldest go until there is room.
    size_t total = size;
    for (size_t i = 0; i < g_spareCount; ++i) total += g_spares[i].size;
    while (g_spareCount > 0 && (g_spareCount == kSpareCount || total > kMaxSpareBytes)) {
        munmap(g_spares[0].block, g_spares[0].size);
        total -= g_spares[0].size;
        DropSpare(0);
    }
    g_spares[g_spareCount++] = SSpare{block, size};
}

size_t LargeBlockBytesInUse() { return g_bytesInUse; }
