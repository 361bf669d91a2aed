#pragma once
// Runs a piece of a test in a forked child whose file-size limit is low, so
// that every write past the limit fails as on a full disk (SIGXFSZ ignored:
// the write returns an error instead of ending the process). The test's own
// process keeps its limit; the child's verdict comes back as its exit code.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "../platform/FileSizeLimit.h"

// Runs body in a child limited to bytes per file; body's result (0 for
// success, any other number for the check that failed) is the child's exit
// code. Returns that code, or -1 when the child did not end normally (a
// crash or an abort).
inline int RunWithFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        int code = 99;
        {
            CFileSizeLimit limit(bytes);
            code = body();
        }
        _exit(code);
    }
    if (child < 0) return -2;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
