#pragma once
// A small map from object addresses (or ordered pairs of them) to
// non-negative ints, for the walks over patches and their borders that must
// stay linear on large meshes: open addressing in one flat array, so that
// building it for 100,000 triangles costs about one pass over them, without
// an allocation per entry.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class Key>
class CAddressIndex {
public:
    explicit CAddressIndex(size_t expected = 0) { Reserve(expected); }

    // Room for expected entries without growing.
    void Reserve(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        if (capacity > m_slots.size()) Rehash(capacity);
    }
    size_t Size() const { return m_size; }

    // The value stored for key, -1 when there is none.
    int Find(const Key& key) const {
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            const SSlot& slot = m_slots[i];
            if (slot.value < 0) return -1;
            if (slot.key == key) return slot.value;
        }
    }
    // Asks the processor to fetch key's first slot ahead of a Find or Insert.
    void Prefetch(const Key& key) const { __builtin_prefetch(&m_slots[Home(key)]); }
    // Stores value (>= 0) for a key not yet present and returns it; for a key
    // already present returns the value stored before and changes nothing.
    int Insert(const Key& key, int value) {
        if ((m_size + 1) * 2 > m_slots.size()) Rehash(m_slots.size() * 2);
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            SSlot& slot = m_slots[i];
            if (slot.value < 0) {
                slot.key = key;
                slot.value = value;
                ++m_size;
                return value;
            }
            if (slot.key == key) return slot.value;
        }
    }

private:
    struct SSlot {
        Key key{};
        int value = -1;  // -1: empty
    };

    static uint64_t Mix(const void* address) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15ull;
    }
    static uint64_t Hash(const void* address) { return Mix(address); }
    static uint64_t Hash(const std::pair<const void*, const void*>& pair) {
        return Mix(pair.first) ^ (Mix(pair.second) >> 17) ^ (Mix(pair.second) << 23);
    }
    size_t Home(const Key& key) const {
        const uint64_t h = Hash(key);
        return static_cast<size_t>(h ^ (h >> 29)) & m_mask;
    }
    void Rehash(size_t capacity) {
        std::vector<SSlot> old = std::move(m_slots);
        m_slots.assign(capacity, SSlot());
        m_mask = capacity - 1;
        m_size = 0;
        for (const SSlot& slot : old)
            if (slot.value >= 0) Insert(slot.key, slot.value);
    }

    std::vector<SSlot> m_slots;
    size_t m_mask = 0;
    size_t m_size = 0;
};
