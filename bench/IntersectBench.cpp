// Edit > Intersect on two spheres of 5,000, 20,000, 80,000 and 320,000 triangles each
// (no smoothing groups) cutting through each other, welded or after Unweld
// Vertices on both (every triangle's corners its own), next to its floor,
// CZelkDoc::CreateState of the same model. The floor is the median of warm
// runs (the first, which touches fresh memory, is left out), taken in each
// round on the model about to be cut. The counters give both in
// milliseconds of the process's processor time, medians over the rounds,
// and the ratio of the medians.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchModels.h"
#include "BenchTiming.h"
#include "SnapshotFloor.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"

namespace {

std::unique_ptr<CZelkDoc> TwoSpheres(int rings, int segments, bool unwelded) {
    std::unique_ptr<CZelkDoc> doc = bench::CrossingSpheres(rings, segments);
    doc->RebuildSelection();
    if (unwelded) doc->OnCommand(ID_EDIT_UNWELD);
    doc->SaveState("Spheres");
    return doc;
}

// Warm runs of the floor per round, after one cold run.
constexpr int kWarmFloorRuns = 5;

void BM_IntersectTwoSpheres(benchmark::State& state) {
    g_settings.SetInt(AUTO_RESTORE, 0);  // time the command, not the autosave
    std::vector<double> intersects, floors;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CZelkDoc> doc = TwoSpheres(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
        floors.push_back(bench::SnapshotFloorSeconds(*doc, kWarmFloorRuns));
        state.ResumeTiming();

        const double start = bench::ProcessSeconds();
        doc->OnCommand(ID_EDIT_INTERSECT);
        intersects.push_back(bench::ProcessSeconds() - start);

        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    const double intersect = bench::Median(intersects), floor = bench::Median(floors);
    state.counters["intersect_ms"] = intersect * 1e3;
    state.counters["create_state_ms"] = floor * 1e3;
    state.counters["ratio"] = intersect / floor;
}
// Rings and segments: 5,000, 20,000, 80,000 and 320,000 triangles a sphere;
// welded (0) or unwelded (1).
BENCHMARK(BM_IntersectTwoSpheres)
    ->Args({26, 100, 0})
    ->Args({51, 200, 0})
    ->Args({101, 400, 0})
    ->Args({201, 800, 0})
    ->Args({101, 400, 1})
    ->Args({201, 800, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
