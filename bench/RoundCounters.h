#pragma once
// The counters of an operation timed against its floor in rounds
// (CRoundsAgainstFloor): "<operation>_ms", "<floor>_ms" and
// "ratio_to_<floor>" in the calling thread's processor time, and the same
// with "process_" in front (the ratio as "process_ratio") in the whole
// process's.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchTiming.h"

namespace bench {

inline void ReportRounds(benchmark::State& state, const CRoundsAgainstFloor& rounds, const std::string& operation,
                         const std::string& floor) {
    state.counters[operation + "_ms"] = rounds.Operation(&SCpuTimes::thread) * 1e3;
    state.counters[floor + "_ms"] = rounds.Floor(&SCpuTimes::thread) * 1e3;
    state.counters["ratio_to_" + floor] = rounds.Ratio(&SCpuTimes::thread);
    state.counters["process_" + operation + "_ms"] = rounds.Operation(&SCpuTimes::process) * 1e3;
    state.counters["process_" + floor + "_ms"] = rounds.Floor(&SCpuTimes::process) * 1e3;
    state.counters["process_ratio"] = rounds.Ratio(&SCpuTimes::process);
}

}  // namespace bench
