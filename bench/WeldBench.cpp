// Weld Vertices and Weld By Distance on 10,000 and 100,000 selected
// vertices (Weld By Distance also on 1,000,000), half of them duplicates: a
// grid of quads in a checkerboard of two sheets, each sheet with its own
// copy of every grid point. Weld Vertices gets exact copies; Weld By
// Distance gets copies 0.001 off, welded at a distance of 0.01. Each run
// times the whole command (undo step included) on a freshly built model.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <tuple>
#include <vector>

#include "BenchTiming.h"
#include "RoundCounters.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"

namespace {

constexpr float kCopyOffset = 0.001f;
constexpr float kWeldDistance = 0.01f;

// A new document holding vertexCount selected vertices as described above.
std::unique_ptr<CZelkDoc> BuildDoubledGrid(int vertexCount, float copyOffset) {
    g_settings.SetInt(AUTO_RESTORE, 0);  // time the weld, not the autosave
    auto doc = std::make_unique<CZelkDoc>();
    doc->OnNewDocument();
    const int points = vertexCount / 2;
    const int columns = 100;
    const int rows = points / columns;

    std::vector<CVertex*> sheet[2];
    for (int s = 0; s < 2; ++s)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const float offset = s == 0 ? 0.0f : copyOffset;
                auto* v = new CVertex(static_cast<float>(c) + offset, static_cast<float>(r),
                                      static_cast<float>((c + r) % 3) * 0.2f, true);
                doc->AddVertex(v);
                sheet[s].push_back(v);
            }
    CGroup* group = doc->GetGroup(doc->CreateGroup("Grid"));
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const std::vector<CVertex*>& own = sheet[(r + c) % 2];
            auto at = [&](int rr, int cc) { return own[static_cast<size_t>(rr * columns + cc)]; };
            group->AddTriangle(new CTriangle(at(r, c), at(r, c + 1), at(r + 1, c + 1)));
            group->AddTriangle(new CTriangle(at(r, c), at(r + 1, c + 1), at(r + 1, c)));
        }
    doc->CalculateNormals();
    doc->RebuildSelection();
    return doc;
}

using bench::Median;
using bench::ThreadSeconds;

// Processor seconds of a std::sort of the document's vertex positions (x, then y, then z).
bench::SCpuTimes SortPositionsSeconds(const CZelkDoc& doc) {
    std::vector<CVector3> positions;
    for (const CVertex* v : doc.workingState->vertices) positions.push_back(v->GetPosition());
    return bench::CpuTimesOf([&] {
        std::sort(positions.begin(), positions.end(), [](const CVector3& a, const CVector3& b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        });
        benchmark::DoNotOptimize(positions.data());
    });
}

// Processor seconds of reading the model once through its objects: every
// vertex's position and triangle count from the vertex list, and every
// triangle's corner positions group by group.
double TouchModelSeconds(const CZelkDoc& doc) {
    const double start = ThreadSeconds();
    CVector3 sum;
    size_t uses = 0;
    for (const CVertex* v : doc.workingState->vertices) {
        sum += v->GetPosition();
        uses += static_cast<size_t>(v->triangles.GetSize());
    }
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (const CVertex* corner : t->vertices) sum += corner->GetPosition();
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(uses);
    return ThreadSeconds() - start;
}

// Each round also sorts the same positions: the floor the weld is measured
// against; and reads the model once through its objects, which is what a
// weld's work on the model grows with. All in processor time; reported are
// the medians over the rounds (at least nine) and the median of the rounds'
// ratios.
//
// One round runs untimed first: the first weld in a process touches fresh
// memory (its tables, the undo step's blocks) that every later weld finds
// in the heap, as an editor's does after its first edits; timed alone,
// that cold round read seven times the warm ones against a floor that is
// always warm.
template <class Weld>
void RunWeldRounds(benchmark::State& state, float copyOffset, Weld weldCommand) {
    const int count = static_cast<int>(state.range(0));
    {
        std::unique_ptr<CZelkDoc> warm = BuildDoubledGrid(count, copyOffset);
        benchmark::DoNotOptimize(SortPositionsSeconds(*warm));
        weldCommand(*warm);
    }
    int left = 0;
    bench::CRoundsAgainstFloor series;
    std::vector<double> touches;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CZelkDoc> doc = BuildDoubledGrid(count, copyOffset);
        const bench::SCpuTimes sort = SortPositionsSeconds(*doc);
        touches.push_back(TouchModelSeconds(*doc));
        state.ResumeTiming();
        const bench::SCpuTimes weld = bench::CpuTimesOf([&] { weldCommand(*doc); });
        state.PauseTiming();
        left = doc->workingState->vertices.GetSize();
        doc.reset();
        series.Add(weld, sort);
        state.ResumeTiming();
    }
    state.counters["vertices_left"] = left;
    bench::ReportRounds(state, series, "weld", "sort");
    state.counters["touch_ms"] = Median(touches) * 1e3;
}

void BM_WeldVertices(benchmark::State& state) {
    RunWeldRounds(state, 0.0f, [](CZelkDoc& doc) { doc.OnEditWeld(); });
}

void BM_WeldByDistance(benchmark::State& state) {
    RunWeldRounds(state, kCopyOffset, [](CZelkDoc& doc) { doc.WeldByDistance(kWeldDistance); });
}

}  // namespace

// Nine warm rounds at each size, for the medians, however long a round takes.
BENCHMARK(BM_WeldVertices)->Arg(10000)->Arg(100000)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeldByDistance)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
// A million vertices take about a second a round: nine rounds, for the medians.
BENCHMARK(BM_WeldByDistance)->Arg(1000000)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
