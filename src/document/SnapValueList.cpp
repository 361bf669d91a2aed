/*
 * Reads and writes the snap values directly in the options block it was given: the count under
 * GRID_SNAP_COUNT and each value under CSettings::SnapKey(i). Every read goes through the clamped
 * Count, so no index passes the slots. Add and Delete change the slots and the count, then call
 * Sort, which rewrites the slots in ascending order. RunAdd runs the dialog loop through Check,
 * MessageOf and Add.
 */
#include "document/SnapValueList.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/OptionsBlock.h"
#include "document/Settings.h"
#include "platform/HostServices.h"

CSnapValueList::CSnapValueList(COptionsBlock& gridCopy) : m_copy(gridCopy) {}

int CSnapValueList::Count() const {
    return std::clamp(m_copy.GetInt(GRID_SNAP_COUNT), 0, SETTINGS_MAX_SNAP_VALUES);
}

float CSnapValueList::Value(int index) const {
    // An index outside the list reads as 0.0f without touching the copy.
    if (index < 0 || index >= Count()) return 0.0f;
    return m_copy.GetFloat(CSettings::SnapKey(index));
}

void CSnapValueList::Sort() {
    const int count = Count();
    std::vector<float> values;
    // The values are copied out first because the write loop below overwrites the same keys it
    // would otherwise still be reading.
    for (int i = 0; i < count; ++i) values.push_back(Value(i));
    std::sort(values.begin(), values.end());
    for (int i = 0; i < count; ++i) m_copy.SetFloat(CSettings::SnapKey(i), values[static_cast<size_t>(i)]);
    m_copy.SetInt(GRID_SNAP_COUNT, count);
}

std::optional<float> CSnapValueList::Smallest() const {
    if (Count() == 0) return std::nullopt;
    float smallest = Value(0);
    // Scans every value instead of taking Value(0), so the result holds even if the copy was never
    // sorted.
    for (int i = 1; i < Count(); ++i) smallest = std::min(smallest, Value(i));
    return smallest;
}

bool CSnapValueList::CanAdd() const { return Count() < SETTINGS_MAX_SNAP_VALUES; }

bool CSnapValueList::CanDelete() const { return Count() > 1; }

ESnapValueCheck CSnapValueList::Check(float value) const {
    if (!CanAdd()) return ESnapValueCheck::TooMany;
    // A step that is not a finite number above zero would break every snap.
    if (!(value > 0.0f) || !std::isfinite(value)) return ESnapValueCheck::NotPositive;
    // Equality is exact, so 0.25 and 0.2500001 are both accepted as different values.
    for (int i = 0; i < Count(); ++i)
        if (Value(i) == value) return ESnapValueCheck::Duplicate;
    return ESnapValueCheck::Ok;
}

bool CSnapValueList::Add(float value) {
    if (Check(value) != ESnapValueCheck::Ok) return false;
    const int count = Count();
    // The new value goes into the first unused slot: with 3 values it is written under SnapKey(3),
    // and the count becomes 4 before Sort moves it into place.
    m_copy.SetFloat(CSettings::SnapKey(count), value);
    m_copy.SetInt(GRID_SNAP_COUNT, count + 1);
    Sort();
    return true;
}

bool CSnapValueList::Delete(int index) {
    const int count = Count();
    if (index < 0 || index >= count || !CanDelete()) return false;
    // Deleting index 1 of {1, 2, 4} copies 4 into slot 1 and sets the count to 2. Slot 2 keeps a
    // stale 4 that is no longer counted.
    for (int i = index; i + 1 < count; ++i) m_copy.SetFloat(CSettings::SnapKey(i), Value(i + 1));
    m_copy.SetInt(GRID_SNAP_COUNT, count - 1);
    Sort();
    return true;
}

const char* CSnapValueList::MessageOf(ESnapValueCheck check) {
    switch (check) {
        case ESnapValueCheck::TooMany: return MSG_TOO_MANY;
        case ESnapValueCheck::NotPositive: return MSG_NOT_POSITIVE;
        case ESnapValueCheck::Duplicate: return MSG_DUPLICATE;
        case ESnapValueCheck::Ok: break;
    }
    return "";
}

bool CSnapValueList::RunAdd(const std::function<std::optional<float>()>& askValue) {
    auto refuse = [](ESnapValueCheck check) {
        Host().MessageBox(MessageOf(check), ADD_CAPTION, EMsgIcon::Information, EMsgButtons::Ok);
    };
    if (!CanAdd()) {
        refuse(ESnapValueCheck::TooMany);
        return false;
    }
    // Each refused value shows its reason and asks again. Only Cancel or an accepted value ends
    // the loop.
    for (;;) {
        std::optional<float> value = askValue();
        if (!value) return false;
        const ESnapValueCheck check = Check(*value);
        if (check == ESnapValueCheck::Ok) return Add(*value);
        refuse(check);
    }
}
