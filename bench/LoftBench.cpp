// The loft tool's fillet drag on a long path, driven through the tool kit:
// 200 path points with 3 fillet segments per corner and a 120-sided circle
// (794 rows x 120 = 95,280 grid vertices); one drag step rebuilds the
// filleted path and the whole grid. The floor creates, places and deletes
// the same number of CVertex objects.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/Vertex.h"
#include "tools/ToolPipeline.h"
#include "BenchFixture.h"
#include "../tests/tools/ToolDriver.h"

namespace {

struct SLoft {
    CToolDriver driver;
    CToolPipeline tool;
    SLoft() {
        for (FakeView& view : driver.views) view.canWarp = false;
        driver.views[0].camera.zoom = 2.0f;
        driver.views[0].width = 1700;  // room for 200 points 8 pixels apart
        driver.Use(tool, TOOL_LOFT);
        tool.Dialog().SetEditText(CToolPipeline::ID_SIDES, "120");
        tool.Dialog().Notify(CToolPipeline::ID_SIDES, CONTROL_KILLFOCUS);
        // A zigzag of 200 points across the Front view.
        for (int i = 0; i < 200; ++i)
            driver.ClickAt(SViewPoint{40 + i * 8, 100 + ((i & 1) != 0 ? 40 : 0)});
        tool.Dialog().Click(CToolPipeline::ID_FILLET);
        driver.MoveAt({100, 280});
        driver.PressAt({100, 280});
    }
};

bench::CBenchFixture<SLoft>& LoftFixture() {
    static bench::CBenchFixture<SLoft> fixture;
    return fixture;
}

SLoft& Loft() { return LoftFixture().Get(); }

// Registered as Teardown of the benchmarks that use it.
void ReleaseLoft(const benchmark::State&) { LoftFixture().Release(); }

void BM_LoftFilletDragStep(benchmark::State& state) {
    SLoft& loft = Loft();
    int step = 0;
    for (auto _ : state) {
        loft.driver.MoveAt({100 + ((step & 1) != 0 ? 1 : -1), 280});
        ++step;
    }
    size_t vertices = 0;
    for (const auto& row : loft.tool.Grid()) vertices += row.size();
    state.counters["grid vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_LoftFilletDragStep)->Teardown(ReleaseLoft)->Unit(benchmark::kMillisecond);

void BM_LoftFloorVertices(benchmark::State& state) {
    SLoft& loft = Loft();
    size_t count = 0;
    for (const auto& row : loft.tool.Grid()) count += row.size();
    std::vector<CVertex*> vertices(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            vertices[i] = new CVertex(static_cast<float>(i & 127), std::sin(static_cast<float>(i)), 0.5f, false);
        benchmark::ClobberMemory();
        for (CVertex* vertex : vertices) delete vertex;
    }
    state.counters["vertices"] = static_cast<double>(count);
}
BENCHMARK(BM_LoftFloorVertices)->Teardown(ReleaseLoft)->Unit(benchmark::kMillisecond);

}  // namespace
