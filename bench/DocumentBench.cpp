// Snapshot cost of the undo history on a model of 100,000 triangles:
// CreateState, and SaveState followed by Undo, each next to a copy of the
// same vertex and triangle data held as flat arrays. The counters give the
// time per operation in milliseconds and its ratio to the flat copy.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchModels.h"
#include "document/LargeBlockAllocator.h"
#include "BenchTiming.h"

namespace {

using bench::Median;
using bench::SecondsOf;
using bench::ThreadSeconds;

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

// One copy of the flat arrays, kept from being optimised away.
void CopyFlat(const SFlatModel& source) {
    SFlatModel copy = source;
    benchmark::DoNotOptimize(copy.vertices.data());
    benchmark::DoNotOptimize(copy.triangles.data());
}

// Median time in seconds of copying the flat arrays once, measured by each
// benchmark beside its own figure (not once for all that follow).
double FlatCopySeconds(CZelkDoc& doc) {
    SFlatModel source = FlatCopyOf(doc);
    std::vector<double> runs;
    for (int i = 0; i < 31; ++i) {
        auto start = std::chrono::steady_clock::now();
        CopyFlat(source);
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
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

// The undo history's form of the snapshot: vertices and triangles packed flat.
void BM_CreateUndoState(benchmark::State& state) {
    CZelkDoc& doc = GeneratedDocument();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CState* copy = doc.CreateUndoState();
        benchmark::DoNotOptimize(copy);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        delete copy;
        state.ResumeTiming();
    }
    ReportAgainstFlatCopy(state, doc, total);
}
BENCHMARK(BM_CreateUndoState)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// Both snapshot forms against the flat copy in interleaved rounds, in
// processor time: each round times three flat copies (their median is the round's floor), one
// CreateState and one CreateUndoState (deleting the copies is not timed).
// Reported: the medians over the rounds and the median of the rounds'
// ratios.
void BM_SnapshotRounds(benchmark::State& state) {
    CZelkDoc& doc = GeneratedDocument();
    const SFlatModel source = FlatCopyOf(doc);
    constexpr int kRounds = 9;
    std::vector<double> flat, objects, packed, objectRatio, packedRatio;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> copies;
            for (int k = 0; k < 3; ++k)
                copies.push_back(SecondsOf([&] { CopyFlat(source); }));
            const double floor = Median(copies);
            CState* copy = nullptr;
            const double object = SecondsOf([&] { copy = doc.CreateState(); });
            delete copy;
            const double undo = SecondsOf([&] { copy = doc.CreateUndoState(); });
            delete copy;
            flat.push_back(floor);
            objects.push_back(object);
            packed.push_back(undo);
            objectRatio.push_back(object / floor);
            packedRatio.push_back(undo / floor);
        }
    }
    state.counters["flat_copy_ms"] = Median(flat) * 1e3;
    state.counters["create_state_ms"] = Median(objects) * 1e3;
    state.counters["create_undo_state_ms"] = Median(packed) * 1e3;
    state.counters["create_state_ratio"] = Median(objectRatio);
    state.counters["create_undo_state_ratio"] = Median(packedRatio);
}
BENCHMARK(BM_SnapshotRounds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// How many bytes a copy of the working model as objects holds: its vertex
// and triangle objects and the pointer lists linking them (each vertex's
// triangles, each group's and smoothing group's).
size_t ObjectBytesOf(CZelkDoc& doc) {
    const CState& state = *doc.workingState;
    size_t bytes = state.vertices.Items().size() * sizeof(CVertex);
    for (const CVertex* vertex : state.vertices) bytes += vertex->triangles.Capacity() * sizeof(CTriangle*);
    for (const CGroup* group : state.groups)
        bytes += group->triangles.Items().size() * (sizeof(CTriangle) + sizeof(CTriangle*));
    for (const CSmoothingGroup* group : state.smoothingGroups) bytes += group->triangles.Items().size() * sizeof(CTriangle*);
    return bytes;
}

// What the size of the objects alone costs a snapshot: one bulk copy of as
// many bytes as a CreateState's objects hold, against the flat copy, in
// interleaved rounds of three each (the medians' ratio per round; the
// median of the rounds reported). No object is built or linked here.
void BM_ObjectBytesCopy(benchmark::State& state) {
    CZelkDoc& doc = GeneratedDocument();
    const SFlatModel source = FlatCopyOf(doc);
    const std::vector<char> objectBytes(ObjectBytesOf(doc), 1);
    constexpr int kRounds = 9;
    std::vector<double> ratios, bulkTimes;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> flat, bulk;
            for (int k = 0; k < 3; ++k) {
                flat.push_back(SecondsOf([&] { CopyFlat(source); }));
                bulk.push_back(SecondsOf([&] {
                    std::vector<char> copy = objectBytes;
                    benchmark::DoNotOptimize(copy.data());
                }));
            }
            bulkTimes.push_back(Median(bulk));
            ratios.push_back(Median(bulk) / Median(flat));
        }
    }
    state.counters["object_mb"] = static_cast<double>(objectBytes.size()) / 1e6;
    state.counters["object_bytes_copy_ms"] = Median(bulkTimes) * 1e3;
    state.counters["object_bytes_to_flat_ratio"] = Median(ratios);
}
BENCHMARK(BM_ObjectBytesCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FlatCopy(benchmark::State& state) {
    SFlatModel source = FlatCopyOf(GeneratedDocument());
    for (auto _ : state) CopyFlat(source);
}
BENCHMARK(BM_FlatCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// Resident memory of the whole process in MB.
double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Heap bytes in use in MB (the allocator's count, freed blocks excluded),
// with the undo steps' large blocks, which are mapped outside the heap.
double HeapMegabytes() {
    return static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd + LargeBlockBytesInUse()) / 1e6;
}

// Memory of one undo step: twenty edits (each a Select All or Select None
// and its undo step) on the 100,000-triangle model, measured by the heap in
// use and by resident memory; next to the whole program's resident memory
// after them.
void BM_UndoStepMemory(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    constexpr int kSteps = 20;
    const int oldLimit = g_settings.GetInt(MAX_UNDO_LEVELS);
    g_settings.SetInt(MAX_UNDO_LEVELS, 100);
    // Only the current step stays in the history, as in a run filtered to
    // this benchmark: steps that the benchmarks before it recorded on the
    // shared model would drop out past the limit as the twenty come in, and
    // the steps would seem to cost less.
    while (doc.history.GetSize() > doc.historyIndex + 1) doc.history.DeleteAt(doc.history.GetSize() - 1);
    for (; doc.historyIndex > 0; --doc.historyIndex) doc.history.DeleteAt(0);
    double heapPerStep = 0, residentPerStep = 0, residentAfter = 0;
    for (auto _ : state) {
        const double heapBefore = HeapMegabytes(), residentBefore = ResidentMegabytes();
        for (int i = 0; i < kSteps; ++i) {
            if (i % 2 == 0) doc.SelectAll();
            else doc.SelectNone();
            doc.SaveState("Step");
        }
        heapPerStep = (HeapMegabytes() - heapBefore) / kSteps;
        residentPerStep = (ResidentMegabytes() - residentBefore) / kSteps;
        residentAfter = ResidentMegabytes();
        state.PauseTiming();
        for (int i = 0; i < kSteps; ++i) doc.OnEditUndo();
        while (doc.history.GetSize() > doc.historyIndex + 1) doc.history.DeleteAt(doc.history.GetSize() - 1);
        state.ResumeTiming();
    }
    g_settings.SetInt(MAX_UNDO_LEVELS, oldLimit);
    state.counters["heap_MB_per_step"] = heapPerStep;
    state.counters["rss_MB_per_step"] = residentPerStep;
    state.counters["rss_MB_after_20_edits"] = residentAfter;
}
BENCHMARK(BM_UndoStepMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
