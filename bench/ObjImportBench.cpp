// Reading a generated 1,000,000-triangle Wavefront OBJ file (v, vt, vn, g,
// usemtl, s) four ways in one run: a raw floor (read the file and strtof
// every number), Assimp's ReadFile with flags 0 and 0x804B, this editor's
// reader into the working model, and the whole Import command (reader,
// normals, empty groups, undo snapshot). Each reports its ratio to the floor.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/ObjReader.h"
#include "ScratchFolder.h"
#include "BenchTiming.h"

namespace {

using bench::SecondsSince;

constexpr int kQuadColumns = 1000;
constexpr int kQuadRows = 500;  // 1000 x 500 quads = 1,000,000 triangles
constexpr int kRowsPerGroup = 50;

using ObjImportClock = std::chrono::steady_clock;

// The generated file, written once per run in a folder of its own that goes
// at exit.
const std::string& GeneratedObj() {
    static const std::string path = [] {
        static const bench::CScratchFolder folder("zelk-obj-bench");
        const std::string file = folder.Path() + "/1m.obj";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fprintf(out, "# generated\n");
        const int columns = kQuadColumns + 1;
        for (int r = 0; r <= kQuadRows; ++r)
            for (int c = 0; c < columns; ++c) {
                std::fprintf(out, "v %f %f %f\n", c * 0.5f, r * 0.5f, ((c * 7 + r * 3) % 5) * 0.1f);
                std::fprintf(out, "vt %f %f\n", c / float(kQuadColumns), r / float(kQuadRows));
                std::fprintf(out, "vn 0.000000 0.000000 1.000000\n");
            }
        for (int r = 0; r < kQuadRows; ++r) {
            if (r % kRowsPerGroup == 0) {
                const int part = r / kRowsPerGroup;
                std::fprintf(out, "g part%d\nusemtl material%d\ns %d\n", part, part % 3, part % 2 + 1);
            }
            for (int c = 0; c < kQuadColumns; ++c) {
                const int a = r * columns + c + 1, b = a + 1, d = a + columns, e = d + 1;
                std::fprintf(out, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, e, e, e);
                std::fprintf(out, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, e, e, e, d, d, d);
            }
        }
        std::fclose(out);
        return file;
    }();
    return path;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadImportFile(path, bytes);
    return bytes;
}

// The floor: read the file, then strtof every number in it.
double FloorSeconds() {
    static const double seconds = [] {
        const auto start = ObjImportClock::now();
        std::vector<uint8_t> bytes = ReadWholeFile(GeneratedObj());
        bytes.push_back(0);
        const char* p = reinterpret_cast<const char*>(bytes.data());
        const char* end = p + bytes.size() - 1;
        double sum = 0;
        while (p < end) {
            const char c = *p;
            if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
                char* next = nullptr;
                sum += std::strtof(p, &next);
                p = next > p ? next : p + 1;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
        return SecondsSince(start);
    }();
    return seconds;
}

void ObjImportReport(benchmark::State& state, double seconds) {
    state.counters["s"] = seconds;
    state.counters["floor_s"] = FloorSeconds();
    state.counters["ratio_to_floor"] = seconds / FloorSeconds();
}

void BM_ObjFloor(benchmark::State& state) {
    GeneratedObj();
    for (auto _ : state) benchmark::DoNotOptimize(FloorSeconds());
    ObjImportReport(state, FloorSeconds());
}
BENCHMARK(BM_ObjFloor)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ObjAssimp(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const auto start = ObjImportClock::now();
        const aiScene* scene = importer.ReadFile(GeneratedObj(), static_cast<unsigned>(state.range(0)));
        seconds = SecondsSince(start);
        if (scene == nullptr) state.SkipWithError(importer.GetErrorString());
    }
    ObjImportReport(state, seconds);
}
BENCHMARK(BM_ObjAssimp)->Arg(0)->Arg(0x804B)->Iterations(1)->Unit(benchmark::kSecond);

// A new document, let go when the benchmark ends: no imported million
// triangles stay beside the benchmarks after it.
std::unique_ptr<CZelkDoc> FreshDocument() {
    g_settings.SetInt(AUTO_RESTORE, 0);  // time the import, not the autosave
    auto doc = std::make_unique<CZelkDoc>();
    doc->OnNewDocument();
    return doc;
}

// Reading the file and this editor's reader into the working model.
void BM_ObjReader(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        const std::unique_ptr<CZelkDoc> fresh = FreshDocument();
        CZelkDoc& doc = *fresh;
        const auto start = ObjImportClock::now();
        const std::vector<uint8_t> bytes = ReadWholeFile(GeneratedObj());
        ReadObj(doc, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "");
        seconds = SecondsSince(start);
        if (doc.GetTriangleCount(false) != 2 * kQuadColumns * kQuadRows) state.SkipWithError("wrong triangle count");
    }
    ObjImportReport(state, seconds);
}
BENCHMARK(BM_ObjReader)->Iterations(1)->Unit(benchmark::kSecond);

// The whole command after its dialog: backup, read, normals, empty groups,
// panels and the "Import" undo snapshot.
void BM_ObjImportCommand(benchmark::State& state) {
    const SExchangeFormat format = {"Wavefront Object files(*.obj)", "*.obj", "obj", "Error reading OBJ file."};
    double seconds = 0;
    for (auto _ : state) {
        const std::unique_ptr<CZelkDoc> fresh = FreshDocument();
        CZelkDoc& doc = *fresh;
        const auto start = ObjImportClock::now();
        const EImportResult result = ImportFromPath(doc, format, GeneratedObj(), [](CZelkDoc& d, const SImportSource& s) {
            ReadObj(d, std::string_view(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size()), s.folder);
        });
        seconds = SecondsSince(start);
        if (result != EImportResult::Imported) state.SkipWithError("import failed");
    }
    ObjImportReport(state, seconds);
}
BENCHMARK(BM_ObjImportCommand)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
