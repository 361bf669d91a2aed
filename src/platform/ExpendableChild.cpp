/*
 * Runs work in a forked child and collects its answer in the parent. StartExpendableChild forks
 * and hands work the child's end of a close-on-exec pipe after BecomeExpendableChild has cut the
 * child off from the parent's descriptors, core files and crash handlers. The child writes with
 * WriteFull, the parent reads with ReadFullBefore, and EndExpendableChild then closes the read
 * end, kills the child if asked, and reaps it.
 */
#include "platform/ExpendableChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

// Present only when a sanitizer runtime is linked in.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

pid_t StartExpendableChild(const std::function<void(int out)>& work, int& in) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return -1;
    }
    if (child == 0) {
        ::close(channel[0]);
        // The _exit after work keeps a child whose work returns from running on in the parent's
        // code.
        work(BecomeExpendableChild(channel[1]));
        ::_exit(127);
    }
    ::close(channel[1]);
    in = channel[0];
    return child;
}

int EndExpendableChild(pid_t child, int in, bool kill) {
    ::close(in);
    if (kill) ::kill(child, SIGKILL);
    int status = 0;
    // Waiting here reaps the child, so no zombie is left; EINTR only restarts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int BecomeExpendableChild(int fd) {
    // When dup2 fails, fd keeps its number and close_range is skipped, so the other descriptors
    // stay open. Example: fd 7 is copied to 3, then close_range closes 4 and up, 7 included.
    if (fd != 3 && ::dup2(fd, 3) == 3) fd = 3;
    if (fd == 3) ::close_range(4, ~0u, 0);
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGALRM})
        ::signal(signal, SIG_DFL);
    // The weak symbol is null when no sanitizer runtime is linked.
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(nullptr);
    return fd;
}

bool WriteFull(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadFullBefore(int fd, void* data, size_t size, std::chrono::steady_clock::time_point deadline) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        // Rounded up, so the wait ends only once the deadline has passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        struct pollfd ready = {fd, POLLIN, 0};
        // The cap keeps the timeout within int. Example: 90000 ms left means a 60000 ms poll, then
        // the deadline is checked again.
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
