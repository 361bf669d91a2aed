// MS3D import of a rippled grid written by the MS3D export (10,000 and
// 60,000 triangles), against its floor in interleaved rounds: reading the
// file's bytes. Timed are the reader alone (the file's records into a new
// document, with their normals) and the whole import as the command runs it
// (reading the file, the reader, which into an empty model also packs the
// undo step's records, and the closing steps). Beside the floor, the
// document's own passes timed on the imported model, which the import into
// an empty model no longer runs: the normals (CZelkDoc::CalculateNormals),
// the undo step's snapshot (CZelkDoc::CreateUndoState), and the copy of the
// model as objects (CZelkDoc::CreateState), which shows what making that
// many vertex and triangle objects costs by itself. Reported are the medians
// over the rounds (processor time) and the median of the rounds' ratios.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchModels.h"
#include "ScratchFolder.h"
#include "BenchTiming.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/Ms3dFile.h"

namespace {

using bench::Median;
using bench::SecondsOf;

const SExchangeFormat kFormat = {"Milkshape3D Binary files(*.ms3d)", "*.ms3d", "ms3d", "Error reading MS3D file."};

// A folder of this run's own, removed at exit.
std::string Folder() {
    static const bench::CScratchFolder folder("zelk-ms3d");
    return folder.Path();
}

// The file of a grid of about that many triangles, written once per run.
const std::string& FileOf(int triangles) {
    static std::map<int, std::string> paths;
    std::string& path = paths[triangles];
    if (!path.empty()) return path;
    path = Folder() + "/grid" + std::to_string(triangles) + ".ms3d";
    CZelkDoc* doc = bench::BuildRippledGrid(100, triangles / 200, 10);
    WriteMs3dFile(*doc, path);
    delete doc;
    return path;
}

void BM_Ms3dImport(benchmark::State& state) {
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    constexpr int kRounds = 9;
    std::vector<double> floors, readers, imports, normals, snapshots, copies, readerRatios, importRatios;
    int triangles = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<uint8_t> bytes;
            const double floor = SecondsOf([&] { ReadImportFile(path, bytes); });
            CZelkDoc reader;
            reader.OnNewDocument();
            const double read = SecondsOf([&] { ReadMs3d(reader, bytes.data(), bytes.size(), path, ""); });
            CZelkDoc imported;
            imported.OnNewDocument();
            const double import = SecondsOf([&] {
                ImportFromPath(imported, kFormat, path, ImportMs3d);
            });
            triangles = imported.GetTriangleCount(false);
            normals.push_back(SecondsOf([&] { imported.CalculateNormals(); }));
            CState* snapshot = nullptr;
            snapshots.push_back(SecondsOf([&] { snapshot = imported.CreateUndoState(); }));
            delete snapshot;
            CState* copy = nullptr;
            copies.push_back(SecondsOf([&] { copy = imported.CreateState(); }));
            delete copy;
            floors.push_back(floor);
            readers.push_back(read);
            imports.push_back(import);
            readerRatios.push_back(read / floor);
            importRatios.push_back(import / floor);
        }
    }
    state.counters["triangles"] = triangles;
    state.counters["read_bytes_ms"] = Median(floors) * 1e3;
    state.counters["reader_ms"] = Median(readers) * 1e3;
    state.counters["import_ms"] = Median(imports) * 1e3;
    state.counters["normals_ms"] = Median(normals) * 1e3;
    state.counters["undo_state_ms"] = Median(snapshots) * 1e3;
    state.counters["create_state_ms"] = Median(copies) * 1e3;
    state.counters["reader_ratio"] = Median(readerRatios);
    state.counters["import_ratio"] = Median(importRatios);
}
BENCHMARK(BM_Ms3dImport)->Arg(10000)->Arg(60000)->ArgNames({"triangles"})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
