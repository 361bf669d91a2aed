#pragma once
// The event pump the benchmarks under a display share.

#include <wx/app.h>
#include <wx/utils.h>

namespace bench {

// Lets the program handle what is pending (layout, paints, timers) a few
// rounds, with a short pause between them.
inline void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
}

}  // namespace bench
