// The Unfold and Flatten dialog's work on 100,000 selected triangles that
// are all separate patches (each its own three vertices, turned at random):
// copying the selection, laying it out and normalising it, as the dialog
// does when it opens, next to CZelkDoc::CreateState of the same model timed
// in the same run.
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <random>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "uv/Unwrap.h"

namespace {

constexpr int kTriangles = 100000;

CZelkDoc& LoosePatches() {
    static CZelkDoc* doc = nullptr;
    if (doc != nullptr) return *doc;
    g_settings.SetInt(AUTO_RESTORE, 0);
    doc = new CZelkDoc();
    doc->OnNewDocument();
    CGroup* group = doc->GetGroup(doc->CreateGroup("Loose"));
    group->material = doc->GetMaterial(0);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f), step(-1.0f, 1.0f);
    for (int t = 0; t < kTriangles; ++t) {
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
    return *doc;
}

// Processor time of this thread, for the operation and its floor alike.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double SecondsOf(const std::function<void()>& work) {
    const double start = ThreadSeconds();
    work();
    return ThreadSeconds() - start;
}

double CreateStateSeconds(CZelkDoc& doc) {
    constexpr int kRuns = 3;
    double total = 0.0;
    for (int i = 0; i < kRuns; ++i) {
        CState* copy = nullptr;
        total += SecondsOf([&] { copy = doc.CreateState(); });
        delete copy;
    }
    return total / kRuns;
}

void BM_UnwrapLoosePatches(benchmark::State& state) {
    const bool unfold = state.range(0) != 0;
    CZelkDoc& doc = LoosePatches();
    {
        CUnwrapSession warm(unfold);
        warm.Begin(doc);
    }
    const double floor = CreateStateSeconds(doc);
    double total = 0.0;
    for (auto _ : state) {
        CUnwrapSession session(unfold);
        total += SecondsOf([&] { session.Begin(doc); });
        state.counters["triangles"] = session.TriangleCount();
    }
    const double perOperation = total / double(state.iterations());
    state.counters["op_ms"] = perOperation * 1e3;
    state.counters["create_state_ms"] = floor * 1e3;
    state.counters["ratio_to_create_state"] = perOperation / floor;
}
BENCHMARK(BM_UnwrapLoosePatches)->Arg(1)->Arg(0)->ArgNames({"unfold"})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
