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

template <class Counters>
void ReportRounds(Counters& counters, const CRoundsAgainstFloor& rounds, const std::string& operation,
                  const std::string& floor) {
    counters[operation + "_ms"] = rounds.Operation(&SCpuTimes::thread) * 1e3;
    counters[floor + "_ms"] = rounds.Floor(&SCpuTimes::thread) * 1e3;
    counters["ratio_to_" + floor] = rounds.Ratio(&SCpuTimes::thread);
    counters["process_" + operation + "_ms"] = rounds.Operation(&SCpuTimes::process) * 1e3;
    counters["process_" + floor + "_ms"] = rounds.Floor(&SCpuTimes::process) * 1e3;
    counters["process_ratio"] = rounds.Ratio(&SCpuTimes::process);
}

inline void ReportRounds(benchmark::State& state, const CRoundsAgainstFloor& rounds, const std::string& operation,
                         const std::string& floor) {
    ReportRounds(state.counters, rounds, operation, floor);
}

}  // namespace bench
