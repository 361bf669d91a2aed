// operator new for the whole test program, counting what a thread asks for
// while a CAllocationMeter lives on it; the memory itself comes from malloc.
#include "AllocationMeter.h"

#include <cstdlib>
#include <new>

namespace {

// Each thread meters only its own requests; the outermost meter living on a thread sets this flag
// and clears it again.
thread_local bool t_metering = false;
// Running totals for the thread that are never reset, so each meter reads the difference from the
// values it saw when it was made.
thread_local uint64_t t_bytes = 0;
thread_local uint64_t t_allocations = 0;

// As the library's operator new: malloc, and while it fails the new handler
// (a bounded child's ends the child), null when there is none.
void* Allocate(std::size_t size) {
    // The request is counted before any memory is sought, so a request that later fails is still
    // counted, and a zero-size request adds 0 bytes.
    if (t_metering) {
        t_bytes += size;
        ++t_allocations;
    }
    for (;;) {
        // Asking malloc for 1 byte on a size of 0 keeps a zero-size new from getting the null that
        // malloc(0) may return.
        if (void* block = std::malloc(size != 0 ? size : 1)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) return nullptr;
        // The handler may free memory, throw or end the process; when it returns, the loop tries
        // malloc again.
        handler();
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (t_metering) {
        t_bytes += size;
        ++t_allocations;
    }
    const auto align = static_cast<std::size_t>(alignment);
    for (;;) {
        // The size is rounded up to a multiple of the alignment, as aligned_alloc requires: size
        // 10 at alignment 16 gives (10 + 15) / 16 * 16 = 16.
        if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) return nullptr;
        handler();
    }
}

// The nothrow forms: null where the others throw.
template <class Allocation>
void* OrNull(Allocation allocation) noexcept {
    try {
        // A new handler may throw bad_alloc; here it becomes null, and Allocate's own null passes
        // straight through.
        return allocation();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// m_outer is true only when no meter is active yet, so a nested meter shares the totals and
// measures from the point it was made.
CAllocationMeter::CAllocationMeter() : m_start(t_bytes), m_startAllocations(t_allocations), m_outer(!t_metering) {
    t_metering = true;
}

CAllocationMeter::~CAllocationMeter() {
    // Only the outer meter stops metering, so a nested meter ending leaves the outer one counting.
    if (m_outer) t_metering = false;
}

// With t_bytes at 100 when the meter is made, three 16-byte requests give 148 - 100 = 48.
uint64_t CAllocationMeter::Bytes() const { return t_bytes - m_start; }

uint64_t CAllocationMeter::Allocations() const { return t_allocations - m_startAllocations; }

void* operator new(std::size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return OrNull([&] { return Allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return OrNull([&] { return Allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = AllocateAligned(size, alignment)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* block = AllocateAligned(size, alignment)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return OrNull([&] { return AllocateAligned(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return OrNull([&] { return AllocateAligned(size, alignment); });
}
// Every form calls std::free because every block comes from malloc or aligned_alloc, and free
// releases both.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
