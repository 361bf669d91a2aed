#pragma once
// The floor the command benchmarks stand beside: a snapshot of the model
// (CZelkDoc::CreateState), its first, cold run left out, the median of the
// warm runs after it.

#include <vector>

#include "BenchTiming.h"
#include "document/ZelkDoc.h"

namespace bench {

inline double SnapshotFloorSeconds(CZelkDoc& doc, int warmRuns) {
    delete doc.CreateState();
    std::vector<double> warm;
    for (int i = 0; i < warmRuns; ++i) {
        // Only the making of the state is timed; it is deleted after.
        const double start = ProcessSeconds();
        auto* made = doc.CreateState();
        warm.push_back(ProcessSeconds() - start);
        delete made;
    }
    return Median(warm);
}

}  // namespace bench
