// Importing an .anim of 12 million frames without keys (192 MB, just under
// what the reader may hold) into the animation editor of a three-bone model,
// as File > Import does: the read, the animation made current and posed, and
// the undo step recorded. Reported: the heap the process holds afterwards
// (malloc's bytes in use, less those held before) per byte of the file, and
// the processor time, each beside its floor measured in the same run: the
// file's bytes read into memory.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <string>
#include <vector>

#include "animation/AnimFile.h"
#include "animation/AnimationEditor.h"
#include "animation/AnimationFileCommands.h"
#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "model/Bone.h"
#include "platform/FileBytes.h"
#include "platform/RecordingHostServices.h"
#include "BenchTiming.h"

namespace {

constexpr int kFrames = 12000000;

template <class Work>
double ProcessSecondsOf(Work&& work) {
    const double start = bench::ProcessSeconds();
    work();
    return bench::ProcessSeconds() - start;
}

double HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

void BM_ImportTwelveMillionEmptyFrames(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() / "zelk-bench-still.anim").string();
    {
        CAnimation empty;
        empty.Frames.Reserve(kFrames);
        for (int f = 0; f < kFrames; ++f) empty.Frames.Add(CAnimation::Frame());
        const COwnedObjArray<CBone> noBones;
        WriteFileReplacing(path, EncodeAnimFile(empty, noBones));
    }
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    double opSeconds = 0, floorSeconds = 0, held = 0, floorHeld = 0;
    for (auto _ : state) {
        CScopedRecordingHost host;
        CZelkDoc doc;
        doc.OnNewDocument();
        for (int i = 0; i < 3; ++i) {
            auto* bone = new CBone;
            bone->x = static_cast<float>(i);
            bone->parentIndex = i - 1;
            doc.AddBone(bone);
        }
        CAnimationEditor editor(doc);
        editor.OpenCopy();
        {
            const double before = HeapBytesInUse();
            std::vector<uint8_t> bytes;
            floorSeconds = ProcessSecondsOf([&] { ReadImportFile(path, bytes); });
            floorHeld = HeapBytesInUse() - before;
        }
        host->scriptedFiles = {path};
        const double before = HeapBytesInUse();
        opSeconds = ProcessSecondsOf([] { RunAnimationImportCommand(); });
        held = HeapBytesInUse() - before;
        if (editor.GetAnimationCount() != 1) state.SkipWithError("the file was not imported");
    }
    std::filesystem::remove(path);
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["held_MB"] = held / 1e6;
    state.counters["held_per_file_byte"] = held / fileBytes;
    state.counters["floor_held_MB"] = floorHeld / 1e6;
    state.counters["import_s"] = opSeconds;
    state.counters["floor_read_s"] = floorSeconds;
}
BENCHMARK(BM_ImportTwelveMillionEmptyFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
