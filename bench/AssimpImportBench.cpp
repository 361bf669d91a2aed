// Importing through Assimp against the library's own read. The floor is a
// bare ReadFile (flags 0x804B, a fresh importer, its release not timed) of
// the same file in the same run; beside it the editor's read (the library in
// its bounded child, the scene sent back as bytes) with the conversion into
// the working model, and the whole Import command (conversion, splitting,
// weld, normals, undo snapshot). Rounds are interleaved and the medians
// reported, each with its ratio to the floor.
//
// Files: the 100,000-triangle generated grid written by the program's own
// Assimp export as 3D Studio, Filmbox and Collada; the 115,712-triangle
// Blender sample BLEND/yxa_1.blend of assimp-testmodels; and a Collada
// skeleton of 400 bones with one animated over 4,000 frames (1.6 M keys in
// the model), whose key bytes are reported beside the time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
#include "exchange/AssimpExport.h"
#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"
#include "BenchTiming.h"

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

// Wall-clock and processor seconds of one run, and its page faults.
struct STimes {
    double wall = -1;
    double processor = -1;
    double faults = -1;
};

template <class Run>
STimes Measure(const Run& run) {
    double faults = 0, faultsAfter = 0;
    const double processor = ProcessorSeconds(&faults);
    const auto start = Clock::now();
    if (!run()) return {};
    const double wall = SecondsSince(start);
    const double processorAfter = ProcessorSeconds(&faultsAfter);
    return {wall, processorAfter - processor, faultsAfter - faults};
}

std::string Folder() {
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "zelk-assimp-bench").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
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

// Interleaved rounds of the floor and the two imports; medians and ratios,
// of the wall clock and of processor time.
void Compare(benchmark::State& state, const std::string& path, const std::string& extension, int rounds) {
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("no file to read");
        return;
    }
    std::vector<STimes> bare, convert, command;
    int triangles = 0;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            bare.push_back(BareRead(path));
            convert.push_back(ReadAndConvert(path, extension));
            command.push_back(WholeCommand(path, extension));
            triangles = FreshDocumentTriangles();
        }
    }
    auto median = [](const std::vector<STimes>& runs, double STimes::*field) {
        std::vector<double> values;
        for (const STimes& run : runs) values.push_back(run.*field);
        return Median(values);
    };
    if (median(bare, &STimes::wall) < 0 || median(convert, &STimes::wall) < 0 || median(command, &STimes::wall) < 0) {
        state.SkipWithError("the file did not read");
        return;
    }
    for (auto [name, field] : {std::pair{"", &STimes::wall}, std::pair{"cpu_", &STimes::processor}}) {
        const std::string prefix = name;
        state.counters[prefix + "bare_read_s"] = median(bare, field);
        state.counters[prefix + "read_convert_s"] = median(convert, field);
        state.counters[prefix + "command_s"] = median(command, field);
        state.counters[prefix + "read_convert_ratio"] = median(convert, field) / median(bare, field);
        state.counters[prefix + "command_ratio"] = median(command, field) / median(bare, field);
    }
    state.counters["bare_read_faults"] = median(bare, &STimes::faults);
    state.counters["read_convert_faults"] = median(convert, &STimes::faults);
    state.counters["triangles"] = triangles;
}

void BM_Grid3ds(benchmark::State& state) { Compare(state, ExportedGrid("3ds", "3ds"), "3ds", 7); }
BENCHMARK(BM_Grid3ds)->Iterations(1)->Unit(benchmark::kSecond);

// The grid goes out as Filmbox text, the form these figures have always been
// measured on (the editor's own export writes binary, its records mended).
void BM_GridFbx(benchmark::State& state) { Compare(state, ExportedGrid("fbx", "fbxa"), "fbx", 7); }
BENCHMARK(BM_GridFbx)->Iterations(1)->Unit(benchmark::kSecond);

void BM_GridCollada(benchmark::State& state) { Compare(state, ExportedGrid("dae", "collada"), "dae", 7); }
BENCHMARK(BM_GridCollada)->Iterations(1)->Unit(benchmark::kSecond);

// The same Collada grid in a process whose heap is crowded as an editor's
// gets after a long session: two million small blocks, every other one
// freed again (as when half a model's objects are deleted). The library's
// many small allocations then wade through what was freed, which is why its
// bare read took longer in the editor than alone; the editor's read
// allocates in the child, on an arena of its own.
void BM_GridColladaCrowdedHeap(benchmark::State& state) {
    static std::vector<std::unique_ptr<char[]>> kept = [] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 2000000; ++i) blocks.emplace_back(new char[16 + (i * 7) % 200]);
        for (size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
        return blocks;
    }();
    benchmark::DoNotOptimize(kept.data());
    Compare(state, ExportedGrid("dae", "collada"), "dae", 7);
}
BENCHMARK(BM_GridColladaCrowdedHeap)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BlendSample(benchmark::State& state) {
    Compare(state, "/usr/share/assimp/models/BLEND/yxa_1.blend", "blend", 3);
}
BENCHMARK(BM_BlendSample)->Iterations(1)->Unit(benchmark::kSecond);

// The skeleton of one animated bone among 400: 4,000 frames of 400 keys.
void BM_OneAnimatedBoneCollada(benchmark::State& state) {
    const std::string path = SkeletonFile();
    Compare(state, path, "dae", 3);
    const CZelkDoc& doc = Document();
    if (doc.workingState == nullptr || doc.workingState->animations.IsEmpty()) return;
    const CAnimation& animation = *doc.workingState->animations.GetAt(0);
    double keys = 0, keySlots = 0;
    for (int f = 0; f < animation.Frames.GetCount(); ++f) {
        keys += animation.Frames.GetAt(f).Keys.GetCount();
        keySlots += animation.Frames.GetAt(f).Keys.GetCapacity();
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["keys"] = keys;
    state.counters["key_slot_bytes"] = keySlots * sizeof(CAnimation::Frame::Key);
}
BENCHMARK(BM_OneAnimatedBoneCollada)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
