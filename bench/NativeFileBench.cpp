// Saving and opening the native file of a 100,000-triangle model, each next
// to its floor measured in the same run: the save beside writing the same
// bytes with one fwrite, the file read beside one fread of the file, and the
// whole open beside that fread plus one snapshot copy of the model.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchModels.h"
#include "platform/FileBytes.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string ScratchPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The benchmark model saved once; its path.
const std::string& SavedModel() {
    static const std::string path = [] {
        std::string p = ScratchPath("zelk-bench.zlm");
        bench::GeneratedDocument().OnSaveDocument(p);
        return p;
    }();
    return path;
}

// Seconds of one fwrite of the bytes to a new file, flushed to disk with
// fsync when asked (the save flushes its file before renaming it).
double FwriteSeconds(const std::vector<uint8_t>& bytes, bool sync) {
    const std::string path = ScratchPath("zelk-bench-plain.bin");
    const auto start = Clock::now();
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (sync) {
        std::fflush(file);
        fsync(fileno(file));
    }
    std::fclose(file);
    return SecondsSince(start);
}

// Seconds of one fread of the whole file into a new buffer.
double FreadSeconds(const std::string& path) {
    const auto start = Clock::now();
    FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return SecondsSince(start);
}

double SnapshotSeconds() {
    CZelkDoc& doc = bench::GeneratedDocument();
    const auto start = Clock::now();
    CState* copy = doc.CreateState();
    const double seconds = SecondsSince(start);
    delete copy;
    return seconds;
}

void Report(benchmark::State& state, double total, double floor, const char* floorName) {
    const double perOperation = total / static_cast<double>(state.iterations());
    const double floorPerOperation = floor / static_cast<double>(state.iterations());
    state.counters["op_ms"] = perOperation * 1e3;
    state.counters[floorName] = floorPerOperation * 1e3;
    state.counters["ratio_to_floor"] = perOperation / floorPerOperation;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(SavedModel())) / 1e6;
}

// Each round: the save, then its floor (interleaved, so both see the same machine).
void BM_SaveNativeFile(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    const std::string path = ScratchPath("zelk-bench.zlm");
    std::vector<uint8_t> bytes;  // what the save writes
    ReadFileBytes(SavedModel(), bytes);
    double total = 0, floor = 0, synced = 0, encoding = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        doc.OnSaveDocument(path);
        total += SecondsSince(start);
        floor += FwriteSeconds(bytes, false);
        synced += FwriteSeconds(bytes, true);
        // The part of the save that builds the bytes in memory, on its own.
        const auto encodeStart = Clock::now();
        std::vector<uint8_t> encoded;
        doc.SerializeToBytes(encoded);
        encoding += SecondsSince(encodeStart);
    }
    Report(state, total, floor, "fwrite_ms");
    const double rounds = static_cast<double>(state.iterations());
    state.counters["fwrite_fsync_ms"] = synced / rounds * 1e3;
    state.counters["ratio_to_fwrite_fsync"] = total / synced;
    state.counters["encode_ms"] = encoding / rounds * 1e3;
}
BENCHMARK(BM_SaveNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& path = SavedModel();
    double total = 0, floor = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<uint8_t> bytes;
        ReadFileBytes(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
        total += SecondsSince(start);
        floor += FreadSeconds(path);
    }
    Report(state, total, floor, "fread_ms");
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenNativeFile(benchmark::State& state) {
    const std::string& path = SavedModel();
    CZelkDoc& doc = bench::GeneratedDocument();
    CZelkDoc other;
    double total = 0, floor = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        other.OnOpenDocument(path);
        total += SecondsSince(start);
        g_pDoc = &doc;
        floor += FreadSeconds(path) + SnapshotSeconds();
    }
    Report(state, total, floor, "fread_plus_snapshot_ms");
}
BENCHMARK(BM_OpenNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
