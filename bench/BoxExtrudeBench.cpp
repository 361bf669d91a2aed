// The box and extrude tools on large meshes, driven through the tool kit:
// - a box of 91 x 91 x 91 stacks (99,372 triangles, 49,688 vertices): one
//   stage-1 mouse move, beside a floor loop that writes the same number of
//   vertex positions;
// - the extrusion builder plus the first drag step (the first mouse move of
//   an Extrude drag) on a flat sheet whose triangles are all selected, at
//   about 10,000 and about 100,000 triangles: the larger should cost about
//   ten times the smaller, not a hundred.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolBox.h"
#include "tools/ToolExtrude.h"
#include "BenchFixture.h"
#include "../tests/tools/ToolDriver.h"
#include "BenchTiming.h"
#include "ChildProcessRun.h"

namespace {

using bench::Median;
using bench::ThreadSeconds;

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

bench::CBenchFixture<SBoxDrag>& BoxDragFixture() {
    static bench::CBenchFixture<SBoxDrag> fixture;
    return fixture;
}

SBoxDrag& BoxDrag() { return BoxDragFixture().Get(); }

// Registered as Teardown of the benchmarks that use it.
void ReleaseBoxDrag(const benchmark::State&) { BoxDragFixture().Release(); }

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
BENCHMARK(BM_BoxStage1Move)->Teardown(ReleaseBoxDrag)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_BoxFloorWritePositions)->Teardown(ReleaseBoxDrag)->Unit(benchmark::kMillisecond);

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

// Processor seconds of the press and the first move of an Extrude drag on a
// freshly built sheet of side x side vertices (the sheet is built untimed).
double ExtrudeFirstStepSeconds(int side, double& triangles) {
    auto sheet = std::make_unique<SSheet>(side);
    sheet->driver.MoveAt({200, 150});
    const double start = ThreadSeconds();
    sheet->driver.PressAt({200, 150});
    sheet->driver.MoveAt({205, 150});  // the builder, then the first step along the normals
    const double seconds = ThreadSeconds() - start;
    triangles = static_cast<double>(sheet->driver.doc.GetTriangleCount(false));
    return seconds;
}

// Interleaved rounds: each times the 10,082-triangle sheet (median of five
// fresh sheets) and the 100,352-triangle sheet side by side. Reported are the
// medians of both, the ratio of those medians and the median of the rounds'
// own ratios. The sheets are built in a fresh run of the program
// (RunInFreshProcess): their objects would otherwise come from the model
// pools' free slots as the benchmarks before it leave them.
void BM_ExtrudeFirstStep10kVs100k(benchmark::State& state) {
    bench::RunFreshAndReport(state, "BM_ExtrudeFirstStep10kVs100k", [] {
        constexpr int kRounds = 11;
        std::vector<double> small, large, ratios;
        double smallTriangles = 0, largeTriangles = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> tries;
            for (int t = 0; t < 5; ++t) tries.push_back(ExtrudeFirstStepSeconds(72, smallTriangles));
            const double s = Median(tries);
            const double l = ExtrudeFirstStepSeconds(225, largeTriangles);
            small.push_back(s);
            large.push_back(l);
            ratios.push_back(l / s);
        }
        bench::SChildCounters counters;
        counters.counters["ms_10k"] = Median(small) * 1e3;
        counters.counters["ms_100k"] = Median(large) * 1e3;
        counters.counters["ratio_of_medians"] = Median(large) / Median(small);
        counters.counters["median_ratio"] = Median(ratios);
        counters.counters["triangles_10k_after"] = smallTriangles;
        counters.counters["triangles_100k_after"] = largeTriangles;
        return counters;
    });
}
BENCHMARK(BM_ExtrudeFirstStep10kVs100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Interleaved rounds of 200 stage-1 box moves and 200 floor loops, in
// processor time; reported are the medians per move and per loop and the
// median of the rounds' ratios.
void BM_BoxStage1MoveVsFloor(benchmark::State& state) {
    // A drag of its own: after the thousands of moves of BM_BoxStage1Move
    // the shared drag's moves came out as no work at all. It goes when the
    // benchmark ends.
    auto own = std::make_unique<SBoxDrag>();
    SBoxDrag& drag = *own;
    CVertexArray& vertices = drag.driver.doc.workingState->vertices;
    constexpr int kRounds = 7;
    constexpr int kRepeats = 200;
    std::vector<double> moves, floors, ratios;
    int step = 0;
    float offset = 0.0f;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double start = ThreadSeconds();
            for (int r = 0; r < kRepeats; ++r, ++step) drag.driver.MoveAt({230 + (step & 7), 130 - (step & 3)});
            const double move = (ThreadSeconds() - start) / kRepeats;
            start = ThreadSeconds();
            for (int r = 0; r < kRepeats; ++r) {
                offset += 0.25f;
                const CVector3 base(offset, offset * 0.5f, -offset);
                for (int i = 0; i < vertices.GetSize(); ++i)
                    vertices[i]->SetPosition(base +
                                             CVector3(static_cast<float>(i & 63), static_cast<float>(i & 31), 0.0f));
                benchmark::ClobberMemory();
            }
            const double floor = (ThreadSeconds() - start) / kRepeats;
            moves.push_back(move);
            floors.push_back(floor);
            ratios.push_back(move / floor);
        }
    }
    state.counters["move_ms"] = Median(moves) * 1e3;
    state.counters["floor_ms"] = Median(floors) * 1e3;
    state.counters["median_ratio"] = Median(ratios);
    state.counters["vertices"] = static_cast<double>(vertices.GetSize());
}
BENCHMARK(BM_BoxStage1MoveVsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
