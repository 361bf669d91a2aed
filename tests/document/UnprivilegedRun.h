#pragma once
// Runs a check in a child process as an unprivileged user when the tests run
// as root, whom file permissions do not stop; as anyone else it runs in the
// child as that user. The child's exit code is the check's result.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace doctest {

// The check's exit code (0 for success), or 128 + signal when it died.
inline int RunUnprivileged(const std::function<int()>& check) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0) {
            // nobody / nogroup, without root's supplementary groups
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(120);
        }
        _exit(check());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace doctest
