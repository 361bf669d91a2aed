/*
 * Routes Host() to the host installed by SetHost, or to one recording host built on first use
 * while none is installed; remembered folders default to the profile's settings section.
 */
#include "platform/HostServices.h"

#include "platform/Profile.h"
#include "platform/RecordingHostServices.h"

namespace {
CHostServices* g_host = nullptr;

CHostServices& SilentHost() {
    static CRecordingHostServices silent;
    return silent;
}
}  // namespace

CHostServices& Host() { return g_host != nullptr ? *g_host : SilentHost(); }

void SetHost(CHostServices* host) { g_host = host; }

std::string CHostServices::GetRememberedFolder(const std::string& key) {
    // An unknown key gives an empty folder.
    return Profile().GetString(kSettingsSection, key, "");
}

void CHostServices::SetRememberedFolder(const std::string& key, const std::string& folder) {
    Profile().WriteString(kSettingsSection, key, folder);
}
