// The costs that hostile files once blew up: relinking 2,000 nodes past
// 2,000 walls (next to the same pairs with no wall, the floor of building
// the links), and opening a file of 2,000 empty animations (next to opening
// the same file without them), with the memory the open takes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "animation/Animation.h"
#include "document/ZelkDoc.h"
#include "model/Node.h"
#include "model/Wall.h"
#include "platform/RecordingHostServices.h"

namespace {

struct SLevel {
    COwnedObjArray<CNode> nodes;
    COwnedObjArray<CWall> walls;
};

// Nodes anywhere in a 1000 x 1000 level, walls of up to 60 units.
void FillLevel(SLevel& level, int nodes, int walls) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> where(0.0f, 1000.0f), length(0.0f, 60.0f), angle(0.0f, 6.2831853f);
    for (int i = 0; i < nodes; ++i) {
        auto* node = new CNode;
        node->x = where(random), node->z = where(random);
        level.nodes.Add(node);
    }
    for (int i = 0; i < walls; ++i) {
        auto* wall = new CWall;
        wall->x1 = where(random), wall->z1 = where(random);
        const float l = length(random), a = angle(random);
        wall->x2 = wall->x1 + l * std::cos(a), wall->z2 = wall->z1 + l * std::sin(a);
        level.walls.Add(wall);
    }
}

void BM_RelinkTwoThousandNodesPastTwoThousandWalls(benchmark::State& state) {
    SLevel level;
    FillLevel(level, 2000, 2000);
    const COwnedObjArray<CWall> noWalls;
    double floor = 0.0;
    for (auto _ : state) {
        CNode::RebuildLinks(level.nodes, level.walls);
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        CNode::RebuildLinks(level.nodes, noWalls);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = 1000.0 * floor / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RelinkTwoThousandNodesPastTwoThousandWalls)->Unit(benchmark::kMillisecond);

long PeakKilobytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_OpenTwoThousandEmptyAnimations(benchmark::State& state) {
    CScopedRecordingHost host;
    const std::string withAnimations = (std::filesystem::temp_directory_path() / "zelk-bench-anim.zlm").string();
    const std::string without = (std::filesystem::temp_directory_path() / "zelk-bench-noanim.zlm").string();
    {
        CZelkDoc doc;
        doc.OnNewDocument();
        doc.OnSaveDocument(without);
        for (int i = 0; i < 2000; ++i) doc.AddAnimation(new CAnimation);
        doc.OnSaveDocument(withAnimations);
    }
    const long before = PeakKilobytes();
    double floor = 0.0;
    for (auto _ : state) {
        CZelkDoc doc;
        doc.OnOpenDocument(withAnimations);
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        CZelkDoc empty;
        empty.OnOpenDocument(without);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = 1000.0 * floor / static_cast<double>(state.iterations());
    state.counters["peak_growth_MB"] = static_cast<double>(PeakKilobytes() - before) / 1024.0;
    std::filesystem::remove(withAnimations);
    std::filesystem::remove(without);
}
BENCHMARK(BM_OpenTwoThousandEmptyAnimations)->Unit(benchmark::kMillisecond);

}  // namespace
