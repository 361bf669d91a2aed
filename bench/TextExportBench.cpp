// OBJ and SMD export of a rippled grid of 100,000 and 1,000,000 triangles,
// each against its floor in interleaved rounds: writing the very bytes the
// export wrote with one fwrite into a file in the same folder. Reported are
// the medians over the rounds (processor time, kernel time included) and the
// median of the rounds' ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchModels.h"
#include "BenchTiming.h"
#include "exchange/ObjWriter.h"
#include "exchange/SmdWriter.h"

namespace {

using bench::Median;
using bench::SecondsOf;

CZelkDoc& GridOf(int triangles) {
    static std::map<int, std::unique_ptr<CZelkDoc>> documents;
    std::unique_ptr<CZelkDoc>& doc = documents[triangles];
    if (doc == nullptr) {
        const int columns = triangles >= 1000000 ? 1000 : 250;
        doc.reset(bench::BuildRippledGrid(columns, triangles / 2 / columns, 10));
    }
    return *doc;
}

// A folder of this run's own (removed at exit).
std::string Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelk-text-export-XXXXXX").string();
        const std::string made = mkdtemp(pattern.data()) != nullptr ? pattern : std::string(".");
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return made;
    }();
    return folder;
}

std::string BytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWithFwrite(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void RunRounds(benchmark::State& state, const std::string& path, const std::function<void()>& exportFile) {
    constexpr int kRounds = 9;
    const std::string floorPath = path + ".floor";
    exportFile();  // warm: the page cache holds the file, the allocator its blocks
    const std::string bytes = BytesOf(path);
    std::vector<double> exports, floors, ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const double floor = SecondsOf([&] { WriteWithFwrite(floorPath, bytes); });
            const double seconds = SecondsOf(exportFile);
            exports.push_back(seconds);
            floors.push_back(floor);
            ratios.push_back(seconds / floor);
        }
    }
    std::filesystem::remove(floorPath);
    std::filesystem::remove(path);
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["export_ms"] = Median(exports) * 1e3;
    state.counters["fwrite_ms"] = Median(floors) * 1e3;
    state.counters["ratio_to_fwrite"] = Median(ratios);
}

void BM_ObjExport(benchmark::State& state) {
    CZelkDoc& doc = GridOf(static_cast<int>(state.range(0)));
    const std::string path = Folder() + "/export.obj";
    RunRounds(state, path, [&] { WriteObjFile(doc, path); });
}
BENCHMARK(BM_ObjExport)->Arg(100000)->Arg(1000000)->ArgNames({"triangles"})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SmdExport(benchmark::State& state) {
    CZelkDoc& doc = GridOf(static_cast<int>(state.range(0)));
    const std::string path = Folder() + "/export.smd";
    RunRounds(state, path, [&] { WriteSmdReference(doc, path); });
}
BENCHMARK(BM_SmdExport)->Arg(100000)->Arg(1000000)->ArgNames({"triangles"})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
