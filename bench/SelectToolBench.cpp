// The select tool's gestures on a flat sheet of about 100,000 triangles in
// one group, each with its undo step, driven through the tool kit:
// - floors: a triangle-mode rectangle over the whole sheet, and a
//   triangle-mode ray click on one face;
// - the polygon-mode rectangle and the group-mode "By Vertex" rectangle over
//   the whole sheet (one patch, one group: each applied once);
// - a "By Vertex" ray click whose ray runs along the sheet within the pick
//   tolerance of about 10,000 vertices.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolSelect.h"
#include "BenchFixture.h"
#include "../tests/tools/ToolDriver.h"

namespace {

constexpr int kSide = 225;           // vertices per row and column: 2 x 224 x 224 = 100,352 triangles
constexpr float kSpacing = 0.066f;   // about 45 rows within the 1.5-unit tolerance of a ray along a row

struct SSheet {
    CToolDriver driver;
    CToolSelect tool;
    SSheet() {
        CGroup* group = driver.doc.GetGroup(driver.doc.CreateGroup("Sheet"));
        std::vector<CVertex*> grid;
        grid.reserve(kSide * kSide);
        const float half = (kSide - 1) * kSpacing / 2;
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c) {
                auto* vertex = new CVertex(c * kSpacing - half, r * kSpacing - half, 0, false);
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
        driver.doc.CalculateNormals();
        driver.doc.SaveState("Sheet");
        driver.Use(tool, TOOL_SELECT);
        // The Front view sees the whole sheet; the 3D view looks at it face on.
        driver.views[0].camera.zoom = 2.0f;
        driver.views[3].camera.pitch = 0;
        driver.views[3].camera.yaw = 0;
    }
    void Mode(int mode, bool byVertex, int groupKind = 0) {
        tool.SetSelectMode(mode);
        tool.ByVertex = byVertex;
        tool.GroupKind = groupKind;
        tool.UpdateDialog();
    }
    void RectangleOverAll() {
        driver.SetActiveView(0);
        driver.Drag({-9, -9, 0}, {9, 9, 0}, 2);
    }
    void ClickCentre() {
        driver.SetActiveView(3);
        driver.ClickAt({driver.views[3].width / 2, driver.views[3].height / 2});
    }
};

bench::CBenchFixture<SSheet>& SheetFixture() {
    static bench::CBenchFixture<SSheet> fixture;
    return fixture;
}

SSheet& Sheet() { return SheetFixture().Get(); }

// Registered as Teardown of the benchmarks that use it.
void ReleaseSheet(const benchmark::State&) { SheetFixture().Release(); }

void BM_TriangleRectangle(benchmark::State& state) {
    SSheet& sheet = Sheet();
    sheet.Mode(CToolSelect::MODE_TRIANGLE, false);
    for (auto _ : state) sheet.RectangleOverAll();
}

void BM_PolygonRectangle(benchmark::State& state) {
    SSheet& sheet = Sheet();
    sheet.Mode(CToolSelect::MODE_POLYGON, false);
    for (auto _ : state) sheet.RectangleOverAll();
}

void BM_GroupByVertexRectangle(benchmark::State& state) {
    SSheet& sheet = Sheet();
    sheet.Mode(CToolSelect::MODE_GROUP, true);
    for (auto _ : state) sheet.RectangleOverAll();
}

void BM_TriangleRayClick(benchmark::State& state) {
    SSheet& sheet = Sheet();
    sheet.Mode(CToolSelect::MODE_TRIANGLE, false);
    sheet.driver.views[3].camera.yaw = 0;  // face on
    for (auto _ : state) sheet.ClickCentre();
}

void BM_ByVertexRayClickAlongTheSheet(benchmark::State& state) {
    SSheet& sheet = Sheet();
    sheet.Mode(CToolSelect::MODE_TRIANGLE, true);
    sheet.driver.views[3].camera.yaw = 90;  // the centre ray runs along the sheet's middle row
    for (auto _ : state) sheet.ClickCentre();
    sheet.driver.views[3].camera.yaw = 0;
}

BENCHMARK(BM_TriangleRectangle)->Teardown(ReleaseSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonRectangle)->Teardown(ReleaseSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupByVertexRectangle)->Teardown(ReleaseSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangleRayClick)->Teardown(ReleaseSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByVertexRayClickAlongTheSheet)->Teardown(ReleaseSheet)->Unit(benchmark::kMillisecond);

}  // namespace
