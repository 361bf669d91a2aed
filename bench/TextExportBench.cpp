// OBJ and SMD export of a rippled grid of 100,000 and 1,000,000 triangles,
// and of the same grid with every vertex moved by an amount of its own (and
// texture coordinates that follow the positions), so that no coordinate,
// normal or texture coordinate repeats the ones written before it, as in a
// scanned or sculpted model: the grid's few repeating numbers are what the
// writers' table of recent numbers serves best. Each export is timed against
// its floor in interleaved rounds: writing the very bytes the export wrote
// with one fwrite into a new file in the same folder (the export too writes
// a new file, beside its target). Reported are the medians over the rounds
// of the calling thread's processor time (kernel time included) and the
// median of the rounds' ratios; the process's processor time (all threads:
// a writer may hand its blocks to a thread of its own) beside it; and beside
// that floor the same fwrite flushed to disk (fsync) before the close, as
// the export flushes its file before renaming it over the target. The
// median page faults of an export and of the floor show whether either
// touches fresh memory. Each benchmark builds its model and lets it go at
// the end, so no benchmark after it runs beside a million triangles.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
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
#include "ScratchFolder.h"
#include "BenchTiming.h"
#include "RoundCounters.h"
#include "exchange/ObjWriter.h"
#include "exchange/SmdWriter.h"
#include "model/Triangle.h"

namespace {

// The rippled grid of about that many triangles in ten groups.
std::unique_ptr<CZelkDoc> GridOf(int triangles) {
    const int columns = triangles >= 1000000 ? 1000 : 250;
    return std::unique_ptr<CZelkDoc>(bench::BuildRippledGrid(columns, triangles / 2 / columns, 10));
}

// A number in [0, 1) of its own for each (index, salt): the top bits of a
// 64-bit mix (splitmix64's finalizer).
float Scatter(uint64_t index, uint64_t salt) {
    uint64_t z = index * 0x9E3779B97F4A7C15ull + salt * 0xD1B54A32D192ED03ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(uint64_t{1} << 24);
}

// The grid with every vertex moved within its cell by amounts of its own,
// its normals computed again, and each corner's texture coordinates taken
// from its vertex's position: a model whose numbers do not repeat.
std::unique_ptr<CZelkDoc> ScatteredGridOf(int triangles) {
    std::unique_ptr<CZelkDoc> doc = GridOf(triangles);
    const std::vector<CVertex*>& vertices = doc->workingState->vertices.Items();
    for (size_t i = 0; i < vertices.size(); ++i) {
        CVertex* v = vertices[i];
        v->SetPosition(CVector3(v->x + 0.45f * Scatter(i, 1), v->y + 0.45f * Scatter(i, 2),
                                v->z + 0.7f * Scatter(i, 3)));
    }
    for (CGroup* group : doc->workingState->groups)
        for (CTriangle* t : group->triangles)
            for (int c = 0; c < 3; ++c)
                t->texCoords[c] = CTexCoord(t->vertices[c]->x / 1000.0f, t->vertices[c]->y / 500.0f);
    doc->CalculateNormals();
    return doc;
}

// A folder of this run's own (removed at exit).
std::string Folder() {
    static const bench::CScratchFolder folder("zelk-text-export");
    return folder.Path();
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
    std::unique_ptr<CZelkDoc> doc = GridOf(static_cast<int>(state.range(0)));
    const std::string path = Folder() + "/export.obj";
    RunRounds(state, path, [&] { WriteObjFile(*doc, path); });
}
BENCHMARK(BM_ObjExport)->Arg(100000)->Arg(1000000)->ArgNames({"triangles"})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SmdExport(benchmark::State& state) {
    std::unique_ptr<CZelkDoc> doc = GridOf(static_cast<int>(state.range(0)));
    const std::string path = Folder() + "/export.smd";
    RunRounds(state, path, [&] { WriteSmdReference(*doc, path); });
}
BENCHMARK(BM_SmdExport)->Arg(100000)->Arg(1000000)->ArgNames({"triangles"})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ObjExportScattered(benchmark::State& state) {
    std::unique_ptr<CZelkDoc> doc = ScatteredGridOf(static_cast<int>(state.range(0)));
    const std::string path = Folder() + "/scattered.obj";
    RunRounds(state, path, [&] { WriteObjFile(*doc, path); });
}
BENCHMARK(BM_ObjExportScattered)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgNames({"triangles"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_SmdExportScattered(benchmark::State& state) {
    std::unique_ptr<CZelkDoc> doc = ScatteredGridOf(static_cast<int>(state.range(0)));
    const std::string path = Folder() + "/scattered.smd";
    RunRounds(state, path, [&] { WriteSmdReference(*doc, path); });
}
BENCHMARK(BM_SmdExportScattered)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgNames({"triangles"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
