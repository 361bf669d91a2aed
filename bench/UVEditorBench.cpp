// The UV editor on 100,000 selected triangles: opening (copy, elements,
// seam splits, borders, first undo state) and one undo (snapshot restore
// and element rebuild), next to CZelkDoc::CreateState of the same model
// timed in the same run. Two mappings: one element over the whole grid,
// and every quad its own island (50,000 elements, seams at every vertex).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/Allocator.h"
#include "platform/HostServices.h"
#include "uv/UVEditor.h"
#include "BenchTiming.h"

namespace {

using bench::SecondsOf;
using bench::ThreadSeconds;

// The allocator as the program sets it at start-up (CZelkApp::OnInit), for
// every benchmark of this binary: without it, the pages of each closed
// editor go back to the system and the next opening spends most of its time
// faulting them in again, which the floor (a snapshot whose pages are
// reused) never does.
const bool g_uvEditorAllocatorAsInTheProgram = (KeepFreedMemoryForReuse(), true);

constexpr int kColumns = 250;
constexpr int kRows = 200;  // 250 x 200 quads = 100,000 triangles

// Built by each benchmark and let go at its end, so that it does not stay
// beside the benchmarks after it.
std::unique_ptr<CZelkDoc> SelectedGrid(bool islands) {
    g_settings.SetInt(AUTO_RESTORE, 0);
    auto doc = std::make_unique<CZelkDoc>();
    doc->OnNewDocument();
    std::vector<CVertex*> grid;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            auto* v = new CVertex(float(c), float(r), float((c * 7 + r * 3) % 5) * 0.1f, false);
            doc->AddVertex(v);
            grid.push_back(v);
        }
    CGroup* group = doc->GetGroup(doc->CreateGroup("Grid"));
    group->material = doc->GetMaterial(0);
    auto at = [&](int r, int c) { return grid[size_t(r * (kColumns + 1) + c)]; };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            auto* a = new CTriangle(at(r, c), at(r, c + 1), at(r + 1, c + 1));
            auto* b = new CTriangle(at(r, c), at(r + 1, c + 1), at(r + 1, c));
            // One element: the grid's own coordinates; islands: each quad a unit square of its own.
            // Steps of 1/256 are exact, so neighbouring quads share their coordinates exactly.
            const float u = islands ? float(c) * 2.0f : float(c) / 256.0f;
            const float v = islands ? float(r) * 2.0f : float(r) / 256.0f;
            const float du = islands ? 1.0f : 1.0f / 256.0f, dv = du;
            a->texCoords[0] = CTexCoord(u, v); a->texCoords[1] = CTexCoord(u + du, v); a->texCoords[2] = CTexCoord(u + du, v + dv);
            b->texCoords[0] = CTexCoord(u, v); b->texCoords[1] = CTexCoord(u + du, v + dv); b->texCoords[2] = CTexCoord(u, v + dv);
            group->AddTriangle(a);
            group->AddTriangle(b);
        }
    doc->CalculateNormals();
    group->SelectAll(true);
    doc->RebuildSelection();
    return doc;
}

// The floor: a snapshot of the same document, timed in the same run and
// the same way (the mean of a few, the copy freed outside the timing).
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

void Report(benchmark::State& state, double total, double floor) {
    const double perOperation = total / double(state.iterations());
    state.counters["op_ms"] = perOperation * 1e3;
    state.counters["create_state_ms"] = floor * 1e3;
    state.counters["ratio_to_create_state"] = perOperation / floor;
}

void BM_OpenEditor(benchmark::State& state) {
    const std::unique_ptr<CZelkDoc> grid = SelectedGrid(state.range(0) != 0);
    CZelkDoc& doc = *grid;
    {
        // Once untimed: the first run also grows the heap, which the floor never does.
        CUVEditor warm;
        warm.Open(doc);
    }
    const double floor = CreateStateSeconds(doc);
    double total = 0.0;
    for (auto _ : state) {
        CUVEditor editor;
        total += SecondsOf([&] { editor.Open(doc); });
        state.counters["elements"] = editor.elements.GetSize();
    }
    Report(state, total, floor);
}
BENCHMARK(BM_OpenEditor)->Arg(0)->Arg(1)->ArgNames({"islands"})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorUndo(benchmark::State& state) {
    const std::unique_ptr<CZelkDoc> grid = SelectedGrid(state.range(0) != 0);
    CZelkDoc& doc = *grid;
    const double floor = CreateStateSeconds(doc);
    CUVEditor editor;
    editor.Open(doc);
    double total = 0.0;
    for (auto _ : state) {
        editor.MirrorHorizontal();
        total += SecondsOf([&] { editor.Undo(); });
    }
    Report(state, total, floor);
}
BENCHMARK(BM_EditorUndo)->Arg(0)->Arg(1)->ArgNames({"islands"})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
