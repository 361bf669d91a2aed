// OBJ and SMD export of a rippled grid of 100,000 and 1,000,000 triangles,
// each against its floor in interleaved rounds: writing the very bytes the
// export wrote with one fwrite into a new file in the same folder (the
// export too writes a new file, beside its target). Reported are the
// medians over the rounds of the calling thread's processor time (kernel
// time included) and the median of the rounds' ratios; the process's
// processor time (all threads: a writer may hand its blocks to a thread of
// its own) beside it; and beside that floor the same fwrite flushed to disk
// (fsync) before the close, as the export flushes its file before renaming
// it over the target. The median page faults of an export and of the floor
// show whether either touches fresh memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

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
#include "RoundCounters.h"
#include "exchange/ObjWriter.h"
#include "exchange/SmdWriter.h"

namespace {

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

// flushed: the bytes also go to the disk before the file is closed, as the
// export's do before its rename (the write-back it starts while writing and
// the flush at the end).
void WriteWithFwrite(const std::string& path, const std::string& bytes, bool flushed = false) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (flushed) {
        std::fflush(file);
        fsync(fileno(file));
    }
    std::fclose(file);
}

// Page faults of the whole process so far (minor and major): a fresh page
// the export touches costs a fault that the floor, writing from bytes
// already in memory, does not pay.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void RunRounds(benchmark::State& state, const std::string& path, const std::function<void()>& exportFile) {
    constexpr int kRounds = 9;
    const std::string floorPath = path + ".floor";
    exportFile();  // warm: the page cache holds the file, the allocator its blocks
    const std::string bytes = BytesOf(path);
    bench::CRoundsAgainstFloor series, againstFlushed;
    std::vector<double> exportFaults, floorFaults;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // A new file, as the export's: truncating the last round's would
            // add the freeing of its pages to the floor.
            std::filesystem::remove(floorPath);
            const bench::SCpuTimes flushed = bench::CpuTimesOf([&] { WriteWithFwrite(floorPath, bytes, true); });
            std::filesystem::remove(floorPath);
            const long beforeFloor = PageFaults();
            const bench::SCpuTimes floor = bench::CpuTimesOf([&] { WriteWithFwrite(floorPath, bytes); });
            floorFaults.push_back(static_cast<double>(PageFaults() - beforeFloor));
            // The export too writes a new file: replacing the last round's
            // would add the freeing of its pages, on a thread of its own
            // that would still be running when the next floor is timed.
            std::filesystem::remove(path);
            const long beforeExport = PageFaults();
            const bench::SCpuTimes exported = bench::CpuTimesOf(exportFile);
            exportFaults.push_back(static_cast<double>(PageFaults() - beforeExport));
            series.Add(exported, floor);
            againstFlushed.Add(exported, flushed);
        }
    }
    std::filesystem::remove(floorPath);
    std::filesystem::remove(path);
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    bench::ReportRounds(state, series, "export", "fwrite");
    state.counters["process_flushed_fwrite_ms"] = againstFlushed.Floor(&bench::SCpuTimes::process) * 1e3;
    state.counters["process_ratio_to_flushed"] = againstFlushed.Ratio(&bench::SCpuTimes::process);
    state.counters["export_faults"] = bench::Median(exportFaults);
    state.counters["fwrite_faults"] = bench::Median(floorFaults);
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
