// Saving and opening the native file of a 100,000-triangle model, next to
// writing and reading the same number of bytes with plain file I/O.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchModels.h"

namespace {

std::string ScratchPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// Seconds to write and then read back size bytes with plain file I/O.
double PlainIoSeconds(size_t size, bool write) {
    std::vector<char> bytes(size, 'z');
    const std::string path = ScratchPath("zelk-bench-plain.bin");
    auto start = std::chrono::steady_clock::now();
    if (write) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(back.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double total, size_t fileSize, bool write) {
    const double perOperation = total / static_cast<double>(state.iterations());
    PlainIoSeconds(fileSize, true);
    const double plain = PlainIoSeconds(fileSize, write);
    state.counters["op_ms"] = perOperation * 1e3;
    state.counters["plain_io_ms"] = plain * 1e3;
    state.counters["ratio_to_plain"] = perOperation / plain;
    state.counters["file_MB"] = static_cast<double>(fileSize) / 1e6;
}

void BM_SaveNativeFile(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    const std::string path = ScratchPath("zelk-bench.zlm");
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        doc.OnSaveDocument(path);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, total, std::filesystem::file_size(path), true);
}
BENCHMARK(BM_SaveNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenNativeFile(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    const std::string path = ScratchPath("zelk-bench.zlm");
    doc.OnSaveDocument(path);
    CZelkDoc other;
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        other.OnOpenDocument(path);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_pDoc = &doc;
    Report(state, total, std::filesystem::file_size(path), false);
}
BENCHMARK(BM_OpenNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
