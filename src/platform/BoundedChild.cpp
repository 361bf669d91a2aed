#include "platform/BoundedChild.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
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


// A child that was started and the reading end of its pipe, or (pid -1)
// why none could be.
struct SStartedChild {
    pid_t pid = -1;
    int in = -1;
    int error = 0;  // errno of the refused start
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
    // Whatever the editor's standard streams still held is the editor's to
    // write (it flushed them before the fork): a library that flushes them
    // in the child must not write it a second time.
    ::__fpurge(stdout);
    ::__fpurge(stderr);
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

// Forks a child that runs work; pid -1 (and the errno) when the system
// refused. A pipe of pipeBytes (0: the system's size) carries its answer.
SStartedChild StartChild(const SChildLimits& limits, const std::function<int(int out)>& work, int shared,
                         int pipeBytes) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return {-1, -1, errno};
    // A large answer then crosses in a few blocks, not in many turns of
    // the two processes (the size is only a wish: the system may refuse).
    if (pipeBytes > 0) ::fcntl(channel[0], F_SETPIPE_SZ, pipeBytes);
    // The editor's buffered output goes out now, once: the child gets
    // copies of the buffers, and a library in it may flush them.
    std::fflush(nullptr);
    const pid_t editor = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        RunInChild(limits, work, channel[1], shared, editor);
    }
    const int forkError = errno;
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return {-1, -1, forkError};
    }
    // Also here: the group exists whichever of the two runs first.
    ::setpgid(child, child);
    return {child, channel[0], 0};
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
        // Past the deadline the pipe is still looked at once: bytes that
        // came in time are not lost because this process looked late.
        const auto remaining = deadline - BoundedClock::now();
        const bool late = remaining <= BoundedClock::duration::zero();
        const auto left = late ? 0 : std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
        struct pollfd ready = {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) {
            if (late) return false;
            continue;
        }
        const ssize_t got = ::read(fd, bytes, size);  // also reports a failed poll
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
        const bool late = remaining <= BoundedClock::duration::zero();
        const auto wait = late ? std::chrono::milliseconds(0)
                               : std::min(std::chrono::ceil<std::chrono::milliseconds>(remaining), slice);
        struct pollfd ready = {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
        if (polled > 0) return true;
        if (polled < 0 && errno != EINTR) return true;  // the read that follows reports it
        if (polled == 0 && late) return false;
    }
}

namespace {

// How long a start the system refuses is tried again when no child of ours
// holds a place that could free: long enough for a passing shortage of
// processes or files to end, short of the whole time a child may take.
constexpr double kMostStartPatienceSeconds = 2.0;

// Starts a child, trying a refused start again (with growing pauses) for up
// to the patience given.
SStartedChild StartChildPatiently(const SChildLimits& limits, const std::function<int(int out)>& work, int shared,
                                  int pipeBytes, double patienceSeconds) {
    const auto giveUp = DeadlineIn(patienceSeconds);
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(100))) {
        const SStartedChild child = StartChild(limits, work, shared, pipeBytes);
        if (child.pid >= 0 || BoundedClock::now() >= giveUp) return child;
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace

SChildOutcome RunBoundedChild(const SChildLimits& limits, const std::function<int(int out)>& work,
                              const std::function<bool(int in, BoundedClock::time_point deadline)>& receive,
                              const std::function<void()>& whileEnding, int shared) {
    SChildOutcome outcome;
    const SStartedChild child = StartChildPatiently(limits, work, shared, 1 << 20,
                                                    std::min(limits.seconds, kMostStartPatienceSeconds));
    if (child.pid < 0) {
        outcome.startError = child.error;
        return outcome;
    }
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
    int in;                              // -1 once the child closed its end or was stopped
    BoundedClock::time_point deadline;   // its own: the time limit from its start
    BoundedClock::time_point endBy;      // once in is -1: when it is stopped if it has not ended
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
    const auto now = BoundedClock::now();
    if (got < 0 || tooLong) {
        StopChild(child.pid);
        child.endBy = now;
    } else {
        // It answered: it ends by itself, within its deadline or a grace.
        child.endBy = std::max(child.deadline, now + std::chrono::seconds(1));
    }
    ::close(child.in);
    child.in = -1;
}

// Takes whatever already lies in the child's pipe, without waiting.
void TakeWaitingAnswer(SRunningChild& child, SChildRun& run, size_t maxAnswerBytes, const AnswerIsWhole& whole) {
    while (child.in >= 0) {
        struct pollfd ready = {child.in, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return;
        const size_t before = run.answer.size();
        ReadAnswer(child, run, maxAnswerBytes, whole);
        if (child.in >= 0 && run.answer.size() == before) return;  // nothing came after all
    }
}

// Waits until a running child can be read, its deadline comes, or (while
// one has closed its end and is ending) a little while, and reads what
// came; a child whose deadline has passed gets what lies in its pipe taken,
// and is stopped when that is not its whole answer.
void WaitForAnswers(std::vector<SRunningChild>& running, std::vector<SChildRun>& runs, size_t maxAnswerBytes,
                    const AnswerIsWhole& whole) {
    std::vector<pollfd> ready;
    bool ending = false;
    auto until = BoundedClock::time_point::max();
    for (const SRunningChild& child : running) {
        if (child.in >= 0) {
            ready.push_back({child.in, POLLIN, 0});
            until = std::min(until, child.deadline);
        }
        ending = ending || child.in < 0;
    }
    long long wait = 60000;
    if (until != BoundedClock::time_point::max())
        wait = std::max<long long>(
            0, std::chrono::ceil<std::chrono::milliseconds>(until - BoundedClock::now()).count());
    wait = std::min<long long>(wait, ending ? 5 : 60000);
    if (::poll(ready.data(), ready.size(), static_cast<int>(wait)) > 0) {
        size_t k = 0;
        for (SRunningChild& child : running) {
            if (child.in < 0) continue;
            if (ready[k++].revents != 0) ReadAnswer(child, runs[child.run], maxAnswerBytes, whole);
        }
    }
    const auto now = BoundedClock::now();
    for (SRunningChild& child : running) {
        if (child.in < 0 || now < child.deadline) continue;
        TakeWaitingAnswer(child, runs[child.run], maxAnswerBytes, whole);
        if (child.in < 0) continue;
        runs[child.run].outcome.timedOut = true;
        StopChild(child.pid);
        ::close(child.in);
        child.in = -1;
        child.endBy = now;
    }
}

// Collects the children that have closed their end and ended, freeing their
// places; one past the end of its grace is stopped first.
void CollectEnded(std::vector<SRunningChild>& running, std::vector<SChildRun>& runs) {
    const auto now = BoundedClock::now();
    for (size_t i = 0; i < running.size();) {
        SRunningChild& child = running[i];
        if (child.in < 0 && now >= child.endBy) StopChild(child.pid);
        if (child.in < 0 && HasEnded(child.pid)) {
            ReapEnded(child.pid, runs[child.run].outcome);
            running.erase(running.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

// The descriptors this process has open, or -1 when that cannot be told.
long OpenDescriptorCount() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    long count = 0;
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(folder);
    return count - 1;  // the folder's own
}

// The processes and threads of this process's real user, or -1 when that
// cannot be told (the system counts both against the process limit).
long UserTaskCount() {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return -1;
    const uid_t user = ::getuid();
    long count = 0;
    char text[4096];
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/status";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0) continue;
        text[got] = '\0';
        const char* uid = std::strstr(text, "\nUid:");
        const char* threads = std::strstr(text, "\nThreads:");
        if (uid == nullptr || std::strtoul(uid + 5, nullptr, 10) != user) continue;
        count += threads != nullptr ? std::max(1l, std::strtol(threads + 9, nullptr, 10)) : 1;
    }
    ::closedir(proc);
    return count;
}

// Descriptors and processes left to the editor itself whatever children run.
constexpr long kKeptDescriptors = 16;
constexpr long kKeptProcesses = 8;

// How many children may run at once: what was asked, at most
// kMostChildrenAtOnce, and no more than the editor's file limit leaves room
// for (two descriptors each while a child starts) nor its process limit (two
// processes each: the child and one it may start); at least one.
size_t ChildPlaces(size_t wanted) {
    long places = static_cast<long>(std::min(std::max<size_t>(wanted, 1), kMostChildrenAtOnce));
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const long open = OpenDescriptorCount();
        const long files = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
        const long room = open >= 0 ? files - open - kKeptDescriptors : files / 4;
        places = std::min(places, room / 2);
    }
    // The system does not hold the superuser to the process limit.
    if (::getuid() != 0 && ::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const long tasks = UserTaskCount();
        const long processes = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
        const long room = tasks >= 0 ? processes - tasks - kKeptProcesses : processes / 4;
        places = std::min(places, room / 2);
    }
    return static_cast<size_t>(std::max(places, 1l));
}

}  // namespace

void RunBoundedChildren(const SChildLimits& limits, std::vector<SChildRun>& runs, size_t maxAnswerBytes,
                        size_t parallel, const AnswerIsWhole& whole) {
    size_t places = ChildPlaces(parallel);
    std::vector<SRunningChild> running;
    size_t next = 0;
    // While none of our children runs, a refused start waits for others to
    // free what it needs, for at most the time limit of a child.
    auto refusedSince = BoundedClock::time_point::max();
    auto pause = std::chrono::milliseconds(1);
    while (next < runs.size() || !running.empty()) {
        while (running.size() < places && next < runs.size()) {
            SChildRun& run = runs[next];
            const SStartedChild child = StartChild(limits, run.work, -1, 0);
            if (child.pid >= 0) {
                const auto deadline = DeadlineIn(limits.seconds);
                run.started = true;
                run.outcome.startError = 0;
                running.push_back({next++, child.pid, child.in, deadline, deadline});
                refusedSince = BoundedClock::time_point::max();
                pause = std::chrono::milliseconds(1);
                continue;
            }
            run.outcome.startError = child.error;
            if (!running.empty()) {
                // The limit is reached with these: the next start waits for one of them to end.
                places = running.size();
                break;
            }
            const auto now = BoundedClock::now();
            refusedSince = std::min(refusedSince, now);
            if (now - refusedSince >= std::chrono::duration<double>(limits.seconds)) {
                // Nothing of ours holds what is missing, and it has not come back:
                // the rest is not started (each keeps the refusal's errno).
                for (; next < runs.size(); ++next) runs[next].outcome.startError = child.error;
                break;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(100));
        }
        if (running.empty()) continue;
        WaitForAnswers(running, runs, maxAnswerBytes, whole);
        CollectEnded(running, runs);
    }
}
