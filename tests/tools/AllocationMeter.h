#pragma once
// Counts the bytes this thread asks of operator new, and how many times it
// asks, while a meter lives: the memory an operation takes on its way,
// whatever it frees again.

#include <cstdint>

class CAllocationMeter {
public:
    CAllocationMeter();
    ~CAllocationMeter();
    CAllocationMeter(const CAllocationMeter&) = delete;
    CAllocationMeter& operator=(const CAllocationMeter&) = delete;
    // Bytes asked for since the meter was made.
    uint64_t Bytes() const;
    // Calls of operator new since the meter was made.
    uint64_t Allocations() const;

private:
    uint64_t m_start;
    uint64_t m_startAllocations;
    bool m_outer;
};
