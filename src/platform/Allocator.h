#pragma once
// How the process's allocator hands memory back to the system.

#include <cstddef>

// Freed memory stays with the process for reuse instead of being returned
// to the system at once: a model editor frees and allocates large blocks
// all the time (undo snapshots, the editors' working copies), and every
// page given back is faulted in again, zero-filled, at its next use.
// Called once at start-up, before the first document.
void KeepFreedMemoryForReuse();

// Grows the heap by about `bytes` of free memory and asks the system to back
// it with large pages where it offers them (transparent huge pages), so the
// program's first allocations (the viewports' frame buffers, the first
// model) are not faulted in one small page at a time. Memory not touched
// stays unused. Call after KeepFreedMemoryForReuse, which keeps the grown
// heap from being trimmed again; returns true when the advice was taken (it
// is not on systems without large pages or with another allocator).
bool ReserveHeapInLargePages(size_t bytes);

// For a thread about to allocate a great deal in a process that ends soon
// after (a bounded child): grows the heap this thread allocates from by
// about `bytes` (below the mmap threshold KeepFreedMemoryForReuse sets,
// which the caller has set) and asks the system to back it, and the rest of
// the heap's reserved space, with large pages, so that the work's fresh
// memory is not faulted in one small page at a time. Returns true when the
// advice was taken; with another allocator nothing is done.
bool GrowThreadHeapInLargePages(size_t bytes);
