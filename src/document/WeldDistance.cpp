/*
 * Reads and writes the remembered weld distance in the host profile. Reading falls back to 1.0
 * when the key is absent, and each write is flushed at once.
 */
#include "document/WeldDistance.h"

#include "document/Settings.h"
#include "platform/HostServices.h"
#include "platform/Profile.h"

namespace {
const char* const kSection = kSettingsSection;
constexpr const char* kKey = "WeldByDistance";
constexpr float kDefaultDistance = 1.0f;
}  // namespace

float ReadWeldDistance() {
    CProfile& profile = Host().Profile();
    if (!profile.HasKey(kSection, kKey)) return kDefaultDistance;
    return ParseProfileFloat(profile.GetString(kSection, kKey, FormatProfileFloat(kDefaultDistance)));
}

void WriteWeldDistance(float distance) {
    Host().Profile().WriteString(kSection, kKey, FormatProfileFloat(distance));
    Host().Profile().Flush();
}
