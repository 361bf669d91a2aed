#include "platform/BoundedChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return outcome;
    // A large answer then crosses in a few blocks, not in many turns of
    // the two processes (the size is only a wish: the system may refuse).
    ::fcntl(channel[0], F_SETPIPE_SZ, 1 << 20);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return outcome;
    }
    if (child == 0) {
        // Only the pipe (and the shared file) stay open in the child: it must
        // not keep the editor's locks, display connection or files alive.
        // Both are first moved above the places they take, so that neither
        // is closed by putting the other in its place.
        ::close(channel[0]);
        int out = channel[1];
        const int high = ::fcntl(channel[1], F_DUPFD, kChildSharedFd + 1);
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
    ::close(channel[1]);
    const auto deadline = BoundedClock::now() + std::chrono::duration_cast<BoundedClock::duration>(
                                                    std::chrono::duration<double>(limits.seconds));
    outcome.received = receive(channel[0], deadline);
    ::close(channel[0]);
    // A child that sent everything is ending by itself; any other is stopped.
    if (!outcome.received) {
        outcome.timedOut = BoundedClock::now() >= deadline;
        ::kill(child, SIGKILL);
    }
    auto collect = [&] {
        // A child that answered may still run code of its own on the way out
        // (a library's unloading): past the deadline, and at least a second
        // from now, it is stopped rather than waited for.
        const auto until = std::max(deadline, BoundedClock::now() + std::chrono::seconds(1));
        int status = 0;
        for (auto pause = std::chrono::microseconds(50);;) {
            const pid_t ended = ::waitpid(child, &status, WNOHANG);
            if (ended == child || (ended < 0 && errno != EINTR)) break;
            if (ended == 0 && BoundedClock::now() >= until) {
                ::kill(child, SIGKILL);
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(5000));
        }
        if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    };
    if (outcome.received && whileEnding) {
        try {
            whileEnding();
        } catch (...) {
            collect();
            throw;
        }
    }
    collect();
    return outcome;
}
