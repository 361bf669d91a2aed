// Edit > Cap Holes on a cup open at its top, one round hole whose border has
// 1,000, 4,000, 16,000 and 64,000 vertices, next to its floor,
// CZelkDoc::CreateState of the same model. The cup is a ring of that many
// vertices at its rim, a wall of two rows of quads and a bottom fanned from
// its centre, welded (neighbouring triangles share vertex objects), every
// triangle selected. Each round builds the cup afresh outside the timed
// region, takes the floor on it (the median of warm runs, the first, which
// touches fresh memory, left out) and then times Cap Holes on it. The
// counters give both in milliseconds of the process's processor time,
// medians over the rounds, their ratio, and the cap's triangle count, which
// must be the ring's vertices less two; a round whose cap is not, or that
// showed a message, fails the benchmark.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "SnapshotFloor.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/RecordingHostServices.h"
#include "resources/CommandIds.h"

namespace {

// Rows of quads in the cup's wall, between its rim and its foot.
constexpr int kCupWallRows = 2;

// A new document holding a cup of radius 1 and depth 1, its rim of
// ringVertices vertices round the y axis at y = 0 and open upward, in one
// group, every triangle selected, its normals computed and its state saved.
std::unique_ptr<CZelkDoc> BuildOpenCup(int ringVertices) {
    g_settings.SetInt(AUTO_RESTORE, 0);  // time the command, not the autosave
    auto doc = std::make_unique<CZelkDoc>();
    doc->OnNewDocument();
    CGroup* cup = doc->GetGroup(doc->CreateGroup("Cup"));
    cup->material = doc->GetMaterial(0);
    auto at = [&](double x, double y, double z) {
        auto* v = new CVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), false);
        doc->AddVertex(v);
        return v;
    };
    // rings[0] is the rim, rings[kCupWallRows] the foot.
    std::vector<std::vector<CVertex*>> rings(kCupWallRows + 1);
    for (int r = 0; r <= kCupWallRows; ++r) {
        const double y = -static_cast<double>(r) / kCupWallRows;
        for (int k = 0; k < ringVertices; ++k) {
            const double angle = 2.0 * 3.14159265358979323846 * k / ringVertices;
            rings[static_cast<size_t>(r)].push_back(at(std::cos(angle), y, -std::sin(angle)));
        }
    }
    CVertex* centre = at(0.0, -1.0, 0.0);
    const std::vector<CVertex*>& foot = rings.back();
    for (int k = 0; k < ringVertices; ++k) {
        const size_t s = static_cast<size_t>(k), n = static_cast<size_t>((k + 1) % ringVertices);
        for (size_t r = 0; r < kCupWallRows; ++r) {
            const std::vector<CVertex*>& upper = rings[r];
            const std::vector<CVertex*>& lower = rings[r + 1];
            cup->AddTriangle(new CTriangle(upper[s], lower[s], lower[n]));
            cup->AddTriangle(new CTriangle(upper[s], lower[n], upper[n]));
        }
        cup->AddTriangle(new CTriangle(centre, foot[n], foot[s]));
    }
    doc->CalculateNormals();
    doc->SelectAll();
    doc->SaveState("Cup");
    return doc;
}

const CGroup* CapGroupOf(const CZelkDoc& doc) {
    for (const CGroup* group : doc.workingState->groups)
        if (group->name == "Cap") return group;
    return nullptr;
}

// Warm runs of the floor per round, after one cold run.
constexpr int kCapWarmFloorRuns = 5;

void BM_CapHolesRing(benchmark::State& state) {
    const int ringVertices = static_cast<int>(state.range(0));
    std::vector<double> caps, floors;
    int capTriangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CScopedRecordingHost host;
        std::unique_ptr<CZelkDoc> doc = BuildOpenCup(ringVertices);
        floors.push_back(bench::SnapshotFloorSeconds(*doc, kCapWarmFloorRuns));
        state.ResumeTiming();

        const double start = bench::ProcessSeconds();
        const bool ran = doc->OnCommand(ID_EDIT_CAP_HOLES);
        caps.push_back(bench::ProcessSeconds() - start);

        state.PauseTiming();
        const CGroup* cap = CapGroupOf(*doc);
        capTriangles = cap == nullptr ? 0 : cap->triangles.GetSize();
        std::string fault;
        if (!ran) fault = "Cap Holes did not run";
        else if (!host->messages.empty()) fault = "Cap Holes showed a message: " + host->messages.front().text;
        else if (capTriangles != ringVertices - 2)
            fault = "the cap has " + std::to_string(capTriangles) + " triangles, not " + std::to_string(ringVertices - 2);
        doc.reset();
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            break;
        }
        state.ResumeTiming();
    }
    const double cap = bench::Median(caps), floor = bench::Median(floors);
    state.counters["cap_ms"] = cap * 1e3;
    state.counters["create_state_ms"] = floor * 1e3;
    state.counters["ratio"] = cap / floor;
    state.counters["cap_triangles"] = capTriangles;
}
// Vertices round the hole: 1,000, 4,000, 16,000 and 64,000.
BENCHMARK(BM_CapHolesRing)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
