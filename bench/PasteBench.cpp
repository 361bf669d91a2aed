// Copy and Paste of 80,000 triangles of the 100,000-triangle benchmark model
// (its first eight groups), next to the floor the paste cannot beat: the copy
// itself plus one snapshot of the model. Paste builds the triangles, gives
// them one smoothing group, splits that at creases of 45 degrees and records
// an undo step; each round undoes the paste again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchModels.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Selects the triangles of the first eight groups: 80,000 of 100,000.
void SelectEightGroups(CZelkDoc& doc) {
    doc.SelectNone();
    for (int g = 0; g < 8; ++g) doc.GetGroup(g)->SelectAll(true);
    doc.RebuildSelection();
}

void BM_CopyPaste80k(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    double paste = 0, copy = 0, snapshot = 0;
    int pastedGroups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SelectEightGroups(doc);
        state.ResumeTiming();
        auto start = Clock::now();
        const std::vector<uint8_t> block = doc.BuildClipboardBlock();
        copy += SecondsSince(start);
        start = Clock::now();
        CState* copyOfModel = doc.CreateState();
        snapshot += SecondsSince(start);
        delete copyOfModel;
        start = Clock::now();
        doc.PasteClipboardBlock(block);
        paste += SecondsSince(start);
        state.PauseTiming();
        pastedGroups = doc.workingState->smoothingGroups.GetSize();
        doc.OnEditUndo();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["paste_ms"] = paste / n * 1e3;
    state.counters["floor_ms"] = (copy + snapshot) / n * 1e3;
    state.counters["ratio_to_floor"] = paste / (copy + snapshot);
    state.counters["smoothing_groups_after"] = pastedGroups;
}
BENCHMARK(BM_CopyPaste80k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
