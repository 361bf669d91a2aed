// The cylinder tool's stage-2 mouse move on a cylinder of 200 stacks and
// 250 sides (201 rings of 250 vertices, 100,500 triangles), driven through
// the tool kit, beside its floor: a loop that writes the same number of
// vertex positions (a ring point scaled and moved per vertex).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/Vertex.h"
#include "tools/ToolCylinder.h"
#include "BenchFixture.h"
#include "../tests/tools/ToolDriver.h"

namespace {

struct SCylinderDrag {
    CToolDriver driver;
    CToolCylinder tool;
    SCylinderDrag() {
        driver.Use(tool, TOOL_CYLINDER);
        tool.Stacks = 200;
        tool.Sides = 250;
        tool.UpdateDialog();
        // Radius 2, then stage 2: each move sets the height and places every vertex.
        driver.DragAt({200, 150}, {220, 150});
    }
};

bench::CBenchFixture<SCylinderDrag>& DragFixture() {
    static bench::CBenchFixture<SCylinderDrag> fixture;
    return fixture;
}

SCylinderDrag& Drag() { return DragFixture().Get(); }

// Registered as Teardown of the benchmarks that use it.
void ReleaseDrag(const benchmark::State&) { DragFixture().Release(); }

void BM_CylinderStage2Move(benchmark::State& state) {
    SCylinderDrag& drag = Drag();
    int x = 0;
    for (auto _ : state) {
        drag.driver.MoveAt({240 + (x & 1) * 10, 150});
        ++x;
    }
    state.counters["vertices"] = static_cast<double>(drag.tool.Rows.size() * drag.tool.Rows[0].size());
    state.counters["triangles"] = drag.tool.GetPreviewTriangleCount();
}
BENCHMARK(BM_CylinderStage2Move)->Teardown(ReleaseDrag)->Unit(benchmark::kMicrosecond);

// The floor: the same vertices, each given a position from its ring point.
void BM_CylinderFloorPositions(benchmark::State& state) {
    SCylinderDrag& drag = Drag();
    std::vector<CVertex*> vertices;
    for (const auto& row : drag.tool.Rows) vertices.insert(vertices.end(), row.begin(), row.end());
    const int sides = static_cast<int>(drag.tool.Rows[0].size());
    std::vector<float> cosines(sides), sines(sides);
    for (int i = 0; i < sides; ++i) {
        cosines[i] = std::cos(i * 6.2831853f / sides);
        sines[i] = std::sin(i * 6.2831853f / sides);
    }
    float height = 1.0f;
    for (auto _ : state) {
        height = height == 1.0f ? 2.0f : 1.0f;
        for (size_t k = 0; k < vertices.size(); ++k) {
            const int i = static_cast<int>(k % static_cast<size_t>(sides));
            vertices[k]->SetPosition(CVector3(2.0f * cosines[i], 2.0f * sines[i], height * static_cast<float>(k / sides)));
        }
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(vertices.size());
}
BENCHMARK(BM_CylinderFloorPositions)->Teardown(ReleaseDrag)->Unit(benchmark::kMicrosecond);

}  // namespace
