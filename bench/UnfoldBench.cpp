// The Unfold and Flatten dialog's work on 100,000 and 1,000,000 selected
// triangles that are all separate patches (each its own three vertices,
// turned at random), and on a rippled grid of as many triangles (patches
// joined at their edges): copying the selection, laying it out and
// normalising it, as the dialog does when it opens, next to
// CZelkDoc::CreateState of the same model timed in the same run; and on a
// unit sphere of as many triangles, all selected.
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "BenchModels.h"
#include "BenchTiming.h"
#include "ChildProcessRun.h"
#include "RoundCounters.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "uv/Unwrap.h"

namespace {

// Each benchmark builds its model and lets it go at its end, so none of
// these large models stays beside the benchmarks after it.
std::unique_ptr<CZelkDoc> LoosePatches(int triangles) {
    g_settings.SetInt(AUTO_RESTORE, 0);
    auto doc = std::make_unique<CZelkDoc>();
    doc->OnNewDocument();
    CGroup* group = doc->GetGroup(doc->CreateGroup("Loose"));
    group->material = doc->GetMaterial(0);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f), step(-1.0f, 1.0f);
    for (int t = 0; t < triangles; ++t) {
        const float x = place(random), y = place(random), z = place(random);
        CVertex* corners[3];
        for (CVertex*& corner : corners) {
            corner = new CVertex(x + step(random), y + step(random), z + step(random), false);
            doc->AddVertex(corner);
        }
        group->AddTriangle(new CTriangle(corners[0], corners[1], corners[2]));
    }
    doc->CalculateNormals();
    group->SelectAll(true);
    doc->RebuildSelection();
    return doc;
}

// A unit sphere of as many triangles, all selected: each triangle its own
// patch, joined to its neighbours at its edges.
std::unique_ptr<CZelkDoc> SelectedSphere(int triangles) {
    const int segments = triangles >= 1000000 ? 1000 : 250;
    return std::unique_ptr<CZelkDoc>(bench::BuildSelectedSphere(triangles / 2 / segments + 1, segments));
}

// A rippled grid of as many triangles, all selected.
std::unique_ptr<CZelkDoc> JoinedPatches(int triangles) {
    const int columns = triangles >= 1000000 ? 1000 : 250;
    std::unique_ptr<CZelkDoc> doc(bench::BuildRippledGrid(columns, triangles / 2 / columns, 10));
    for (CGroup* group : doc->workingState->groups) group->SelectAll(true);
    doc->RebuildSelection();
    return doc;
}

// Interleaved rounds of CreateState and the dialog's work on the model that
// make builds, each warmed by one run first: the medians of both clocks (the
// calling thread's and the whole process's) and of the rounds' ratios. The
// model is built and timed in a fresh run of the program
// (RunInFreshProcess): the snapshot floor takes its objects from the model
// pools' free slots, which the benchmarks before it leave scattered.
template <class Make>
void RunUnwrap(benchmark::State& state, const char* benchmark, Make&& make) {
    const int size = static_cast<int>(state.range(0));
    const bool unfold = state.range(1) != 0;
    const std::string name =
        std::string(benchmark) + "/triangles:" + std::to_string(size) + "/unfold:" + (unfold ? "1" : "0");
    bench::RunFreshAndReport(state, name, [&] {
        std::unique_ptr<CZelkDoc> model = make(size);
        CZelkDoc& doc = *model;
        const int rounds = size >= 1000000 ? 5 : 9;
        auto createState = [&] {
            CState* copy = nullptr;
            const bench::SCpuTimes times = bench::CpuTimesOf([&] { copy = doc.CreateState(); });
            delete copy;
            return times;
        };
        int triangles = 0;
        auto unwrap = [&] {
            CUnwrapSession session(unfold);
            const bench::SCpuTimes times = bench::CpuTimesOf([&] { session.Begin(doc); });
            triangles = session.TriangleCount();
            return times;
        };
        createState();
        unwrap();
        bench::CRoundsAgainstFloor series;
        for (int round = 0; round < rounds; ++round) {
            const bench::SCpuTimes floor = createState();
            series.Add(unwrap(), floor);
        }
        bench::SChildCounters counters;
        counters.counters["triangles"] = triangles;
        bench::ReportRounds(counters.counters, series, "op", "create_state");
        return counters;
    });
}

void BM_UnwrapLoosePatches(benchmark::State& state) { RunUnwrap(state, "BM_UnwrapLoosePatches", LoosePatches); }
BENCHMARK(BM_UnwrapLoosePatches)
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->ArgNames({"triangles", "unfold"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UnwrapJoinedPatches(benchmark::State& state) { RunUnwrap(state, "BM_UnwrapJoinedPatches", JoinedPatches); }
BENCHMARK(BM_UnwrapJoinedPatches)
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->ArgNames({"triangles", "unfold"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UnwrapSphere(benchmark::State& state) { RunUnwrap(state, "BM_UnwrapSphere", SelectedSphere); }
BENCHMARK(BM_UnwrapSphere)
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->ArgNames({"triangles", "unfold"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
