// Saving and opening the native file of a 100,000-triangle model, each next
// to its floor measured in the same run: the save beside writing the same
// bytes with one fwrite, the file read beside one fread of the file, and the
// whole open beside that fread plus one snapshot copy of the model. Each
// round times the operation and its floor one after the other; reported are
// the medians over the rounds and the median of the rounds' ratios, so that
// a stray slow flush on a busy disk does not decide the figure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchModels.h"
#include "platform/FileBytes.h"
#include "ScratchFolder.h"
#include "BenchTiming.h"

namespace {

using bench::Median;
using bench::SecondsSince;

using Clock = std::chrono::steady_clock;


// A path in a folder of this run's own, removed at exit: a run beside this
// one (another build's) writes elsewhere, and nothing is left behind.
std::string ScratchPath(const char* name) {
    static const bench::CScratchFolder folder("zelk-native-bench");
    return folder.Path() + "/" + name;
}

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

// Wall times of the rounds: the operation and its floor.
struct SRounds {
    std::vector<double> operation, floor;
    void Add(double op, double fl) {
        operation.push_back(op);
        floor.push_back(fl);
    }
    double Ratio() const {
        std::vector<double> ratios;
        for (size_t i = 0; i < operation.size(); ++i) ratios.push_back(operation[i] / floor[i]);
        return Median(ratios);
    }
};

void Report(benchmark::State& state, const SRounds& rounds, const char* floorName) {
    state.counters["op_ms"] = Median(rounds.operation) * 1e3;
    state.counters[floorName] = Median(rounds.floor) * 1e3;
    state.counters["ratio_to_floor"] = rounds.Ratio();
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(SavedModel())) / 1e6;
}

// Each round: the save, then its floors (interleaved, so all see the same machine).
void BM_SaveNativeFile(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    const std::string path = ScratchPath("zelk-bench.zlm");
    std::vector<uint8_t> bytes;  // what the save writes
    ReadFileBytes(SavedModel(), bytes);
    SRounds rounds, synced;
    std::vector<double> encoding;
    for (auto _ : state) {
        const auto start = Clock::now();
        doc.OnSaveDocument(path);
        const double save = SecondsSince(start);
        // The save frees the file it replaced on a thread of its own: the
        // floors are timed once that is done, not beside it.
        usleep(50000);
        rounds.Add(save, FwriteSeconds(bytes, false));
        synced.Add(save, FwriteSeconds(bytes, true));
        // The part of the save that builds the bytes in memory, on its own.
        const auto encodeStart = Clock::now();
        std::vector<uint8_t> encoded;
        doc.SerializeToBytes(encoded);
        encoding.push_back(SecondsSince(encodeStart));
    }
    Report(state, rounds, "fwrite_ms");
    state.counters["fwrite_fsync_ms"] = Median(synced.floor) * 1e3;
    state.counters["ratio_to_fwrite_fsync"] = synced.Ratio();
    state.counters["encode_ms"] = Median(encoding) * 1e3;
}
BENCHMARK(BM_SaveNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of the save that builds the file's bytes in memory, beside a
// copy of the same bytes (the least any encoder spends on them).
void BM_EncodeNativeFile(benchmark::State& state) {
    CZelkDoc& doc = bench::GeneratedDocument();
    std::vector<uint8_t> bytes;
    ReadFileBytes(SavedModel(), bytes);
    SRounds rounds;
    std::vector<uint8_t> encoded, copy;
    for (auto _ : state) {
        const auto start = Clock::now();
        doc.SerializeToBytes(encoded);
        const double encode = SecondsSince(start);
        const auto copyStart = Clock::now();
        copy.assign(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(copy.data());
        rounds.Add(encode, SecondsSince(copyStart));
    }
    Report(state, rounds, "copy_ms");
}
BENCHMARK(BM_EncodeNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& path = SavedModel();
    SRounds rounds;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<uint8_t> bytes;
        ReadFileBytes(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
        const double read = SecondsSince(start);
        rounds.Add(read, FreadSeconds(path));
    }
    Report(state, rounds, "fread_ms");
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The open replaces the model the document held (the one opened in the
// round before), as an open in the editor does.
void BM_OpenNativeFile(benchmark::State& state) {
    const std::string& path = SavedModel();
    CZelkDoc& doc = bench::GeneratedDocument();
    CZelkDoc other;
    SRounds rounds;
    for (auto _ : state) {
        const auto start = Clock::now();
        other.OnOpenDocument(path);
        const double open = SecondsSince(start);
        g_pDoc = &doc;
        rounds.Add(open, FreadSeconds(path) + SnapshotSeconds());
    }
    Report(state, rounds, "fread_plus_snapshot_ms");
}
BENCHMARK(BM_OpenNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
