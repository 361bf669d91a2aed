// Importing through Assimp against the library's own read. The floor is a
// fresh process (zelk_assimp_read_floor) that reads the same file with
// ReadFile and the same flags (0x804B) and exits, timed in the same run;
// beside it a warm ReadFile in this process (a fresh importer, its release
// not timed, the allocator keeping freed memory as the editor's does), the
// editor's bounded read alone (the library in its child, the scene sent back
// as bytes and decoded), that read with the conversion into the working
// model, and the whole Import command (conversion, splitting, weld, normals,
// undo snapshot). Rounds are interleaved and the medians reported, each with
// its ratio to the floor: wall clock, the calling thread's processor time
// and the processor time of the whole process with its children.
//
// Files: the 100,000-triangle generated grid written by the program's own
// Assimp export as 3D Studio, Filmbox and Collada; the 115,712-triangle
// Blender sample BLEND/yxa_1.blend of assimp-testmodels; and a Collada
// skeleton of 400 bones with one animated over 4,000 frames (1.6 M keys in
// the model), whose key bytes are reported beside the time.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <set>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/exchange/ColladaFixtures.h"
#include "BenchModels.h"
#include "animation/Animation.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "exchange/AssimpChildRead.h"
#include "exchange/AssimpExport.h"
#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"
#include "ScratchFolder.h"
#include "BenchTiming.h"
#include "ChildProcessRun.h"
#include "platform/Allocator.h"

extern char** environ;

namespace {

using bench::Median;
using bench::SecondsSince;

using Clock = std::chrono::steady_clock;


// Processor seconds of this process and of the children it has collected
// (the library's child): on a loaded machine a steadier figure than the
// wall clock, which also counts the time spent waiting for a processor.
// With it, the page faults (first touches of memory) of both.
double ProcessorSeconds(double* faults = nullptr) {
    double total = 0;
    if (faults != nullptr) *faults = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage {};
        getrusage(who, &usage);
        total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        if (faults != nullptr) *faults += static_cast<double>(usage.ru_minflt);
    }
    return total;
}

// Wall-clock and processor seconds of one run (the calling thread's, and
// the process's with its children), and its page faults.
struct STimes {
    double wall = -1;
    double thread = -1;
    double processor = -1;
    double faults = -1;
};

template <class Run>
STimes Measure(const Run& run) {
    double faults = 0, faultsAfter = 0;
    const double processor = ProcessorSeconds(&faults);
    const double thread = bench::ThreadSeconds();
    const auto start = Clock::now();
    if (!run()) return {};
    const double wall = SecondsSince(start);
    const double threadAfter = bench::ThreadSeconds();
    const double processorAfter = ProcessorSeconds(&faultsAfter);
    return {wall, threadAfter - thread, processorAfter - processor, faultsAfter - faults};
}

// A folder of this run's own, removed at exit: another run at the same time
// writes its files elsewhere, and none are left behind.
std::string Folder() {
    static const bench::CScratchFolder folder("zelk-assimp-bench");
    return folder.Path();
}

// The generated grid written by the program's export; empty when it fails.
std::string ExportedGrid(const std::string& extension, const std::string& formatId) {
    const std::string path = Folder() + "/grid." + extension;
    std::string error;
    if (!ExportWithAssimpTo(bench::GeneratedDocument(), path, extension, formatId, error)) return {};
    return path;
}

std::string SkeletonFile() {
    const std::string path = Folder() + "/skeleton.dae";
    std::ofstream(path, std::ios::binary) << colladatest::OneAnimatedBone(400, 4000);
    return path;
}

CZelkDoc& Document() {
    static CZelkDoc* doc = new CZelkDoc();
    return *doc;
}

CZelkDoc& FreshDocument() {
    g_settings.SetInt(AUTO_RESTORE, 0);  // time the import, not the autosave
    Document().OnNewDocument();
    return Document();
}

// The triangles the last import left in the document.
int FreshDocumentTriangles() { return Document().GetTriangleCount(false); }

// The floor: a process of its own reads the file and exits. Its processor
// time and faults are the child's own, as wait4 reports them; the calling
// thread only waits.
STimes FreshProcessRead(const std::string& path) {
    char flags[16];
    std::snprintf(flags, sizeof flags, "%x", kAssimpImportFlags);
    std::string program = ZELK_ASSIMP_READ_FLOOR;
    std::string file = path;
    char* arguments[] = {program.data(), file.data(), flags, nullptr};
    const double thread = bench::ThreadSeconds();
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return {};
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const double wall = SecondsSince(start);
    const double processor =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return {wall, bench::ThreadSeconds() - thread, processor, static_cast<double>(usage.ru_minflt)};
}

// The editor's bounded read alone: the library in its child, the scene back
// and decoded, nothing converted.
STimes BoundedRead(const std::string& path) {
    return Measure([&] {
        try {
            ReadAssimpSceneInChild(path, [](const SAssimpScene&) {});
        } catch (const std::exception&) {
            return false;
        }
        return true;
    });
}

STimes BareRead(const std::string& path) {
    Assimp::Importer importer;
    return Measure([&] { return importer.ReadFile(path, kAssimpImportFlags) != nullptr; });
}

STimes ReadAndConvert(const std::string& path, const std::string& extension) {
    CZelkDoc& doc = FreshDocument();
    return Measure([&] {
        try {
            ReadWithAssimp(doc, path, extension, Folder());
        } catch (const std::exception&) {
            return false;
        }
        return true;
    });
}

STimes WholeCommand(const std::string& path, const std::string& extension) {
    CZelkDoc& doc = FreshDocument();
    const SExchangeFormat format = {extension, "*." + extension, extension, "Error reading file."};
    return Measure([&] {
        return ImportFromPath(doc, format, path, [&](CZelkDoc& d, const SImportSource& s) {
                   ReadWithAssimp(d, s.path, extension, s.folder);
               }) == EImportResult::Imported;
    });
}

// Interleaved rounds of the floors and the reads and imports; medians and
// ratios to the fresh process, of the wall clock and of processor time.
bench::SChildCounters CompareRounds(const std::string& path, const std::string& extension, int rounds) {
    bench::SChildCounters result;
    if (path.empty() || !std::filesystem::exists(path)) {
        result.error = "no file to read";
        return result;
    }
    // As the editor does at start-up: freed memory stays for reuse, so the
    // in-process read is warm.
    static const bool kept = [] {
        KeepFreedMemoryForReuse();
        return true;
    }();
    benchmark::DoNotOptimize(kept);
    BareRead(path);  // warm: the page cache holds the file, the allocator its blocks
    std::vector<STimes> fresh, bare, bounded, convert, command;
    int triangles = 0;
    for (int r = 0; r < rounds; ++r) {
        fresh.push_back(FreshProcessRead(path));
        bare.push_back(BareRead(path));
        bounded.push_back(BoundedRead(path));
        convert.push_back(ReadAndConvert(path, extension));
        command.push_back(WholeCommand(path, extension));
        triangles = FreshDocumentTriangles();
    }
    auto median = [](const std::vector<STimes>& runs, double STimes::*field) {
        std::vector<double> values;
        for (const STimes& run : runs) values.push_back(run.*field);
        return Median(values);
    };
    for (const std::vector<STimes>* runs : {&fresh, &bare, &bounded, &convert, &command})
        if (median(*runs, &STimes::wall) < 0) {
            result.error = "the file did not read";
            return result;
        }
    std::map<std::string, double>& counters = result.counters;
    const std::pair<const char*, double STimes::*> clocks[] = {
        {"", &STimes::wall}, {"thread_", &STimes::thread}, {"cpu_", &STimes::processor}};
    for (auto [name, field] : clocks) {
        const std::string prefix = name;
        const double floor = median(fresh, field);
        counters[prefix + "fresh_process_s"] = floor;
        counters[prefix + "warm_read_s"] = median(bare, field);
        counters[prefix + "bounded_read_s"] = median(bounded, field);
        counters[prefix + "read_convert_s"] = median(convert, field);
        counters[prefix + "command_s"] = median(command, field);
        counters[prefix + "command_to_warm_read"] = median(command, field) / median(bare, field);
        // The floor's calling thread only waits: no ratio to it.
        if (field != &STimes::thread) counters[prefix + "command_ratio"] = median(command, field) / floor;
    }
    counters["fresh_process_faults"] = median(fresh, &STimes::faults);
    counters["warm_read_faults"] = median(bare, &STimes::faults);
    counters["command_faults"] = median(command, &STimes::faults);
    counters["triangles"] = triangles;
    return result;
}

// The model the last import left goes, so that no benchmark after this one
// works beside it.
void ReleaseImportedModel() { FreshDocument(); }

void Report(benchmark::State& state, const bench::SChildCounters& result) {
    if (!result.error.empty()) {
        state.SkipWithError(result.error.c_str());
        return;
    }
    for (const auto& [name, value] : result.counters) state.counters[name] = value;
}

void Compare(benchmark::State& state, const std::string& path, const std::string& extension, int rounds) {
    bench::SChildCounters result;
    for (auto _ : state) result = CompareRounds(path, extension, rounds);
    ReleaseImportedModel();
    Report(state, result);
}

void BM_Grid3ds(benchmark::State& state) { Compare(state, ExportedGrid("3ds", "3ds"), "3ds", 7); }
BENCHMARK(BM_Grid3ds)->Iterations(1)->Unit(benchmark::kSecond);

// The grid goes out as Filmbox text, the form these figures have always been
// measured on (the editor's own export writes binary, its records mended).
void BM_GridFbx(benchmark::State& state) { Compare(state, ExportedGrid("fbx", "fbxa"), "fbx", 7); }
BENCHMARK(BM_GridFbx)->Iterations(1)->Unit(benchmark::kSecond);

void BM_GridCollada(benchmark::State& state) { Compare(state, ExportedGrid("dae", "collada"), "dae", 7); }
BENCHMARK(BM_GridCollada)->Iterations(1)->Unit(benchmark::kSecond);

// Two million small blocks, every other one freed again.
std::vector<std::unique_ptr<char[]>> CrowdedHeap() {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 2000000; ++i) blocks.emplace_back(new char[16 + (i * 7) % 200]);
    for (size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
    return blocks;
}

// The same Collada grid in a process whose heap is crowded as an editor's
// gets after a long session: two million small blocks, every other one
// freed again (as when half a model's objects are deleted). The library's
// many small allocations then wade through what was freed, which is why its
// bare read took longer in the editor than alone; the editor's read
// allocates in the child, on an arena of its own. The crowding and the
// reads happen in a forked child of the benchmark, so the benchmarks after
// this one find the heap as it was.
void BM_GridColladaCrowdedHeap(benchmark::State& state) {
    const std::string path = ExportedGrid("dae", "collada");
    bench::SChildCounters result;
    for (auto _ : state)
        result = bench::RunInChildProcess([&] {
            std::vector<std::unique_ptr<char[]>> blocks = CrowdedHeap();
            benchmark::DoNotOptimize(blocks.data());
            return CompareRounds(path, "dae", 7);
        });
    Report(state, result);
}
BENCHMARK(BM_GridColladaCrowdedHeap)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BlendSample(benchmark::State& state) {
    Compare(state, "/usr/share/assimp/models/BLEND/yxa_1.blend", "blend", 3);
}
BENCHMARK(BM_BlendSample)->Iterations(1)->Unit(benchmark::kSecond);

// The keys of the animation the last import left in the document, and the
// key slots they hold: each frame's own, and each block that frames share
// once; with the file's size.
void CountKeys(benchmark::State& state, const std::string& path) {
    const CZelkDoc& doc = Document();
    if (doc.workingState == nullptr || doc.workingState->animations.IsEmpty()) return;
    const CAnimation& animation = *doc.workingState->animations.GetAt(0);
    double keys = 0, keySlots = 0;
    std::set<const CAnimationKeys::Block*> shared;
    for (int f = 0; f < animation.Frames.GetCount(); ++f) {
        const CAnimationKeys& frameKeys = animation.Frames.GetAt(f).Keys;
        keys += frameKeys.GetCount();
        keySlots += frameKeys.GetCapacity();
        if (frameKeys.IsShared() && shared.insert(frameKeys.SharedBlock().get()).second)
            keySlots += frameKeys.SharedBlock()->GetCapacity();
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["keys"] = keys;
    state.counters["key_slot_bytes"] = keySlots * sizeof(CAnimation::Frame::Key);
}

// The skeleton of one animated bone among 400: 4,000 frames of 400 keys.
void BM_OneAnimatedBoneCollada(benchmark::State& state) {
    const std::string path = SkeletonFile();
    bench::SChildCounters result;
    for (auto _ : state) result = CompareRounds(path, "dae", 3);
    Report(state, result);
    CountKeys(state, path);
    ReleaseImportedModel();
}
BENCHMARK(BM_OneAnimatedBoneCollada)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
