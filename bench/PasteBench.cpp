// Copy and Paste of 80,000 triangles of the 100,000-triangle benchmark model
// (its first eight groups), next to the floor the paste cannot beat: the copy
// itself plus one snapshot of the model. Paste builds the triangles, gives
// them one smoothing group, splits that at creases of 45 degrees and records
// an undo step; each round undoes the paste again.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "BenchModels.h"
#include "BenchTiming.h"
#include "ChildProcessRun.h"

namespace {

using bench::Median;

// Processor time of this thread in seconds (kernel time of its page faults
// included): on a busy machine wall time also counts the waits for a core.
struct PasteClock {
    using time_point = double;
    static double now() { return bench::ThreadSeconds(); }
};

double SecondsSince(PasteClock::time_point start) { return PasteClock::now() - start; }

// Selects the triangles of the first eight groups: 80,000 of 100,000.
void SelectEightGroups(CZelkDoc& doc) {
    doc.SelectNone();
    for (int g = 0; g < 8; ++g) doc.GetGroup(g)->SelectAll(true);
    doc.RebuildSelection();
}

// Seven rounds, each timing the copy, one snapshot and the paste side by
// side in processor time; reported are the medians over the rounds and the
// median of the rounds' ratios of paste to floor. The rounds run in a fresh
// run of the program (RunInFreshProcess): the snapshot takes its objects
// from the model pools' free slots, which the benchmarks before it leave
// scattered, so in a full run the floor would cost more than in a filtered one.
void BM_CopyPaste80k(benchmark::State& state) {
    bench::RunFreshAndReport(state, "BM_CopyPaste80k", [] {
        CZelkDoc& doc = bench::GeneratedDocument();
        constexpr int kRounds = 7;
        std::vector<double> pastes, floors, ratios;
        int pastedGroups = 0;
        for (int round = 0; round < kRounds; ++round) {
            SelectEightGroups(doc);
            auto start = PasteClock::now();
            const std::vector<uint8_t> block = doc.BuildClipboardBlock();
            const double copy = SecondsSince(start);
            start = PasteClock::now();
            CState* copyOfModel = doc.CreateState();
            const double snapshot = SecondsSince(start);
            delete copyOfModel;
            start = PasteClock::now();
            doc.PasteClipboardBlock(block);
            const double paste = SecondsSince(start);
            pastedGroups = doc.workingState->smoothingGroups.GetSize();
            doc.OnEditUndo();
            pastes.push_back(paste);
            floors.push_back(copy + snapshot);
            ratios.push_back(paste / (copy + snapshot));
        }
        bench::SChildCounters counters;
        counters.counters["paste_ms"] = Median(pastes) * 1e3;
        counters.counters["floor_ms"] = Median(floors) * 1e3;
        counters.counters["ratio_to_floor"] = Median(ratios);
        counters.counters["smoothing_groups_after"] = pastedGroups;
        return counters;
    });
}
BENCHMARK(BM_CopyPaste80k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Processor seconds of this thread for one copy of the selection.
double CopySeconds(CZelkDoc& doc) {
    const auto start = PasteClock::now();
    const std::vector<uint8_t> block = doc.BuildClipboardBlock();
    const double seconds = SecondsSince(start);
    benchmark::DoNotOptimize(block.data());
    return seconds;
}

// A forked child whose heap is crowded as an editor's gets in a long
// session: two million small blocks made after the model, every other one
// freed again. It copies the selection once untimed (the first copy after a
// change of the heap may pay for sorting what was freed), then once per
// request, answering with the copy's processor seconds; it ends, taking
// the crowded heap with it, when the parent closes its end.
class CCrowdedCopier {
public:
    explicit CCrowdedCopier(CZelkDoc& doc) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0) return;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        std::fflush(nullptr);
        m_child = fork();
        if (m_child == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            std::vector<std::unique_ptr<char[]>> blocks;
            for (int i = 0; i < 2000000; ++i) blocks.emplace_back(new char[16 + (i * 7) % 200]);
            for (size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
            CopySeconds(doc);
            char request = 0;
            while (read(toChild[0], &request, 1) == 1) {
                const double seconds = CopySeconds(doc);
                if (write(fromChild[1], &seconds, sizeof seconds) != sizeof seconds) break;
            }
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_request = toChild[1];
        m_answer = fromChild[0];
        if (m_child < 0) Close();
    }
    ~CCrowdedCopier() { Close(); }
    CCrowdedCopier(const CCrowdedCopier&) = delete;
    CCrowdedCopier& operator=(const CCrowdedCopier&) = delete;

    // The processor seconds of one copy in the crowded heap; negative when
    // the child did not answer.
    double Copy() {
        const char request = 1;
        double seconds = -1.0;
        if (m_request < 0 || write(m_request, &request, 1) != 1) return -1.0;
        if (read(m_answer, &seconds, sizeof seconds) != sizeof seconds) return -1.0;
        return seconds;
    }

private:
    void Close() {
        if (m_request >= 0) close(m_request);
        if (m_answer >= 0) close(m_answer);
        m_request = m_answer = -1;
        if (m_child > 0)
            while (waitpid(m_child, nullptr, 0) < 0 && errno == EINTR) {
            }
        m_child = -1;
    }
    pid_t m_child = -1;
    int m_request = -1;
    int m_answer = -1;
};

// Copy of the same 80,000 triangles in a heap as the program has it and in
// a crowded one (CCrowdedCopier), in alternating rounds (each round starts
// with the other side), each copy in the processor time of the thread that
// made it, in a fresh run of the program (RunInFreshProcess), as for the
// paste. Reported are the medians of the clean and the crowded copies and
// the median of the rounds' ratios.
void BM_CopyCrowdedVsCleanHeap(benchmark::State& state) {
    bench::RunFreshAndReport(state, "BM_CopyCrowdedVsCleanHeap", [] {
        CZelkDoc& doc = bench::GeneratedDocument();
        constexpr int kRounds = 9;
        SelectEightGroups(doc);
        std::vector<double> clean, crowded, ratios;
        CCrowdedCopier copier(doc);
        CopySeconds(doc);
        for (int round = 0; round < kRounds; ++round) {
            double here = 0.0, there = 0.0;
            if (round % 2 == 0) {
                here = CopySeconds(doc);
                there = copier.Copy();
            } else {
                there = copier.Copy();
                here = CopySeconds(doc);
            }
            bench::SChildCounters counters;
            if (there < 0.0) {
                counters.error = "the crowded child did not answer";
                return counters;
            }
            clean.push_back(here);
            crowded.push_back(there);
            ratios.push_back(there / here);
        }
        bench::SChildCounters counters;
        counters.counters["clean_ms"] = Median(clean) * 1e3;
        counters.counters["crowded_ms"] = Median(crowded) * 1e3;
        counters.counters["crowded_to_clean"] = Median(ratios);
        return counters;
    });
}
BENCHMARK(BM_CopyCrowdedVsCleanHeap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
