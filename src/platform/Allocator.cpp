#include "platform/Allocator.h"

#include <cstddef>  // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
