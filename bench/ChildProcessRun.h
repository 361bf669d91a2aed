#pragma once
// Runs a piece of a benchmark in a forked child, for work that leaves the
// process changed in ways the benchmarks after it would feel (a crowded
// heap, a changed allocator, caches filled): the child has everything the
// parent had, and what it does goes with it when it ends. Its counters come
// back through a pipe as "name value" lines.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace bench {

// The counters of a piece of work, or why there are none.
struct SChildCounters {
    std::string error;  // empty when the work gave its counters
    std::map<std::string, double> counters;
};

// Writes the counters (or the error) as "name value" lines to fd.
inline bool WriteChildCounters(int fd, const SChildCounters& answer) {
    std::string text = answer.error.empty() ? std::string() : "!" + answer.error + "\n";
    char value[64];
    for (const auto& [name, number] : answer.counters) {
        std::snprintf(value, sizeof value, " %.17g\n", number);
        text += name + value;
    }
    for (size_t written = 0; written < text.size();) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Reads the child's counters from fd until it is closed, waits for the
// child and closes fd; an error when the child did not end normally.
inline SChildCounters ReadChildCounters(int fd, pid_t child) {
    SChildCounters result;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = "the child process failed";
        return result;
    }
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '!') {
            result.error = line.substr(1);
            continue;
        }
        const size_t space = line.rfind(' ');
        if (space == std::string::npos) continue;
        result.counters[line.substr(0, space)] = std::stod(line.substr(space + 1));
    }
    return result;
}

// Forks with a pipe from the child to the parent, output flushed first. In
// the child returns 0 and the pipe's write end in writeEnd; in the parent the
// child's id and the read end in readEnd; -1 with error set when there is
// no pipe or no child.
inline pid_t ForkWithPipe(int& readEnd, int& writeEnd, std::string& error) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        error = "no pipe for the child";
        return -1;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        error = "no child process";
        return -1;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        writeEnd = pipeEnds[1];
    } else {
        close(pipeEnds[1]);
        readEnd = pipeEnds[0];
    }
    return child;
}

// Runs work (returning SChildCounters) in a forked child and returns what
// it returned; an error when the child could not be made or did not end
// normally. The child ends with _exit, so neither the parent's buffered
// output nor its exit handlers run twice.
template <class Work>
SChildCounters RunInChildProcess(Work&& work) {
    SChildCounters result;
    int readEnd = -1, writeEnd = -1;
    const pid_t child = ForkWithPipe(readEnd, writeEnd, result.error);
    if (child < 0) return result;
    if (child == 0) _exit(WriteChildCounters(writeEnd, work()) ? 0 : 2);
    return ReadChildCounters(readEnd, child);
}

// The environment variable that names, in a fresh run of the program, the
// descriptor its benchmark's counters go to.
inline constexpr const char* kFreshCountersVariable = "ZELK_BENCH_FRESH_COUNTERS_FD";

// Runs the benchmark of that name alone in a fresh run of this program
// (executed anew, not forked) and returns the counters its work gave there:
// a figure that depends on the state of the process (the model pools'
// free slots, which the benchmarks before it scatter) is the same in a
// full run and in a filtered one. In that fresh run, called by the same
// benchmark, it runs work (returning SChildCounters) itself and hands the
// counters back.
template <class Work>
SChildCounters RunInFreshProcess(const std::string& benchmark, Work&& work) {
    if (const char* fd = std::getenv(kFreshCountersVariable); fd != nullptr) {
        SChildCounters answer = work();
        if (!WriteChildCounters(std::atoi(fd), answer)) answer.error = "the counters could not be handed back";
        return answer;
    }
    SChildCounters result;
    int readEnd = -1, writeEnd = -1;
    const pid_t child = ForkWithPipe(readEnd, writeEnd, result.error);
    if (child < 0) return result;
    if (child == 0) {
        setenv(kFreshCountersVariable, std::to_string(writeEnd).c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        const std::string filter = "--benchmark_filter=^" + benchmark + "(/|$)";
        execl("/proc/self/exe", "zelk_bench", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    result = ReadChildCounters(readEnd, child);
    if (result.error.empty() && result.counters.empty()) result.error = "the fresh run gave no counters";
    return result;
}

// Runs the benchmark's work (returning SChildCounters) in a fresh run of
// the program (RunInFreshProcess, the benchmark named as its filter needs)
// and reports the counters it gave, or its error.
template <class Work>
void RunFreshAndReport(benchmark::State& state, const std::string& benchmark, Work&& work) {
    SChildCounters result;
    for (auto _ : state) result = RunInFreshProcess(benchmark, work);
    if (!result.error.empty()) {
        state.SkipWithError(result.error.c_str());
        return;
    }
    for (const auto& [name, value] : result.counters) state.counters[name] = value;
}

}  // namespace bench
