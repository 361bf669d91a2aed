/*
 * Maps keys to numbers in one power-of-two array with linear probing: Home hashes a key by
 * multiplying and keeping the top bits, SlotOf walks from there to the key or the first empty
 * slot, and Set keeps the array at most half full by doubling it first. Erase shifts later keys
 * back instead of leaving markers, so a probe can always stop at an empty slot.
 */
#include "intersect/EdgeTable.h"

#include <bit>
#include <utility>

size_t CEdgeTable::SlotOf(Key key) const {
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(key);
    while (m_slots[i].key != kEmpty && m_slots[i].key != key) i = (i + 1) & mask;
    return i;
}

int CEdgeTable::Find(Key key) const {
    // An empty table may have no slots yet, so it is not probed.
    if (m_count == 0) return -1;
    return m_slots[SlotOf(key)].value;
}

void CEdgeTable::Set(Key key, int value) {
    // Grows before storing: 32 slots hold 16 keys, and the 17th doubles them to 64.
    if (2 * (m_count + 1) > m_slots.size()) Grow();
    SSlot& slot = m_slots[SlotOf(key)];
    if (slot.key == kEmpty) ++m_count;
    slot = {key, value};
}

bool CEdgeTable::Erase(Key key) {
    if (m_count == 0) return false;
    const size_t mask = m_slots.size() - 1;
    size_t hole = SlotOf(key);
    if (m_slots[hole].key == kEmpty) return false;
    // Moves back every later key of the run that the hole would cut off from
    // its home slot, so that no search stops short of it.
    for (size_t j = (hole + 1) & mask; m_slots[j].key != kEmpty; j = (j + 1) & mask) {
        const size_t home = Home(m_slots[j].key);
        // Tells whether j's home lies cyclically in (hole, j], with wrap-around: with 32 slots,
        // hole 30 and j 1, homes 31, 0 and 1 leave the entry in place.
        const bool homeBetween = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (homeBetween) continue;
        m_slots[hole] = m_slots[j];
        hole = j;
    }
    m_slots[hole] = SSlot{};
    --m_count;
    return true;
}

void CEdgeTable::Grow() { Resize(m_slots.empty() ? 32 : m_slots.size() * 2); }

void CEdgeTable::Reserve(size_t keys) {
    if (2 * keys > m_slots.size()) Resize(std::bit_ceil(2 * keys));
}

void CEdgeTable::Resize(size_t slots) {
    std::vector<SSlot> old = std::move(m_slots);
    m_slots.assign(slots, SSlot{});
    // The shift keeps log2(slots) top bits: 32 slots give 59, so Home returns 0 to 31.
    m_shift = 64 - static_cast<int>(std::countr_zero(slots));
    m_count = 0;
    for (const SSlot& slot : old)
        if (slot.key != kEmpty) Set(slot.key, slot.value);
}
