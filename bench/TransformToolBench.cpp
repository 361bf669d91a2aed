// One drag step of the move, rotate and scale tools with about 100,000
// selected vertices of a generated grid (about 200,000 triangles), driven
// through the tool kit in the Front view, against floors timed in the same
// run:
// - BM_Floor: a loop adding an offset to the selected vertices and
//   recomputing each triangle's face normal once (move and rotate should
//   stay within 3x of it);
// - BM_FloorPlusNormalsAround: the floor plus one RecomputeNormalsAround per
//   selected vertex, which the scale drag runs at every move (scale should
//   stay within 2x of it).
// Each step alternates between two cursor points, so every step changes the model.
#include <benchmark/benchmark.h>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolMove.h"
#include "tools/ToolRotate.h"
#include "tools/ToolScale.h"
#include "BenchFixture.h"
#include "../tests/tools/ToolDriver.h"

namespace {

constexpr int kSide = 317;  // 317 x 317 = 100,489 vertices, 2 x 316 x 316 = 199,712 triangles

struct SGrid {
    CToolDriver driver;
    CToolMove move;
    CToolRotate rotate;
    CToolScale scale;
    CGroup* group = nullptr;

    SGrid() {
        group = driver.doc.GetGroup(driver.doc.CreateGroup("Grid"));
        std::vector<CVertex*> grid;
        grid.reserve(kSide * kSide);
        const float spacing = 0.05f, half = (kSide - 1) * spacing / 2;
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c) {
                auto* vertex = new CVertex(c * spacing - half, r * spacing - half, 0.01f * ((r * 7 + c * 3) % 11), true);
                driver.doc.AddVertex(vertex);
                grid.push_back(vertex);
            }
        for (int r = 0; r + 1 < kSide; ++r)
            for (int c = 0; c + 1 < kSide; ++c) {
                CVertex* a = grid[r * kSide + c];
                CVertex* b = grid[r * kSide + c + 1];
                CVertex* d = grid[(r + 1) * kSide + c + 1];
                CVertex* e = grid[(r + 1) * kSide + c];
                group->AddTriangle(new CTriangle(a, b, d));
                group->AddTriangle(new CTriangle(a, d, e));
            }
        for (CTriangle* t : group->triangles) t->selected = true;
        driver.doc.CalculateNormals();
        driver.doc.RebuildSelection();
        driver.doc.SaveState("Grid");
        driver.views[0].camera.zoom = 10.0f;
    }
    // Hover and press at a, then one step per iteration alternating between
    // b and a; released at b.
    template <class TStep>
    void Drag(benchmark::State& state, CTool& tool, EToolSlot slot, SViewPoint a, SViewPoint b, TStep&& check) {
        driver.Use(tool, slot);
        driver.SetActiveView(0);
        driver.MoveAt(a);
        driver.PressAt(a);
        bool there = false;
        for (auto _ : state) {
            there = !there;
            driver.MoveAt(there ? b : a);
        }
        // Released at b whatever the count of steps: a drag that ends where
        // it began changes nothing and records no step to check.
        if (!there) driver.MoveAt(b);
        driver.ReleaseAt(b);
        check();
        state.counters["vertices"] = static_cast<double>(driver.doc.selectedVertices.GetSize());
    }
};

bench::CBenchFixture<SGrid>& GridFixture() {
    static bench::CBenchFixture<SGrid> fixture;
    return fixture;
}

SGrid& Grid() { return GridFixture().Get(); }

// Registered as Teardown of the benchmarks that use it.
void ReleaseGrid(const benchmark::State&) { GridFixture().Release(); }

void BM_Floor(benchmark::State& state) {
    SGrid& grid = Grid();
    float sign = 1.0f;
    for (auto _ : state) {
        sign = -sign;
        const CVector3 offset(0.1f * sign, 0.05f * sign, 0.0f);
        for (CVertex* vertex : grid.driver.doc.selectedVertices) vertex->SetPosition(vertex->GetPosition() + offset);
        for (CTriangle* triangle : grid.group->triangles) triangle->ComputeFaceNormal();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor)->Teardown(ReleaseGrid)->Unit(benchmark::kMillisecond);

void BM_FloorPlusNormalsAround(benchmark::State& state) {
    SGrid& grid = Grid();
    float sign = 1.0f;
    for (auto _ : state) {
        sign = -sign;
        const CVector3 offset(0.1f * sign, 0.05f * sign, 0.0f);
        for (CVertex* vertex : grid.driver.doc.selectedVertices) vertex->SetPosition(vertex->GetPosition() + offset);
        for (CTriangle* triangle : grid.group->triangles) triangle->ComputeFaceNormal();
        for (CVertex* vertex : grid.driver.doc.selectedVertices) vertex->RecomputeNormalsAround();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorPlusNormalsAround)->Teardown(ReleaseGrid)->Unit(benchmark::kMillisecond);

void BM_MoveDragStep(benchmark::State& state) {
    SGrid& grid = Grid();
    // Away from the centre handles: both axes free.
    grid.Drag(state, grid.move, TOOL_MOVE, SViewPoint{300, 60}, SViewPoint{310, 65}, [&] {
        if (grid.driver.UndoLabel() != "Move") state.SkipWithError("the drag recorded no Move");
    });
}
BENCHMARK(BM_MoveDragStep)->Teardown(ReleaseGrid)->Unit(benchmark::kMillisecond);

void BM_RotateDragStep(benchmark::State& state) {
    SGrid& grid = Grid();
    // Two cursor points 10 degrees apart, far outside the pivot circle.
    grid.Drag(state, grid.rotate, TOOL_ROTATE, SViewPoint{200, 20}, SViewPoint{223, 22}, [&] {
        if (grid.driver.UndoLabel() != "Rotate") state.SkipWithError("the drag recorded no Rotate");
    });
}
BENCHMARK(BM_RotateDragStep)->Teardown(ReleaseGrid)->Unit(benchmark::kMillisecond);

void BM_ScaleDragStep(benchmark::State& state) {
    SGrid& grid = Grid();
    // A plain drag about the pivot, away from the gizmo's zones and arms.
    grid.Drag(state, grid.scale, TOOL_SCALE, SViewPoint{340, 40}, SViewPoint{350, 30}, [&] {
        if (grid.driver.UndoLabel() != "Scale") state.SkipWithError("the drag recorded no Scale");
    });
}
BENCHMARK(BM_ScaleDragStep)->Teardown(ReleaseGrid)->Unit(benchmark::kMillisecond);

}  // namespace
