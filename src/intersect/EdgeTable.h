#pragma once
// Edge keys (two point numbers in one 64-bit key) to numbers, for the
// re-triangulation of a crossed triangle.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/FlatPointerMap.h"

// One open-addressed array: the triangulation looks edges up all the time,
// and each crossed triangle makes a new table, so one allocation beats a node
// per edge.
class CEdgeTable {
public:
    using Key = std::uint64_t;

    // The number stored for the key, -1 when there is none.
    int Find(Key key) const;
    // Stores the number (not -1) for the key.
    void Set(Key key, int value);
    // Takes the key out; false when it was not there.
    bool Erase(Key key);
    // Makes room for that many keys without growing (call while empty).
    void Reserve(std::size_t keys);
    // Asks the processor for the slot where a lookup of the key starts.
    void Prefetch(Key key) const {
        if (!m_slots.empty()) PrefetchAddress(&m_slots[Home(key)]);
    }

private:
    static constexpr Key kEmpty = ~Key{0};
    struct SSlot {
        Key key = kEmpty;
        int value = -1;
    };
    std::size_t Home(Key key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift); }
    // The slot holding the key, or the empty one where it would go.
    std::size_t SlotOf(Key key) const;
    void Grow();
    void Resize(std::size_t slots);

    std::vector<SSlot> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};
