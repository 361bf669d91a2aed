// Many triangles on one edge, and single edits on a model grown by a user's
// own commands, each beside its floor in the same run:
// - pasting a clipboard block of 8,000 triangles on one edge (a fan over 40
//   degrees, one smooth surface at the paste's 45 degree split); the floor:
//   pasting 8,000 triangles that share no vertex;
// - Auto Smooth (45 degrees) of the same fan; the floor: Auto Smooth of the
//   8,000 separate triangles;
// - Inset with one vertex selected (typed distance -0.5, nothing to inset)
//   on the 25,407-triangle model of ../shared/repro/slow-inset (or the file
//   ZELK_SLOW_INSET names); the floor: one snapshot of that model, the undo
//   step the Inset records anyway;
// - Auto Smooth (45 degrees) of all of that model, and Snap Together of all
//   its vertices; the floor: the same snapshot.
// Medians of warm rounds, processor time of the process; the model each
// round works on is built outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "document/State.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolExtrude.h"
#include "../tests/tools/FanBlock.h"
#include "../tests/tools/ToolDriver.h"
#include "BenchTiming.h"

namespace {

constexpr int kOnOneEdge = 8000;

// Times op and floor in alternating rounds, each after its own untimed
// preparation; reports the medians of the warm rounds.
void TimeNextToFloor(benchmark::State& state, const std::function<void()>& prepareOp,
                     const std::function<void()>& op, const std::function<void()>& prepareFloor,
                     const std::function<void()>& floor) {
    bench::COpNextToFloor times;
    for (auto _ : state) {
        state.PauseTiming();
        prepareOp();
        state.ResumeTiming();
        times.TimeOp(op);
        state.PauseTiming();
        prepareFloor();
        state.ResumeTiming();
        times.TimeFloor(floor);
    }
    times.Report(state.counters);
}

void BM_PasteEightThousandOnOneEdge(benchmark::State& state) {
    const std::vector<uint8_t> fan = FanBlock(kOnOneEdge, 40), apart = FanBlock(kOnOneEdge, 40, false);
    std::unique_ptr<CToolDriver> driver;
    auto fresh = [&] { driver = std::make_unique<CToolDriver>(); };
    TimeNextToFloor(
        state, fresh, [&] { benchmark::DoNotOptimize(driver->doc.PasteClipboardBlock(fan)); }, fresh,
        [&] { benchmark::DoNotOptimize(driver->doc.PasteClipboardBlock(apart)); });
    state.counters["block_KB"] = static_cast<double>(fan.size()) / 1024.0;
}
BENCHMARK(BM_PasteEightThousandOnOneEdge)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AutoSmoothEightThousandOnOneEdge(benchmark::State& state) {
    const std::vector<uint8_t> fan = FanBlock(kOnOneEdge, 40), apart = FanBlock(kOnOneEdge, 40, false);
    std::unique_ptr<CToolDriver> driver;
    // The pasted triangles stay selected: Auto Smooth takes them all.
    auto pasted = [&](const std::vector<uint8_t>& block) {
        driver = std::make_unique<CToolDriver>();
        driver->doc.PasteClipboardBlock(block);
    };
    TimeNextToFloor(
        state, [&] { pasted(fan); }, [&] { driver->doc.AutoSmooth(45); }, [&] { pasted(apart); },
        [&] { driver->doc.AutoSmooth(45); });
}
BENCHMARK(BM_AutoSmoothEightThousandOnOneEdge)->Unit(benchmark::kMillisecond)->Iterations(5);

std::string SlowInsetModel() {
    if (const char* named = std::getenv("ZELK_SLOW_INSET")) return named;
    return "/work/shared/repro/slow-inset/model.zlm";
}

void BM_InsetOfOneVertexOnAGrownModel(benchmark::State& state) {
    const std::string path = SlowInsetModel();
    CToolDriver driver;
    if (!std::filesystem::exists(path) || !driver.doc.OnOpenDocument(path)) {
        state.SkipWithError("the slow-inset model was not found (ZELK_SLOW_INSET names it)");
        return;
    }
    CToolExtrude tool;
    for (FakeView& view : driver.views) view.canWarp = false;
    driver.Use(tool, TOOL_EXTRUDE);
    tool.Dialog().Click(CToolExtrude::ID_INSET);
    tool.Dialog().SetEditText(CToolExtrude::ID_DISTANCE, "-0.5");
    CZelkDoc& doc = driver.doc;
    int round = 0;
    TimeNextToFloor(
        state,
        [&] {
            doc.SelectNone();
            const int which[] = {0, 5000, 12000};
            doc.workingState->vertices.GetAt(which[round++ % 3])->selected = true;
            doc.RebuildSelection();
        },
        [&] { tool.Dialog().Click(CToolExtrude::ID_APPLY); }, [] {},
        [&] { std::unique_ptr<CState> copy(doc.CreateState()); benchmark::DoNotOptimize(copy.get()); });
    state.counters["triangles"] = static_cast<double>(doc.GetTriangleCount(false));
    state.counters["smoothing_groups"] = static_cast<double>(doc.workingState->smoothingGroups.GetSize());
}
BENCHMARK(BM_InsetOfOneVertexOnAGrownModel)->Unit(benchmark::kMillisecond)->Iterations(7);

// A whole-model command on a fresh copy of the grown model each round, all
// selected; the floor: a snapshot of a fresh copy.
void WholeGrownModel(benchmark::State& state, const std::function<void(CZelkDoc&)>& command) {
    const std::string path = SlowInsetModel();
    std::unique_ptr<CToolDriver> driver;
    auto fresh = [&] {
        driver = std::make_unique<CToolDriver>();
        if (!driver->doc.OnOpenDocument(path)) state.SkipWithError("the slow-inset model was not found");
        driver->doc.SelectAll();
    };
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("the slow-inset model was not found (ZELK_SLOW_INSET names it)");
        return;
    }
    TimeNextToFloor(
        state, fresh, [&] { command(driver->doc); }, fresh,
        [&] { std::unique_ptr<CState> copy(driver->doc.CreateState()); benchmark::DoNotOptimize(copy.get()); });
}

void BM_AutoSmoothAllOfAGrownModel(benchmark::State& state) {
    WholeGrownModel(state, [](CZelkDoc& doc) { doc.AutoSmooth(45); });
}
BENCHMARK(BM_AutoSmoothAllOfAGrownModel)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SnapTogetherAllOfAGrownModel(benchmark::State& state) {
    WholeGrownModel(state, [](CZelkDoc& doc) { doc.OnEditSnapTogether(); });
}
BENCHMARK(BM_SnapTogetherAllOfAGrownModel)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
