/*
 * Holds one block of settings slots in a vector indexed by key minus first, so key first+i lives
 * in m_slots[i]. CopyFrom fills the vector and sets the flag that ApplyTo and ApplyAndSave check.
 * Find limits every single-key read and write to the block's range.
 */
#include "document/OptionsBlock.h"

#include <cassert>

COptionsBlock::COptionsBlock(int first, int count) : m_first(first) {
    // The range check is an assert, so it runs only in builds without NDEBUG.
    assert(first >= 0 && count >= 0 && first + count <= SETTINGS_COUNT);
    m_slots.resize(static_cast<size_t>(count));
}

void COptionsBlock::CopyFrom(const CSettings& settings) {
    // For a block starting at 46, i = 3 copies key 49.
    for (int i = 0; i < Count(); ++i) m_slots[static_cast<size_t>(i)] = settings.GetSlot(static_cast<ESettingKey>(m_first + i));
    m_copied = true;
}

void COptionsBlock::ApplyTo(CSettings& settings) const {
    // Without a copy the settings record is left untouched.
    if (!m_copied) return;
    for (int i = 0; i < Count(); ++i) settings.SetSlot(static_cast<ESettingKey>(m_first + i), m_slots[static_cast<size_t>(i)]);
}

void COptionsBlock::ApplyAndSave(CSettings& settings) const {
    if (!m_copied) return;
    // Save runs only after the copy has been written, and never when no copy was taken.
    ApplyTo(settings);
    settings.Save();
}

const SSettingSlot* COptionsBlock::Find(ESettingKey key) const {
    if (!Contains(key)) return nullptr;
    // Key 49 in a block starting at 46 is slot 3.
    return &m_slots[static_cast<size_t>(key - m_first)];
}

SSettingSlot* COptionsBlock::Find(ESettingKey key) {
    if (!Contains(key)) return nullptr;
    return &m_slots[static_cast<size_t>(key - m_first)];
}

int COptionsBlock::GetInt(ESettingKey key) const {
    const SSettingSlot* slot = Find(key);
    return slot != nullptr ? slot->i : 0;
}

float COptionsBlock::GetFloat(ESettingKey key) const {
    const SSettingSlot* slot = Find(key);
    return slot != nullptr ? slot->f : 0.0f;
}

void COptionsBlock::SetInt(ESettingKey key, int value) {
    if (SSettingSlot* slot = Find(key)) slot->i = value;
}

void COptionsBlock::SetFloat(ESettingKey key, float value) {
    if (SSettingSlot* slot = Find(key)) slot->f = value;
}

void COptionsBlock::UseDefault(ESettingKey key, const CSettings& settings) {
    if (SSettingSlot* slot = Find(key)) *slot = settings.GetDefaultSlot(key);
}

void COptionsBlock::ResetToDefaults(const CSettings& settings) {
    // This does not set m_copied, so ApplyTo still writes only after CopyFrom has run.
    for (int i = 0; i < Count(); ++i) m_slots[static_cast<size_t>(i)] = settings.GetDefaultSlot(static_cast<ESettingKey>(m_first + i));
}
