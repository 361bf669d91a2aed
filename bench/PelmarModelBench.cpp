// The Pelmar model export of a rippled grid of 100,000 and of 200,000
// triangles (distinct corners, so every vertex record is looked up and
// most are new): the time should grow about linearly, so the second
// reports its ratio to the first. The floor, timed in the same run on the
// same document, is the floor-file export: one plain pass writing every
// corner's position, with no lookup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "exchange/PelmarFiles.h"
#include "model/Triangle.h"

namespace {

// A document with a grid of columns x rows quads in one group.
// Built by each benchmark and let go at its end.
std::unique_ptr<CZelkDoc> Grid(int rows) {
    g_settings.SetInt(AUTO_RESTORE, 0);
    auto doc = std::make_unique<CZelkDoc>();
    doc->OnNewDocument();
    constexpr int kColumns = 250;
    std::vector<CVertex*> grid;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            auto* v = new CVertex(static_cast<float>(c), static_cast<float>((c * 7 + r * 3) % 5) * 0.1f,
                                  static_cast<float>(r), false);
            doc->AddVertex(v);
            grid.push_back(v);
        }
    CGroup* group = doc->GetGroup(doc->CreateGroup("grid"));
    auto at = [&](int r, int c) { return grid[static_cast<size_t>(r * (kColumns + 1) + c)]; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            group->AddTriangle(new CTriangle(at(r, c), at(r, c + 1), at(r + 1, c + 1)));
            group->AddTriangle(new CTriangle(at(r, c), at(r + 1, c + 1), at(r + 1, c)));
        }
    doc->CalculateNormals();
    return doc;
}

double g_seconds100k = 0.0;
double g_floor100k = 0.0;

void BM_PelmarModelExport(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::unique_ptr<CZelkDoc> grid = Grid(rows);
    CZelkDoc& doc = *grid;
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<uint8_t> bytes = PelmarModelBytes(doc, false);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(bytes);
    }
    double floor = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<uint8_t> bytes = PelmarFloorBytes(doc);
        floor = std::min(floor, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["triangles"] = rows * 500;
    state.counters["best_ms"] = best * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio_to_floor"] = best / floor;
    if (rows == 200) g_seconds100k = best, g_floor100k = floor;
    if (rows == 400 && g_seconds100k > 0) {
        state.counters["ratio_to_100k"] = best / g_seconds100k;
        // How much of that growth a plain pass over the same model shows too.
        state.counters["floor_ratio_to_100k"] = floor / g_floor100k;
    }
}
BENCHMARK(BM_PelmarModelExport)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
