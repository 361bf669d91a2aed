#include "platform/HostServices.h"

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
