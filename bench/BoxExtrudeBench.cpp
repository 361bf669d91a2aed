// The box and extrude tools on large meshes, driven through the tool kit:
// - a box of 91 x 91 x 91 stacks (99,372 triangles, 49,688 vertices): one
//   stage-1 mouse move, beside a floor loop that writes the same number of
//   vertex positions;
// - the extrusion builder plus the first drag step (the first mouse move of
//   an Extrude drag) on a flat sheet whose triangles are all selected, at
//   about 10,000 and about 100,000 triangles: the larger should cost about
//   ten times the smaller, not a hundred.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolBox.h"
#include "tools/ToolExtrude.h"
#include "../tests/tools/ToolDriver.h"

namespace {

constexpr int kStacks = 91;

struct SBoxDrag {
    CToolDriver driver;
    CToolBox tool;
    SBoxDrag() {
        for (FakeView& view : driver.views) view.canWarp = false;
        tool.WidthStacks = tool.HeightStacks = tool.LengthStacks = kStacks;
        driver.Use(tool, TOOL_BOX);
        driver.MoveAt({200, 150});
        driver.PressAt({200, 150});
    }
};

SBoxDrag& BoxDrag() {
    static SBoxDrag drag;
    return drag;
}

void BM_BoxStage1Move(benchmark::State& state) {
    SBoxDrag& drag = BoxDrag();
    int step = 0;
    for (auto _ : state) {
        drag.driver.MoveAt({230 + (step & 7), 130 - (step & 3)});
        ++step;
    }
    state.counters["vertices"] = static_cast<double>(drag.driver.doc.workingState->vertices.GetSize());
    state.counters["triangles"] = static_cast<double>(drag.driver.doc.GetTriangleCount(false));
}
BENCHMARK(BM_BoxStage1Move)->Unit(benchmark::kMillisecond);

// The floor: the same vertices, each given a new position.
void BM_BoxFloorWritePositions(benchmark::State& state) {
    SBoxDrag& drag = BoxDrag();
    CVertexArray& vertices = drag.driver.doc.workingState->vertices;
    float offset = 0.0f;
    for (auto _ : state) {
        offset += 0.25f;
        const CVector3 base(offset, offset * 0.5f, -offset);
        for (int i = 0; i < vertices.GetSize(); ++i)
            vertices[i]->SetPosition(base + CVector3(static_cast<float>(i & 63), static_cast<float>(i & 31), 0.0f));
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(vertices.GetSize());
}
BENCHMARK(BM_BoxFloorWritePositions)->Unit(benchmark::kMillisecond);

// A flat sheet of side x side vertices in the Front view's plane, every
// triangle selected, with the extrude tool current.
struct SSheet {
    CToolDriver driver;
    CToolExtrude tool;
    explicit SSheet(int side) {
        for (FakeView& view : driver.views) view.canWarp = false;
        CGroup* group = driver.doc.GetGroup(driver.doc.CreateGroup("Sheet"));
        std::vector<CVertex*> grid;
        grid.reserve(static_cast<size_t>(side) * side);
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                auto* vertex = new CVertex(c * 0.05f, r * 0.05f, 0, false);
                driver.doc.AddVertex(vertex);
                grid.push_back(vertex);
            }
        for (int r = 0; r + 1 < side; ++r)
            for (int c = 0; c + 1 < side; ++c) {
                CVertex* a = grid[r * side + c];
                CVertex* b = grid[r * side + c + 1];
                CVertex* d = grid[(r + 1) * side + c + 1];
                CVertex* e = grid[(r + 1) * side + c];
                group->AddTriangle(new CTriangle(a, b, d));
                group->AddTriangle(new CTriangle(a, d, e));
            }
        group->SelectAll(true);
        driver.doc.RebuildSelection();
        driver.doc.CalculateNormals();
        driver.Use(tool, TOOL_EXTRUDE);
    }
};

void ExtrudeFirstStep(benchmark::State& state, int side) {
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<SSheet>(side);
        sheet->driver.MoveAt({200, 150});
        state.ResumeTiming();
        sheet->driver.PressAt({200, 150});
        sheet->driver.MoveAt({205, 150});  // the builder, then the first step along the normals
        state.PauseTiming();
        state.counters["triangles"] = static_cast<double>(sheet->driver.doc.GetTriangleCount(false));
        sheet.reset();
        state.ResumeTiming();
    }
}

void BM_ExtrudeFirstStep10k(benchmark::State& state) { ExtrudeFirstStep(state, 72); }    // 10,082 triangles
void BM_ExtrudeFirstStep100k(benchmark::State& state) { ExtrudeFirstStep(state, 225); }  // 100,352 triangles
BENCHMARK(BM_ExtrudeFirstStep10k)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ExtrudeFirstStep100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
