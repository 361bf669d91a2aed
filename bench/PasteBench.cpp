// Copy and Paste of 80,000 triangles of the 100,000-triangle benchmark model
// (its first eight groups), next to the floor the paste cannot beat: the copy
// itself plus one snapshot of the model. Paste builds the triangles, gives
// them one smoothing group, splits that at creases of 45 degrees and records
// an undo step; each round undoes the paste again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "BenchModels.h"
#include "BenchTiming.h"
#include "ChildProcessRun.h"

namespace {

using bench::Median;

// Processor time of this thread in seconds (kernel time of its page faults
// included): on a busy machine wall time also counts the waits for a core.
struct PasteClock {
    using time_point = double;
    static double now() { return bench::ThreadSeconds(); }
};

double SecondsSince(PasteClock::time_point start) { return PasteClock::now() - start; }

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
            auto start = PasteClock::now();
            const std::vector<uint8_t> block = doc.BuildClipboardBlock();
            const double copy = SecondsSince(start);
            start = PasteClock::now();
            CState* copyOfModel = doc.CreateState();
            const double snapshot = SecondsSince(start);
            delete copyOfModel;
            start = PasteClock::now();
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

// Processor seconds of each of rounds copies of the selection, after one
// copy untimed (the first after a change of the heap may pay for sorting
// what was freed).
std::vector<double> CopySeconds(CZelkDoc& doc, int rounds) {
    benchmark::DoNotOptimize(doc.BuildClipboardBlock().data());
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        const auto start = PasteClock::now();
        const std::vector<uint8_t> block = doc.BuildClipboardBlock();
        seconds.push_back(SecondsSince(start));
        benchmark::DoNotOptimize(block.data());
    }
    return seconds;
}

// Copy of the same 80,000 triangles in this process's heap and in a heap
// crowded as an editor's gets in a long session: two million small blocks
// made after the model, every other one freed again. The crowded copies run
// in a forked child, which takes the crowded heap with it when it ends.
// Reported are the medians of the clean and the crowded copies and their
// ratio.
void BM_CopyCrowdedVsCleanHeap(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    constexpr int kRounds = 9;
    SelectEightGroups(doc);
    double clean = 0;
    bench::SChildCounters crowded;
    for (auto _ : state) {
        clean = Median(CopySeconds(doc, kRounds));
        crowded = bench::RunInChildProcess([&] {
            std::vector<std::unique_ptr<char[]>> blocks;
            for (int i = 0; i < 2000000; ++i) blocks.emplace_back(new char[16 + (i * 7) % 200]);
            for (size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
            bench::SChildCounters result;
            result.counters["crowded_ms"] = Median(CopySeconds(doc, kRounds)) * 1e3;
            return result;
        });
    }
    doc.SelectNone();
    if (!crowded.error.empty()) {
        state.SkipWithError(crowded.error.c_str());
        return;
    }
    state.counters["clean_ms"] = clean * 1e3;
    state.counters["crowded_ms"] = crowded.counters["crowded_ms"];
    state.counters["crowded_to_clean"] = crowded.counters["crowded_ms"] / (clean * 1e3);
}
BENCHMARK(BM_CopyCrowdedVsCleanHeap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
