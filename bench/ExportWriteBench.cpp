// What writing an export the way the native save does costs. The OBJ export
// of the shared grid of 100,000 triangles goes through the text writer into a
// temporary file that is flushed to disk and renamed over the target; its
// floor, timed in the same run, is the same file's bytes written at once
// through the replacing writer (one write, the flush, the rename). The
// Filmbox export of the same grid is timed with the mend of its node
// records alone beside it, to show what the mend adds to the library's own
// writing.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BenchModels.h"
#include "document/ZelkDoc.h"
#include "exchange/AssimpExport.h"
#include "exchange/FbxNodeRecords.h"
#include "exchange/ObjWriter.h"
#include "platform/FileBytes.h"
#include "platform/RecordingHostServices.h"

namespace {

// A private folder for the written files, removed when the program ends.
std::string ExportWriteFolder() {
    struct SFolder {
        SFolder() {
            char pattern[] = "/tmp/zelk-export-bench-XXXXXX";
            if (mkdtemp(pattern) != nullptr) path = pattern;
        }
        ~SFolder() {
            std::error_code error;
            if (!path.empty()) std::filesystem::remove_all(path, error);
        }
        std::string path;
    };
    static SFolder folder;
    return folder.path;
}

template <typename F>
double Best(int rounds, F&& work) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_ObjExportReplacing(benchmark::State& state) {
    CScopedRecordingHost host;
    CZelkDoc& doc = bench::GeneratedDocument();
    const std::string path = ExportWriteFolder() + "/grid.obj";
    double best = 1e9;
    for (auto _ : state) best = std::min(best, Best(1, [&] { WriteObjFile(doc, path); }));
    std::vector<uint8_t> bytes;
    ReadFileBytes(path, bytes);
    const double floor = Best(5, [&] { WriteFileReplacing(ExportWriteFolder() + "/floor.obj", bytes); });
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["best_ms"] = best * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio_to_floor"] = best / floor;
}

void BM_FbxExportAndMend(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    const std::string path = ExportWriteFolder() + "/grid.fbx";
    std::string error;
    double best = 1e9;
    for (auto _ : state) best = std::min(best, Best(1, [&] { ExportWithAssimpTo(doc, path, "fbx", "fbx", error); }));
    std::vector<uint8_t> written;
    ReadFileBytes(path, written);
    const double mend = Best(5, [&] {
        std::vector<uint8_t> bytes = written;
        MendFbxNodeRecords(bytes);
        benchmark::DoNotOptimize(bytes);
    });
    state.counters["bytes"] = static_cast<double>(written.size());
    state.counters["best_ms"] = best * 1e3;
    state.counters["mend_ms"] = mend * 1e3;
    state.counters["mend_share"] = mend / best;
}

}  // namespace

BENCHMARK(BM_ObjExportReplacing)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FbxExportAndMend)->Unit(benchmark::kMillisecond)->Iterations(3);
