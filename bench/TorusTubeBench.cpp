// The torus tool's stage-2 mouse move on a torus of 224 sides and 224
// segments (225 rings of 224 vertices, 100,352 triangles) beside its floor,
// a loop writing the same number of vertex positions; and the tube tool's
// press (both walls and both ring caps built) with 200 and with 2,000 sides
// per wall, whose caps are walked round once, so the press grows linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/Vertex.h"
#include "platform/Allocator.h"
#include "tools/ToolTorus.h"
#include "tools/ToolTube.h"
#include "BenchFixture.h"
#include "../tests/tools/ToolDriver.h"

namespace {

// Freed memory is kept for reuse as in the program (ZelkApp), so a press
// does not fault in the pages the previous Escape gave back.
const bool g_allocatorAsInTheProgram = (KeepFreedMemoryForReuse(), true);

struct STorusDrag {
    CToolDriver driver;
    CToolTorus tool;
    STorusDrag() {
        // Stage 2 follows plain moves (the driver puts the setting back
        // when the drag is let go).
        g_settings.SetInt(HIDE_CURSOR, 0);
        driver.Use(tool, TOOL_TORUS);
        tool.Sides = 224;
        tool.Segments = 224;
        tool.UpdateDialog();
        driver.DragAt({200, 150}, {240, 150});  // ring radius 4, then stage 2
    }
};

bench::CBenchFixture<STorusDrag>& TorusFixture() {
    static bench::CBenchFixture<STorusDrag> fixture;
    return fixture;
}

STorusDrag& Torus() { return TorusFixture().Get(); }

// Registered as Teardown of the benchmarks that use it.
void ReleaseTorus(const benchmark::State&) { TorusFixture().Release(); }

void BM_TorusStage2Move(benchmark::State& state) {
    STorusDrag& drag = Torus();
    int x = 0;
    for (auto _ : state) {
        // One pixel left and back: the thickness changes by a tenth each move.
        drag.driver.MoveAt({(x & 1) ? 240 : 239, 150});
        ++x;
    }
    state.counters["vertices"] = static_cast<double>(drag.tool.Grid.size() * drag.tool.Grid[0].size());
    state.counters["triangles"] = drag.tool.GetPreviewTriangleCount();
}
BENCHMARK(BM_TorusStage2Move)->Teardown(ReleaseTorus)->Unit(benchmark::kMicrosecond);

void BM_TorusFloorPositions(benchmark::State& state) {
    STorusDrag& drag = Torus();
    std::vector<CVertex*> vertices;
    for (const auto& ring : drag.tool.Grid) vertices.insert(vertices.end(), ring.begin(), ring.end());
    const int sides = static_cast<int>(drag.tool.Grid[0].size());
    std::vector<float> cosines(sides), sines(sides);
    for (int i = 0; i < sides; ++i) {
        cosines[i] = std::cos(i * 6.2831853f / sides);
        sines[i] = std::sin(i * 6.2831853f / sides);
    }
    float radius = 1.0f;
    for (auto _ : state) {
        radius = radius == 1.0f ? 2.0f : 1.0f;
        for (size_t k = 0; k < vertices.size(); ++k) {
            const int i = static_cast<int>(k % static_cast<size_t>(sides));
            vertices[k]->SetPosition(CVector3(radius * cosines[i], radius * sines[i], static_cast<float>(k / sides)));
        }
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(vertices.size());
}
BENCHMARK(BM_TorusFloorPositions)->Teardown(ReleaseTorus)->Unit(benchmark::kMicrosecond);

// One tube press and its Escape, with state.range(0) sides per wall.
void BM_TubePress(benchmark::State& state) {
    CToolDriver driver;
    CToolTube tool;
    driver.Use(tool, TOOL_TUBE);
    tool.InSides = tool.OutSides = static_cast<int>(state.range(0));
    tool.UpdateDialog();
    for (auto _ : state) {
        driver.MoveAt({200, 150});
        driver.PressAt({200, 150});
        state.PauseTiming();
        driver.Key(VK_ESCAPE);
        driver.ReleaseAt({200, 150});
        state.ResumeTiming();
    }
    state.counters["cap triangles"] = 2.0 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_TubePress)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
