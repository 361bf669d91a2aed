#pragma once
// How the process's allocator hands memory back to the system.

// Freed memory stays with the process for reuse instead of being returned
// to the system at once: a model editor frees and allocates large blocks
// all the time (undo snapshots, the editors' working copies), and every
// page given back is faulted in again, zero-filled, at its next use.
// Called once at start-up, before the first document.
void KeepFreedMemoryForReuse();
