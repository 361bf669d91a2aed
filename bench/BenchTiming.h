#pragma once
// Timing helpers the benchmarks that compare an operation with its floor in
// interleaved rounds share.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace bench {

// Processor time of this thread in seconds (kernel time included): on a busy
// machine wall time also counts the waits for a core.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor time of the whole process (every thread, the GL renderer's and
// the file writer's included) in seconds.
inline double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Work>
double SecondsOf(Work&& work) {
    const double start = ThreadSeconds();
    work();
    return ThreadSeconds() - start;
}

// The processor time of one piece of work, on the calling thread and in the
// whole process (every thread): an operation that hands work to another
// thread shows it in the second.
struct SCpuTimes {
    double thread = 0.0;
    double process = 0.0;
};

template <class Work>
SCpuTimes CpuTimesOf(Work&& work) {
    const double thread = ThreadSeconds();
    const double process = ProcessSeconds();
    work();
    return {ThreadSeconds() - thread, ProcessSeconds() - process};
}

// Wall-clock seconds since start.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// An operation and its floor timed round by round (both warm, interleaved):
// the medians of each clock and the medians of the rounds' ratios.
class CRoundsAgainstFloor {
public:
    void Add(const SCpuTimes& operation, const SCpuTimes& floor) {
        m_operation.push_back(operation);
        m_floor.push_back(floor);
    }
    double Operation(double SCpuTimes::*clock) const { return MedianOf(m_operation, clock); }
    double Floor(double SCpuTimes::*clock) const { return MedianOf(m_floor, clock); }
    double Ratio(double SCpuTimes::*clock) const {
        std::vector<double> ratios;
        for (size_t i = 0; i < m_operation.size(); ++i) ratios.push_back(m_operation[i].*clock / m_floor[i].*clock);
        return Median(ratios);
    }

private:
    static double MedianOf(const std::vector<SCpuTimes>& runs, double SCpuTimes::*clock) {
        std::vector<double> values;
        for (const SCpuTimes& run : runs) values.push_back(run.*clock);
        return Median(values);
    }
    std::vector<SCpuTimes> m_operation, m_floor;
};

// Process times of an operation and its floor timed in alternating rounds.
// Report gives the medians of the warm rounds (the first round of each is
// left out) as op_ms and floor_ms.
class COpNextToFloor {
public:
    template <class Work>
    void TimeOp(Work&& work) {
        m_ops.push_back(ProcessSecondsOf(work));
    }
    template <class Work>
    void TimeFloor(Work&& work) {
        m_floors.push_back(ProcessSecondsOf(work));
    }
    template <class Counters>
    void Report(Counters& counters) const {
        std::vector<double> ops = m_ops, floors = m_floors;
        if (ops.size() > 1) ops.erase(ops.begin());
        if (floors.size() > 1) floors.erase(floors.begin());
        counters["op_ms"] = 1000.0 * Median(ops);
        counters["floor_ms"] = 1000.0 * Median(floors);
    }

private:
    template <class Work>
    static double ProcessSecondsOf(Work& work) {
        const double start = ProcessSeconds();
        work();
        return ProcessSeconds() - start;
    }
    std::vector<double> m_ops, m_floors;
};

}  // namespace bench
