// Snapshot cost of the undo history on a model of 100,000 triangles:
// CreateState, and SaveState followed by Undo, each next to a copy of the
// same vertex and triangle data held as flat arrays. The counters give the
// time per operation in milliseconds and its ratio to the flat copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "BenchModels.h"

namespace {

using bench::GeneratedDocument;

// What a snapshot copies, as plain records.
struct SFlatVertex {
    float x, y, z;
    int32_t boneIndex;
    bool selected, visible;
};

struct SFlatTriangle {
    int32_t corners[3];
    int32_t smoothingGroup;
    CVector3 cornerNormals[3];
    CVector3 faceNormal;
    float uv[6];
    bool selected, visible;
};

struct SFlatModel {
    std::vector<SFlatVertex> vertices;
    std::vector<SFlatTriangle> triangles;
};

SFlatModel FlatCopyOf(CZelkDoc& doc) {
    SFlatModel model;
    CState& state = *doc.workingState;
    for (int i = 0; i < state.vertices.GetSize(); ++i) {
        CVertex* v = state.vertices.GetAt(i);
        v->StoreIndexInTriangles(i);
        model.vertices.push_back({v->x, v->y, v->z, v->boneIndex, v->selected, v->visible});
    }
    for (int s = 0; s < state.smoothingGroups.GetSize(); ++s)
        for (CTriangle* t : state.smoothingGroups.GetAt(s)->triangles) t->smoothingGroupIndex = s;
    for (CGroup* group : state.groups)
        for (CTriangle* t : group->triangles) {
            SFlatTriangle f{};
            for (int c = 0; c < 3; ++c) {
                f.corners[c] = t->cornerIndices[c];
                f.cornerNormals[c] = t->cornerNormals[c];
                f.uv[2 * c] = t->texCoords[c].u;
                f.uv[2 * c + 1] = t->texCoords[c].v;
            }
            f.smoothingGroup = t->smoothingGroup ? t->smoothingGroupIndex : -1;
            f.faceNormal = t->faceNormal;
            f.selected = t->selected;
            f.visible = t->visible;
            model.triangles.push_back(f);
        }
    return model;
}

// Median time in seconds of copying the flat arrays once.
double FlatCopySeconds(CZelkDoc& doc) {
    static double seconds = [&] {
        SFlatModel source = FlatCopyOf(doc);
        std::vector<double> runs;
        for (int i = 0; i < 31; ++i) {
            auto start = std::chrono::steady_clock::now();
            SFlatModel copy = source;
            benchmark::DoNotOptimize(copy.vertices.data());
            benchmark::DoNotOptimize(copy.triangles.data());
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return seconds;
}

void ReportAgainstFlatCopy(benchmark::State& state, CZelkDoc& doc, double totalSeconds) {
    const double perOperation = totalSeconds / static_cast<double>(state.iterations());
    const double flat = FlatCopySeconds(doc);
    state.counters["op_ms"] = perOperation * 1e3;
    state.counters["flat_copy_ms"] = flat * 1e3;
    state.counters["ratio_to_flat"] = perOperation / flat;
}

void BM_CreateState(benchmark::State& state) {
    CZelkDoc& doc = GeneratedDocument();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CState* copy = doc.CreateState();
        benchmark::DoNotOptimize(copy);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        delete copy;
        state.ResumeTiming();
    }
    ReportAgainstFlatCopy(state, doc, total);
}
BENCHMARK(BM_CreateState)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveStateAndUndo(benchmark::State& state) {
    CZelkDoc& doc = GeneratedDocument();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        doc.SaveState("Step");
        doc.OnEditUndo();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ReportAgainstFlatCopy(state, doc, total);
}
BENCHMARK(BM_SaveStateAndUndo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlatCopy(benchmark::State& state) {
    SFlatModel source = FlatCopyOf(GeneratedDocument());
    for (auto _ : state) {
        SFlatModel copy = source;
        benchmark::DoNotOptimize(copy.vertices.data());
        benchmark::DoNotOptimize(copy.triangles.data());
    }
}
BENCHMARK(BM_FlatCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
