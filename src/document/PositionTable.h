#pragma once
// A table from exact positions (PositionKey.h) to values, for the passes
// that look up every vertex of a model once or twice: open addressing in one
// block, sized once for the number of keys it will hold, so an insert makes
// no allocation and a value stays where it is.

#include <cstddef>
#include <utility>
#include <vector>

#include "document/PositionKey.h"

template <class Value>
class CPositionTable {
public:
    // Room for at most keys distinct positions.
    explicit CPositionTable(size_t keys) {
        size_t size = 16;
        while (size < 2 * keys) size *= 2;
        m_slots.resize(size);
        m_mask = size - 1;
    }

    // The value of key, made from value when the key is new; and whether it
    // was. At most the number of keys given at construction may be inserted.
    std::pair<Value*, bool> Insert(const SPositionKey& key, const Value& value) {
        for (size_t i = SPositionKeyHash()(key) & m_mask;; i = (i + 1) & m_mask) {
            SSlot& slot = m_slots[i];
            if (!slot.used) {
                slot.used = true;
                slot.key = key;
                slot.value = value;
                return {&slot.value, true};
            }
            if (slot.key == key) return {&slot.value, false};
        }
    }

    // The value of key, or null when it was never inserted.
    const Value* Find(const SPositionKey& key) const {
        for (size_t i = SPositionKeyHash()(key) & m_mask;; i = (i + 1) & m_mask) {
            const SSlot& slot = m_slots[i];
            if (!slot.used) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }

private:
    struct SSlot {
        SPositionKey key{};
        Value value{};
        bool used = false;
    };
    std::vector<SSlot> m_slots;
    size_t m_mask = 0;
};
