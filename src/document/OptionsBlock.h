#pragma once
// One options page's working copy of its part of the settings record: the
// General page holds keys 66-79, the Grid page 46-65, the Colors page 0-45.
// The copy is taken when the page is first shown and written back on OK or
// Apply; a copy never taken writes nothing, and writing touches no key
// outside the page's part.

#include <vector>

#include "document/Settings.h"

class COptionsBlock {
public:
    // The keys first .. first + count - 1 of the record.
    COptionsBlock(int first, int count);
    static COptionsBlock General() { return COptionsBlock(SETTINGS_FIRST_GENERAL, SETTINGS_GENERAL_COUNT); }
    static COptionsBlock Grid() { return COptionsBlock(SETTINGS_FIRST_GRID, SETTINGS_GRID_COUNT); }
    static COptionsBlock Colors() { return COptionsBlock(SETTINGS_FIRST_COLOR, SETTINGS_COLOR_COUNT); }

    int First() const { return m_first; }
    int Count() const { return static_cast<int>(m_slots.size()); }
    bool Contains(ESettingKey key) const { return key >= m_first && key < m_first + Count(); }

    // Takes the page's part of settings; from then on the copy is live.
    void CopyFrom(const CSettings& settings);
    bool IsCopied() const { return m_copied; }
    // Writes the copy into the page's part of settings and nothing else;
    // does nothing while no copy was taken.
    void ApplyTo(CSettings& settings) const;
    // ApplyTo, then writes all 80 keys to the profile (OK and Apply of a page).
    void ApplyAndSave(CSettings& settings) const;

    // Keys outside the part read as 0 and are not written.
    int GetInt(ESettingKey key) const;
    float GetFloat(ESettingKey key) const;
    void SetInt(ESettingKey key, int value);
    void SetFloat(ESettingKey key, float value);

    // "Use Default": the key takes its default from settings' default half.
    void UseDefault(ESettingKey key, const CSettings& settings);
    // Every key of the part takes its default ("Reset Colors").
    void ResetToDefaults(const CSettings& settings);

private:
    const SSettingSlot* Find(ESettingKey key) const;
    SSettingSlot* Find(ESettingKey key);

    int m_first;
    std::vector<SSettingSlot> m_slots;
    bool m_copied = false;
};
