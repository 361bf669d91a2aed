#pragma once
// Runs a piece of a benchmark in a forked child, for work that leaves the
// process changed in ways the benchmarks after it would feel (a crowded
// heap, a changed allocator, caches filled): the child has everything the
// parent had, and what it does goes with it when it ends. Its counters come
// back through a pipe as "name value" lines.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

namespace bench {

// The counters of a piece of work, or why there are none.
struct SChildCounters {
    std::string error;  // empty when the work gave its counters
    std::map<std::string, double> counters;
};

// Runs work (returning SChildCounters) in a forked child and returns what
// it returned; an error when the child could not be made or did not end
// normally. The child ends with _exit, so neither the parent's buffered
// output nor its exit handlers run twice.
template <class Work>
SChildCounters RunInChildProcess(Work&& work) {
    SChildCounters result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        result.error = "no pipe for the child";
        return result;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        result.error = "no child process";
        return result;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        const SChildCounters answer = work();
        std::string text = answer.error.empty() ? std::string() : "!" + answer.error + "\n";
        char value[64];
        for (const auto& [name, number] : answer.counters) {
            std::snprintf(value, sizeof value, " %.17g\n", number);
            text += name + value;
        }
        for (size_t written = 0; written < text.size();) {
            const ssize_t n = write(pipeEnds[1], text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(2);
            written += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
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

}  // namespace bench
