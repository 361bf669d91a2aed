// The whole model's normals (CZelkDoc::CalculateNormals) and the split of one
// smoothing group by angle (CSmoothingGroup::AutoSplit at 45 degrees), as
// Edit > Intersect ends, on two crossing spheres of 80,000 triangles each,
// next to their floor, CZelkDoc::CreateState of the same model. Rounds
// interleave the operation and the floor, each warm; the counters give the
// medians of the rounds in milliseconds of processor time and the median of
// the rounds' ratios.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchModels.h"
#include "BenchTiming.h"
#include "RoundCounters.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"

namespace {

constexpr int kRounds = 9;

// Every triangle of the model, in group order, in one new smoothing group
// (the earlier ones are dropped): what Intersect splits at its end.
CSmoothingGroup* SmoothEverything(CZelkDoc& doc) {
    for (CSmoothingGroup* group : doc.workingState->smoothingGroups) group->Dissolve();
    doc.DeleteEmptyGroups();
    CSmoothingGroup* all = doc.CreateSmoothingGroupEx("All", true);
    for (CGroup* group : doc.workingState->groups)
        for (CTriangle* triangle : group->triangles) all->AddTriangle(triangle);
    return all;
}

bench::SCpuTimes CreateStateTimes(CZelkDoc& doc) {
    CState* copy = nullptr;
    const bench::SCpuTimes times = bench::CpuTimesOf([&] { copy = doc.CreateState(); });
    delete copy;
    return times;
}

// Interleaved rounds of CreateState and the operation, each warmed by one
// run first.
template <class Operation>
void RunAgainstCreateState(benchmark::State& state, CZelkDoc& doc, Operation&& operation, const char* name) {
    operation();
    CreateStateTimes(doc);
    bench::CRoundsAgainstFloor series;
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round) {
            const bench::SCpuTimes floor = CreateStateTimes(doc);
            series.Add(operation(), floor);
        }
    state.counters["smoothing_groups"] = doc.workingState->smoothingGroups.GetSize();
    bench::ReportRounds(state, series, name, "create_state");
}

void BM_AutoSplitTwoSpheres(benchmark::State& state) {
    std::unique_ptr<CZelkDoc> doc = bench::CrossingSpheres(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto split = [&] {
        CSmoothingGroup* all = SmoothEverything(*doc);
        return bench::CpuTimesOf([&] {
            all->AutoSplit(45.0f, [&](const std::string& name) { return doc->CreateSmoothingGroupEx(name, true); });
        });
    };
    RunAgainstCreateState(state, *doc, split, "auto_split");
}
BENCHMARK(BM_AutoSplitTwoSpheres)->Args({101, 400})->Iterations(1)->Unit(benchmark::kMillisecond);

// The normals with the spheres smoothed as the split leaves them (one
// group each) and as one group.
void BM_CalculateNormalsTwoSpheres(benchmark::State& state) {
    std::unique_ptr<CZelkDoc> doc = bench::CrossingSpheres(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CSmoothingGroup* all = SmoothEverything(*doc);
    if (state.range(2) != 0) {
        all->AutoSplit(45.0f, [&](const std::string& name) { return doc->CreateSmoothingGroupEx(name, true); });
        doc->DeleteEmptyGroups();
    }
    auto normals = [&] { return bench::CpuTimesOf([&] { doc->CalculateNormals(); }); };
    RunAgainstCreateState(state, *doc, normals, "normals");
}
BENCHMARK(BM_CalculateNormalsTwoSpheres)
    ->Args({101, 400, 1})
    ->Args({101, 400, 0})
    ->ArgNames({"rings", "segments", "split"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
