#include "platform/BoundedChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

// Present only in sanitized builds: the callback a sanitizer (and libFuzzer
// through it) runs before it ends a process, and the kind of error the
// AddressSanitizer is reporting.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));
extern "C" const char* __asan_get_report_description() __attribute__((weak));

namespace {

// The address space the process has mapped now, in bytes (0 when unknown).
uint64_t MappedBytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (got <= 0) return 0;
    return std::strtoull(text, nullptr, 10) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Bounds the child: no core file, CPU time a little over the wall-clock
// limit, and the address space it has plus the allowed amount (relative, so
// a process that reserved a lot up front, as a sanitizer does, still works).
void LimitChild(const SChildLimits& limits) {
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlim_t cpu = static_cast<rlim_t>(std::ceil(limits.seconds)) + 1;
    const struct rlimit cpuLimit = {cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpuLimit);
    const uint64_t mapped = MappedBytes();
    if (mapped > 0) {
        const struct rlimit space = {mapped + limits.addressSpaceBytes, mapped + limits.addressSpaceBytes};
        ::setrlimit(RLIMIT_AS, &space);
    }
}

// A sanitized child whose allocation failed under its limit ends as an
// unsanitized one does; any other report ends it with the sanitizer's code.
void EndOnSanitizerReport() {
    const char* kind = __asan_get_report_description != nullptr ? __asan_get_report_description() : nullptr;
    if (kind == nullptr) return;
    for (const char* memory : {"out-of-memory", "allocation-size-too-big", "rss-limit-exceeded"})
        if (std::strcmp(kind, memory) == 0) ::_exit(kChildOutOfMemory);
}

// A crash of the child is the handled case: whatever handlers the parent
// installed (a fuzzer's, a sanitizer's) must not report it as their own.
void EndPlainlyOnCrash() {
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGXCPU, SIGXFSZ, SIGTERM, SIGINT, SIGPIPE})
        ::signal(signal, SIG_DFL);
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(EndOnSanitizerReport);
    std::set_new_handler([] { ::_exit(kChildOutOfMemory); });
}


// A child that was started and the reading end of its pipe.
struct SStartedChild {
    pid_t pid = -1;
    int in = -1;
};

// The child's side of a start: it ends with the editor, keeps only the pipe
// (as descriptor 3) and the shared file, and runs work within the limits.
[[noreturn]] void RunInChild(const SChildLimits& limits, const std::function<int(int out)>& work, int out,
                             int shared, pid_t editor) {
    // Killed when the editor ends, however it ends: a child that waits for
    // nothing must not outlive it. Its own process group lets the editor
    // stop whatever it starts along with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != editor) ::_exit(1);  // the editor is gone already
    ::setpgid(0, 0);
    // Only the pipe (and the shared file) stay open in the child: it must
    // not keep the editor's locks, display connection or files alive.
    // Both are first moved above the places they take, so that neither
    // is closed by putting the other in its place.
    const int high = ::fcntl(out, F_DUPFD, kChildSharedFd + 1);
    const int highShared = shared >= 0 ? ::fcntl(shared, F_DUPFD, kChildSharedFd + 1) : -1;
    if (high >= 0 && (shared < 0 || highShared >= 0) && ::dup2(high, 3) == 3 &&
        (shared < 0 || ::dup2(highShared, kChildSharedFd) == kChildSharedFd)) {
        out = 3;
        ::close_range(shared >= 0 ? kChildSharedFd + 1 : kChildSharedFd, ~0u, 0);
    } else if (shared >= 0) {
        ::_exit(kChildNoDescriptors);  // the work would not find its shared file
    }
    EndPlainlyOnCrash();
    LimitChild(limits);
    ::_exit(work(out));
}

// Forks a child that runs work; pid -1 when none could be started.
SStartedChild StartChild(const SChildLimits& limits, const std::function<int(int out)>& work, int shared) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return {};
    // A large answer then crosses in a few blocks, not in many turns of
    // the two processes (the size is only a wish: the system may refuse).
    ::fcntl(channel[0], F_SETPIPE_SZ, 1 << 20);
    const pid_t editor = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        RunInChild(limits, work, channel[1], shared, editor);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return {};
    }
    // Also here: the group exists whichever of the two runs first.
    ::setpgid(child, child);
    return {child, channel[0]};
}

// Stops the child and anything it started.
void StopChild(pid_t child) {
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
}

void RecordEnd(int status, SChildOutcome& outcome) {
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

// Whether the child has ended; it stays unreaped, so its process group
// cannot be taken by another process yet. An error counts as ended.
bool HasEnded(pid_t child) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR) return true;
    return info.si_pid == child;
}

// Collects a child that has ended. Whatever it started in its process
// group (a helper process that may still hold the pipe) is stopped first,
// while the group's number is still the child's.
void ReapEnded(pid_t child, SChildOutcome& outcome) {
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    RecordEnd(status, outcome);
}

// Waits for the child to end by itself until `until`, then stops it; the
// outcome gets how it ended.
void CollectChild(pid_t child, BoundedClock::time_point until, SChildOutcome& outcome) {
    for (auto pause = std::chrono::microseconds(50);;) {
        if (HasEnded(child)) break;
        if (BoundedClock::now() >= until) {
            StopChild(child);
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    ReapEnded(child, outcome);
}

// A child that answered may still run code of its own on the way out (a
// library's unloading): past the deadline, and at least a second from now,
// it is stopped rather than waited for.
BoundedClock::time_point EndingGrace(BoundedClock::time_point deadline) {
    return std::max(deadline, BoundedClock::now() + std::chrono::seconds(1));
}

BoundedClock::time_point DeadlineIn(double seconds) {
    return BoundedClock::now() +
           std::chrono::duration_cast<BoundedClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

bool ReadAllBytes(int fd, void* data, size_t size, BoundedClock::time_point deadline) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        const auto remaining = deadline - BoundedClock::now();
        if (remaining <= BoundedClock::duration::zero()) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
        struct pollfd ready = {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) continue;  // the deadline is checked above
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool WaitUntilReadable(int fd, BoundedClock::time_point deadline, const std::function<void()>& whileWaiting,
                       std::chrono::milliseconds slice) {
    for (;;) {
        if (whileWaiting) whileWaiting();
        const auto remaining = deadline - BoundedClock::now();
        if (remaining <= BoundedClock::duration::zero()) return false;
        const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(remaining), slice);
        struct pollfd ready = {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
        if (polled > 0) return true;
        if (polled < 0 && errno != EINTR) return true;  // the read that follows reports it
    }
}

SChildOutcome RunBoundedChild(const SChildLimits& limits, const std::function<int(int out)>& work,
                              const std::function<bool(int in, BoundedClock::time_point deadline)>& receive,
                              const std::function<void()>& whileEnding, int shared) {
    SChildOutcome outcome;
    const SStartedChild child = StartChild(limits, work, shared);
    if (child.pid < 0) return outcome;
    const auto deadline = DeadlineIn(limits.seconds);
    outcome.received = receive(child.in, deadline);
    ::close(child.in);
    // A child that sent everything is ending by itself; any other is stopped.
    if (!outcome.received) {
        outcome.timedOut = BoundedClock::now() >= deadline;
        StopChild(child.pid);
    }
    if (outcome.received && whileEnding) {
        try {
            whileEnding();
        } catch (...) {
            CollectChild(child.pid, EndingGrace(deadline), outcome);
            throw;
        }
    }
    CollectChild(child.pid, EndingGrace(deadline), outcome);
    return outcome;
}

namespace {

// A child of RunBoundedChildren while it runs.
struct SRunningChild {
    size_t run;  // its index in the runs
    pid_t pid;
    int in;  // -1 once the child closed its end or was stopped
};

// Takes what the child has written into its answer; the end is closed at the
// end of the answer (the end of file, or an answer whole by itself), and the
// child stopped when it writes more than allowed.
void ReadAnswer(SRunningChild& child, SChildRun& run, size_t maxAnswerBytes, const AnswerIsWhole& whole) {
    char buffer[4096];
    const size_t room = maxAnswerBytes + 1 - run.answer.size();
    const ssize_t got = ::read(child.in, buffer, std::min(room, sizeof buffer));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got > 0) run.answer.append(buffer, static_cast<size_t>(got));
    const bool tooLong = run.answer.size() > maxAnswerBytes;
    const bool complete = got > 0 && !tooLong && whole && whole(run.answer);
    if (got > 0 && !tooLong && !complete) return;
    run.outcome.received = got == 0 || complete;
    if (got < 0 || tooLong) StopChild(child.pid);
    ::close(child.in);
    child.in = -1;
}

// Waits until a running child can be read, or a little while when one has
// closed its end and is ending; false once the deadline has passed.
bool WaitForAnswers(std::vector<SRunningChild>& running, std::vector<SChildRun>& runs, size_t maxAnswerBytes,
                    const AnswerIsWhole& whole, BoundedClock::time_point deadline) {
    const auto remaining = deadline - BoundedClock::now();
    if (remaining <= BoundedClock::duration::zero()) return false;
    std::vector<pollfd> ready;
    bool ending = false;
    for (const SRunningChild& child : running) {
        if (child.in >= 0) ready.push_back({child.in, POLLIN, 0});
        ending = ending || child.in < 0;
    }
    long long wait = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    wait = std::min<long long>(wait, ending ? 5 : 60000);
    if (::poll(ready.data(), ready.size(), static_cast<int>(wait)) <= 0) return true;
    size_t k = 0;
    for (SRunningChild& child : running) {
        if (child.in < 0) continue;
        if (ready[k++].revents != 0) ReadAnswer(child, runs[child.run], maxAnswerBytes, whole);
    }
    return true;
}

// Collects the children that have closed their end and ended, freeing their places.
void CollectEnded(std::vector<SRunningChild>& running, std::vector<SChildRun>& runs) {
    for (size_t i = 0; i < running.size();) {
        if (running[i].in < 0 && HasEnded(running[i].pid)) {
            ReapEnded(running[i].pid, runs[running[i].run].outcome);
            running.erase(running.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace

void RunBoundedChildren(const SChildLimits& limits, std::vector<SChildRun>& runs, size_t maxAnswerBytes,
                        size_t parallel, const AnswerIsWhole& whole) {
    const auto deadline = DeadlineIn(limits.seconds);
    std::vector<SRunningChild> running;
    size_t next = 0;
    for (;;) {
        while (running.size() < std::max<size_t>(parallel, 1) && next < runs.size() &&
               BoundedClock::now() < deadline) {
            SChildRun& run = runs[next];
            const SStartedChild child = StartChild(limits, run.work, -1);
            run.started = child.pid >= 0;
            if (run.started) running.push_back({next, child.pid, child.in});
            ++next;
        }
        if (running.empty() || !WaitForAnswers(running, runs, maxAnswerBytes, whole, deadline)) break;
        CollectEnded(running, runs);
    }
    // The deadline: a child still writing is stopped; one that is ending gets its grace.
    for (SRunningChild& child : running) {
        if (child.in < 0) continue;
        runs[child.run].outcome.timedOut = true;
        StopChild(child.pid);
        ::close(child.in);
        child.in = -1;
    }
    const auto grace = EndingGrace(deadline);
    for (const SRunningChild& child : running) CollectChild(child.pid, grace, runs[child.run].outcome);
}
