// Copy and Paste of 80,000 triangles of the 100,000-triangle benchmark model
// (its first eight groups), next to the floor the paste cannot beat: the copy
// itself plus one snapshot of the model. Paste builds the triangles, gives
// them one smoothing group, splits that at creases of 45 degrees and records
// an undo step; each round undoes the paste again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "BenchModels.h"
#include "BenchTiming.h"

namespace {

using bench::Median;

// Processor time of this thread in seconds (kernel time of its page faults
// included): on a busy machine wall time also counts the waits for a core.
struct Clock {
    using time_point = double;
    static double now() { return bench::ThreadSeconds(); }
};

double SecondsSince(Clock::time_point start) { return Clock::now() - start; }

// Selects the triangles of the first eight groups: 80,000 of 100,000.
void SelectEightGroups(CZelkDoc& doc) {
    doc.SelectNone();
    for (int g = 0; g < 8; ++g) doc.GetGroup(g)->SelectAll(true);
    doc.RebuildSelection();
}

// Seven rounds, each timing the copy, one snapshot and the paste side by
// side in processor time; reported are the medians over the rounds and the median of the
// rounds' ratios of paste to floor.
void BM_CopyPaste80k(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    constexpr int kRounds = 7;
    std::vector<double> pastes, floors, ratios;
    int pastedGroups = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            SelectEightGroups(doc);
            auto start = Clock::now();
            const std::vector<uint8_t> block = doc.BuildClipboardBlock();
            const double copy = SecondsSince(start);
            start = Clock::now();
            CState* copyOfModel = doc.CreateState();
            const double snapshot = SecondsSince(start);
            delete copyOfModel;
            start = Clock::now();
            doc.PasteClipboardBlock(block);
            const double paste = SecondsSince(start);
            pastedGroups = doc.workingState->smoothingGroups.GetSize();
            doc.OnEditUndo();
            pastes.push_back(paste);
            floors.push_back(copy + snapshot);
            ratios.push_back(paste / (copy + snapshot));
        }
    }
    state.counters["paste_ms"] = Median(pastes) * 1e3;
    state.counters["floor_ms"] = Median(floors) * 1e3;
    state.counters["ratio_to_floor"] = Median(ratios);
    state.counters["smoothing_groups_after"] = pastedGroups;
}
BENCHMARK(BM_CopyPaste80k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
