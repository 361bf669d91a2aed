// Importing the 115,712-triangle Blender sample BLEND/yxa_1.blend of
// assimp-testmodels: the library's bare ReadFile (flags 0x804B) against this
// editor's read and conversion into the working model, and against the whole
// Import command (conversion, splitting, weld, normals, undo snapshot). Each
// reports its ratio to the bare read.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"

namespace {

const std::string kSample = "/usr/share/assimp/models/BLEND/yxa_1.blend";

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The best of three bare reads.
double BareReadSeconds() {
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            Assimp::Importer importer;
            const auto start = Clock::now();
            const aiScene* scene = importer.ReadFile(kSample, kAssimpImportFlags);
            best = std::min(best, SecondsSince(start));
            benchmark::DoNotOptimize(scene);
        }
        return best;
    }();
    return seconds;
}

void Report(benchmark::State& state, double seconds) {
    state.counters["s"] = seconds;
    state.counters["bare_read_s"] = BareReadSeconds();
    state.counters["ratio_to_bare_read"] = seconds / BareReadSeconds();
}

CZelkDoc& FreshDocument() {
    g_settings.SetInt(AUTO_RESTORE, 0);  // time the import, not the autosave
    static CZelkDoc* doc = new CZelkDoc();
    doc->OnNewDocument();
    return *doc;
}

bool SamplePresent(benchmark::State& state) {
    if (std::filesystem::exists(kSample)) return true;
    state.SkipWithError("assimp-testmodels is not installed");
    return false;
}

void BM_BlendBareRead(benchmark::State& state) {
    if (!SamplePresent(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(BareReadSeconds());
    Report(state, BareReadSeconds());
}
BENCHMARK(BM_BlendBareRead)->Iterations(1)->Unit(benchmark::kSecond);

// Reading with the library and converting into the working model.
void BM_BlendReadAndConvert(benchmark::State& state) {
    if (!SamplePresent(state)) return;
    double seconds = 0;
    for (auto _ : state) {
        CZelkDoc& doc = FreshDocument();
        const auto start = Clock::now();
        ReadWithAssimp(doc, kSample, "blend", "");
        seconds = SecondsSince(start);
        if (doc.GetTriangleCount(false) != 115712) state.SkipWithError("wrong triangle count");
    }
    Report(state, seconds);
}
BENCHMARK(BM_BlendReadAndConvert)->Iterations(1)->Unit(benchmark::kSecond);

// The whole command after its dialog.
void BM_BlendImportCommand(benchmark::State& state) {
    if (!SamplePresent(state)) return;
    const SExchangeFormat format = {"Blender blend files(*.blend)", "*.blend", "blend", "Error reading blend file."};
    double seconds = 0;
    for (auto _ : state) {
        CZelkDoc& doc = FreshDocument();
        const auto start = Clock::now();
        const EImportResult result = ImportFromPath(doc, format, kSample, [](CZelkDoc& d, const SImportSource& s) {
            ReadWithAssimp(d, s.path, "blend", s.folder);
        });
        seconds = SecondsSince(start);
        if (result != EImportResult::Imported) state.SkipWithError("import failed");
    }
    Report(state, seconds);
}
BENCHMARK(BM_BlendImportCommand)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
