#pragma once
// Blocks mapped on their own, 2 MB aligned and offered to the kernel for huge
// pages: one page fault per 2 MB where the system allows it, instead of one
// per 4 KB, for large arrays that are filled once.

#include <cstddef>

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// bytes rounded up to whole huge pages (0 when that overflows).
size_t RoundedToHugePages(size_t bytes);
// A fresh, zeroed block of RoundedToHugePages(bytes); throws std::bad_alloc.
void* MapHugePageBlock(size_t bytes);
// Gives back a block of MapHugePageBlock(bytes).
void UnmapHugePageBlock(void* block, size_t bytes);
