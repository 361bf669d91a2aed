#pragma once
// A map from non-null object addresses to small values in one flat table
// (open addressing, linear probing). Saving a large model looks up every
// vertex and triangle; a node-based map spends most of that time in its
// allocations and cache misses.

#include <cstddef>
#include <cstdint>
#include <vector>

// Asks the processor to fetch the cache line at address; never faults.
inline void PrefetchAddress(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
    // GCC 12 drops __builtin_prefetch where the address comes from a hashed
    // table index; an asm statement stays.
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

// Asks for every cache line of the object of the given size at address.
inline void PrefetchObject(const void* address, size_t size) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~uintptr_t{63};
    const uintptr_t last = (reinterpret_cast<uintptr_t>(address) + size - 1) & ~uintptr_t{63};
    for (uintptr_t line = first; line <= last; line += 64) PrefetchAddress(reinterpret_cast<const void*>(line));
}

template <class V>
class CFlatPointerMap {
public:
    // The value stored for key, or null.
    const V* Find(const void* key) const {
        if (m_slots.empty()) return nullptr;
        for (size_t i = SlotOf(key);; i = (i + 1) & Mask()) {
            const Slot& slot = m_slots[i];
            if (slot.key == key) return &slot.value;
            if (slot.key == nullptr) return nullptr;
        }
    }
    bool Contains(const void* key) const { return Find(key) != nullptr; }
    // Asks the processor to fetch the slot where a lookup of key starts.
    void Prefetch(const void* key) const {
        if (!m_slots.empty()) PrefetchAddress(&m_slots[SlotOf(key)]);
    }
    // Stores value for a non-null key that is not in the map yet; false
    // (and the map unchanged) when the key is there already.
    bool Insert(const void* key, V value) {
        if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
        for (size_t i = SlotOf(key);; i = (i + 1) & Mask()) {
            Slot& slot = m_slots[i];
            if (slot.key == key) return false;
            if (slot.key == nullptr) {
                slot = {key, value};
                ++m_count;
                return true;
            }
        }
    }
    // Stores value for a non-null key, replacing what was there.
    void Set(const void* key, V value) {
        if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
        for (size_t i = SlotOf(key);; i = (i + 1) & Mask()) {
            Slot& slot = m_slots[i];
            if (slot.key == key) {
                slot.value = value;
                return;
            }
            if (slot.key == nullptr) {
                slot = {key, value};
                ++m_count;
                return;
            }
        }
    }
    // Room for count keys without growing.
    void Reserve(size_t count) {
        size_t capacity = 16;
        while (capacity * 3 < count * 4 + 4) capacity *= 2;
        if (capacity > m_slots.size()) Rehash(capacity);
    }
    size_t Size() const { return m_count; }

private:
    struct Slot {
        const void* key = nullptr;
        V value{};
    };

    size_t Mask() const { return m_slots.size() - 1; }
    size_t SlotOf(const void* key) const {
        // Fibonacci hashing of the address; the low bits of heap addresses
        // are alignment zeros.
        const uint64_t bits = reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(bits >> 32) & Mask();
    }
    void Grow() { Rehash(m_slots.empty() ? 16 : m_slots.size() * 2); }
    void Rehash(size_t capacity) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(capacity);
        m_count = 0;
        for (const Slot& slot : old)
            if (slot.key != nullptr) Set(slot.key, slot.value);
    }

    std::vector<Slot> m_slots;  // size 0 or a power of two
    size_t m_count = 0;
};
